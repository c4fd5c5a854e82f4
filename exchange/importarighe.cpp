/*
 * Cuts text into numbered lines, from a string in memory or from a file read block by block. For a
 * file, the constructor opens it and records the reason when it cannot; Prossima then searches the
 * bytes held for a line end and calls riempi for more while it finds none. Consumed bytes stay in
 * the buffer until riempi drops them, so offsets into it hold only between two refills.
 * RecordDaRighe hands such lines on to the reader of delimited records.
 */
#include "exchange/importarighe.h"

#include "platform/testo.h"

#include <algorithm>

namespace {

// Plain ASCII reads the same in both encodings and needs no decoder.
QString decodifica(QByteArrayView riga) {
    for (const char c : riga)
        if (static_cast<unsigned char>(c) >= 0x80)
            return testo::Decodifica(riga.toByteArray());
    return QString::fromLatin1(riga);
}

// The first CR or LF of the bytes from `da` on, or -1.
qsizetype fineRiga(const QByteArray& dati, qsizetype da) {
    const char* inizio = dati.constData();
    const qsizetype n = dati.size();
    for (qsizetype i = da; i < n; ++i)
        if (inizio[i] == '\r' || inizio[i] == '\n')
            return i;
    return -1;
}

} // namespace

bool RigheDaTesto::Prossima(QString& riga) {
    m_troppoLunga = false;
    const qsizetype n = m_testo.size();
    if (m_pos >= n)
        return false;
    qsizetype fine = m_pos;
    while (fine < n && m_testo[fine] != u'\r' && m_testo[fine] != u'\n')
        ++fine;
    // The bound is inclusive: with a bound of 5, a line of five characters is given and one of six
    // is dropped.
    m_troppoLunga = fine - m_pos > m_massimo;
    riga = m_troppoLunga ? QString() : m_testo.mid(m_pos, fine - m_pos);
    m_pos = fine;
    if (m_pos < n && m_testo[m_pos] == u'\r')
        ++m_pos;
    if (m_pos < n && m_testo[m_pos] == u'\n' && (fine == m_pos || m_testo[m_pos - 1] == u'\r'))
        ++m_pos;
    ++m_numero;
    return true;
}

// A block is at least one byte, because riempi takes an empty read for the end of the file.
RigheDaFile::RigheDaFile(const QString& percorso, qint64 massimo, qint64 blocco)
    : SorgenteRighe(massimo), m_bloccoLettura(std::max<qint64>(blocco, 1)) {
    // Unbuffered: the blocks are ours, and nothing is read ahead past the size at opening.
    switch (ApriFileRegolare(percorso, m_file, QIODevice::Unbuffered)) {
    case AperturaFileRegolare::Aperto:
        break;
    case AperturaFileRegolare::NonTrovato:
        m_stato = Apertura::NonTrovato;
        return;
    case AperturaFileRegolare::NonLeggibile:
        m_stato = Apertura::NonLeggibile;
        return;
    case AperturaFileRegolare::NonRegolare:
        m_stato = Apertura::NonUnFile;
        return;
    }
    m_stato = Apertura::Aperto;
    m_lettura.Inizia(m_file);
    m_dimensione = m_lettura.Dimensione();
}

QString RigheDaFile::Motivo() const {
    switch (m_stato) {
    case Apertura::Aperto:
        return {};
    case Apertura::NonTrovato:
        return QStringLiteral("il file non esiste");
    case Apertura::NonLeggibile:
        return QStringLiteral("il file non si può leggere");
    case Apertura::NonUnFile:
        return QStringLiteral("non è un file di testo ordinario (cartella, dispositivo o pipe)");
    }
    return {};
}

// Drops the consumed bytes before appending, so an offset taken earlier must be lowered by the old
// m_pos. The call that meets the end still shifts the buffer though it answers false; later calls
// move nothing.
bool RigheDaFile::riempi() {
    if (m_fine)
        return false;
    m_blocco.remove(0, m_pos);
    m_pos = 0;
    const QByteArray altro = m_lettura.Leggi(m_bloccoLettura);
    if (altro.isEmpty()) {
        m_fine = true;
        return false;
    }
    m_blocco += altro;
    return true;
}

bool RigheDaFile::Prossima(QString& riga) {
    m_troppoLunga = false;
    if (!Aperto())
        return false;
    qsizetype cerca = m_pos;
    qsizetype fine = -1;
    bool lunga = false;
    for (;;) {
        fine = fineRiga(m_blocco, cerca);
        if (fine >= 0)
            break;
        if (m_blocco.size() - m_pos > m_massimo) {
            // Over the bound: what is held of the line goes, the rest is read and dropped.
            lunga = true;
            // Counted now, since the sum at the end of the method covers only what lies after the
            // new m_pos.
            m_letti += m_blocco.size() - m_pos;
            m_pos = m_blocco.size();
        }
        // Where the new bytes will start once riempi has shifted the buffer: with m_pos 3 and 10
        // bytes held, 7. What was searched is not searched again.
        cerca = m_blocco.size() - m_pos;
        if (!riempi())
            break;
    }
    // A last line over the bound skips this block and is still given, empty and flagged.
    if (fine < 0 && !lunga) {
        if (m_pos < m_blocco.size() && m_lettura.CodaTroncata()) {
            // Part of a line the file held when opened: not a line of its own.
            m_codaScartata = true;
            m_letti += m_blocco.size() - m_pos;
            m_pos = m_blocco.size();
        }
        if (m_pos >= m_blocco.size())
            return false;
    }
    const qsizetype termine = fine < 0 ? m_blocco.size() : fine;
    // A line whose end was already in the buffer escapes the check in the loop: with a bound of 10
    // and blocks of 64, a 20-byte line is caught only here.
    lunga = lunga || termine - m_pos > m_massimo;
    // The text is copied out before the search for an LF, which may refill and shift the buffer.
    if (lunga)
        riga.clear();
    else
        riga = decodifica(QByteArrayView(m_blocco).sliced(m_pos, termine - m_pos));
    qsizetype dopo = termine;
    if (fine >= 0) {
        ++dopo;
        // A CR at the end of a block may have its LF in the next one.
        if (m_blocco[fine] == '\r') {
            if (dopo >= m_blocco.size()) {
                const qsizetype prima = m_pos;
                riempi();
                // With m_pos 3 and a CR at 5 closing a 6-byte buffer, dopo is 6; riempi drops 3
                // bytes and dopo becomes 3, the first new byte.
                dopo -= prima - m_pos;
            }
            if (dopo < m_blocco.size() && m_blocco[dopo] == '\n')
                ++dopo;
        }
    }
    m_letti += dopo - m_pos;
    m_pos = dopo;
    m_troppoLunga = lunga;
    ++m_numero;
    return true;
}

RecordDelimitati RecordDaRighe(SorgenteRighe& righe, QChar separatore) {
    // The source is held by reference, so it must outlive the records made from it.
    return RecordDelimitati(separatore, righe.Massimo(), [&righe](QString& riga) {
        if (!righe.Prossima(riga))
            return EsitoRiga::Fine;
        return righe.TroppoLunga() ? EsitoRiga::TroppoLunga : EsitoRiga::Letta;
    });
}
