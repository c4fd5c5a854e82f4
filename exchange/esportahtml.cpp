#include "exchange/esportatori.h"
#include "exchange/segnaposti.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

char16_t codice(QChar c) {
    return c.unicode();
}
char16_t codice(char c) {
    return static_cast<unsigned char>(c);
}

// Whether any of the eight bytes at p is one of the characters that may need an entity.
bool speciale8(const char* p) {
    constexpr quint64 uni = 0x0101010101010101ULL;
    constexpr quint64 alti = 0x8080808080808080ULL;
    quint64 w = 0;
    std::memcpy(&w, p, sizeof w);
    const auto zero = [](quint64 v) { return (v - uni) & ~v & alti; };
    return (zero(w ^ (uni * '&')) | zero(w ^ (uni * '<')) | zero(w ^ (uni * '>')) |
            zero(w ^ (uni * '"'))) != 0;
}

template <typename Vista> void conEntita(TestoEsportato& t, Vista s, bool attributo) {
    // The characters that may need an entity all lie below 64: one test of a bit per
    // character passes over the rest.
    constexpr quint64 speciali =
        (quint64{1} << '&') | (quint64{1} << '<') | (quint64{1} << '>') | (quint64{1} << '"');
    qsizetype inizio = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if constexpr (std::is_same_v<Vista, QByteArrayView>) {
            // Eight bytes at a time over the plain stretches.
            while (i + 8 <= s.size() && !speciale8(s.data() + i))
                i += 8;
            if (i == s.size())
                break;
        }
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

void PercorsoComeIndirizzo(TestoEsportato& t, QByteArrayView utf8) {
    // Letters, digits and the marks a path's address keeps as they are; "\\" stays too, as
    // the separator of paths stored on Windows.
    const auto tiene = [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::strchr("-._~/:@!$'()*+,;=\\", c) != nullptr;
    };
    static constexpr char cifre[] = "0123456789ABCDEF";
    qsizetype inizio = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c != 0 && tiene(c))
            continue;
        t += utf8.sliced(inizio, i - inizio);
        if (c == '&') {
            t += QByteArrayView("&amp;");
        } else {
            const char codice[3] = {'%', cifre[c >> 4], cifre[c & 15]};
            t += QByteArrayView(codice, 3);
        }
        inizio = i + 1;
    }
    t += utf8.sliced(inizio);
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
// others (such as "D:\img\a.jpg") follow "file:///" as stored. The alternative text is
// the path as the user knows it.
void immagine(TestoEsportato& t, QByteArrayView percorso) {
    t += QByteArrayView(percorso.startsWith('/') ? "<img src=\"file://" : "<img src=\"file:///");
    PercorsoComeIndirizzo(t, percorso);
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
        if (c.Ruolo == ColonnaEsportata::Tipo::Immagine) {
            if (QByteArrayView utf8; TestoDiretto(rs, c, utf8)) {
                if (record || !utf8.isEmpty())
                    immagine(t, utf8);
            } else if (const QString valore = TestoValore(rs, c, indice);
                       record || !valore.isEmpty()) {
                immagine(t, valore.toUtf8());
            }
        } else {
            ScriviValore(t, rs, c, indice, true);
        }
        t += QByteArrayView("</td></tr>\r\n");
    }
}

} // namespace

void ScriviHtml(TestoEsportato& t, AmbitoEsportazione ambito, dao::Recordset& rs, int indice,
                const QString& modello) {
    const std::vector<ColonnaEsportata> colonne = ColonneEsportate(rs);
    const std::vector<QByteArray> inizi = InizioRigheHtml(colonne);
    // The page is UTF-8; a browser opening it from disk learns so here.
    t += QByteArrayView("<meta charset=\"utf-8\">\r\n");
    if (ambito == AmbitoEsportazione::Record) {
        RichiediRecordCorrente(rs);
        t += QByteArrayView("<center><table border=\"0\">\r\n");
        righe(t, rs, colonne, inizi, indice, true);
        t += QByteArrayView("</table></center>\r\n");
        return;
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
}
