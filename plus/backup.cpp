#include "plus/backup.h"

#include "core/databaseutente.h"
#include "core/statologin.h"
#include "platform/dao.h"
#include "plus/ambiente.h"

#include <QFile>
#include <QFileInfo>

void SalvaBackup(const QString& percorso) {
    DatabaseCollezioni.Backup(percorso, StringaConnessione(PasswordDatabase()));
}

QString VerificaBackup(const QString& percorso) {
    try {
        dao::Database db = dao::DBEngine::OpenDatabase(percorso, false, true,
                                                       StringaConnessione(PasswordDatabase()));
        for (const char* t : {"collezioni", "campi", "valori"})
            if (!db.TableExists(QString::fromLatin1(t)))
                return QStringLiteral("Il file %1 non è un backup delle collezioni.")
                    .arg(QFileInfo(percorso).fileName());
    } catch (const dao::DaoError& e) {
        return e.Description();
    }
    return {};
}

void RipristinaBackup(const QString& percorso) {
    const QString database = PercorsoProgramma + NomeDatabaseCollezioni;
    const QString vecchio = database + QStringLiteral(".old");
    const QString nuovo = database + QStringLiteral(".restore");
    QFile::remove(nuovo);
    // The copy is made first, beside the database, so choosing the database itself is harmless.
    if (!QFile::copy(percorso, nuovo))
        throw dao::DaoError(dao::err::CannotOpen,
                            QStringLiteral("Impossibile copiare il file %1.").arg(percorso));
    ChiudiDatabase();
    QFile::remove(vecchio);
    QFile::rename(database, vecchio);
    if (!QFile::rename(nuovo, database)) {
        QFile::rename(vecchio, database);
        InizializzaAmbiente();
        throw dao::DaoError(dao::err::CannotOpen,
                            QStringLiteral("Impossibile sostituire il file %1.").arg(database));
    }
    try {
        InizializzaAmbiente();
    } catch (...) {
        if (DatabaseCollezioni.IsOpen())
            ChiudiDatabase();
        QFile::remove(database);
        QFile::rename(vecchio, database);
        InizializzaAmbiente();
        throw;
    }
    QFile::remove(vecchio);
}
