/*
 * Walks the lines of a disc list and turns numbered lines into song records. The last artist and
 * album read are kept as state between calls, so the order of lines matters: a track takes the
 * names that came before it. Prossimo reads on until it has a track to give, and a caller repeats
 * it until it answers false. The same date serves every record of one reader.
 */
#include "exchange/importacdplayer.h"

#include "core/collezioni.h"

#include <QRegularExpression>

bool ChiaveNumerica(const QString& chiave) {
    // Takes " 12 ", "-3" and "3,5"; refuses an empty key and "1,2,3".
    static const QRegularExpression numero(
        QStringLiteral(R"(^\s*[+-]?(\d+([.,]\d*)?|[.,]\d+)\s*$)"));
    return numero.match(chiave).hasMatch();
}

LettoreCDPlayer::LettoreCDPlayer(SorgenteRighe& righe, const QDateTime& oggi)
    : m_righe(righe), m_oggi(oggi) {}

bool LettoreCDPlayer::Prossimo(RecordImport& record) {
    QString riga;
    while (m_righe.Prossima(riga)) {
        if (m_righe.TroppoLunga()) {
            m_scarti.Annota({Scarto::Saltato,
                             m_righe.Numero(),
                             {},
                             QStringLiteral("Riga %1: più lunga di %2 MB, non importata")
                                 .arg(m_righe.Numero())
                                 .arg(MegabyteMassimiRiga)});
            continue;
        }
        QString titolo;
        if (riga.startsWith(QLatin1String("artist"))) {
            // Skips the seven characters of "artist=", so "artist=Mina" leaves "Mina".
            m_artista = riga.mid(7);
        } else if (riga.startsWith(QLatin1String("title"))) {
            m_album = riga.mid(6);
        } else {
            const qsizetype uguale = riga.indexOf(u'=');
            // "3=Azzurro" gives the title "Azzurro"; a line with "Traccia" anywhere in it gives
            // none.
            if (uguale >= 0 && ChiaveNumerica(riga.left(uguale)) &&
                !riga.contains(QLatin1String("Traccia")))
                titolo = riga.mid(uguale + 1);
        }
        // Also passes over a numbered line with nothing after the sign, such as "4=".
        if (titolo.isEmpty())
            continue;
        record = {
            {QStringLiteral("titolo"), titolo},
            {QStringLiteral("album"), m_album},
            {QStringLiteral("artista"), m_artista},
            {QStringLiteral("autore"), QString()},
            {QStringLiteral("anno"), static_cast<qint16>(m_oggi.date().year())},
            {QStringLiteral("supporto"), CodiceSupporto::CD},
            {QStringLiteral("data_inserimento"), m_oggi},
            {QStringLiteral("note"), QString()},
            {QStringLiteral("giudizio"), 6},
            {QStringLiteral("genere"), 7},
            {QStringLiteral("filemp3"), QString()},
            {QStringLiteral("durata"), 0},
        };
        return true;
    }
    return false;
}
