#include "platform/rtf.h"

#include "platform/scrivifile.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>

namespace rtf {

namespace {

constexpr int kTwipsPerPixel = 15;

// Text in 7-bit RTF: specials escaped, tabs as \tab, everything beyond ASCII as \uN with
// a "?" for readers that do not know Unicode.
void appendiTesto(QByteArray& out, const QString& testo) {
    for (const QChar c : testo) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x80) {
            out += static_cast<char>(u);
        } else if (u >= 0x80) {
            out += "\\u";
            out += QByteArray::number(static_cast<qint16>(u));
            out += '?';
        }
    }
}

} // namespace

Documento::Documento() : m_paragrafi(1) {}

void Documento::setSelIndent(int twips) {
    m_paragrafi.back().rientro = std::max(0, twips);
}

void Documento::setSelText(const QString& testo) {
    qsizetype inizio = 0;
    const auto aggiungi = [&](qsizetype fine) {
        if (fine > inizio)
            m_paragrafi.back().pezzi.push_back(
                {testo.mid(inizio, fine - inizio), m_stile, {}, 0, 0});
    };
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const QChar c = testo[i];
        if (c != u'\r' && c != u'\n')
            continue;
        aggiungi(i);
        if (c == u'\r' && i + 1 < testo.size() && testo[i + 1] == u'\n')
            ++i;
        m_paragrafi.push_back({m_paragrafi.back().rientro, {}});
        inizio = i + 1;
    }
    aggiungi(testo.size());
}

EsitoRtf Documento::InserisciImmagine(const QString& percorso) {
    if (percorso.isEmpty())
        return EsitoRtf::ImmagineNonLeggibile;
    QImageReader lettore(percorso);
    lettore.setAutoTransform(true);
    const QImage immagine = lettore.read();
    if (immagine.isNull())
        return EsitoRtf::ImmagineNonLeggibile;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!immagine.save(&buffer, "PNG"))
        return EsitoRtf::ImmagineNonLeggibile;
    m_paragrafi.back().pezzi.push_back(
        {{}, m_stile, std::move(png), immagine.width(), immagine.height()});
    return EsitoRtf::Ok;
}

void Documento::Cancella() {
    m_paragrafi.assign(1, Paragrafo{});
    m_stile = Stile{};
}

QByteArray Documento::Rtf() const {
    std::vector<unsigned int> colori;
    for (const Paragrafo& p : m_paragrafi)
        for (const Pezzo& z : p.pezzi)
            if (std::find(colori.begin(), colori.end(), z.stile.colore) == colori.end())
                colori.push_back(z.stile.colore);

    QByteArray out;
    out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n";
    out += "{\\colortbl ;";
    for (const unsigned int c : colori)
        out += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) +
               "\\blue" + QByteArray::number(qBlue(c)) + ';';
    out += "}\r\n\\viewkind4\\f0\\fs20\r\n";

    for (std::size_t i = 0; i < m_paragrafi.size(); ++i) {
        const Paragrafo& p = m_paragrafi[i];
        const bool ultimo = i + 1 == m_paragrafi.size();
        if (ultimo && p.pezzi.empty())
            break;
        out += "\\pard";
        if (p.rientro > 0)
            out += "\\li" + QByteArray::number(p.rientro);
        out += ' ';
        for (const Pezzo& z : p.pezzi) {
            if (!z.png.isEmpty()) {
                out += "{\\pict\\pngblip\\picw" + QByteArray::number(z.larghezza) + "\\pich" +
                       QByteArray::number(z.altezza) + "\\picwgoal" +
                       QByteArray::number(z.larghezza * kTwipsPerPixel) + "\\pichgoal" +
                       QByteArray::number(z.altezza * kTwipsPerPixel) + "\r\n";
                const QByteArray hex = z.png.toHex();
                for (qsizetype k = 0; k < hex.size(); k += 128)
                    out += hex.mid(k, 128) + "\r\n";
                out += '}';
                continue;
            }
            const auto indice = std::find(colori.begin(), colori.end(), z.stile.colore);
            out += "{\\cf" + QByteArray::number(indice - colori.begin() + 1);
            if (z.stile.grassetto)
                out += "\\b";
            if (z.stile.corsivo)
                out += "\\i";
            out += ' ';
            appendiTesto(out, z.testo);
            out += '}';
        }
        if (!ultimo)
            out += "\\par";
        out += "\r\n";
    }
    out += "}\r\n";
    return out;
}

EsitoRtf Documento::SaveFile(const QString& percorso) const {
    return ScriviFileIntero(percorso, Rtf()) ? EsitoRtf::Ok : EsitoRtf::FileNonScritto;
}

} // namespace rtf
