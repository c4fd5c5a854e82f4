#include "exchange/esportatori.h"
#include "exchange/segnaposti.h"

#include <algorithm>

namespace {

char16_t codice(QChar c) {
    return c.unicode();
}
char16_t codice(char c) {
    return static_cast<unsigned char>(c);
}

template <typename Vista> void conEntita(TestoEsportato& t, Vista s, bool attributo) {
    // The characters that may need an entity all lie below 64: one test of a bit per
    // character passes over the rest.
    constexpr quint64 speciali =
        (quint64{1} << '&') | (quint64{1} << '<') | (quint64{1} << '>') | (quint64{1} << '"');
    qsizetype inizio = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = codice(s[i]);
        if (c >= 64 || !((speciali >> c) & 1))
            continue;
        const char* e = nullptr;
        switch (c) {
        case u'&':
            e = "&amp;";
            break;
        case u'<':
            e = attributo ? nullptr : "&lt;";
            break;
        case u'>':
            e = attributo ? nullptr : "&gt;";
            break;
        default: // '"'
            e = attributo ? "&quot;" : nullptr;
            break;
        }
        if (e) {
            t += s.sliced(inizio, i - inizio);
            t += QByteArrayView(e);
            inizio = i + 1;
        }
    }
    t += s.sliced(inizio);
}

} // namespace

void ConEntitaHtml(TestoEsportato& t, QStringView s, bool attributo) {
    conEntita(t, s, attributo);
}

void ConEntitaHtml(TestoEsportato& t, QByteArrayView utf8, bool attributo) {
    conEntita(t, utf8, attributo);
}

std::vector<QByteArray> InizioRigheHtml(const std::vector<ColonnaEsportata>& colonne) {
    std::vector<QByteArray> inizi;
    for (const ColonnaEsportata& c : colonne) {
        TestoEsportato r;
        r += QByteArrayView("<tr><td width=\"150\" bgcolor=\"#C0C0C0\">");
        ConEntitaHtml(r, c.Nome, false);
        r += QByteArrayView("</td>\r\n<td width=\"150\">");
        inizi.push_back(std::move(r).dati());
    }
    return inizi;
}

namespace {

// Paths stored on this system begin with "/" and already make a file URL with "file://";
// others (such as "D:\img\a.jpg") follow "file:///" as stored.
void immagine(TestoEsportato& t, const QString& percorso) {
    t += QByteArrayView(percorso.startsWith(QLatin1Char('/')) ? "<img src=\"file://"
                                                              : "<img src=\"file:///");
    ConEntitaHtml(t, percorso, true);
    t += QByteArrayView("\" alt=\"");
    ConEntitaHtml(t, percorso, true);
    t += QByteArrayView("\">");
}

// The rows of the current record; an empty picture path gives an image only in a record
// export, an empty cell in the others.
void righe(TestoEsportato& t, dao::Recordset& rs, const std::vector<ColonnaEsportata>& colonne,
           const std::vector<QByteArray>& inizi, int indice, bool record) {
    for (std::size_t k = 0; k < colonne.size(); ++k) {
        const ColonnaEsportata& c = colonne[k];
        t += inizi[k];
        QByteArrayView utf8;
        if (c.Ruolo == ColonnaEsportata::Tipo::Valore && TestoDiretto(rs, c, utf8)) {
            ConEntitaHtml(t, utf8, false);
            t += QByteArrayView("</td></tr>\r\n");
            continue;
        }
        const QString valore = TestoValore(rs, c, indice);
        if (c.Ruolo == ColonnaEsportata::Tipo::Immagine && (record || !valore.isEmpty()))
            immagine(t, valore);
        else
            ConEntitaHtml(t, valore, false);
        t += QByteArrayView("</td></tr>\r\n");
    }
}

} // namespace

QByteArray EsportazioneHtml(AmbitoEsportazione ambito, dao::Recordset& rs, int indice,
                            const QString& modello) {
    const std::vector<ColonnaEsportata> colonne = ColonneEsportate(rs);
    const std::vector<QByteArray> inizi = InizioRigheHtml(colonne);
    TestoEsportato t;
    if (ambito == AmbitoEsportazione::Record) {
        RichiediRecordCorrente(rs);
        t += QByteArrayView("<center><table border=\"0\">\r\n");
        righe(t, rs, colonne, inizi, indice, true);
        t += QByteArrayView("</table></center>\r\n");
        return std::move(t).dati();
    }
    PercorriRecord(rs, [&](qint32 numero, qint32 totale) {
        if (!modello.isEmpty()) {
            t += SostituisciSegnapostiHtml(modello, TestoDataInserimento(rs, modello), numero,
                                           totale);
            t += QByteArrayView("\r\n\r\n");
        }
        t += QByteArrayView("<center><table border=\"0\" width=\"350\" cellspacing=\"0\">\r\n");
        righe(t, rs, colonne, inizi, indice, false);
        t += QByteArrayView("</table></center><br>\r\n");
        t.riserva(numero, totale);
    });
    return std::move(t).dati();
}
