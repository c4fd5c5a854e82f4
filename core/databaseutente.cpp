#include "core/databaseutente.h"

QString StringaConnessione(const QString& password) {
    return LocaleConnessione + QStringLiteral(";pwd=") + password;
}

bool CreaDatabaseUtente(const QString& path, const QString& password) {
    try {
        const QString locale =
            password.isEmpty() ? LocaleConnessione : StringaConnessione(password);
        dao::Database db = dao::DBEngine::CreateDatabase(path, locale);
        db.Close();
        return true;
    } catch (const dao::DaoError&) {
        return false;
    }
}

dao::Database ApriDatabaseUtente(const QString& path, const QString& password) {
    return dao::DBEngine::OpenDatabase(path, false, false, StringaConnessione(password));
}

QString NomeUtenteDaFile(const QString& fileName) {
    const qsizetype pos = fileName.indexOf(QStringLiteral(".dat"), 0, Qt::CaseInsensitive);
    return pos < 0 ? QString() : fileName.left(pos);
}

bool NomeFileValido(const QString& name) {
    static const QString vietati = QStringLiteral("\"*<>?:|\\/");
    for (const QChar c : vietati)
        if (name.contains(c))
            return false;
    return true;
}
