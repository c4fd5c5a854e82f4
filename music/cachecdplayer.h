#pragma once
// The CD title cache "cdplayer.ini" in the Windows folder: the CD import appends one block
// per disc (never reading the file), the main window's CD-player import reads it.

#include <QString>

#include <utility>
#include <vector>

class CacheCdPlayer {
public:
    struct Blocco {
        qint32 Serie = 0; // the disc's volume serial number; 0 when it cannot be read
        QString Artista;
        QString Album;
        qint16 NumeroTracce = 0;
        std::vector<std::pair<int, QString>> Titoli; // track index from 0, title
    };

    static QString Percorso();
    // The block's lines, each ended by CR LF.
    static QString Testo(const Blocco& blocco);
    // Appends the block at the end of the file, creating it when missing; false when it
    // cannot be written.
    static bool Accoda(const Blocco& blocco);
};
