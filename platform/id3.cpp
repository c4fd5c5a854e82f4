#include "platform/id3.h"
#include "platform/id3_p.h"

#include "platform/testo.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <taglib/commentsframe.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/textidentificationframe.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace id3 {

FlussoLettura::FlussoLettura(const QString& percorso) : m_nome(QFile::encodeName(percorso)) {
    // Non-blocking so that a pipe given as a file name cannot hold the open; it is refused
    // below as any other file that is not a regular one.
    int fd = -1;
    do
        fd = ::open(m_nome.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    struct stat st {};
    if (fd < 0) {
        // A file that exists but refuses to open is unreadable; anything else is missing.
        const bool manca = errno == ENOENT || errno == ENOTDIR;
        m_stato = !manca && ::stat(m_nome.constData(), &st) == 0 && S_ISREG(st.st_mode)
                      ? Stato::NonLeggibile
                      : Stato::NonTrovato;
        return;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        m_stato = Stato::NonTrovato;
        return;
    }
    m_fd = fd;
    m_lunghezza = static_cast<long>(st.st_size);
    m_stato = Stato::Aperto;
}

FlussoLettura::~FlussoLettura() {
    if (m_fd >= 0)
        ::close(m_fd);
}

long FlussoLettura::leggi(char* dove, long n, long da) const {
    long letti = 0;
    while (letti < n) {
        const ssize_t r = ::pread(m_fd, dove + letti, static_cast<size_t>(n - letti), da + letti);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break; // end of the file (it may have shrunk) or a read error: a short read
        letti += r;
    }
    return letti;
}

const FlussoLettura::Blocco& FlussoLettura::blocco(long inizio) {
    ++m_orologio;
    Blocco* scelto = &m_blocchi[0];
    for (Blocco& b : m_blocchi) {
        if (b.inizio == inizio) {
            b.uso = m_orologio;
            return b;
        }
        if (b.inizio < 0 || (scelto->inizio >= 0 && b.uso < scelto->uso))
            scelto = &b;
    }
    const long dimensione = std::min(ByteBlocco, m_lunghezza - inizio);
    scelto->byte = leggi(scelto->dati.data(), dimensione, inizio);
    scelto->inizio = inizio;
    scelto->uso = m_orologio;
    return *scelto;
}

TagLib::ByteVector FlussoLettura::readBlock(unsigned long length) {
    if (m_fd < 0 || m_pos >= m_lunghezza || length == 0)
        return {};
    // At most what the file holds from here, and what one byte vector can hold.
    const long n = static_cast<long>(
        std::min({length, static_cast<unsigned long>(m_lunghezza - m_pos),
                  static_cast<unsigned long>(std::numeric_limits<unsigned>::max())}));
    TagLib::ByteVector out(static_cast<unsigned>(n), '\0');
    long copiati = 0;
    if (n > ByteBlocco) {
        // A large piece (a picture in the tag) is read straight, not through the blocks.
        copiati = leggi(out.data(), n, m_pos);
    } else {
        while (copiati < n) {
            const long da = m_pos + copiati;
            const Blocco& b = blocco(da - da % ByteBlocco);
            const long dentro = da - b.inizio;
            const long quanti = std::min(n - copiati, b.byte - dentro);
            if (quanti <= 0)
                break; // the file ended before the size it had when opened
            std::memcpy(out.data() + copiati, b.dati.data() + dentro, static_cast<size_t>(quanti));
            copiati += quanti;
        }
    }
    out.resize(static_cast<unsigned>(copiati));
    m_pos += copiati;
    return out;
}

void FlussoLettura::seek(long offset, Position p) {
    const long base = p == Beginning ? 0 : p == Current ? m_pos : m_lunghezza;
    long dove = 0;
    if (!__builtin_add_overflow(base, offset, &dove) && dove >= 0)
        m_pos = dove;
}

namespace {

constexpr int DimensioneBlocco = 128;
// What TagLib may read past the tag (a second tag header right after it) and before the end
// of the file (the ID3v1 block, an APE footer).
constexpr long MargineTagLib = long{64} * 1024;

QString daTagLib(const TagLib::String& s) {
    // The string's own characters, without the copy toWString makes.
    return QString::fromWCharArray(s.toCWString(), static_cast<qsizetype>(s.size()));
}

// Windows-1252 bytes of a text; characters the code page lacks become "?".
QByteArray cp1252(const QString& testo) {
    static const QHash<char16_t, char> alti = [] {
        QHash<char16_t, char> m;
        for (int b = 0x80; b <= 0x9F; ++b) {
            const QString c = testo::DecodificaCp1252(QByteArray(1, static_cast<char>(b)));
            m.insert(c.at(0).unicode(), static_cast<char>(b));
        }
        return m;
    }();
    QByteArray out;
    out.reserve(testo.size());
    for (const QChar c : testo) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
            out.append(static_cast<char>(u));
        else
            out.append(alti.value(u, '?'));
    }
    return out;
}

// Puts the text into a fixed field, NUL-padded.
void campo(QByteArray& blocco, int da, int larghezza, const QString& testo) {
    const QByteArray b = cp1252(testo).left(larghezza);
    blocco.replace(da, b.size(), b);
}

// A field up to its first NUL.
QString leggiCampo(const QByteArray& blocco, int da, int larghezza) {
    QByteArray b = blocco.mid(da, larghezza);
    const qsizetype nul = b.indexOf('\0');
    if (nul >= 0)
        b.truncate(nul);
    return testo::Decodifica(b);
}

// The fields of an ID3v1 block as a reader gets them.
struct CampiV1 {
    QString titolo, artista, album, anno, commento;
    qint16 traccia = 0;
    quint8 genere = 255;
};

CampiV1 leggiBlocco(const QByteArray& b) {
    CampiV1 v;
    v.titolo = leggiCampo(b, 3, 30);
    v.artista = leggiCampo(b, 33, 30);
    v.album = leggiCampo(b, 63, 30);
    v.anno = leggiCampo(b, 93, 4);
    const bool v11 = b.at(125) == '\0' && b.at(126) != '\0';
    v.commento = leggiCampo(b, 97, v11 ? 28 : 30);
    v.traccia = v11 ? static_cast<qint16>(static_cast<quint8>(b.at(126))) : qint16{0};
    v.genere = static_cast<quint8>(b.at(127));
    return v;
}

QString senzaBlanchiFinali(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

// Puts the text into a field of a block already written, in place of what it held.
void sostituisciCampo(QByteArray& blocco, int da, int larghezza, const QString& testo) {
    blocco.replace(da, larghezza, QByteArray(larghezza, '\0'));
    campo(blocco, da, larghezza, testo);
}

// A TCON frame in the older text form: the genre numbers in parentheses, then a name. A
// frame of several genres (["Rock", "17"]) gives its first name with the numbers before it;
// the genres after that name are others, not refinements of it.
QString testoTcon(const TagLib::ID3v2::TextIdentificationFrame& f) {
    QString out;
    for (const TagLib::String& s : f.fieldList()) {
        const QString v = daTagLib(s);
        bool numero = false;
        v.toInt(&numero);
        if (numero || v == QLatin1String("RX") || v == QLatin1String("CR")) {
            out += QLatin1Char('(') + v + QLatin1Char(')');
            continue;
        }
        out += v;
        break;
    }
    return out;
}

} // namespace

const QStringList& GeneriId3v1() {
    static const QStringList generi = {
        "Blues",
        "Classic Rock",
        "Country",
        "Dance",
        "Disco",
        "Funk",
        "Grunge",
        "Hip-Hop",
        "Jazz",
        "Metal",
        "New Age",
        "Oldies",
        "Other",
        "Pop",
        "R&B",
        "Rap",
        "Reggae",
        "Rock",
        "Techno",
        "Industrial",
        "Alternative",
        "Ska",
        "Death Metal",
        "Pranks",
        "Soundtrack",
        "Euro-Techno",
        "Ambient",
        "Trip-Hop",
        "Vocal",
        "Jazz+Funk",
        "Fusion",
        "Trance",
        "Classical",
        "Instrumental",
        "Acid",
        "House",
        "Game",
        "Sound Clip",
        "Gospel",
        "Noise",
        "AlternRock",
        "Bass",
        "Soul",
        "Punk",
        "Space",
        "Meditative",
        "Instrumental Pop",
        "Instrumental Rock",
        "Ethnic",
        "Gothic",
        "Darkwave",
        "Techno-Industrial",
        "Electronic",
        "Pop-Folk",
        "Eurodance",
        "Dream",
        "Southern Rock",
        "Comedy",
        "Cult",
        "Gangsta",
        "Top 40",
        "Christian Rap",
        "Pop/Funk",
        "Jungle",
        "Native American",
        "Cabaret",
        "New Wave",
        "Psychadelic",
        "Rave",
        "Showtunes",
        "Trailer",
        "Lo-Fi",
        "Tribal",
        "Acid Punk",
        "Acid Jazz",
        "Polka",
        "Retro",
        "Musical",
        "Rock & Roll",
        "Hard Rock",
        "Folk",
        "Folk-Rock",
        "National Folk",
        "Swing",
        "Fast Fusion",
        "Bebob",
        "Latin",
        "Revival",
        "Celtic",
        "Bluegrass",
        "Avantgarde",
        "Gothic Rock",
        "Progressive Rock",
        "Psychedelic Rock",
        "Symphonic Rock",
        "Slow Rock",
        "Big Band",
        "Chorus",
        "Easy Listening",
        "Acoustic",
        "Humour",
        "Speech",
        "Chanson",
        "Opera",
        "Chamber Music",
        "Sonata",
        "Symphony",
        "Booty Bass",
        "Primus",
        "Porn Groove",
        "Satire",
        "Slow Jam",
        "Club",
        "Tango",
        "Samba",
        "Folklore",
        "Ballad",
        "Power Ballad",
        "Rhythmic Soul",
        "Freestyle",
        "Duet",
        "Punk Rock",
        "Drum Solo",
        "A capella",
        "Euro-House",
        "Dance Hall",
    };
    return generi;
}

quint8 NumeroGenere(const QString& nome) {
    const qsizetype i = GeneriId3v1().indexOf(nome);
    return i < 0 ? 255 : static_cast<quint8>(i);
}

QByteArray BloccoId3v1(const QString& titolo, const QString& artista, const QString& album,
                       const QString& anno, const QString& commento, quint8 traccia,
                       quint8 genere) {
    QByteArray b(DimensioneBlocco, '\0');
    b.replace(0, 3, "TAG");
    campo(b, 3, 30, titolo);
    campo(b, 33, 30, artista);
    campo(b, 63, 30, album);
    campo(b, 93, 4, anno);
    // Without a track the comment may use the two bytes the track would take.
    campo(b, 97, traccia == 0 ? 30 : 28, commento);
    if (traccia != 0) {
        b[125] = '\0';
        b[126] = static_cast<char>(traccia);
    }
    b[127] = static_cast<char>(genere);
    return b;
}

QString ComeId3v1(const QString& testo, int larghezza) {
    QByteArray b = cp1252(testo).left(larghezza);
    const qsizetype nul = b.indexOf('\0');
    if (nul >= 0)
        b.truncate(nul);
    return testo::Decodifica(b);
}

void TagMp3::azzera() {
    Song.clear();
    Artist.clear();
    Album.clear();
    Comment.clear();
    Year.clear();
    Genre.clear();
    Track = 0;
    Length = 0;
    Copyright = Original = false;
    MPEGVersion = Layer = Bitrate = 0;
    Frequency = 0;
    TrackText.clear();
    m_v1 = m_v2 = false;
    m_tralasciati = {};
    m_frame.clear();
    m_commento.clear();
}

Esito TagMp3::Read() {
    azzera();
    if (Filename.isEmpty())
        return Esito::NessunFile;
    FlussoLettura flusso(Filename);
    if (flusso.stato() != FlussoLettura::Stato::Aperto)
        return flusso.stato() == FlussoLettura::Stato::NonTrovato ? Esito::NonTrovato
                                                                  : Esito::NonLeggibile;
    return leggi(flusso);
}

Esito TagMp3::ReadBytes(const QByteArray& dati) {
    azzera();
    TagLib::ByteVectorStream flusso(
        TagLib::ByteVector(dati.constData(), static_cast<unsigned>(dati.size())));
    return leggi(flusso);
}

Esito TagMp3::leggi(TagLib::IOStream& flusso) {
    // Whatever a file holds, reading it ends in a result: memory that runs out reads as a
    // file that cannot be read.
    try {
        return leggiTag(flusso);
    } catch (const std::bad_alloc&) {
        azzera();
        return Esito::NonLeggibile;
    }
}

Esito TagMp3::leggiTag(TagLib::IOStream& flusso) {
    if (flusso.length() >= DimensioneBlocco) {
        flusso.seek(-DimensioneBlocco, TagLib::IOStream::End);
        const TagLib::ByteVector v = flusso.readBlock(DimensioneBlocco);
        const QByteArray b(v.data(), static_cast<qsizetype>(v.size()));
        if (b.size() == DimensioneBlocco && b.startsWith("TAG")) {
            m_v1 = true;
            const CampiV1 campi = leggiBlocco(b);
            Song = campi.titolo;
            Artist = campi.artista;
            Album = campi.album;
            Year = campi.anno;
            Comment = campi.commento;
            Track = campi.traccia;
            Genre =
                campi.genere < GeneriId3v1().size() ? GeneriId3v1().at(campi.genere) : QString();
        }
    }

    // TagLib parses the tag rewritten with its text frames only (RipulisciTagV2), and an APE
    // tag without items. It looks for the tag no farther than the reader did, and the stream's
    // values come from the reader's own bounded searches: TagLib's go through the whole file.
    const TagV2Ripulito v2 = RipulisciTagV2(flusso);
    m_tralasciati = v2.campiTralasciati;
    FlussoRiscritto riscritto(flusso, std::max(v2.inizio, 0L), v2.byte);
    const long piedeApe = PosizionePiedeApe(flusso);
    FlussoRiscritto senzaVoci(riscritto, std::max(piedeApe, 0L) + VociPiedeApe,
                              piedeApe < 0 ? QByteArray() : QByteArray(4, '\0'));
    long inizioAudio = 0;
    if (v2.inizio >= 0)
        inizioAudio =
            v2.inizio + static_cast<long>(std::max<qint64>(LunghezzaTagV2(v2.byte.left(10)), 10));
    const long lunghezza = flusso.length();
    const long nascosto = v2.ricerca.alLimite
                              ? v2.ricerca.fine
                              : std::max(inizioAudio, v2.ricerca.fine) + MargineTagLib;
    FlussoLimitato limitato(senzaVoci, nascosto, std::max(nascosto, lunghezza - MargineTagLib));
    TagLib::MPEG::File f(&limitato, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!f.isOpen()) {
        azzera();
        return Esito::NonLeggibile;
    }

    if (f.hasID3v2Tag() && !v2.rifiutato) {
        m_v2 = true;
        bool commento = false;
        for (const TagLib::ID3v2::Frame* fr : f.ID3v2Tag()->frameList()) {
            if (const auto* c = dynamic_cast<const TagLib::ID3v2::CommentsFrame*>(fr)) {
                if (!commento && c->description().isEmpty()) {
                    m_commento = daTagLib(c->text());
                    commento = true;
                }
                continue;
            }
            const auto* t = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(fr);
            if (!t || dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame*>(fr))
                continue;
            QString id = QString::fromLatin1(fr->frameID().data(),
                                             static_cast<qsizetype>(fr->frameID().size()));
            if (id == QLatin1String("TDRC"))
                id = QStringLiteral("TYER");
            m_frame.push_back(
                {id, id == QLatin1String("TCON") ? testoTcon(*t) : daTagLib(t->toString())});
        }
    }

    if (!v2.ricerca.alLimite) {
        if (const ValoriMpeg m = LeggiFlussoMpeg(senzaVoci, inizioAudio);
            m.trovato && m.frequenza > 0) {
            Length = static_cast<qint16>(std::clamp<qint64>(m.millisecondi / 1000, 0, 32767));
            Bitrate = static_cast<qint16>(std::clamp(m.bitrate, 0, 32767));
            Frequency = m.frequenza;
            MPEGVersion = static_cast<qint16>(m.versione);
            Layer = static_cast<qint16>(m.layer);
            Copyright = m.copyright;
            Original = m.originale;
        }
    }
    return Esito::Ok;
}

namespace {

quint8 tracciaV1(const TagMp3& t) {
    return t.Track > 0 && t.Track <= 255 ? static_cast<quint8>(t.Track) : 0;
}

// What the ID3v2 track frame gets: the text given, else the number; none for track 0.
QString tracciaV2(const TagMp3& t) {
    const QString testo = t.TrackText.trimmed();
    if (testo.isEmpty())
        return t.Track > 0 ? QString::number(t.Track) : QString();
    bool numero = false;
    return testo.toInt(&numero) == 0 && numero ? QString() : testo;
}

std::vector<TestoCampoV2> testiV2(const TagMp3& t, Campi campi) {
    const std::pair<Campo, QString> testi[] = {
        {Campo::Titolo, t.Song},
        {Campo::Artista, t.Artist},
        {Campo::Album, t.Album},
        {Campo::Anno, t.Year},
        {Campo::Commento, t.Comment},
        {Campo::Traccia, tracciaV2(t)},
        {Campo::Genere, GeneriId3v1().contains(t.Genre) ? t.Genre : QString()},
    };
    std::vector<TestoCampoV2> out;
    for (const auto& [campo, testo] : testi)
        if (campi.testFlag(campo))
            out.push_back({campo, testo});
    return out;
}

// An ID3v1 block already in the file with the fields of `campi` written over it; the other
// bytes stay.
QByteArray bloccoModificato(QByteArray b, const TagMp3& t, Campi campi) {
    if (campi.testFlag(Campo::Titolo))
        sostituisciCampo(b, 3, 30, t.Song);
    if (campi.testFlag(Campo::Artista))
        sostituisciCampo(b, 33, 30, t.Artist);
    if (campi.testFlag(Campo::Album))
        sostituisciCampo(b, 63, 30, t.Album);
    if (campi.testFlag(Campo::Anno))
        sostituisciCampo(b, 93, 4, t.Year);
    if (campi.testFlag(Campo::Traccia)) {
        if (const quint8 traccia = tracciaV1(t)) {
            b[125] = '\0';
            b[126] = static_cast<char>(traccia);
        } else if (b.at(125) == '\0') {
            b[126] = '\0';
        }
    }
    if (campi.testFlag(Campo::Commento))
        sostituisciCampo(b, 97, b.at(125) == '\0' && b.at(126) != '\0' ? 28 : 30, t.Comment);
    if (campi.testFlag(Campo::Genere))
        b[127] = static_cast<char>(NumeroGenere(t.Genre));
    return b;
}

// The fields of `campi` that the block does not give back as the tag holds them.
Campi nonResi(const QByteArray& blocco, const TagMp3& t, Campi campi) {
    const CampiV1 v = leggiBlocco(blocco);
    const auto diverso = [](const QString& a, const QString& b) {
        return senzaBlanchiFinali(a) != senzaBlanchiFinali(b);
    };
    const QString traccia = tracciaV2(t);
    bool numero = false;
    const int n = traccia.toInt(&numero);
    const bool tracciaResa = traccia.isEmpty() ? v.traccia == 0 : numero && n == v.traccia;
    const std::pair<Campo, bool> persi[] = {
        {Campo::Titolo, diverso(v.titolo, t.Song)}, {Campo::Artista, diverso(v.artista, t.Artist)},
        {Campo::Album, diverso(v.album, t.Album)},  {Campo::Anno, diverso(v.anno, t.Year)},
        {Campo::Commento, v.commento != t.Comment}, {Campo::Traccia, !tracciaResa},
    };
    Campi out;
    for (const auto& [campo, perso] : persi)
        if (perso && campi.testFlag(campo))
            out |= campo;
    return out;
}

// The bytes of the ID3v2 tag at `inizio`, as far as its header says it reaches; empty when
// the header cannot be read or the tag would reach into the ID3v1 block.
QByteArray tagNelFile(QFile& f, qint64 inizio, qint64 fineAudio) {
    if (!f.seek(inizio))
        return {};
    const QByteArray testa = f.read(10);
    const qint64 lunghezza = LunghezzaTagV2(testa);
    if (lunghezza < 0 || inizio + lunghezza > fineAudio)
        return {};
    const QByteArray resto = f.read(lunghezza - testa.size());
    return resto.size() == lunghezza - testa.size() ? testa + resto : QByteArray();
}

struct Pezzo {
    qint64 da;
    QByteArray vecchi, nuovi;
};

// Writes each piece over the bytes it replaces; a write that fails puts back the bytes and
// the length the file had. Unbuffered, so that a write the disk refuses is known at once.
bool scriviSulPosto(QFile& f, qint64 lunghezza, const std::vector<Pezzo>& pezzi) {
    std::vector<const Pezzo*> scritti;
    for (const Pezzo& p : pezzi) {
        if (p.nuovi.isEmpty() || p.nuovi == p.vecchi)
            continue;
        scritti.push_back(&p);
        if (!f.seek(p.da) || f.write(p.nuovi) != p.nuovi.size()) {
            for (const Pezzo* s : scritti)
                if (!s->vecchi.isEmpty() && f.seek(s->da))
                    f.write(s->vecchi);
            f.resize(lunghezza);
            return false;
        }
    }
    f.close();
    return f.error() == QFileDevice::NoError;
}

// The file written anew beside itself and then put in its place: what comes before the
// ID3v2 tag, the new tag, the audio, the ID3v1 block. Until the new file is whole the old
// one is not touched.
bool riscrivi(QFile& f, qint64 inizioTag, qint64 vecchioTag, const QByteArray& tag,
              qint64 fineAudio, const QByteArray& blocco) {
    // Unbuffered: a buffered write cut short by a full disk could still be committed.
    QSaveFile nuovo(f.fileName());
    if (!nuovo.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const auto copia = [&](qint64 da, qint64 a) {
        if (!f.seek(da))
            return false;
        for (qint64 resta = a - da; resta > 0;) {
            const QByteArray b = f.read(std::min<qint64>(resta, qint64{1} << 20));
            if (b.isEmpty() || nuovo.write(b) != b.size())
                return false;
            resta -= b.size();
        }
        return true;
    };
    if (!copia(0, inizioTag) || nuovo.write(tag) != tag.size() ||
        !copia(inizioTag + vecchioTag, fineAudio) || nuovo.write(blocco) != blocco.size())
        return false; // the half-written copy is dropped
    f.close();
    return nuovo.commit();
}

} // namespace

Esito TagMp3::Save(Campi campi) {
    CampiTagliati = {};
    if (Filename.isEmpty())
        return Esito::NessunFile;
    if (!QFileInfo(Filename).isFile())
        return Esito::NonTrovato;
    QFile f(Filename);
    if (!f.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return Esito::NonScrivibile;
    const qint64 lunghezza = f.size();
    qint64 fineAudio = lunghezza;
    QByteArray vecchioV1;
    if (lunghezza >= DimensioneBlocco) {
        if (!f.seek(lunghezza - DimensioneBlocco))
            return Esito::NonScrivibile;
        vecchioV1 = f.read(DimensioneBlocco);
        if (vecchioV1.size() == DimensioneBlocco && vecchioV1.startsWith("TAG"))
            fineAudio -= DimensioneBlocco;
        else
            vecchioV1.clear();
    }
    const QByteArray nuovoV1 =
        vecchioV1.isEmpty()
            ? BloccoId3v1(Song, Artist, Album, Year, Comment, tracciaV1(*this), NumeroGenere(Genre))
            : bloccoModificato(vecchioV1, *this, campi);

    // A track number written where a long comment ended cuts the comment: it then goes to
    // the ID3v2 tag whole, as an edited one would. Not when the read left a comment frame out:
    // the text shown is then not the frame's, which keeps its bytes.
    Campi perV2 = campi;
    if (!vecchioV1.isEmpty() && leggiBlocco(nuovoV1).commento != leggiBlocco(vecchioV1).commento &&
        !m_tralasciati.testFlag(Campo::Commento))
        perV2 |= Campo::Commento;
    const Campi soloV2 = nonResi(nuovoV1, *this, perV2);

    qint64 inizioTag = 0;
    QByteArray vecchioTag, nuovoTag;
    if (perV2) {
        long posizione = -1;
        if (FlussoLettura flusso(Filename); flusso.stato() == FlussoLettura::Stato::Aperto)
            posizione = PosizioneTagV2(flusso);
        if (posizione >= 0) {
            inizioTag = posizione;
            vecchioTag = tagNelFile(f, posizione, fineAudio);
            nuovoTag = TagV2Modificato(vecchioTag, testiV2(*this, perV2), vecchioTag.size());
            if (nuovoTag.isEmpty())
                CampiTagliati = soloV2;
        } else if (soloV2) {
            // What the block cannot hold gets a tag of its own, with every field beside it.
            nuovoTag = TagV2Modificato(TagV2Vuoto(), testiV2(*this, TuttiICampi), 0);
        }
    }

    const bool scritto =
        nuovoTag.isEmpty() || nuovoTag.size() == vecchioTag.size()
            ? scriviSulPosto(f, lunghezza,
                             {{inizioTag, vecchioTag, nuovoTag}, {fineAudio, vecchioV1, nuovoV1}})
            : riscrivi(f, inizioTag, vecchioTag.size(), nuovoTag, fineAudio, nuovoV1);
    if (!scritto) {
        CampiTagliati = {};
        return Esito::NonScrivibile;
    }
    m_v1 = true;
    m_v2 = m_v2 || !nuovoTag.isEmpty();
    if (!nuovoTag.isEmpty())
        m_tralasciati &= ~perV2; // their frames are now the ones written
    return Esito::Ok;
}

QString TagMp3::TextFrameName(int i) const {
    return i >= 1 && i <= TextFrameNum() ? m_frame[static_cast<size_t>(i - 1)].Id : QString();
}

QString TagMp3::TextFrame(int i) const {
    return i >= 1 && i <= TextFrameNum() ? m_frame[static_cast<size_t>(i - 1)].Testo : QString();
}

QString TagMp3::DecodeTCON(const QString& testo) {
    QString t = testo.trimmed();
    bool numero = false;
    int n = t.toInt(&numero);
    if (t.startsWith('(')) {
        const qsizetype chiusa = t.indexOf(')');
        if (chiusa > 0) {
            const QString dentro = t.mid(1, chiusa - 1);
            QString resto = t.mid(chiusa + 1);
            if (!resto.isEmpty() && !resto.startsWith('('))
                return resto;
            if (dentro == QLatin1String("RX"))
                return QStringLiteral("Remix");
            if (dentro == QLatin1String("CR"))
                return QStringLiteral("Cover");
            n = dentro.toInt(&numero);
        }
    }
    if (numero)
        return n >= 0 && n < GeneriId3v1().size() ? GeneriId3v1().at(n) : QString();
    return t;
}

} // namespace id3
