#include "core/recorddelimitati.h"

RecordDelimitati::RecordDelimitati(QChar separatore, qsizetype massimo, Sorgente sorgente)
    : m_separatore(separatore), m_massimo(massimo), m_sorgente(std::move(sorgente)) {}

bool RecordDelimitati::leggi() {
    if (m_fine || m_errore || m_lungaInFondo)
        return false;
    switch (m_sorgente(m_letta)) {
    case EsitoRiga::Letta:
        m_attesa += m_letta;
        m_attesa += u'\n';
        return true;
    case EsitoRiga::TroppoLunga:
        m_attesa += u'\n';
        m_lungaInFondo = true;
        return true;
    case EsitoRiga::Fine:
        m_fine = true;
        return false;
    case EsitoRiga::ErroreLettura:
        m_errore = true;
        return false;
    }
    return false;
}

// The quoted value whose opening quote is at `inizio`: true when it closes where a value
// ends, with the value, the place after its closing quote and the line breaks it holds.
bool RecordDelimitati::virgolettato(qsizetype inizio, QString& valore, qsizetype& dopo,
                                    qint64& aCapo) {
    valore.clear();
    aCapo = 0;
    qsizetype q = inizio + 1;
    for (;;) {
        // Every line held ends with LF, so a quote always has a character after it.
        const QChar* d = m_attesa.constData();
        qsizetype k = q;
        while (d[k] != u'"' && d[k] != u'\n')
            ++k;
        valore.append(d + q, k - q);
        if (d[k] == u'"') {
            if (d[k + 1] == u'"') {
                valore += u'"';
                q = k + 2;
                continue;
            }
            dopo = k + 1;
            return d[dopo] == m_separatore || d[dopo] == u'\n';
        }
        // A line break inside the value: the next line must be there, within the bound,
        // and not one whose text was dropped.
        if (k + 1 - m_pos > m_massimo)
            return false;
        if (k + 1 == m_attesa.size() && !leggi())
            return false;
        if (m_lungaInFondo && m_attesa.indexOf(u'\n', k + 1) + 1 == m_attesa.size())
            return false;
        valore += QLatin1String("\r\n");
        ++aCapo;
        q = k + 1;
    }
}

RecordDelimitati::Esito RecordDelimitati::Prossimo(QStringList& valori, qsizetype quanti) {
    valori.clear();
    if (m_pos >= m_attesa.size()) {
        m_attesa.resize(0);
        m_pos = 0;
        if (!leggi())
            return m_errore ? Esito::ErroreLettura : Esito::Fine;
    } else if (m_pos > (qsizetype{1} << 16) && m_pos > m_attesa.size() / 2) {
        m_attesa.remove(0, m_pos);
        m_pos = 0;
    }
    m_riga = m_prossima;
    qsizetype fine = m_attesa.indexOf(u'\n', m_pos);
    if (m_lungaInFondo && fine + 1 == m_attesa.size()) {
        m_lungaInFondo = false;
        m_pos = fine + 1;
        ++m_prossima;
        return Esito::TroppoLungo;
    }
    qint64 righe = 1;
    if (fine > m_pos) {
        // The last quote of the line being read: past it, no value is quoted.
        auto ultimaVirgoletta = [this](qsizetype da, qsizetype a) {
            const qsizetype v = QStringView(m_attesa).sliced(da, a - da).lastIndexOf(u'"');
            return v < 0 ? v : da + v;
        };
        qsizetype p = m_pos;
        qsizetype ultima = ultimaVirgoletta(p, fine);
        QString quotato;
        for (;;) {
            if (qsizetype(valori.size()) >= quanti && p > ultima)
                break;
            if (p < fine && m_attesa.at(p) == u'"') {
                qsizetype dopo = 0;
                qint64 aCapo = 0;
                const bool chiuso = virgolettato(p, quotato, dopo, aCapo);
                if (m_errore)
                    return Esito::ErroreLettura;
                if (chiuso) {
                    if (qsizetype(valori.size()) < quanti)
                        valori << quotato;
                    p = dopo;
                    if (aCapo > 0) {
                        righe += aCapo;
                        fine = m_attesa.indexOf(u'\n', p);
                        ultima = ultimaVirgoletta(p, fine);
                    }
                    if (p == fine)
                        break;
                    ++p; // past the separator
                    continue;
                }
            }
            // Taken as it stands, up to the next separator of its line.
            const QStringView resto = QStringView(m_attesa).sliced(p, fine - p);
            const qsizetype sep = resto.indexOf(m_separatore);
            if (qsizetype(valori.size()) < quanti)
                valori << (sep < 0 ? resto : resto.first(sep)).toString();
            if (sep < 0)
                break;
            p += sep + 1;
        }
    }
    m_pos = fine + 1;
    m_prossima += righe;
    return Esito::Record;
}
