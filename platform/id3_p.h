#pragma once
// The read-only file stream the tag layer hands TagLib. TagLib reads a file in many small
// pieces, seeking back and forth over its head and tail; here each piece comes from a few
// cached blocks read with pread, so those reads cost no system call. The file is opened
// once; a file that shrinks while it is read gives short reads, never a fault.

#include "platform/id3.h"

#include <QByteArray>
#include <QString>

#include <taglib/tiostream.h>

#include <array>
#include <utility>
#include <vector>

namespace id3 {

// The tag layer's streams only ever read: TagLib's writing calls change nothing.
class FlussoSolaLettura : public TagLib::IOStream {
public:
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    void truncate(long) override {}
    bool readOnly() const override { return true; }
};

class FlussoLettura : public FlussoSolaLettura {
public:
    enum class Stato { Aperto, NonTrovato, NonLeggibile };

    static constexpr long ByteBlocco = 8192;
    static constexpr int NumeroBlocchi = 4;

    // Opens a regular file for reading; anything else (a folder, a device) is NonTrovato.
    explicit FlussoLettura(const QString& percorso);
    ~FlussoLettura() override;
    FlussoLettura(const FlussoLettura&) = delete;
    FlussoLettura& operator=(const FlussoLettura&) = delete;

    Stato stato() const { return m_stato; }

    TagLib::FileName name() const override { return m_nome.constData(); }
    TagLib::ByteVector readBlock(unsigned long length) override;
    bool isOpen() const override { return m_fd >= 0; }
    // Like a C stream: a position before the start is refused, one past the end is kept.
    void seek(long offset, Position p = Beginning) override;
    long tell() const override { return m_pos; }
    // The size the file had when it was opened.
    long length() override { return m_lunghezza; }

private:
    struct Blocco {
        long inizio = -1; // offset of the block, -1 while empty
        long byte = 0;    // bytes it holds (fewer at the end of the file)
        unsigned uso = 0; // when it was last used, for replacing the oldest
        std::array<char, ByteBlocco> dati;
    };

    // Reads up to n bytes at `da` into `dove`, however many calls it takes; the bytes read.
    long leggi(char* dove, long n, long da) const;
    const Blocco& blocco(long inizio);

    QByteArray m_nome;
    int m_fd = -1;
    Stato m_stato = Stato::NonLeggibile;
    long m_lunghezza = 0;
    long m_pos = 0;
    unsigned m_orologio = 0;
    std::array<Blocco, NumeroBlocchi> m_blocchi;
};

// Every field a save can write.
inline constexpr Campi TuttiICampi = Campo::Titolo | Campo::Artista | Campo::Album | Campo::Anno |
                                     Campo::Commento | Campo::Traccia | Campo::Genere;

// What an ID3v2 tag may ask of the reader before it is treated as no tag at all: frames
// (those inside chapters included) and chapters nested in chapters. A file of 100,000 text
// frames still reads (its first FrameTestoMassimi); 20,000 nested chapters would overflow
// TagLib's stack.
inline constexpr int FrameMassimi = 200000;
inline constexpr int ProfonditaMassima = 32;
// What TagLib gets of a tag, so that what it builds stays a small multiple of the file: a
// text or comment frame of at most TestoFrameMassimo bytes (as stored, and inflated when
// compressed), far more than any title; a text frame of at most ValoriMassimi values (the
// NUL-separated texts TagLib keeps one by one, and in a genre the "(" that TagLib takes
// apart in time growing with the square of the text), more than a field shows; at most
// FrameTestoMassimi such frames and TestoTotaleMassimo bytes of their text in all. A frame
// past a bound is left out and the frames after it are still read. The inflating of
// compressed frames, the work of checking, stops at EspansoTotaleMassimo for the tag.
inline constexpr qsizetype TestoFrameMassimo = qsizetype{64} * 1024;
inline constexpr int ValoriMassimi = 100;
inline constexpr int FrameTestoMassimi = 1000;
inline constexpr qsizetype TestoTotaleMassimo = qsizetype{1024} * 1024;
inline constexpr qsizetype EspansoTotaleMassimo = qsizetype{16} * 1024 * 1024;

// Where TagLib finds the stream's ID3v2 tag: at the start, else the first "ID3" before the
// first valid MPEG frame, looked for within RicercaMassima bytes (CercaTagV2, below).
struct RicercaTagV2 {
    long posizione = -1;   // -1 when there is none
    long fine = 0;         // the bytes before it hold the answer (TagLib reads a few past it)
    bool alLimite = false; // stopped at its bound: TagLib must read no farther than `fine`
};

// The file's ID3v2 tag as TagLib gets it: only its text and comment frames within the
// bounds above, in the tag's own version, padded to the tag's size, so the audio after it
// stays where it was. Chapters, pictures and every other frame, which this program never
// shows, are left out, so nothing TagLib parses can recurse, inflate or split without bound.
struct TagV2Ripulito {
    long inizio = -1;       // where TagLib finds the tag; -1 when it finds none
    RicercaTagV2 ricerca;   // how the search for it ended
    QByteArray byte;        // the bytes from inizio, as many as the file holds of the tag
    int frame = 0;          // frames met, those inside chapters included
    int tralasciati = 0;    // text and comment frames left out (past a bound)
    Campi campiTralasciati; // the fields those frames give (every field for a refused tag)
    bool rifiutato = false; // too many frames or chapters too deep: read as no tag
};
TagV2Ripulito RipulisciTagV2(TagLib::IOStream& flusso);

// Where TagLib finds the footer of the stream's APE tag (before the ID3v1 block, else at the
// end); -1 when there is none. TagLib reads every item of the tag and every value of an
// item, none of which this program shows: the reader hands it the footer with no items.
long PosizionePiedeApe(TagLib::IOStream& flusso);
inline constexpr long VociPiedeApe = 16; // where the footer holds its count of items

// How far the reader looks for what lies at a known place: the ID3v2 tag and the first MPEG
// frame from the start of the file or the end of the tag, the last frame back from the tags
// at the end. TagLib looks through the whole file, byte by byte, for what is not there:
// minutes for a large file of anything but audio. Each search also checks at most
// IntestazioniMassime places that could start a frame header.
inline constexpr long RicercaMassima = long{1} << 20;
inline constexpr long RicercaFineMassima = long{16} << 20;
inline constexpr int IntestazioniMassime = 4096;

RicercaTagV2 CercaTagV2(TagLib::IOStream& flusso);
long PosizioneTagV2(TagLib::IOStream& flusso);

// The values of the MPEG stream from `inizio` (the end of the ID3v2 tag, or 0), as TagLib
// gives them: its first frame, and the length from a Xing header in it or from the end of
// the last frame. Not found when either frame lies past the bounds above.
struct ValoriMpeg {
    bool trovato = false;
    qint64 millisecondi = 0;
    int bitrate = 0;
    int frequenza = 0;
    int versione = 0; // 1, 2, or 3 for MPEG 2.5
    int layer = 0;
    bool copyright = false;
    bool originale = false;
};
ValoriMpeg LeggiFlussoMpeg(TagLib::IOStream& flusso, long inizio);

// A read-only view of another stream with a position of its own; what it reads is the
// derived view's.
class FlussoSopra : public FlussoSolaLettura {
public:
    explicit FlussoSopra(TagLib::IOStream& base) : m_base(base) {}

    TagLib::FileName name() const override { return m_base.name(); }
    bool isOpen() const override { return m_base.isOpen(); }
    void seek(long offset, Position p = Beginning) override;
    long tell() const override { return m_pos; }
    long length() override { return m_base.length(); }

protected:
    TagLib::IOStream& m_base;
    long m_pos = 0;
};

// A stream that gives another stream's bytes except from `da` up to `a`, which read as the
// end of the stream: TagLib's own searches stop where the reader's stopped.
class FlussoLimitato : public FlussoSopra {
public:
    FlussoLimitato(TagLib::IOStream& base, long da, long a) : FlussoSopra(base), m_da(da), m_a(a) {}

    TagLib::ByteVector readBlock(unsigned long length) override;

private:
    long m_da, m_a;
};

// The bytes a tag spans by its 10-byte header (a footer included); -1 when TagLib would not
// read the header's size.
qint64 LunghezzaTagV2(const QByteArray& testa);

// A field's new text for an ID3v2 tag; an empty text removes the field.
struct TestoCampoV2 {
    Campo campo;
    QString testo;
};

// The room a tag gets when it outgrows the one it had, so that later edits fit in place.
inline constexpr qsizetype PaddingNuovo = 1024;

// `tag` (a tag's header and every byte it spans, a footer included) with the fields of
// `testi` changed: each frame that gives a field goes (of the comments, those without a
// description), and the field's new frame takes the first one's place, or comes last. Every
// other frame keeps its bytes and its place. The result is padded to `spazio` bytes when it
// fits, else it gets PaddingNuovo bytes of padding; an extended header and a footer are
// left out. Empty when TagLib would read no tag there (a size it does not take), for a version
// before 2.2, or when the bytes end before the size says.
QByteArray TagV2Modificato(const QByteArray& tag, const std::vector<TestoCampoV2>& testi,
                           qsizetype spazio);
// The header of an ID3v2.3 tag without frames, for TagV2Modificato to fill.
QByteArray TagV2Vuoto();

// A stream that gives another stream's bytes with those from `da` on replaced by `byte`.
class FlussoRiscritto : public FlussoSopra {
public:
    FlussoRiscritto(TagLib::IOStream& base, long da, QByteArray byte)
        : FlussoSopra(base), m_da(da), m_byte(std::move(byte)) {}

    TagLib::ByteVector readBlock(unsigned long length) override;

private:
    long m_da;
    QByteArray m_byte;
};

} // namespace id3
