/*
 * Turns the tags read from an MP3 file into the texts an editor shows, mixing fixed-width ID3v1
 * fields with ID3v2 text frames. VistaDaTag drives it: HaveTag picks the source, and CampoId3v1
 * settles for a field whether the block's value stands or is just the cut of a longer frame text.
 * That test repeats the cut through id3::ComeId3v1, so the widths passed must be those of the
 * ID3v1 block. The other public functions need no tag: they format a duration, list genres, join a
 * path and list a folder.
 */
#include "music/mp3tag.h"

#include "core/utilita.h"

#include <QDir>

// Drops only the space character, and only at the end: "  a  " goes from 5 to 3 characters and
// keeps its leading blanks. A text of blanks alone ends at n = 0, where the first test keeps at()
// from reading before the start.
QString SenzaBlanchiFinali(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

namespace {

// Frames are numbered from 1. The name is lowered before the comparison, so `id` must be lower
// case or nothing matches. When no frame matches, `testo` keeps what the caller put in it.
bool primoFrame(const id3::TagMp3& tag, QLatin1String id, QString& testo) {
    for (int i = 1; i <= tag.TextFrameNum(); ++i)
        if (tag.TextFrameName(i).toLower() == id) {
            testo = tag.TextFrame(i);
            return true;
        }
    return false;
}

// Whether a non-empty ID3v1 field holds only what a save of the ID3v2 text left of it.
bool tagliatoDa(const QString& v1, const QString& testo, int larghezza) {
    const QString campo = SenzaBlanchiFinali(v1);
    // Blanks are dropped on both sides because a cut can itself end in one: a text with a space as
    // its 30th character leaves 29 in the trimmed field. An empty field never counts as a cut, so
    // the caller falls back to its own rule for it.
    return !campo.isEmpty() && !testo.isEmpty() &&
           SenzaBlanchiFinali(id3::ComeId3v1(testo, larghezza)) == campo;
}

} // namespace

QString CampoId3v1(const QString& v1, const id3::TagMp3& tag, QLatin1String id, int larghezza) {
    QString testo;
    // With width 30, a 40-character frame title whose first 30 characters are the field comes back
    // whole. If the field was changed on its own, the two differ and the field wins.
    if (primoFrame(tag, id, testo) && tagliatoDa(v1, testo, larghezza))
        return testo;
    return SenzaBlanchiFinali(v1);
}

VistaTag VistaDaTag(const id3::TagMp3& tag) {
    VistaTag v;
    v.copyright = TestoSiNo(tag.Copyright);
    v.originale = TestoSiNo(tag.Original);
    v.durata = DurataTag(tag.Length);
    const int tipo = tag.HaveTag();
    if (tipo == 1 || tipo == 3) {
        v.anno = CampoId3v1(tag.Year, tag, QLatin1String("tyer"), 4);
        v.album = CampoId3v1(tag.Album, tag, QLatin1String("talb"), 30);
        v.artista = CampoId3v1(tag.Artist, tag, QLatin1String("tpe1"), 30);
        v.titolo = CampoId3v1(tag.Song, tag, QLatin1String("tit2"), 30);
        // The comment as stored, or the frame's whole text where the block holds its cut.
        v.commento = tagliatoDa(tag.Comment, tag.CommentFrame(), tag.Track != 0 ? 28 : 30)
                         ? tag.CommentFrame()
                         : tag.Comment;
        v.genere = tag.Genre.trimmed();
        v.traccia = QString::number(tag.Track);
        // Beside frames, a block without a track number leaves the track to them ("3/12",
        // or none): a save of a file with frames only then shows what it showed. A frame
        // whose number is the block's shows as written ("3/12" beside 3).
        QString traccia;
        const bool frameTraccia = tipo == 3 && primoFrame(tag, QLatin1String("trck"), traccia);
        if (tipo == 3 && tag.Track == 0)
            v.traccia = frameTraccia ? traccia : QString();
        else if (frameTraccia &&
                 traccia.section(QLatin1Char('/'), 0, 0).trimmed().toInt() == tag.Track)
            v.traccia = traccia;
    }
    if (tipo == 3) {
        // Frames fill only what the ID3v1 tag left empty.
        auto seVuoto = [](QString& campo, const QString& testo) {
            if (campo.isEmpty())
                campo = testo;
        };
        for (int i = 1; i <= tag.TextFrameNum(); ++i) {
            const QString id = tag.TextFrameName(i).toLower();
            const QString testo = tag.TextFrame(i);
            if (id == QLatin1String("tenc"))
                v.codificatore = testo;
            else if (id == QLatin1String("tope"))
                v.artistaOrig = testo;
            else if (id == QLatin1String("tcop"))
                v.copyright = testo;
            else if (id == QLatin1String("tpe1"))
                seVuoto(v.artista, testo);
            else if (id == QLatin1String("talb"))
                seVuoto(v.album, testo);
            else if (id == QLatin1String("tyer"))
                seVuoto(v.anno, testo);
            else if (id == QLatin1String("tit2"))
                seVuoto(v.titolo, testo);
        }
    } else if (tipo == 2) {
        // With no ID3v1 values to respect, frames are assigned directly, so a repeated frame
        // overwrites the earlier one. Only the genre is converted, by DecodeTCON; the other texts
        // are shown as the frame gives them.
        for (int i = 1; i <= tag.TextFrameNum(); ++i) {
            const QString id = tag.TextFrameName(i).toLower();
            const QString testo = tag.TextFrame(i);
            if (id == QLatin1String("talb"))
                v.album = testo;
            else if (id == QLatin1String("tit2"))
                v.titolo = testo;
            else if (id == QLatin1String("tpe1"))
                v.artista = testo;
            else if (id == QLatin1String("tyer"))
                v.anno = testo;
            else if (id == QLatin1String("tenc"))
                v.codificatore = testo;
            else if (id == QLatin1String("tope"))
                v.artistaOrig = testo;
            else if (id == QLatin1String("tcop"))
                v.copyright = testo;
            else if (id == QLatin1String("trck"))
                v.traccia = testo;
            else if (id == QLatin1String("tcon"))
                v.genere = id3::TagMp3::DecodeTCON(testo);
        }
        v.commento = tag.CommentFrame();
    }
    return v;
}

// Minutes are not split into hours: 6000 seconds give 6000 / 60 = 100 and a remainder of 0, so
// "100:00". The width of 2 is a minimum and cuts nothing.
QString DurataTag(int secondi) {
    return QStringLiteral("%1:%2")
        .arg(secondi / 60, 2, 10, QLatin1Char('0'))
        .arg(secondi % 60, 2, 10, QLatin1Char('0'));
}

const QStringList& VociGenereEditor() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. Positions are not ID3 genre numbers: "Blues" is 0 there and 15 here. The order is not
    // strictly alphabetical either ("Acid" follows "Acid Punk"), so a binary search would miss
    // entries.
    static const QStringList voci = {
        "[nessuno]",
        "A capella",
        "Acid Jazz",
        "Acid Punk",
        "Acid",
        "Acoustic",
        "Alternative",
        "AlternRock",
        "Ambient",
        "Avantgarde",
        "Ballad",
        "Bass",
        "Bebob",
        "Big Band",
        "Bluegrass",
        "Blues",
        "Booty Bass",
        "Cabaret",
        "Celtic",
        "Chamber Music",
        "Chanson",
        "Chorus",
        "Christian Rap",
        "Classic Rock",
        "Classical",
        "Club",
        "Comedy",
        "Country",
        "Cult",
        "Dance Hall",
        "Dance",
        "Darkwave",
        "Death Metal",
        "Disco",
        "Dream",
        "Drum Solo",
        "Duet",
        "Easy Listening",
        "Electronic",
        "Ethnic",
        "Eurodance",
        "Euro-House",
        "Euro-Techno",
        "Fast Fusion",
        "Folk",
        "Folklore",
        "Folk-Rock",
        "Freestyle",
        "Funk",
        "Fusion",
        "Game",
        "Gangsta",
        "Gospel",
        "Gothic Rock",
        "Gothic",
        "Grunge",
        "Hard Rock",
        "Hip-Hop",
        "House",
        "Humour",
        "Industrial",
        "Instrumental Pop",
        "Instrumental Rock",
        "Instrumental",
        "Jazz",
        "Jazz+Funk",
        "Jungle",
        "Latin",
        "Lo-Fi",
        "Meditative",
        "Metal",
        "Musical",
        "National Folk",
        "Native American",
        "New Age",
        "New Wave",
        "Noise",
        "Oldies",
        "Opera",
        "Other",
        "Polka",
        "Pop",
        "Pop/Funk",
        "Pop-Folk",
        "Porn Groove",
        "Power Ballad",
        "Pranks",
        "Primus",
        "Progressive Rock",
        "Psychadelic",
        "Psychedelic Rock",
        "Punk Rock",
        "Punk",
        "R&B",
        "Rap",
        "Rave",
        "Reggae",
        "Retro",
        "Revival",
        "Rhythmic Soul",
        "Rock & Roll",
        "Rock",
        "Samba",
        "Satire",
        "Showtunes",
        "Ska",
        "Slow Jam",
        "Slow Rock",
        "Sonata",
        "Soul",
        "Sound Clip",
        "Soundtrack",
        "Southern Rock",
        "Space",
        "Speech",
        "Swing",
        "Symphonic Rock",
        "Symphony",
        "Tango",
        "Techno",
        "Techno-Industrial",
        "Top 40",
        "Trailer",
        "Trance",
        "Tribal",
        "Trip-Hop",
        "Vocal",
    };
    return voci;
}

QString UnisciPercorso(const QString& cartella, const QString& nome) {
    // An empty folder does not end in "/", so it too gets one: "" and "a.mp3" give "/a.mp3".
    return cartella.endsWith(QLatin1Char('/')) ? cartella + nome
                                               : cartella + QLatin1Char('/') + nome;
}

QStringList FileMp3Cartella(const QString& cartella) {
    // Returns bare names, which need UnisciPercorso to become paths. QDir matches the pattern
    // without regard to case unless told otherwise, so "A.MP3" is listed too; a folder that does
    // not exist gives an empty list.
    return QDir(cartella).entryList({QStringLiteral("*.mp3")}, QDir::Files,
                                    QDir::Name | QDir::IgnoreCase);
}
