#pragma once
// Tags and stream values of MP3 files. The ID3v1 block is read and written here byte by
// byte (its fields keep their blanks as stored); ID3v2 frames come from TagLib, and the MPEG
// stream values from its frame header checks, at the places TagLib would find them but
// looked for only near the file's ends. A save writes the fields the user changed into the ID3v1
// block and into the ID3v2 frames that hold them, frame by frame: every other frame and the audio
// keep their bytes.

#include <QByteArray>
#include <QFlags>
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

// The fields a save writes; the others keep what the file holds.
enum class Campo : unsigned {
    Titolo = 0x01,
    Artista = 0x02,
    Album = 0x04,
    Anno = 0x08,
    Commento = 0x10,
    Traccia = 0x20,
    Genere = 0x40,
};
Q_DECLARE_FLAGS(Campi, Campo)
Q_DECLARE_OPERATORS_FOR_FLAGS(Campi)

// One ID3v2 text frame as the file holds it: its four-letter id and its text.
struct FrameTesto {
    QString Id;
    QString Testo;
};

// The tag of one file: set Filename, Read, then read the members; they describe that file
// until the next Read. Save writes the members of the fields asked for back.
class TagMp3 {
public:
    QString Filename;

    // Loads both tags and the stream values; on failure every member reads empty or 0.
    Esito Read();
    // The same from a file's bytes already in memory (Filename is not used).
    Esito ReadBytes(const QByteArray& dati);
    // Writes the members of `campi` into the file's ID3v1.1 block (appended when there is
    // none, then made of every member) and into the frames of its ID3v2 tag, replacing every
    // frame that gave the field; the other fields keep their bytes in both tags. A file
    // without an ID3v2 tag gets one (version 2.3, in front of the audio) only when a field's
    // text does not come back whole from the block: longer than its width, characters
    // outside Windows-1252, a track such as 3/12. The audio bytes never change; a write that
    // fails leaves the file as it was.
    Esito Save(Campi campi);
    // After a save: the fields that the block holds only cut, since the file's ID3v2 tag
    // could not be changed (a header TagLib does not take, a version before 2.2, a tag that
    // reaches into the ID3v1 block).
    Campi CampiTagliati;

    // The fields whose ID3v2 frames the read left out, past its bounds (every field when the
    // tag was refused whole): what they hold is not in the members.
    Campi CampiTralasciati() const { return m_tralasciati; }

    // 0 no tag, 1 ID3v1 only, 2 ID3v2 only, 3 both.
    int HaveTag() const { return (m_v1 ? 1 : 0) + (m_v2 ? 2 : 0); }

    // ID3v1 fields, as stored up to their first NUL.
    QString Song, Artist, Album, Comment, Year;
    // A name of GeneriId3v1, or "" when the byte names none; writing a name outside the
    // table stores "no genre".
    QString Genre;
    qint16 Track = 0;
    // What a save writes into the ID3v2 track frame ("3/12"); when empty, Track. A track of
    // 0 removes the frame.
    QString TrackText;

    // Stream values of the first MPEG frame (Length over the whole stream, in seconds).
    qint16 Length = 0;
    bool Copyright = false;
    bool Original = false;
    // 1, 2, or 3 for MPEG 2.5; 0 when the file holds no stream the reader can find (its
    // first or last frame farther than it looks): not a readable MP3.
    qint16 MPEGVersion = 0;
    qint16 Layer = 0;
    qint16 Bitrate = 0;
    qint32 Frequency = 0;

    // The text frames read: those within the reader's bounds, in the tag's order.
    int TextFrameNum() const { return static_cast<int>(m_frame.size()); }
    // Frame i from 1; "" outside 1..TextFrameNum. A year frame of the newer tag version
    // reads as "TYER".
    QString TextFrameName(int i) const;
    QString TextFrame(int i) const;
    // The text of the first ID3v2 comment frame without a description; "" when none.
    QString CommentFrame() const { return m_commento; }

    // The genre name of a TCON text: "(17)" or "17" looks up the table, "(17)Name" and any
    // other text give the name written; "(RX)" and "(CR)" give "Remix" and "Cover".
    static QString DecodeTCON(const QString& testo);

private:
    void azzera();
    Esito leggi(TagLib::IOStream& flusso);
    Esito leggiTag(TagLib::IOStream& flusso);

    bool m_v1 = false;
    bool m_v2 = false;
    // The fields whose ID3v2 frames the read left out (past its bounds): a save writes their
    // frames only when the user changed the field.
    Campi m_tralasciati;
    std::vector<FrameTesto> m_frame;
    QString m_commento;
};

} // namespace id3
