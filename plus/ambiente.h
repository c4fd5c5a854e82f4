#pragma once
// The add-on's process state: its title and version, its settings, and the one open
// collections database, prepared at start-up and held until the main window closes.

#include "platform/dao.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The add-on's title: its settings' application name and every box's default title.
inline const QString TitoloPlus = QStringLiteral("PLUS for Velmora");
constexpr int PlusMaggiore = 1;
constexpr int PlusMinore = 0;
constexpr int PlusRevisione = 1;

inline const QString NomeDatabaseCollezioni = QStringLiteral("personalizza.pls");
// The database key is a setting; the add-on reads it and never writes it.
inline const QString SezioneDatabase = QStringLiteral("Database");
inline const QString ChiavePasswordDatabase = QStringLiteral("PasswordDatabase");
inline const QString PasswordDatabasePredefinita = QStringLiteral("KwNoTe53");

// The collections database, open from start-up to the main window's unload.
extern dao::Database DatabaseCollezioni;
// The seven field kinds, in their fixed order.
extern QStringList TipiCampoValidi;

// The add-on's own settings (application name TitoloPlus).
QString LeggiImpostazionePlus(const QString& sezione, const QString& chiave,
                              const QString& predefinito = {});
void ScriviImpostazionePlus(const QString& sezione, const QString& chiave, const QString& valore);
// Many keys of one section in one write of the settings store.
void ScriviImpostazioniPlus(const QString& sezione,
                            const std::vector<std::pair<QString, QString>>& valori);
// Removes a whole section; one that does not exist is no error.
void EliminaSezionePlus(const QString& sezione);
void EliminaChiavePlus(const QString& sezione, const QString& chiave);
// Every key of a section with its value.
QList<QPair<QString, QString>> ChiaviSezionePlus(const QString& sezione);

// The key the collections database is opened with.
QString PasswordDatabase();

// The collections database's three tables and their columns, as a new database gets them
// and as a restored one must have them.
struct ColonnaCollezioni {
    const char* nome;
    int tipo;
    int attributi = 0;
};
struct TabellaCollezioni {
    const char* nome;
    std::vector<ColonnaCollezioni> colonne;
};
const std::vector<TabellaCollezioni>& SchemaCollezioni();

// Makes an empty collections database (its three tables) protected with the key. The file
// appears only once complete, so an interrupted creation leaves nothing half made; an
// existing file is never touched (raises the engine's "already exists").
void CreaDatabaseCollezioni(const QString& percorso, const QString& password);

// Opens the database into DatabaseCollezioni; failures (3031 for a wrong key) are raised.
void ApriDatabase(const QString& percorso, const QString& password);
void ChiudiDatabase();

// Program folder, key, database (made first when the file is missing) and field kinds.
void InizializzaAmbiente();
