#include "core/databaseutente.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <memory>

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

bool FileSenzaChiave(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(16) == QByteArray("SQLite format 3", 16);
}

bool DatabaseIntegro(dao::Database& db) {
    try {
        const std::unique_ptr<dao::Recordset> rs =
            db.OpenRecordset(QStringLiteral("PRAGMA integrity_check"));
        if (rs->EOF() || rs->Fields(0).Value().toString() != QLatin1String("ok"))
            return false;
        rs->MoveNext();
        return rs->EOF();
    } catch (const dao::DaoError&) {
        return false;
    }
}

namespace {

const QString SuffissoCopia = QStringLiteral(".ripristino");
const QString SuffissoPrecedente = QStringLiteral(".precedente");

QString nascosto(const QString& profilo, const QString& suffisso) {
    const QFileInfo fi(profilo);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + suffisso;
}

// Whether the two names lead to the same bytes (one file under two names, or a copy).
bool stessoContenuto(const QString& a, const QString& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(QFile::encodeName(a).toStdString(),
                                    QFile::encodeName(b).toStdString(), ec) &&
        !ec)
        return true;
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd())
        if (fa.read(1 << 16) != fb.read(1 << 16))
            return false;
    return true;
}

} // namespace

QString FileCopiaRipristino(const QString& profilo) {
    return nascosto(profilo, SuffissoCopia);
}

QString FilePrecedenteRipristino(const QString& profilo) {
    return nascosto(profilo, SuffissoPrecedente);
}

bool ConservaPrecedente(const QString& file) {
    const QString precedente = FilePrecedenteRipristino(file);
    QFile::remove(precedente);
    std::error_code ec;
    std::filesystem::create_hard_link(QFile::encodeName(file).toStdString(),
                                      QFile::encodeName(precedente).toStdString(), ec);
    return !ec || QFile::copy(file, precedente);
}

bool RinominaSopra(const QString& da, const QString& a) {
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(da).toStdString(), QFile::encodeName(a).toStdString(),
                            ec);
    return !ec;
}

void RecuperaRipristinoInterrotto(const QString& file) {
    const QString precedente = FilePrecedenteRipristino(file);
    const QString copia = FileCopiaRipristino(file);
    if (QFileInfo::exists(precedente)) {
        // The restored copy is renamed over the file in one step, so a file that is there
        // is whole, old or restored, and its previous copy can go. An older version moved
        // the file aside first: stopped there, it left the file missing (it comes back
        // from its previous copy), and its login then made a new, empty profile under the
        // name, while the copy it was restoring stayed beside it. The previous catalogue
        // then stays, as a backup the user can restore.
        if (!QFileInfo::exists(file))
            QFile::rename(precedente, file);
        else if (QFileInfo::exists(copia) && !stessoContenuto(file, precedente) &&
                 !QFileInfo::exists(file + QStringLiteral(".bak")))
            QFile::rename(precedente, file + QStringLiteral(".bak"));
        else
            QFile::remove(precedente);
    }
    QFile::remove(copia);
    QFile::remove(copia + QStringLiteral("-journal"));
}

void RecuperaRipristiniInterrotti(const QString& cartella) {
    QDir dir(cartella);
    const QStringList lasciati = dir.entryList(
        {QStringLiteral(".*.dat") + SuffissoPrecedente, QStringLiteral(".*.dat") + SuffissoCopia},
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& f : lasciati) {
        const QString suffisso = f.endsWith(SuffissoCopia) ? SuffissoCopia : SuffissoPrecedente;
        RecuperaRipristinoInterrotto(dir.filePath(f.mid(1).chopped(suffisso.size())));
    }
}
