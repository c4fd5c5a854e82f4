#pragma once
// Collections carried in and out: a collection written as tab-separated text, a delimited
// text file or a main-program profile read into new collections. Each new collection is
// written in one transaction, so a failure leaves no half-made collection behind.

#include "platform/dao.h"
#include "plus/modello.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// A progress text for the status bar.
using MostraStatoFn = std::function<void(const QString&)>;

// Writes the collection as text: a header of the names of record 1's fields, then one
// line per record, items in order of field name, tab-separated, each line ending CR LF.
// A collection without records gives an empty file. Failures are raised.
void EsportaCollezioneTesto(qint32 idCollezione, const QString& percorso);

// A field of a collection being made by an import.
struct CampoImportato {
    QString nome;
    QString tipo = QStringLiteral("textbox");
    QString special;
    bool richiesto = false;
    qint32 left = 0, top = 0, width = 200, height = 20, tabindex = 0;
};

// Places imported fields in two columns: the first at left 30 from top 30 down, then, once
// past 400, a second at left 250 that grows without limit.
class DisposizioneCampi {
public:
    // Sets the field's left and top, then leaves the room its kind takes below it.
    void Colloca(CampoImportato& campo);

private:
    qint32 m_x = 0, m_y = 0;
};

// A new collection with its fields and records (values by field position, short rows
// padded with empty texts) in one transaction; its id, or -1 when the name is taken.
qint32 ScriviCollezioneImportata(const QString& nome, const QString& descrizione,
                                 const std::vector<CampoImportato>& campi,
                                 const std::vector<QStringList>& record,
                                 const MostraStatoFn& stato);

// The lines of a text file: CR, CR LF and LF end a line alike; UTF-8 or Windows-1252.
QStringList RigheFileTesto(const QByteArray& dati);

// A delimited text read as a header and records: empty when the header has only one name
// (not a file of this kind). Lines with fewer items than the header are skipped; items
// past the header's count are dropped.
struct TabellaTesto {
    QStringList intestazione;
    std::vector<QStringList> record;
};
TabellaTesto LeggiTabellaTesto(const QByteArray& dati, QChar separatore);

// The field a main-program column becomes, by its name, its type and the table's name.
CampoImportato CampoDaColonna(const dao::FieldDef& colonna, const QString& tabella);
// The genre words of a main-program table, by the table's name.
QString GeneriDiTabella(const QString& tabella);
// The first name no collection has: the name itself, else with 1, 2, ... after it.
QString NomeCollezioneLibero(const QString& nome);

// The main-program profile opened for reading only (3031 for a wrong password).
dao::Database ApriProfiloDaImportare(const QString& percorso, const QString& password);
// Its tables but the engine's own ("msys..."), in the order the profile lists them.
QStringList TabelleProfilo(dao::Database& db);
// One table into a new collection, in one transaction; its id (-1 when it could not be
// made) and name. A failure is raised after the collection is rolled back.
Collezione ImportaTabellaVelmora(dao::Database& db, const QString& tabella,
                                 const MostraStatoFn& stato);
