/*
 * Opens a file for reading only when it is a regular one: the outcome of ApriFileRegolare decides
 * whether the caller gets the open file or a message.
 */
#include "plus/fileesterno.h"

#include "core/letturalimitata.h"

#include <cerrno>
#include <cstring>

FileEsterno ApriFileEsterno(const QString& percorso) {
    FileEsterno out;
    auto f = std::make_unique<QFile>();
    switch (ApriFileRegolare(percorso, *f)) {
    case AperturaFileRegolare::Aperto:
        out.file = std::move(f);
        break;
    case AperturaFileRegolare::NonRegolare:
        out.errore = QStringLiteral("%1 non è un file regolare (è una cartella, una FIFO o un "
                                    "dispositivo): non può essere letto.")
                         .arg(percorso);
        break;
    case AperturaFileRegolare::NonTrovato:
    case AperturaFileRegolare::NonLeggibile:
        // The reason comes from errno, so no call that may change it can go between the open and
        // this line.
        out.errore = QStringLiteral("Impossibile aprire il file %1: %2")
                         .arg(percorso, QString::fromLocal8Bit(std::strerror(errno)));
        break;
    }
    return out;
}
