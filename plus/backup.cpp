#include "plus/backup.h"

#include "core/databaseutente.h"
#include "core/statologin.h"
#include "platform/dao.h"
#include "plus/ambiente.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

// The add-on's three tables, each with exactly its own columns of their kinds: a file with
// tables of the same names but other columns is some other program's database.
bool schemaCollezioni(const dao::Database& db) {
    const std::vector<dao::TableDef> tabelle = db.TableDefs();
    for (const TabellaCollezioni& attesa : SchemaCollezioni()) {
        const QString nome = QString::fromLatin1(attesa.nome);
        const auto t = std::find_if(tabelle.begin(), tabelle.end(), [&](const dao::TableDef& d) {
            return d.Name.compare(nome, Qt::CaseInsensitive) == 0;
        });
        if (t == tabelle.end() || t->Fields.size() != attesa.colonne.size())
            return false;
        for (const ColonnaCollezioni& c : attesa.colonne) {
            const int i = t->FieldIndex(QString::fromLatin1(c.nome));
            if (i < 0 || t->Fields[size_t(i)].Type != c.tipo)
                return false;
        }
    }
    return true;
}

bool stessoFile(const QString& a, const QString& b) {
    std::error_code ec;
    return std::filesystem::equivalent(QFile::encodeName(a).toStdString(),
                                       QFile::encodeName(b).toStdString(), ec) &&
           !ec;
}

QString percorsoDatabase() {
    return PercorsoProgramma + NomeDatabaseCollezioni;
}

} // namespace

void SalvaBackup(const QString& percorso) {
    // The copy replaces its target at the end: onto the open database itself, that would
    // take the working file away from under the program.
    if (stessoFile(percorso, DatabaseCollezioni.Name()) || stessoFile(percorso, percorsoDatabase()))
        throw dao::DaoError(dao::err::CannotOpen,
                            QStringLiteral("Il file %1 è il database delle collezioni in uso: "
                                           "scegliere un altro nome per il backup.")
                                .arg(QFileInfo(percorso).fileName()));
    DatabaseCollezioni.Backup(percorso, StringaConnessione(PasswordDatabase()));
}

QString VerificaBackup(const QString& percorso) {
    QString nonBackup = QStringLiteral("Il file %1 non è un backup delle collezioni.")
                            .arg(QFileInfo(percorso).fileName());
    // The collections database is kept under its key: a file without one would leave the
    // collections readable by anyone.
    if (!PasswordDatabase().isEmpty() && FileSenzaChiave(percorso))
        return nonBackup;
    try {
        dao::Database db = dao::DBEngine::OpenDatabase(percorso, false, true,
                                                       StringaConnessione(PasswordDatabase()));
        if (!schemaCollezioni(db))
            return nonBackup;
        if (!DatabaseIntegro(db))
            return QStringLiteral("Il file %1 è danneggiato.").arg(QFileInfo(percorso).fileName());
    } catch (const dao::DaoError& e) {
        return e.Description();
    }
    return {};
}

void RipristinaBackup(const QString& percorso) {
    const QString database = percorsoDatabase();
    const QString nuovo = FileCopiaRipristino(database);
    RecuperaRipristinoInterrotto(database);
    // The copy is made and checked first, beside the database: what is checked is what
    // takes its place, and choosing the database itself is harmless.
    if (!QFile::copy(percorso, nuovo) ||
        !QFile::setPermissions(nuovo, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        QFile::remove(nuovo);
        throw dao::DaoError(dao::err::CannotOpen,
                            QStringLiteral("Impossibile copiare il file %1.").arg(percorso));
    }
    if (const QString errore = VerificaBackup(nuovo); !errore.isEmpty()) {
        QFile::remove(nuovo);
        throw dao::DaoError(dao::err::NotAValidDatabase, errore);
    }
    ChiudiDatabase();
    // One rename puts the copy over the database, so there is always a whole one in place;
    // the previous one keeps a second name until the restored one has opened.
    if (!ConservaPrecedente(database) || !RinominaSopra(nuovo, database)) {
        QFile::remove(nuovo);
        QFile::remove(FilePrecedenteRipristino(database));
        InizializzaAmbiente();
        throw dao::DaoError(dao::err::CannotOpen,
                            QStringLiteral("Impossibile sostituire il file %1.").arg(database));
    }
    try {
        InizializzaAmbiente();
    } catch (...) {
        if (DatabaseCollezioni.IsOpen())
            ChiudiDatabase();
        RinominaSopra(FilePrecedenteRipristino(database), database);
        InizializzaAmbiente();
        throw;
    }
    QFile::remove(FilePrecedenteRipristino(database));
}

void RecuperaRipristinoCollezioni() {
    const QString database = CartellaProgramma() + NomeDatabaseCollezioni;
    // An older version moved the database aside before putting the copy in its place:
    // stopped in between, it left the database only as "<database>.old", and the start
    // would have made a new, empty one.
    const QString vecchio = database + QStringLiteral(".old");
    if (QFileInfo::exists(vecchio)) {
        if (QFileInfo::exists(database))
            QFile::remove(vecchio);
        else
            QFile::rename(vecchio, database);
    }
    QFile::remove(database + QStringLiteral(".restore"));
    RecuperaRipristinoInterrotto(database);
}
