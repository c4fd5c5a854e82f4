#include "exchange/importarighe.h"

#include "platform/testo.h"

namespace {

constexpr qint64 Blocco = qint64{64} * 1024;

// Plain ASCII reads the same in both encodings and needs no decoder.
QString decodifica(QByteArrayView riga) {
    for (const char c : riga)
        if (static_cast<unsigned char>(c) >= 0x80)
            return testo::Decodifica(riga.toByteArray());
    return QString::fromLatin1(riga);
}

} // namespace

bool RigheDaTesto::Prossima(QString& riga) {
    const qsizetype n = m_testo.size();
    if (m_pos >= n)
        return false;
    qsizetype fine = m_pos;
    while (fine < n && m_testo[fine] != u'\r' && m_testo[fine] != u'\n')
        ++fine;
    riga = m_testo.mid(m_pos, fine - m_pos);
    m_pos = fine;
    if (m_pos < n && m_testo[m_pos] == u'\r')
        ++m_pos;
    if (m_pos < n && m_testo[m_pos] == u'\n' && (fine == m_pos || m_testo[m_pos - 1] == u'\r'))
        ++m_pos;
    return true;
}

RigheDaFile::RigheDaFile(const QString& percorso) : m_file(percorso) {
    m_aperto = m_file.open(QIODevice::ReadOnly);
    if (m_aperto)
        m_dimensione = m_file.size();
}

bool RigheDaFile::riempi() {
    if (m_fine)
        return false;
    m_blocco.remove(0, m_pos);
    m_pos = 0;
    const QByteArray altro = m_file.read(Blocco);
    if (altro.isEmpty()) {
        m_fine = true;
        return false;
    }
    m_blocco += altro;
    return true;
}

bool RigheDaFile::Prossima(QString& riga) {
    if (!m_aperto)
        return false;
    qsizetype cerca = m_pos;
    qsizetype fine = -1;
    for (;;) {
        for (qsizetype i = cerca; i < m_blocco.size(); ++i)
            if (m_blocco[i] == '\r' || m_blocco[i] == '\n') {
                fine = i;
                break;
            }
        if (fine >= 0)
            break;
        cerca = m_blocco.size() - m_pos;
        if (!riempi())
            break;
    }
    if (fine < 0 && m_pos >= m_blocco.size())
        return false;
    const qsizetype termine = fine < 0 ? m_blocco.size() : fine;
    riga = decodifica(QByteArrayView(m_blocco).sliced(m_pos, termine - m_pos));
    qsizetype dopo = termine;
    if (fine >= 0) {
        ++dopo;
        // A CR at the end of a block may have its LF in the next one.
        if (m_blocco[fine] == '\r') {
            if (dopo >= m_blocco.size()) {
                const qsizetype prima = m_pos;
                riempi();
                dopo -= prima - m_pos;
            }
            if (dopo < m_blocco.size() && m_blocco[dopo] == '\n')
                ++dopo;
        }
    }
    m_letti += dopo - m_pos;
    m_pos = dopo;
    return true;
}

QStringList DividiRiga(const QString& riga, QChar separatore) {
    if (riga.isEmpty())
        return {};
    return riga.split(separatore, Qt::KeepEmptyParts);
}
