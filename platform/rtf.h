#pragma once
// A rich-text document built by appending runs at its end, as the exports fill a rich-text
// box: each run carries a colour, a weight and a slant, each paragraph a left indent, and
// pictures are embedded as PNG. The document writes its RTF itself; nothing goes through
// the clipboard.

#include <QByteArray>
#include <QColor>
#include <QString>

#include <vector>

namespace rtf {

enum class EsitoRtf {
    Ok,
    ImmagineNonLeggibile, // missing, unreadable or not a picture: nothing was inserted
    FileNonScritto,       // the file could not be written; an existing one is unchanged
};

class Documento {
public:
    Documento();

    // Attributes of the text inserted next.
    void setSelColor(const QColor& colore) { m_stile.colore = colore.rgb(); }
    void setSelBold(bool grassetto) { m_stile.grassetto = grassetto; }
    void setSelItalic(bool corsivo) { m_stile.corsivo = corsivo; }
    // Left indent, in twips, of the paragraph at the end and of those that follow it.
    void setSelIndent(int twips);

    // Appends text; CR LF, CR and LF each end a paragraph.
    void setSelText(const QString& testo);
    // Appends the picture file at its own size (15 twips a pixel).
    EsitoRtf InserisciImmagine(const QString& percorso);

    // Empties the document; attributes go back to black, normal, upright, no indent.
    void Cancella();

    QByteArray Rtf() const;
    // Writes the whole document, replacing the file, or leaves it as it was.
    EsitoRtf SaveFile(const QString& percorso) const;

private:
    struct Stile {
        unsigned int colore = 0xff000000; // QRgb, opaque black
        bool grassetto = false;
        bool corsivo = false;
    };
    struct Pezzo {
        QString testo;
        Stile stile;
        QByteArray png; // a picture when not empty
        int larghezza = 0;
        int altezza = 0;
    };
    struct Paragrafo {
        int rientro = 0;
        std::vector<Pezzo> pezzi;
    };

    std::vector<Paragrafo> m_paragrafi;
    Stile m_stile;
};

} // namespace rtf
