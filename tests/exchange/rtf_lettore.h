/*
 * Reads the whole document in one pass inside the constructor; afterwards the object only hands
 * out its results. The main loop keeps a stack of states, copying the top one at an opening brace
 * and dropping it at the closing one, so formatting ends with its group. Backslashes go to
 * controllo, which cuts out one control word and passes it to parolaDiControllo; other characters
 * go to carattere, which files them as text, colour table or picture data according to the current
 * destination. Check valido() before relying on the paragraphs, since reading stops early at a
 * surplus closing brace.
 */
#pragma once
// A small RTF reader for the tests: it follows groups, the colour table, \cf, \b, \i, \li,
// \pard, \par, \tab, \uN and \'hh, and collects paragraphs of runs; an embedded \pict
// becomes a picture of its paragraph, decoded from its hex data, with its bytes and the
// format it was declared as ("pngblip", "jpegblip").

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <cctype>
#include <string_view>
#include <vector>

namespace rtflettore {

// A stretch of text in one format; carattere opens a new one when the colour index, bold or italic
// changes.
struct Run {
    QString testo;
    QColor colore;
    bool grassetto = false;
    bool corsivo = false;
};

struct Paragrafo {
    // Left indent as given by \li, in twips.
    int rientro = 0;
    std::vector<Run> run;
    // The three picture lists run in parallel: the same index is the same picture. Data that
    // cannot be decoded still takes a place, with a null QImage.
    std::vector<QImage> immagini;
    std::vector<QByteArray> datiImmagini;
    std::vector<QByteArray> formatiImmagini;

    QString testo() const {
        QString t;
        for (const Run& r : run)
            t += r.testo;
        return t;
    }
};

class Lettore {
public:
    explicit Lettore(const QByteArray& rtf) : m_s(rtf) {
        // The reading code writes to the last paragraph, so one must exist before it starts. This
        // is also why a document ending in \par yields an empty paragraph at its end.
        m_paragrafi.emplace_back();
        leggi();
    }

    const std::vector<Paragrafo>& paragrafi() const { return m_paragrafi; }
    // Tells whether the data starts as RTF and its braces balance; it says nothing about control
    // words or pictures.
    bool valido() const { return m_valido; }

private:
    enum class Destinazione { Testo, Colori, Immagine, Salta };
    // What a group inherits and gives back at its end. The indent is not here: it belongs to the
    // paragraph and outlives the group that set it.
    struct Stato {
        int cf = 0;
        bool b = false;
        bool i = false;
        Destinazione dest = Destinazione::Testo;
    };

    void leggi() {
        m_valido = m_s.startsWith("{\\rtf1");
        // The base state makes pila.back() valid before the first brace, so the stack holds one
        // entry more than the depth.
        std::vector<Stato> pila{Stato{}};
        int profondita = 0;
        const char* d = m_s.constData();
        qsizetype p = 0;
        while (p < m_s.size()) {
            const char c = d[p];
            if (c == '{') {
                pila.push_back(pila.back());
                ++profondita;
                ++p;
            } else if (c == '}') {
                // Must come before the pop, while both states are there. A group nested in a
                // picture inherits its destination, so only the brace whose parent is no picture
                // ends it; otherwise the picture would be stored half read.
                if (pila.back().dest == Destinazione::Immagine && pila.size() > 1 &&
                    pila[pila.size() - 2].dest != Destinazione::Immagine)
                    chiudiImmagine();
                pila.pop_back();
                if (--profondita < 0 || pila.empty())
                    m_valido = false;
                // A surplus brace has removed the base state, and going on would read the back of
                // an empty vector.
                if (pila.empty())
                    return;
                ++p;
            } else if (c == '\\') {
                p = controllo(p + 1, pila.back());
            } else {
                // Raw line ends are only layout in RTF, both in text and in hex data.
                if (c != '\r' && c != '\n')
                    carattere(QChar::fromLatin1(c), pila.back());
                ++p;
            }
        }
        m_valido = m_valido && profondita == 0;
    }

    // A control word or symbol starting after its backslash; returns where reading goes on.
    qsizetype controllo(qsizetype p, Stato& st) {
        if (p >= m_s.size())
            return p;
        const char c = m_s[p];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            if (c == '\'') {
                // The two hex digits are taken directly as a character code: \'e9 gives 0xE9, "é".
                carattere(QChar(m_s.mid(p + 1, 2).toInt(nullptr, 16)), st);
                return p + 3;
            }
            if (c == '*')
                st.dest = Destinazione::Salta;
            else
                carattere(QChar::fromLatin1(c), st);
            return p + 1;
        }
        // Here q ends the letters and r the number. For "\li300 x" the word is "li", n is 300, and
        // reading goes on at "x".
        qsizetype q = p;
        while (q < m_s.size() && std::isalpha(static_cast<unsigned char>(m_s[q])))
            ++q;
        const std::string_view parola(m_s.constData() + p, std::size_t(q - p));
        qsizetype r = q;
        if (r < m_s.size() && (m_s[r] == '-' || std::isdigit(static_cast<unsigned char>(m_s[r]))))
            ++r;
        while (r < m_s.size() && std::isdigit(static_cast<unsigned char>(m_s[r])))
            ++r;
        const bool conNumero = r > q;
        // Without a number n is 1, so a bare \b means on while \b0 gives 0 and means off.
        const int n = conNumero ? QByteArrayView(m_s.constData() + q, r - q).toInt() : 1;
        // One space only ends the control word; a second one would be text.
        if (r < m_s.size() && m_s[r] == ' ')
            ++r;
        parolaDiControllo(parola, n, conNumero, st);
        if (parola == "u" && r < m_s.size())
            ++r; // the one fallback character after \uN
        return r;
    }

    void parolaDiControllo(std::string_view w, int n, bool conNumero, Stato& st) {
        if (st.dest == Destinazione::Colori) {
            if (w == "red")
                m_colore.setRed(n);
            else if (w == "green")
                m_colore.setGreen(n);
            else if (w == "blue")
                m_colore.setBlue(n);
            return;
        }
        if (w == "fonttbl" || w == "stylesheet" || w == "info")
            st.dest = Destinazione::Salta;
        else if (w == "colortbl")
            st.dest = Destinazione::Colori;
        else if (w == "pict") {
            st.dest = Destinazione::Immagine;
            // Starts afresh for each picture, so neither data nor format carries over from the one
            // before.
            m_hex.clear();
            m_formato.clear();
        } else if (st.dest == Destinazione::Immagine && (w == "pngblip" || w == "jpegblip"))
            m_formato = QByteArray(w.data(), qsizetype(w.size()));
        else if (st.dest != Destinazione::Testo)
            return;
        else if (w == "cf")
            st.cf = n;
        else if (w == "b")
            st.b = !conNumero || n != 0;
        else if (w == "i")
            st.i = !conNumero || n != 0;
        else if (w == "pard")
            m_paragrafi.back().rientro = 0;
        else if (w == "li")
            m_paragrafi.back().rientro = n;
        else if (w == "par")
            m_paragrafi.push_back({m_paragrafi.back().rientro, {}, {}, {}, {}});
        else if (w == "tab")
            carattere(u'\t', st);
        else if (w == "u")
            carattere(QChar(static_cast<char16_t>(static_cast<qint16>(n))), st);
    }

    void carattere(QChar c, const Stato& st) {
        switch (st.dest) {
        case Destinazione::Colori:
            // A semicolon closes a colour entry, even an empty one, so positions in m_colori match
            // the \cf numbers. The reset keeps components left out of the next entry at 0.
            if (c == u';') {
                m_colori.push_back(m_colore);
                m_colore = QColor(0, 0, 0);
            }
            return;
        case Destinazione::Immagine:
            m_hex += static_cast<char>(c.toLatin1());
            return;
        case Destinazione::Salta:
            return;
        case Destinazione::Testo:
            break;
        }
        // Compares the colour index, which Run does not hold, with that of the last run. Index 0
        // or one outside the table reads as black, so the table has to come before the text that
        // uses it.
        auto& run = m_paragrafi.back().run;
        if (run.empty() || m_cf != st.cf || run.back().grassetto != st.b ||
            run.back().corsivo != st.i) {
            m_cf = st.cf;
            run.push_back(
                {{},
                 st.cf > 0 && st.cf < int(m_colori.size()) ? m_colori[st.cf] : QColor(0, 0, 0),
                 st.b,
                 st.i});
        }
        run.back().testo += c;
    }

    void chiudiImmagine() {
        // Data that is no picture still gets its entry in all three lists, which keeps them in
        // step.
        const QByteArray dati = QByteArray::fromHex(m_hex.trimmed());
        m_paragrafi.back().immagini.push_back(QImage::fromData(dati));
        m_paragrafi.back().datiImmagini.push_back(dati);
        m_paragrafi.back().formatiImmagini.push_back(m_formato);
    }

    // The reader's own copy, never changed, so the views and pointers taken while reading stay
    // valid.
    const QByteArray m_s;
    std::vector<Paragrafo> m_paragrafi;
    std::vector<QColor> m_colori;
    QColor m_colore{0, 0, 0};
    QByteArray m_hex;
    QByteArray m_formato;
    int m_cf = 0; // colour index of the last run
    bool m_valido = false;
};

} // namespace rtflettore
