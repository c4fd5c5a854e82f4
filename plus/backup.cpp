#include "plus/backup.h"

#include "core/databaseutente.h"
#include "core/letturalimitata.h"
#include "core/statologin.h"
#include "platform/dao.h"
#include "plus/ambiente.h"
#include "plus/fileesterno.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <unistd.h>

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

// The file a name leads to: the database's name may be a symbolic link (into a synced
// folder, say), and a restore must replace the file there, not the link.
QString fileReale(const QString& percorso) {
    QString p = percorso;
    for (int salti = 0; salti < 40 && QFileInfo(p).isSymLink(); ++salti)
        p = QFileInfo(p).symLinkTarget();
    return p;
}

// What fails to be written is the fault of the database's folder, not of the backup: the
// message names the folder.
QString cartellaNonScrivibile(const QString& copia) {
    return QStringLiteral("Impossibile scrivere nella cartella %1 del database: il ripristino "
                          "non è stato eseguito.")
        .arg(QFileInfo(copia).absolutePath());
}

// Copies the chosen backup beside the database, readable and writable by its owner alone
// (a backup from a read-only medium must not make a read-only database) and on the disk
// before it is renamed over anything; the message when it cannot. A FIFO, a device or a
// folder is refused before anything waits on it.
QString copiaAccanto(const QString& percorso, const QString& copia) {
    const FileEsterno sorgente = ApriFileEsterno(percorso);
    if (!sorgente.file)
        return sorgente.errore;
    QFile::remove(copia);
    QFile destinazione(copia);
    if (!destinazione.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                           QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return cartellaNonScrivibile(copia);
    // The file as it was when opened: one that a writer keeps growing is not followed.
    LetturaLimitata lettura;
    lettura.Inizia(*sorgente.file);
    const bool scritto = lettura.CopiaIn(destinazione);
    const bool letto = sorgente.file->error() == QFileDevice::NoError;
    const bool suDisco = scritto && destinazione.flush() && ::fsync(destinazione.handle()) == 0;
    destinazione.close();
    if (!letto || !suDisco) {
        QFile::remove(copia);
        return letto ? cartellaNonScrivibile(copia)
                     : QStringLiteral("Impossibile copiare il file %1.").arg(percorso);
    }
    // A database caught while it is written is no backup to put in place.
    if (lettura.Cresciuto() || lettura.Accorciato()) {
        QFile::remove(copia);
        return QStringLiteral("Il file %1 è cambiato mentre veniva copiato: il ripristino non è "
                              "stato eseguito.")
            .arg(percorso);
    }
    return {};
}

// Why the file cannot stand in for the collections database; `nome` is the name of the
// file the user chose, which the messages show (the file checked may be its copy).
QString verificaCopia(const QString& file, const QString& nome) {
    // The collections database is kept under its key: a file without one would leave the
    // collections readable by anyone.
    if (!PasswordDatabase().isEmpty() && FileSenzaChiave(file))
        return QStringLiteral("Il file %1 non è protetto dalla password del database: "
                              "ripristinarlo lascerebbe le collezioni leggibili da chiunque.")
            .arg(nome);
    try {
        dao::Database db =
            dao::DBEngine::OpenDatabase(file, false, true, StringaConnessione(PasswordDatabase()));
        if (!schemaCollezioni(db))
            return QStringLiteral("Il file %1 non è un backup delle collezioni.").arg(nome);
        if (!DatabaseIntegro(db))
            return QStringLiteral("Il file %1 è danneggiato.").arg(nome);
    } catch (const dao::DaoError&) {
        // A file made under another key reads as noise, as a damaged one does: the engine
        // cannot tell them apart, so the message names both.
        return QStringLiteral("Il file di backup %1 è danneggiato o non è un database delle "
                              "collezioni, oppure è stato creato con un'altra password del "
                              "database.")
            .arg(nome);
    }
    return {};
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
    // A FIFO or a device would hold the engine's open up for ever.
    if (const FileEsterno f = ApriFileEsterno(percorso); !f.file)
        return f.errore;
    return verificaCopia(percorso, QFileInfo(percorso).fileName());
}

void RipristinaBackup(const QString& percorso) {
    const QString database = fileReale(percorsoDatabase());
    const QString nuovo = FileCopiaRipristino(database);
    RecuperaRipristinoInterrotto(database);
    // The copy is made and checked first, beside the database: what is checked is what
    // takes its place, and choosing the database itself is harmless.
    if (const QString errore = copiaAccanto(percorso, nuovo); !errore.isEmpty())
        throw dao::DaoError(dao::err::CannotOpen, errore);
    if (const QString errore = verificaCopia(nuovo, QFileInfo(percorso).fileName());
        !errore.isEmpty()) {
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
        throw dao::DaoError(dao::err::CannotOpen,
                            QStringLiteral("Impossibile aprire il database ripristinato: è stato "
                                           "rimesso il database precedente."));
    }
    QFile::remove(FilePrecedenteRipristino(database));
}

QStringList RecuperaRipristinoCollezioni() {
    const QString database = CartellaProgramma() + NomeDatabaseCollezioni;
    QStringList conservati;
    // An older version moved the database aside as "<database>.old" before renaming its
    // copy of the backup into place. Stopped in between, it left the collections only
    // there; a start since then made a new, empty database under the name, which may hold
    // new work by now. Neither is thrown away.
    const QString vecchio = database + QStringLiteral(".old");
    if (NomeOccupato(vecchio) &&
        (NomeOccupato(database) || !RinominaSenzaSostituire(vecchio, database))) {
        const QString conservato = ConservaComeBackup(vecchio, database);
        conservati << (conservato.isEmpty() ? vecchio : conservato);
    }
    // That version's copy of the chosen backup: the backup itself is still where it was.
    QFile::remove(database + QStringLiteral(".restore"));
    // This version restores into the file a symbolic link leads to and leaves its copies
    // there; earlier ones left them beside the link.
    QStringList file{database};
    if (const QString reale = fileReale(database); reale != database)
        file << reale;
    for (const QString& f : file)
        if (const QString conservato = RecuperaRipristinoInterrotto(f); !conservato.isEmpty())
            conservati << conservato;
    return conservati;
}
