/*
 * Writes a disc's artist, title and tracks as an INI section at the end of cdplayer.ini in the
 * Windows folder.
 */
#include "music/cachecdplayer.h"

#include "core/utilita.h"

#include <QFile>

QString CacheCdPlayer::Percorso() {
    return CartellaWindows() + QStringLiteral("cdplayer.ini");
}

QString CacheCdPlayer::Testo(const Blocco& blocco) {
    const QString fine = QStringLiteral("\r\n");
    QString t = QStringLiteral("[%1]").arg(blocco.Serie) + fine;
    t += QStringLiteral("artist=") + blocco.Artista + fine;
    t += QStringLiteral("title=") + blocco.Album + fine;
    t += QStringLiteral("numtracks=%1").arg(blocco.NumeroTracce) + fine;
    for (const auto& [indice, titolo] : blocco.Titoli)
        t += QStringLiteral("%1=").arg(indice) + titolo + fine;
    return t;
}

bool CacheCdPlayer::Accoda(const Blocco& blocco) {
    QFile f(Percorso());
    // Append mode keeps the existing sections. Text mode is left out because Testo() already ends
    // its lines with "\r\n".
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray dati = Testo(blocco).toUtf8();
    return f.write(dati) == dati.size() && f.flush();
}
