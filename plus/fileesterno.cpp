#include "plus/fileesterno.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileEsterno ApriFileEsterno(const QString& percorso) {
    FileEsterno out;
    const QByteArray nome = QFile::encodeName(percorso);
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = ::open(nome.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        out.errore = QStringLiteral("Impossibile aprire il file %1: %2")
                         .arg(percorso, QString::fromLocal8Bit(std::strerror(errno)));
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        out.errore = QStringLiteral("%1 non è un file regolare (è una cartella, una FIFO o un "
                                    "dispositivo): non può essere letto.")
                         .arg(percorso);
        return out;
    }
    // A regular file: reads go back to the usual blocking kind.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    auto f = std::make_unique<QFile>();
    if (!f->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        out.errore =
            QStringLiteral("Impossibile aprire il file %1: %2").arg(percorso, f->errorString());
        return out;
    }
    out.file = std::move(f);
    return out;
}
