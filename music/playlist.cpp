/*
 * Formats list rows as playlist or clipboard text and saves the playlist. ScriviPLS takes its
 * content from TestoPLS, and both formatters read cells through cella, so short rows need no check
 * of their own.
 */
#include "music/playlist.h"

#include <QSaveFile>

namespace {

QString cella(const QStringList& riga, int i) {
    return i < riga.size() ? riga[i] : QString();
}

} // namespace

QString TestoPLS(const std::vector<QStringList>& righe) {
    const QString fine = QStringLiteral("\r\n");
    QString t = QStringLiteral("[playlist]") + fine;
    int i = 0;
    for (const QStringList& r : righe) {
        ++i;
        const QString n = QString::number(i);
        // A row of "Alba", "Rossi", "", "215", "/m/a.mp3" gives Title1=Alba - Rossi, Length1=215
        // and File1=/m/a.mp3.
        QString titolo = cella(r, 0);
        if (!cella(r, 1).isEmpty())
            titolo += QStringLiteral(" - ") + cella(r, 1);
        t += QStringLiteral("File") + n + '=' + cella(r, 4) + fine;
        t += QStringLiteral("Title") + n + '=' + titolo + fine;
        t += QStringLiteral("Length") + n + '=' + cella(r, 3) + fine;
    }
    t += QStringLiteral("NumberOfEntries=") + QString::number(i) + fine;
    t += QStringLiteral("Version=2") + fine;
    return t;
}

bool ScriviPLS(const QString& file, const std::vector<QStringList>& righe) {
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray dati = TestoPLS(righe).toUtf8();
    // QSaveFile writes to a temporary file, and the target is replaced only by commit(). The
    // comparison counts UTF-8 bytes, not characters.
    if (f.write(dati) != dati.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

QString TestoRigaAppunti(const QStringList& intestazioni, const QStringList& riga) {
    QString t;
    for (int j = 0; j < intestazioni.size(); ++j)
        t += intestazioni[j] + QStringLiteral(": ") + cella(riga, j) + QStringLiteral("\r\n");
    return t;
}
