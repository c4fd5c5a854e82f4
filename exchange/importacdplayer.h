#pragma once
// The CD player's list of disc titles ("cdplayer.ini"): "artist=" and "title=" lines name
// the disc, numbered lines ("0=...") its tracks. Every named track becomes a song.

#include "exchange/importarecord.h"
#include "exchange/importarighe.h"

#include <QDateTime>

// Whether a key reads as a number: blanks around an optional sign, digits and one decimal
// point or comma.
bool ChiaveNumerica(const QString& chiave);

class LettoreCDPlayer {
public:
    LettoreCDPlayer(SorgenteRighe& righe, const QDateTime& oggi);
    // The next named track as a songs record; false at the end of the list. A disc without
    // an artist or title line keeps those of the disc before it.
    bool Prossimo(RecordImport& record);
    // The line the last track came from.
    qint64 Riga() const { return m_righe.Numero(); }
    // Lines over the length bound, passed over.
    const Resoconto& Scarti() const { return m_scarti; }

private:
    SorgenteRighe& m_righe;
    QDateTime m_oggi;
    QString m_artista;
    QString m_album;
    Resoconto m_scarti;
};
