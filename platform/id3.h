#pragma once
// Tags and stream values of MP3 files. The ID3v1 block is read and written here byte by
// byte (its fields keep their blanks as stored); ID3v2 frames and the MPEG stream values
// come from TagLib. A save writes only the 128-byte ID3v1 block: every other byte of the
// file, an ID3v2 tag included, stays as it was.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace TagLib {
class IOStream;
}

namespace id3 {

enum class Esito {
    Ok,
    NessunFile,    // no file name set
    NonTrovato,    // no such file
    NonLeggibile,  // the file cannot be opened or read
    NonScrivibile, // the file cannot be opened for writing or the write failed
};

// The ID3v1 genre names with the later extensions, numbers 0 to 125.
const QStringList& GeneriId3v1();
// The number of a genre name (exact spelling), or 255 (no genre) for any other text.
quint8 NumeroGenere(const QString& nome);

// The 128 bytes of an ID3v1.1 block: "TAG", title, artist, album (30 each), year (4),
// comment (28, or 30 when there is no track), a zero byte and the track, the genre. Texts
// are written in Windows-1252 and cut to their field.
QByteArray BloccoId3v1(const QString& titolo, const QString& artista, const QString& album,
                       const QString& anno, const QString& commento, quint8 traccia, quint8 genere);

// What an ID3v1 field of that width reads back after a save of the text: the text in
// Windows-1252 ("?" for what it lacks), cut to the field.
QString ComeId3v1(const QString& testo, int larghezza);

// One ID3v2 text frame as the file holds it: its four-letter id and its text.
struct FrameTesto {
    QString Id;
    QString Testo;
};

// The tag of one file: set Filename, Read, then read the members; they describe that file
// until the next Read. Save writes the ID3v1 members back.
class TagMp3 {
public:
    QString Filename;

    // Loads both tags and the stream values; on failure every member reads empty or 0.
    Esito Read();
    // The same from a file's bytes already in memory (Filename is not used).
    Esito ReadBytes(const QByteArray& dati);
    // Writes Song, Artist, Album, Comment, Genre, Year and Track as the file's ID3v1.1
    // block, replacing the one at its end or appending one. A write that fails leaves the
    // file with the bytes and the length it had.
    Esito Save();

    // 0 no tag, 1 ID3v1 only, 2 ID3v2 only, 3 both.
    int HaveTag() const { return (m_v1 ? 1 : 0) + (m_v2 ? 2 : 0); }

    // ID3v1 fields, as stored up to their first NUL.
    QString Song, Artist, Album, Comment, Year;
    // A name of GeneriId3v1, or "" when the byte names none; writing a name outside the
    // table stores "no genre", or keeps a stored byte that the table does not name.
    QString Genre;
    qint16 Track = 0;

    // Stream values of the first MPEG frame (Length over the whole stream, in seconds).
    qint16 Length = 0;
    bool Copyright = false;
    bool Original = false;
    // 1, 2, or 3 for MPEG 2.5; 0 when no audio frame was found.
    qint16 MPEGVersion = 0;
    qint16 Layer = 0;
    qint16 Bitrate = 0;
    qint32 Frequency = 0;

    // Wide enough for every frame a tag may hold.
    int TextFrameNum() const { return static_cast<int>(m_frame.size()); }
    // Frame i from 1; "" outside 1..TextFrameNum. A year frame of the newer tag version
    // reads as "TYER".
    QString TextFrameName(int i) const;
    QString TextFrame(int i) const;

    // The genre name of a TCON text: "(17)" or "17" looks up the table, "(17)Name" and any
    // other text give the name written; "(RX)" and "(CR)" give "Remix" and "Cover".
    static QString DecodeTCON(const QString& testo);

private:
    void azzera();
    Esito leggi(TagLib::IOStream& flusso);
    Esito leggiTag(TagLib::IOStream& flusso);

    bool m_v1 = false;
    bool m_v2 = false;
    int m_byteGenere = -1; // the ID3v1 genre byte as read or written, -1 without the block
    std::vector<FrameTesto> m_frame;
};

} // namespace id3
