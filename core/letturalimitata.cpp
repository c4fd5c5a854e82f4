/*
 * Reads a source up to the size it had at the start and records whether it grew or shrank
 * meanwhile. Inizia sets the bound, then repeated calls to Leggi count towards it; the call that
 * returns nothing settles the outcome, on which CodaTroncata and Avviso rely. CopiaIn drives the
 * same loop for whole copies. ApriFileRegolare stands apart and yields an open file that can serve
 * as such a source.
 */
#include "core/letturalimitata.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void LetturaLimitata::Inizia(QIODevice& sorgente) {
    m_sorgente = &sorgente;
    // A position past the end gives 0, not a negative number, which would be taken for an unknown
    // size.
    m_dimensione =
        sorgente.isSequential() ? -1 : std::max<qint64>(sorgente.size() - sorgente.pos(), 0);
}

QByteArray LetturaLimitata::Leggi(qint64 massimo) {
    if (!m_sorgente || m_finito || massimo <= 0)
        return {};
    // With 10 bytes at the start and 8 read, a request for 4 gets 2; the next finds 0 left and
    // goes to fine().
    const qint64 quanti = m_dimensione < 0 ? massimo : std::min(massimo, m_dimensione - m_letti);
    if (quanti <= 0) {
        fine();
        return {};
    }
    QByteArray dati = m_sorgente->read(quanti);
    // Nothing came before the bound, so a source of known size was cut or failed; for one of
    // unknown size this is the plain end.
    if (dati.isEmpty()) {
        m_finito = true;
        m_accorciato = m_dimensione >= 0;
        return {};
    }
    m_letti += dati.size();
    return dati;
}

void LetturaLimitata::fine() {
    m_finito = true;
    // Two bytes tell whether a line end follows the bound, in either encoding.
    m_seguito = m_sorgente->read(2);
    // The size is compared as well, so growth counts even when the two bytes could not be read.
    m_cresciuto = !m_seguito.isEmpty() || m_sorgente->size() - m_sorgente->pos() > 0;
}

// If the bytes read end in "ab" and "c" follows, the line is partial; if a line end follows, "ab"
// is whole.
bool LetturaLimitata::CodaTroncata(QByteArrayView cr, QByteArrayView lf) const {
    if (m_accorciato)
        return true;
    return m_cresciuto && !m_seguito.isEmpty() && !m_seguito.startsWith(cr) &&
           !m_seguito.startsWith(lf);
}

QString LetturaLimitata::Avviso(qint64 righe, bool codaScartata) const {
    QString testo;
    if (m_accorciato)
        testo = QStringLiteral("Il file è stato accorciato durante l'importazione: ne sono stati "
                               "letti %1 byte dei %2 che conteneva all'apertura (righe lette: "
                               "%3); il resto non è stato importato.")
                    .arg(m_letti)
                    .arg(m_dimensione)
                    .arg(righe);
    else if (m_cresciuto)
        testo = QStringLiteral("Il file è cresciuto durante l'importazione: è stato letto solo "
                               "ciò che conteneva all'apertura (%1 byte, righe lette: %2); "
                               "quanto è stato aggiunto dopo non è stato importato.")
                    .arg(m_dimensione)
                    .arg(righe);
    else
        return {};
    if (codaScartata)
        testo += QStringLiteral(" L'ultima riga, incompleta, non è stata importata.");
    return testo;
}

bool LetturaLimitata::CopiaIn(QIODevice& destinazione, qint64 blocco) {
    for (;;) {
        // An empty block also follows a failed read, so the caller has to check the source's own
        // error. A block size of 0 would copy nothing and still succeed.
        const QByteArray dati = Leggi(blocco);
        if (dati.isEmpty())
            return true;
        if (destinazione.write(dati) != dati.size())
            return false;
    }
}

bool CopiaFileLimitata(const QString& da, const QString& a, bool* cambiato) {
    QFile sorgente(da);
    QFile copia(a);
    if (!sorgente.open(QIODevice::ReadOnly) ||
        !copia.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    LetturaLimitata lettura;
    lettura.Inizia(sorgente);
    // The flush brings out write errors still held in the buffer before the copy is declared good.
    const bool ok =
        lettura.CopiaIn(copia) && sorgente.error() == QFileDevice::NoError && copia.flush();
    copia.close();
    if (!ok) {
        copia.remove();
        return false;
    }
    if (cambiato)
        *cambiato = lettura.Cresciuto() || lettura.Accorciato();
    return true;
}

AperturaFileRegolare ApriFileRegolare(const QString& percorso, QFile& file,
                                      QIODevice::OpenMode modo) {
    const QByteArray nome = QFile::encodeName(percorso);
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    int fd = -1;
    do
        fd = ::open(nome.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG
                   ? AperturaFileRegolare::NonTrovato
                   : AperturaFileRegolare::NonLeggibile;
    // Checks the descriptor already open, not the path, so the answer holds even if the name is
    // replaced meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return AperturaFileRegolare::NonRegolare;
    }
    // A regular file never blocks: reads go back to the usual kind.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // On success the QFile owns the descriptor and closes it; on failure it is closed here, with
    // errno saved because close may change it.
    if (!file.open(fd, modo | QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const int motivo = errno;
        ::close(fd);
        errno = motivo;
        return AperturaFileRegolare::NonLeggibile;
    }
    return AperturaFileRegolare::Aperto;
}
