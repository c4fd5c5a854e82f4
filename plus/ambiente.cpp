/*
 * Routes the add-on's settings through the registry layer under one application name, and makes,
 * opens and closes the collections database held in the global DatabaseCollezioni.
 * InizializzaAmbiente ties the parts together: it sets the program folder, reads the key, builds
 * the database from SchemaCollezioni when its file is missing, then opens it. A restore closes the
 * database first and runs the same sequence again after swapping the file.
 */
#include "plus/ambiente.h"

#include "core/databaseutente.h"
#include "core/statologin.h"
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

dao::Database DatabaseCollezioni;
QStringList TipiCampoValidi;

namespace {

void aggiungiTabella(dao::Database& db, const TabellaCollezioni& tabella) {
    dao::TableDef td = db.CreateTableDef(QString::fromLatin1(tabella.nome));
    for (const ColonnaCollezioni& c : tabella.colonne) {
        dao::FieldDef f = td.CreateField(QString::fromLatin1(c.nome), c.tipo);
        f.Attributes = c.attributi;
        // Text and memo columns accept an empty string as a value; for the other kinds the flag is
        // false.
        f.AllowZeroLength = c.tipo == dao::dbText || c.tipo == dao::dbMemo;
        td.Append(f);
    }
    db.AppendTableDef(td);
}

void creaTabelle(dao::Database& db) {
    for (const TabellaCollezioni& t : SchemaCollezioni())
        aggiungiTabella(db, t);
    // The indexes come after the loop because they name tables it has just made. The second one
    // starts with id_campo, so it serves a search by field alone as well as by field and record
    // number.
    db.Execute(QStringLiteral("CREATE INDEX campi_collezione ON campi (id_collezione)"));
    db.Execute(
        QStringLiteral("CREATE INDEX valori_campo_record ON valori (id_campo, numerorecord)"));
}

} // namespace

const std::vector<TabellaCollezioni>& SchemaCollezioni() {
    using namespace dao;
    // Built once, on the first call, and shared by reference. The restore check compares column
    // counts and kinds with this list, so a column added here makes backups taken earlier be
    // refused, and an existing database is not altered to match.
    static const std::vector<TabellaCollezioni> schema{
        {"collezioni",
         {{"id", dbLong, dbAutoIncrField},
          {"nome", dbText},
          {"descrizione", dbMemo},
          {"data_creazione", dbDate}}},
        {"campi",
         {{"id", dbLong, dbAutoIncrField},
          {"id_collezione", dbLong},
          {"nome", dbText},
          {"etichetta", dbText},
          {"tipo", dbText},
          {"left", dbLong},
          {"top", dbLong},
          {"width", dbLong},
          {"height", dbLong},
          {"tabindex", dbLong},
          {"tooltip", dbText},
          {"formula", dbMemo},
          {"default", dbMemo},
          {"required", dbBoolean},
          {"special", dbMemo}}},
        // The key column keeps value rows in insertion order; the code never writes it.
        {"valori",
         {{"id", dbLong, dbAutoIncrField},
          {"id_campo", dbLong},
          {"valore", dbMemo},
          {"data_ins", dbDate},
          {"data_mod", dbDate},
          {"numerorecord", dbLong}}},
    };
    return schema;
}

QString LeggiImpostazionePlus(const QString& sezione, const QString& chiave,
                              const QString& predefinito) {
    return registry::GetSetting(TitoloPlus, sezione, chiave, predefinito);
}

void ScriviImpostazionePlus(const QString& sezione, const QString& chiave, const QString& valore) {
    registry::SaveSetting(TitoloPlus, sezione, chiave, valore);
}

void ScriviImpostazioniPlus(const QString& sezione,
                            const std::vector<std::pair<QString, QString>>& valori) {
    registry::SaveSettings(TitoloPlus, sezione, valori);
}

void EliminaSezionePlus(const QString& sezione) {
    registry::DeleteKey(registry::Hive::CurrentUser, registry::SettingsKey(TitoloPlus, sezione));
}

void EliminaChiavePlus(const QString& sezione, const QString& chiave) {
    registry::DeleteValue(registry::Hive::CurrentUser, registry::SettingsKey(TitoloPlus, sezione),
                          chiave);
}

QList<QPair<QString, QString>> ChiaviSezionePlus(const QString& sezione) {
    QList<QPair<QString, QString>> out;
    const QString chiave = registry::SettingsKey(TitoloPlus, sezione);
    for (const QString& nome : registry::ValueNames(registry::Hive::CurrentUser, chiave)) {
        const auto v = registry::GetValue(registry::Hive::CurrentUser, chiave, nome);
        // A name whose value cannot be read stays in the list with an empty text.
        out.append({nome, v ? v->Text : QString()});
    }
    return out;
}

QString PasswordDatabase() {
    return LeggiImpostazionePlus(SezioneDatabase, ChiavePasswordDatabase,
                                 PasswordDatabasePredefinita);
}

void CreaDatabaseCollezioni(const QString& percorso, const QString& password) {
    if (QFileInfo::exists(percorso))
        throw dao::DaoError(dao::err::AlreadyExists,
                            QStringLiteral("Database '%1' already exists.").arg(percorso));
    const QFileInfo fi(percorso);
    // The temporary file sits in the target's own folder, so the final rename stays on one file
    // system. For personalizza.pls the name looks like .personalizza.pls.1a2b3c4d.tmp, the random
    // part keeping two creations apart.
    const QString provvisorio = fi.absolutePath() + "/." + fi.fileName() + "." +
                                QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) + ".tmp";
    try {
        dao::Database db = dao::DBEngine::CreateDatabase(provvisorio, StringaConnessione(password));
        creaTabelle(db);
        db.Close();
    } catch (...) {
        // Unwinding has already destroyed db here, so the partial file is removed after its handle
        // is gone.
        QFile::remove(provvisorio);
        throw;
    }
    // rename() never replaces an existing file: a copy made meanwhile stays as it is.
    if (!QFile::rename(provvisorio, percorso)) {
        QFile::remove(provvisorio);
        throw dao::DaoError(
            dao::err::CannotOpen,
            QStringLiteral("The database engine cannot open the file '%1'.").arg(percorso));
    }
}

void ApriDatabase(const QString& percorso, const QString& password) {
    // When the open throws, the assignment does not happen and DatabaseCollezioni keeps what it
    // held.
    DatabaseCollezioni =
        dao::DBEngine::OpenDatabase(percorso, false, false, StringaConnessione(password));
}

void ChiudiDatabase() {
    DatabaseCollezioni.Close();
}

void InizializzaAmbiente() {
    // Must come first: the path below is this folder with the file name appended directly, and no
    // separator is added.
    PercorsoProgramma = CartellaProgramma();
    const QString password = PasswordDatabase();
    const QString percorso = PercorsoProgramma + NomeDatabaseCollezioni;
    if (!QFileInfo::exists(percorso))
        CreaDatabaseCollezioni(percorso, password);
    ApriDatabase(percorso, password);
    // Reached only once the database is open. Position counts from 0: textbox is 0, image is 6.
    TipiCampoValidi = QStringLiteral("textbox|combo|checkbox|slider|memo|list|image").split('|');
}
