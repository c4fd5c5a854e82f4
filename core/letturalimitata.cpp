#include "core/letturalimitata.h"

#include <QFile>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void LetturaLimitata::Inizia(QIODevice& sorgente) {
    m_sorgente = &sorgente;
    m_dimensione =
        sorgente.isSequential() ? -1 : std::max<qint64>(sorgente.size() - sorgente.pos(), 0);
}

QByteArray LetturaLimitata::Leggi(qint64 massimo) {
    if (!m_sorgente || m_finito || massimo <= 0)
        return {};
    const qint64 quanti = m_dimensione < 0 ? massimo : std::min(massimo, m_dimensione - m_letti);
    if (quanti <= 0) {
        fine();
        return {};
    }
    QByteArray dati = m_sorgente->read(quanti);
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
    m_cresciuto = !m_seguito.isEmpty() || m_sorgente->size() - m_sorgente->pos() > 0;
}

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

bool ApriFileRegolareInLettura(QFile& file, const QString& percorso, qint64 massimo) {
    if (percorso.isEmpty())
        return false;
    const QByteArray nome = QFile::encodeName(percorso);
    // Without O_NONBLOCK a FIFO would hold the open until a writer comes.
    int fd = -1;
    do
        fd = ::open(nome.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (massimo >= 0 && st.st_size > massimo)) {
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}
