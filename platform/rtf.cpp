#include "platform/rtf.h"

#include "platform/scrivifile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>

namespace rtf {

namespace {

constexpr int kTwipsPerPixel = 15;
// Picture bytes per line of hex, and per slice read from a picture's file.
constexpr qsizetype kByteRiga = 64;
constexpr qsizetype kByteFetta = kByteRiga * 1024;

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

// Picture bytes as hex, a line break after every kByteRiga bytes; `riga` carries the
// bytes already on the current line from one slice to the next.
void appendiHex(QByteArray& out, QByteArrayView dati, qsizetype& riga) {
    static constexpr std::array<char, 16> cifre = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                   '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    const qsizetype inizio = out.size();
    out.resize(inizio + dati.size() * 2 + (dati.size() / kByteRiga + 1) * 2);
    char* p = out.data() + inizio;
    for (const char c : dati) {
        const auto b = static_cast<unsigned char>(c);
        *p++ = cifre[b >> 4];
        *p++ = cifre[b & 15];
        if (++riga == kByteRiga) {
            *p++ = '\r';
            *p++ = '\n';
            riga = 0;
        }
    }
    out.truncate(p - out.constData());
}

// What a picture file holds, from its first bytes: the formats embedded as they are.
QByteArray formatoDiretto(const QString& percorso) {
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray testa = f.read(8);
    if (testa.startsWith("\xFF\xD8\xFF"))
        return QByteArrayLiteral("\\jpegblip");
    if (testa.startsWith("\x89PNG\r\n\x1A\n"))
        return QByteArrayLiteral("\\pngblip");
    return {};
}

} // namespace

Documento::Documento() : m_paragrafi(1) {}

Documento::Documento(Uscita uscita, const std::vector<QColor>& colori)
    : m_paragrafi(1), m_uscita(std::move(uscita)) {
    for (const QColor& c : colori)
        m_colori.push_back(c.rgb());
    scriviIntestazione(m_uscita, m_colori);
}

void Documento::setSelIndent(int twips) {
    m_paragrafi.back().rientro = std::max(0, twips);
}

void Documento::nuovoParagrafo() {
    const int rientro = m_paragrafi.back().rientro;
    if (m_uscita) {
        // The paragraph before is complete: it goes out, and only the new one is kept.
        scriviParagrafo(m_uscita, m_paragrafi.back(), m_colori, false, m_cambiate);
        m_paragrafi.back() = Paragrafo{rientro, {}};
        return;
    }
    m_paragrafi.push_back({rientro, {}});
}

void Documento::setSelText(const QString& testo) {
    qsizetype inizio = 0;
    const auto aggiungi = [&](qsizetype fine) {
        if (fine > inizio) {
            Pezzo z;
            z.testo = testo.mid(inizio, fine - inizio);
            z.stile = m_stile;
            m_paragrafi.back().pezzi.push_back(std::move(z));
        }
    };
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const QChar c = testo[i];
        if (c != u'\r' && c != u'\n')
            continue;
        aggiungi(i);
        if (c == u'\r' && i + 1 < testo.size() && testo[i + 1] == u'\n')
            ++i;
        nuovoParagrafo();
        inizio = i + 1;
    }
    aggiungi(testo.size());
}

EsitoRtf Documento::InserisciImmagine(const QString& percorso) {
    // Only a regular file is a picture: a FIFO would hold the reading for ever.
    const QFileInfo fi(percorso);
    if (percorso.isEmpty() || !fi.isFile())
        return EsitoRtf::ImmagineNonLeggibile;
    QImageReader lettore(percorso);
    lettore.setDecideFormatFromContent(true);
    Pezzo z;
    z.immagine = true;
    z.stile = m_stile;
    z.formato = formatoDiretto(percorso);
    // A photograph that asks to be turned is turned here: a reader of the document would
    // show its bytes as they lie.
    if (!z.formato.isEmpty() && lettore.canRead() &&
        lettore.transformation() == QImageIOHandler::TransformationNone) {
        const QSize dimensione = lettore.size();
        if (!dimensione.isValid() || dimensione.isEmpty())
            return EsitoRtf::ImmagineNonLeggibile;
        z.file = percorso;
        z.dimensione = fi.size();
        z.larghezza = dimensione.width();
        z.altezza = dimensione.height();
    } else {
        const bool jpeg = z.formato == "\\jpegblip";
        lettore.setAutoTransform(true);
        const QImage immagine = lettore.read();
        if (immagine.isNull())
            return EsitoRtf::ImmagineNonLeggibile;
        QBuffer buffer(&z.dati);
        buffer.open(QIODevice::WriteOnly);
        if (!immagine.save(&buffer, jpeg ? "JPEG" : "PNG", jpeg ? 90 : -1))
            return EsitoRtf::ImmagineNonLeggibile;
        z.formato = jpeg ? QByteArrayLiteral("\\jpegblip") : QByteArrayLiteral("\\pngblip");
        z.larghezza = immagine.width();
        z.altezza = immagine.height();
    }
    m_paragrafi.back().pezzi.push_back(std::move(z));
    return EsitoRtf::Ok;
}

void Documento::Cancella() {
    m_paragrafi.assign(1, Paragrafo{});
    m_stile = Stile{};
    m_cambiate.clear();
}

void Documento::scriviIntestazione(const Uscita& out, const std::vector<unsigned int>& colori) {
    QByteArray t;
    t += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n";
    t += "{\\colortbl ;";
    for (const unsigned int c : colori)
        t += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) +
             "\\blue" + QByteArray::number(qBlue(c)) + ';';
    t += "}\r\n\\viewkind4\\f0\\fs20\r\n";
    out(t);
}

void Documento::scriviParagrafo(const Uscita& out, const Paragrafo& p,
                                const std::vector<unsigned int>& colori, bool ultimo,
                                QStringList& cambiate) {
    if (ultimo && p.pezzi.empty())
        return;
    QByteArray t = "\\pard";
    if (p.rientro > 0)
        t += "\\li" + QByteArray::number(p.rientro);
    t += ' ';
    for (const Pezzo& z : p.pezzi) {
        if (!z.immagine) {
            const auto indice = std::find(colori.begin(), colori.end(), z.stile.colore);
            t += "{\\cf" +
                 QByteArray::number(indice == colori.end() ? 0 : indice - colori.begin() + 1);
            if (z.stile.grassetto)
                t += "\\b";
            if (z.stile.corsivo)
                t += "\\i";
            t += ' ';
            appendiTesto(t, z.testo);
            t += '}';
            continue;
        }
        const auto cambiata = [&] {
            if (!cambiate.contains(z.file))
                cambiate << z.file;
        };
        // A picture's file is read when the document is written: one that is no longer the
        // size it had when inserted is another picture, or part of one, and is left out.
        QFile f;
        if (!z.file.isEmpty()) {
            f.setFileName(z.file);
            if (!QFileInfo(z.file).isFile() || !f.open(QIODevice::ReadOnly) ||
                f.size() != z.dimensione) {
                cambiata();
                continue;
            }
        }
        t += "{\\pict" + z.formato + "\\picw" + QByteArray::number(z.larghezza) + "\\pich" +
             QByteArray::number(z.altezza) + "\\picwgoal" +
             QByteArray::number(qint64(z.larghezza) * kTwipsPerPixel) + "\\pichgoal" +
             QByteArray::number(qint64(z.altezza) * kTwipsPerPixel) + "\r\n";
        qsizetype riga = 0;
        if (z.file.isEmpty()) {
            appendiHex(t, z.dati, riga);
        } else {
            // The file's own bytes, a slice at a time, no further than its size when inserted:
            // a file that a writer keeps growing would otherwise be copied without end. One cut
            // meanwhile leaves the picture short, and that is told.
            QByteArray fetta(kByteFetta, Qt::Uninitialized);
            qint64 resto = z.dimensione;
            while (resto > 0) {
                const qint64 letti = f.read(fetta.data(), std::min(kByteFetta, resto));
                if (letti <= 0)
                    break;
                resto -= letti;
                appendiHex(t, QByteArrayView(fetta.constData(), letti), riga);
                out(t);
                t.clear();
            }
            if (resto > 0)
                cambiata();
        }
        if (riga > 0)
            t += "\r\n";
        t += '}';
    }
    if (!ultimo)
        t += "\\par";
    t += "\r\n";
    out(t);
}

void Documento::scrivi(const Uscita& out) const {
    std::vector<unsigned int> colori;
    for (const Paragrafo& p : m_paragrafi)
        for (const Pezzo& z : p.pezzi)
            if (std::find(colori.begin(), colori.end(), z.stile.colore) == colori.end())
                colori.push_back(z.stile.colore);
    scriviIntestazione(out, colori);
    for (std::size_t i = 0; i < m_paragrafi.size(); ++i)
        scriviParagrafo(out, m_paragrafi[i], colori, i + 1 == m_paragrafi.size(), m_cambiate);
    out("}\r\n");
}

QByteArray Documento::Rtf() const {
    QByteArray rtf;
    scrivi([&rtf](QByteArrayView pezzo) { rtf += pezzo; });
    return rtf;
}

EsitoRtf Documento::SaveFile(const QString& percorso) const {
    FileInPezzi file(percorso);
    bool ok = true;
    scrivi([&](QByteArrayView pezzo) { ok = file.Scrivi(pezzo) && ok; });
    return ok && file.Concludi() ? EsitoRtf::Ok : EsitoRtf::FileNonScritto;
}

void Documento::Concludi() {
    if (!m_uscita)
        return;
    scriviParagrafo(m_uscita, m_paragrafi.back(), m_colori, true, m_cambiate);
    m_uscita("}\r\n");
    m_paragrafi.assign(1, Paragrafo{});
}

} // namespace rtf
