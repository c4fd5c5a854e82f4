#pragma once
// A rich-text document built by appending runs at its end, as the exports fill a rich-text
// box: each run carries a colour, a weight and a slant, each paragraph a left indent, and
// pictures are embedded. The document writes its RTF itself; nothing goes through the
// clipboard.
//
// JPEG and PNG pictures are embedded as their own bytes, read from their file only when
// written; other formats are converted to PNG. A document given an output writes itself
// there as it is made (a paragraph as soon as it ends, a picture a slice at a time), so a
// document of many large pictures never stands whole in memory.

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace rtf {

enum class EsitoRtf {
    Ok,
    ImmagineNonLeggibile, // missing, unreadable or not a picture: nothing was inserted
    FileNonScritto,       // the file could not be written; an existing one is unchanged
};

// Where a streamed document goes, a piece at a time.
using Uscita = std::function<void(QByteArrayView)>;

class Documento {
public:
    // A document kept in memory until Rtf() or SaveFile().
    Documento();
    // A document written to `uscita` as it is made. Its colour table is `colori`, written
    // first; a run of another colour takes the reader's default colour. Concludi() writes
    // the end.
    Documento(Uscita uscita, const std::vector<QColor>& colori);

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

    // Empties a document kept in memory; attributes go back to black, normal, upright, no
    // indent.
    void Cancella();

    // A document kept in memory, whole.
    QByteArray Rtf() const;
    // Writes the whole document kept in memory, replacing the file, or leaves it as it was.
    EsitoRtf SaveFile(const QString& percorso) const;

    // A streamed document: writes its last paragraph and its end.
    void Concludi();

    // Pictures embedded as their file's own bytes whose file was no longer the one inserted
    // when the document was written (another size, cut while read), each once: one found
    // changed before its bytes went out is left out whole, one cut while read is short.
    const QStringList& ImmaginiCambiate() const { return m_cambiate; }

private:
    struct Stile {
        unsigned int colore = 0xff000000; // QRgb, opaque black
        bool grassetto = false;
        bool corsivo = false;
    };
    struct Pezzo {
        QString testo;
        Stile stile;
        bool immagine = false;
        QString file;          // a picture embedded as the file's own bytes
        QByteArray dati;       // or as these converted bytes
        QByteArray formato;    // "\\jpegblip" or "\\pngblip"
        qint64 dimensione = 0; // of the file when inserted
        int larghezza = 0;
        int altezza = 0;
    };
    struct Paragrafo {
        int rientro = 0;
        std::vector<Pezzo> pezzi;
    };

    static void scriviIntestazione(const Uscita& out, const std::vector<unsigned int>& colori);
    static void scriviParagrafo(const Uscita& out, const Paragrafo& p,
                                const std::vector<unsigned int>& colori, bool ultimo,
                                QStringList& cambiate);
    void nuovoParagrafo();
    void scrivi(const Uscita& out) const;

    std::vector<Paragrafo> m_paragrafi;
    Stile m_stile;
    Uscita m_uscita; // set for a streamed document, which keeps only its last paragraph
    std::vector<unsigned int> m_colori;
    mutable QStringList m_cambiate; // found as the document is written, also by a const write
};

} // namespace rtf
