// The tag layer on MP3 files written here: which tags it finds, the ID3v1 fields as stored,
// the ID3v2 text frames, the stream values, and a save that touches only the ID3v1 block.

#include "music/mp3prova.h"
#include "platform/id3.h"
#include "platform/id3_p.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>
#include <taglib/tbytevectorstream.h>

#include <zlib.h>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace mp3prova;

QByteArray leggi(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const Frame frameV2 = {{"TIT2", "Titolo due"}, {"TPE1", "Artista due"}, {"TALB", "Album due"},
                       {"TYER", "2001"},       {"TCON", "(17)"},        {"TENC", "Lame"}};
const V1 blocco = {"Titolo   ", "Artista", "Album", "1999", "Nota  ", 3, 13};

struct CasoTag {
    const char* nome;
    bool v2, v1;
    int haveTag;
};

class Tag : public testing::TestWithParam<CasoTag> {};

TEST_P(Tag, FindsTheTagsTheFileHolds) {
    const CasoTag& c = GetParam();
    const QString p = testenv::root() + "/a.mp3";
    ASSERT_TRUE(Crea(p, 40, c.v2 ? &frameV2 : nullptr, c.v1 ? &blocco : nullptr));
    id3::TagMp3 t;
    t.Filename = p;
    ASSERT_EQ(t.Read(), id3::Esito::Ok);
    EXPECT_EQ(t.HaveTag(), c.haveTag);
    EXPECT_EQ(t.Song, c.v1 ? "Titolo   " : "");
    EXPECT_EQ(t.Comment, c.v1 ? "Nota  " : "");
    EXPECT_EQ(t.Genre, c.v1 ? "Pop" : "");
    EXPECT_EQ(t.Track, c.v1 ? 3 : 0);
    EXPECT_EQ(t.TextFrameNum(), c.v2 ? 6 : 0);
    if (c.v2) {
        QStringList frame;
        for (int i = 1; i <= t.TextFrameNum(); ++i)
            frame << t.TextFrameName(i) + "=" + t.TextFrame(i);
        frame.sort();
        EXPECT_EQ(frame.join('|').toStdString(),
                  "TALB=Album due|TCON=(17)|TENC=Lame|TIT2=Titolo due|TPE1=Artista due|TYER=2001");
    }
    // The stream's values come through whatever the tags.
    EXPECT_EQ(t.Bitrate, 128);
    EXPECT_EQ(t.Frequency, 44100);
    EXPECT_EQ(t.MPEGVersion, 1);
    EXPECT_EQ(t.Layer, 3);
    EXPECT_EQ(t.Length, 1); // 40 frames of 417 bytes at 128 kbit/s
}

INSTANTIATE_TEST_SUITE_P(Id3, Tag,
                         testing::Values(CasoTag{"nessuno", false, false, 0},
                                         CasoTag{"soloV1", false, true, 1},
                                         CasoTag{"soloV2", true, false, 2},
                                         CasoTag{"entrambi", true, true, 3}),
                         [](const auto& i) { return std::string(i.param.nome); });

TEST(Id3, HeaderFlagsAndMissingFile) {
    const QString p = testenv::root() + "/f.mp3";
    ASSERT_TRUE(Crea(p, 10, nullptr, nullptr, 0x0C)); // copyright and original set
    id3::TagMp3 t;
    t.Filename = p;
    ASSERT_EQ(t.Read(), id3::Esito::Ok);
    EXPECT_TRUE(t.Copyright);
    EXPECT_TRUE(t.Original);

    t.Filename = testenv::root() + "/manca.mp3";
    EXPECT_EQ(t.Read(), id3::Esito::NonTrovato);
    EXPECT_FALSE(t.Copyright);
    EXPECT_EQ(t.Bitrate, 0);
    t.Filename.clear();
    EXPECT_EQ(t.Save(id3::Campo::Titolo), id3::Esito::NessunFile);
}

TEST(Id3, DecodeTconReadsNumbersAndKeepsNames) {
    const std::pair<QString, QString> casi[] = {
        {"(17)", "Rock"},
        {"17", "Rock"},
        {"(17)Rock & More", "Rock & More"},
        {"(32)(17)", "Classical"},
        {"Trip-Hop", "Trip-Hop"},
        {"(RX)", "Remix"},
        {"(CR)", "Cover"},
        {"(200)", ""},
        {"", ""},
    };
    for (const auto& [testo, atteso] : casi)
        EXPECT_EQ(id3::TagMp3::DecodeTCON(testo), atteso) << testo.toStdString();
}

// The frames of a tag read back, "ID=text" in the order of the tag.
QStringList Frames(const id3::TagMp3& t) {
    QStringList out;
    for (int i = 1; i <= t.TextFrameNum(); ++i)
        out << t.TextFrameName(i) + "=" + t.TextFrame(i);
    return out;
}

id3::TagMp3 Letto(const QString& p) {
    id3::TagMp3 t;
    t.Filename = p;
    EXPECT_EQ(t.Read(), id3::Esito::Ok);
    return t;
}

// The fields asked for go into the ID3v1 block (cut to its widths) and whole into the
// frames that held them; the other frames and the audio keep their bytes.
TEST(Id3, SaveWritesTheFieldsAskedForIntoBothTags) {
    const QString p = testenv::root() + "/s.mp3";
    ASSERT_TRUE(Crea(p, 20, &frameV2, nullptr));
    const QByteArray prima = leggi(p);

    id3::TagMp3 t = Letto(p);
    t.Song = "Un titolo molto più lungo di trenta caratteri";
    t.Artist = "Perché";
    t.Comment = "Commento";
    t.Year = "20245";
    t.Genre = "[nessuno]";
    t.Track = 12;
    ASSERT_EQ(t.Save(id3::Campo::Titolo | id3::Campo::Artista | id3::Campo::Anno |
                     id3::Campo::Commento | id3::Campo::Traccia | id3::Campo::Genere),
              id3::Esito::Ok);
    QByteArray dopo = leggi(p);
    EXPECT_EQ(Audio(dopo), Flusso(20));
    EXPECT_EQ(t.CampiTagliati, id3::Campi{});

    id3::TagMp3 r = Letto(p);
    EXPECT_EQ(r.HaveTag(), 3);
    EXPECT_EQ(r.Song, "Un titolo molto più lungo di t");
    EXPECT_EQ(r.Artist, "Perché");
    EXPECT_EQ(r.Year, "2024");
    EXPECT_EQ(r.Comment, "Commento");
    EXPECT_EQ(r.Track, 12);
    EXPECT_EQ(r.Genre, "");
    EXPECT_EQ(r.CommentFrame(), "Commento");
    EXPECT_EQ(Frames(r).join('|').toStdString(),
              "TIT2=Un titolo molto più lungo di trenta caratteri|TPE1=Perché|TALB=Album "
              "due|TYER=20245|TENC=Lame|TRCK=12");

    // A second save replaces the block instead of adding one, and the tag in its room.
    t.Genre = "Rock";
    ASSERT_EQ(t.Save(id3::Campo::Genere), id3::Esito::Ok);
    const QByteArray ancora = leggi(p);
    EXPECT_EQ(ancora.size(), dopo.size());
    EXPECT_EQ(static_cast<quint8>(ancora.back()), 17);
    EXPECT_TRUE(Frames(Letto(p)).contains("TCON=Rock"));
    EXPECT_EQ(prima.size() + 128, dopo.size()); // the tag's padding held the longer texts
}

// Tags of each version and layout: the edited title and comment replace their frames where
// they stood, every other frame keeps its bytes (a comment with a description too), the
// audio is untouched, and a tag without room grows.
TEST(Id3, SaveEditsTagsOfEveryVersionFrameByFrame) {
    const QString nuovo = QString::fromUtf8("Победа: un titolo di più di trenta caratteri");
    const QByteArray enc23 = FrameGrezzo("TENC", CorpoTesto("Lame \xFF\xE0"));
    const QByteArray descritto = FrameGrezzo("COMM", CorpoCommento("iTunNORM", "00000A"));
    const QByteArray frame23 = FrameGrezzo("TIT2", CorpoTesto("Vecchio")) + enc23 +
                               FrameGrezzo("COMM", CorpoCommento("", "vecchio")) + descritto +
                               FrameGrezzo("TIT2", CorpoTesto("Doppio"));
    // Whole-tag unsynchronisation: 0xFF followed by a byte of 0xE0 or more gets a 0x00.
    QByteArray frame23Desinc = frame23;
    frame23Desinc.replace("\xFF\xE0", QByteArray("\xFF\x00\xE0", 3));
    const QByteArray enc23Desinc = FrameGrezzo("TENC", CorpoTesto("Lame \xFF\xE0"))
                                       .replace("\xFF\xE0", QByteArray("\xFF\x00\xE0", 3));
    const QByteArray enc22 = Frame22("TEN", CorpoTesto("Lame"));
    const QByteArray estesa = QByteArray("\0\0\0\x06\x01\0", 6); // a 2.4 extended header
    const struct {
        const char* nome;
        QByteArray tag;
        QByteArrayList intatti; // frames the save must keep as they are
        bool cresce;
    } casi[] = {
        {"v22",
         TagGrezzo(Frame22("TT2", CorpoTesto("Vecchio")) + enc22 +
                       Frame22("COM", CorpoCommento("", "vecchio")),
                   2, 300),
         {enc22},
         false},
        {"v23", TagGrezzo(frame23, 3, 300), {enc23, descritto}, false},
        {"v23Desincronizzato",
         TagGrezzo(frame23Desinc, 3, 300, 0x80),
         {enc23Desinc, descritto},
         false},
        {"v24EstesaEPiede",
         [&] {
             QByteArray t = TagGrezzo(estesa + frame23, 4, 0, 0x50);
             return t + "3DI" + t.mid(3, 7);
         }(),
         {enc23, descritto},
         true},
        {"v23SenzaSpazio", TagGrezzo(frame23, 3, 0), {enc23, descritto}, true},
    };
    for (const auto& c : casi) {
        const QString p = testenv::root() + "/versioni.mp3";
        ASSERT_TRUE(Scrivi(p, c.tag + Flusso(10) + BloccoV1(blocco))) << c.nome;
        id3::TagMp3 t = Letto(p);
        ASSERT_EQ(t.HaveTag(), 3) << c.nome;
        EXPECT_EQ(t.CommentFrame(), "vecchio") << c.nome;
        t.Song = nuovo;
        t.Comment = "Nuovo commento";
        ASSERT_EQ(t.Save(id3::Campo::Titolo | id3::Campo::Commento), id3::Esito::Ok) << c.nome;
        const QByteArray dopo = leggi(p);
        EXPECT_EQ(Audio(dopo), Flusso(10)) << c.nome;
        for (const QByteArray& intatto : c.intatti)
            EXPECT_TRUE(dopo.contains(intatto)) << c.nome;
        EXPECT_EQ(dopo.size() != c.tag.size() + Flusso(10).size() + 128, c.cresce) << c.nome;
        EXPECT_EQ(dopo.right(128).mid(33, 64), BloccoV1(blocco).mid(33, 64)) << c.nome;

        const id3::TagMp3 r = Letto(p);
        ASSERT_EQ(r.HaveTag(), 3) << c.nome;
        const QStringList frame = Frames(r);
        EXPECT_EQ(frame.filter(QRegularExpression("^TIT2=")), QStringList{"TIT2=" + nuovo})
            << c.nome;
        EXPECT_EQ(frame.first(), "TIT2=" + nuovo) << c.nome; // where the old one stood
        EXPECT_TRUE(frame.contains(QStringLiteral("TENC=Lame \u00FF\u00E0")) ||
                    frame.contains("TENC=Lame"))
            << c.nome;
        EXPECT_EQ(r.CommentFrame(), "Nuovo commento") << c.nome;
        EXPECT_EQ(r.Song, QString::fromUtf8("??????: un titolo di più di tr")) << c.nome;
    }
}

// A file without an ID3v2 tag keeps having none while the block holds every edited text
// whole; a text it cannot hold (longer, outside Windows-1252, a track with its count, a
// comment a new track number cuts) brings a version 2.3 tag with every field, in front of
// the same audio.
TEST(Id3, AnId3v2TagIsAddedOnlyForWhatTheBlockCannotHold) {
    V1 lungo = blocco;
    lungo.commento = QString(30, 'c');
    lungo.traccia = 0;
    const struct {
        const char* nome;
        const V1* v1;
        std::function<void(id3::TagMp3&)> modifica;
        id3::Campi campi;
        QString frame; // the frame that holds the edit whole, or "" without a tag
    } casi[] = {
        {"titoloCorto", &blocco, [](id3::TagMp3& t) { t.Song = "Breve"; }, id3::Campo::Titolo, ""},
        {"titoloLungo", &blocco, [](id3::TagMp3& t) { t.Song = QString(31, 'x'); },
         id3::Campo::Titolo, "TIT2=" + QString(31, 'x')},
        {"cirillico", &blocco, [](id3::TagMp3& t) { t.Artist = QString::fromUtf8("Победа"); },
         id3::Campo::Artista, QString::fromUtf8("TPE1=Победа")},
        {"tracciaConIlTotale", &blocco,
         [](id3::TagMp3& t) {
             t.Track = 4;
             t.TrackText = "4/12";
         },
         id3::Campo::Traccia, "TRCK=4/12"},
        {"tracciaTagliaIlCommento", &lungo, [](id3::TagMp3& t) { t.Track = 5; },
         id3::Campo::Traccia, "TRCK=5"},
        {"senzaBlocco", nullptr, [](id3::TagMp3& t) { t.Song = QString::fromUtf8("東京"); },
         id3::Campo::Titolo, QString::fromUtf8("TIT2=東京")},
    };
    for (const auto& c : casi) {
        const QString p = testenv::root() + "/senzav2.mp3";
        ASSERT_TRUE(Crea(p, 10, nullptr, c.v1)) << c.nome;
        const QByteArray prima = leggi(p);
        id3::TagMp3 t = Letto(p);
        c.modifica(t);
        ASSERT_EQ(t.Save(c.campi), id3::Esito::Ok) << c.nome;
        const QByteArray dopo = leggi(p);
        EXPECT_EQ(Audio(dopo), Flusso(10)) << c.nome;
        const id3::TagMp3 r = Letto(p);
        if (c.frame.isEmpty()) {
            EXPECT_EQ(r.HaveTag(), 1) << c.nome;
            EXPECT_EQ(dopo.size(), prima.size()) << c.nome;
            continue;
        }
        EXPECT_EQ(r.HaveTag(), 3) << c.nome;
        const QStringList frame = Frames(r);
        EXPECT_TRUE(frame.contains(c.frame)) << c.nome << frame.join('|').toStdString();
        if (c.v1) {
            // Every field beside the edit, as the block gives it.
            EXPECT_TRUE(frame.contains("TALB=Album")) << c.nome;
            EXPECT_EQ(r.CommentFrame(), c.v1->commento) << c.nome;
        }
    }
}

// A comment whose description TagLib decodes to nothing (bytes that are no UTF-8, no
// separator after it) is the comment the reader shows, and the one an edit replaces.
TEST(Id3, TheCommentShownIsTheOneAnEditReplaces) {
    const QByteArray descritto = FrameGrezzo("COMM", CorpoCommento("iTunNORM", "00000A"));
    const struct {
        const char* nome;
        QByteArray corpo;
        QString mostrato;
    } casi[] = {
        {"descrizioneNonUtf8", QByteArray("\3ita\xE4k\0vecchio", 14), "vecchio"},
        {"senzaSeparatore", QByteArray("\0itaabc", 7), ""},
        {"codificaSconosciuta", QByteArray("\x05ita\0\0v", 7), "v"},
        {"utf16SoloIlSegno", QByteArray("\1ita\xFF\xFE\0\0\xFF\xFEv\0", 12), "v"},
    };
    for (const auto& c : casi) {
        const QString p = testenv::root() + "/commento.mp3";
        ASSERT_TRUE(Scrivi(p, TagGrezzo(descritto + FrameGrezzo("COMM", c.corpo), 4) + Flusso(10)))
            << c.nome;
        id3::TagMp3 t = Letto(p);
        EXPECT_EQ(t.CommentFrame(), c.mostrato) << c.nome;
        t.Comment = "Nuovo";
        ASSERT_EQ(t.Save(id3::Campo::Commento), id3::Esito::Ok) << c.nome;
        EXPECT_EQ(Letto(p).CommentFrame(), "Nuovo") << c.nome;
        EXPECT_TRUE(leggi(p).contains(descritto)) << c.nome;
    }
}

// A tag TagLib would not read (a size byte with its top bit set) is left alone: what the
// block cannot hold is cut there, and the save says which fields.
TEST(Id3, AnUnreadableId3v2TagIsLeftAndTheCutIsSaid) {
    const QString p = testenv::root() + "/illeggibile.mp3";
    QByteArray tag = TagGrezzo(FrameGrezzo("TIT2", CorpoTesto("Vecchio")));
    tag[9] = static_cast<char>(0x80);
    ASSERT_TRUE(Scrivi(p, tag + Flusso(10)));
    id3::TagMp3 t = Letto(p);
    t.Song = QString(40, 'x');
    t.Artist = "Breve";
    ASSERT_EQ(t.Save(id3::Campo::Titolo | id3::Campo::Artista), id3::Esito::Ok);
    EXPECT_EQ(t.CampiTagliati, id3::Campi(id3::Campo::Titolo));
    const QByteArray dopo = leggi(p);
    EXPECT_TRUE(dopo.startsWith(tag));
    EXPECT_EQ(dopo.size(), tag.size() + Flusso(10).size() + 128);
}

TEST(Id3, GenreOutsideTheTableReadsAsNone) {
    const QString p = testenv::root() + "/g.mp3";
    ASSERT_TRUE(Crea(p, 5));
    id3::TagMp3 t;
    t.Filename = p;
    t.Genre = "[nessuno]";
    ASSERT_EQ(t.Save(id3::Campo::Genere), id3::Esito::Ok);
    EXPECT_EQ(static_cast<quint8>(leggi(p).back()), 255);
    ASSERT_EQ(t.Read(), id3::Esito::Ok);
    EXPECT_EQ(t.HaveTag(), 1);
    EXPECT_EQ(t.Genre, "");
    EXPECT_EQ(id3::GeneriId3v1().size(), 126);
}

// A disk that takes no more bytes, or only part of the block, or not the whole file written
// anew for a tag in front of the audio: the file size limit of the process stands in for
// it, since permissions do not stop every user. The file keeps its bytes and its length.
TEST(Id3, AFullDiskIsReportedAndLeavesTheFile) {
    const struct {
        const char* nome;
        int oltre; // bytes the limit allows beyond the file
        QString titolo;
    } casi[] = {{"nessunByte", 0, "Titolo"},
                {"mezzoBlocco", 50, "Titolo"},
                {"fileRiscritto", 500, QString::fromUtf8("Победа")}};
    for (const auto& c : casi) {
        const QString p = testenv::root() + "/pieno.mp3";
        ASSERT_TRUE(Crea(p, 5)) << c.nome;
        const QByteArray prima = leggi(p);
        rlimit limite{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limite), 0);
        const auto segnale = signal(SIGXFSZ, SIG_IGN);
        rlimit stretto = limite;
        stretto.rlim_cur = static_cast<rlim_t>(prima.size() + c.oltre);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &stretto), 0);
        id3::TagMp3 t;
        t.Filename = p;
        t.Song = c.titolo;
        const id3::Esito esito = t.Save(id3::Campo::Titolo);
        setrlimit(RLIMIT_FSIZE, &limite);
        signal(SIGXFSZ, segnale);
        EXPECT_EQ(esito, id3::Esito::NonScrivibile) << c.nome;
        EXPECT_EQ(leggi(p), prima) << c.nome;
        EXPECT_EQ(QDir(testenv::root()).entryList({"pieno.mp3*"}, QDir::Files | QDir::Hidden),
                  QStringList{"pieno.mp3"})
            << c.nome; // no half-written copy left beside it
    }
}

// The genre byte is the user's to change: a byte the table does not name stays as stored
// while the genre is not saved, and saving none clears it.
TEST(Id3, SaveKeepsAGenreByteTheTableDoesNotNameUntilTheGenreIsSaved) {
    const QString p = testenv::root() + "/genere.mp3";
    V1 v1 = blocco;
    v1.genere = 0x82;
    ASSERT_TRUE(Crea(p, 5, nullptr, &v1));
    const struct {
        const char* nome;
        id3::Campi campi;
        QString genere;
        quint8 byte;
    } passi[] = {
        {"altroCampoTieneIlByte", id3::Campo::Titolo, "[nessuno]", 0x82},
        {"nessunoScelto", id3::Campo::Genere, "[nessuno]", 255},
        {"unGenereScelto", id3::Campo::Genere, "Rock", 17},
        {"poiNessuno", id3::Campo::Genere, "", 255},
    };
    for (const auto& passo : passi) {
        id3::TagMp3 t = Letto(p);
        t.Genre = passo.genere;
        ASSERT_EQ(t.Save(passo.campi), id3::Esito::Ok) << passo.nome;
        const QByteArray dopo = leggi(p);
        EXPECT_EQ(static_cast<quint8>(dopo.back()), passo.byte) << passo.nome;
        EXPECT_EQ(dopo.right(128).left(127), BloccoV1(v1).left(127)) << passo.nome;
    }
}

// The text a save leaves in an ID3v1 field: Windows-1252, "?" for what it lacks, cut.
TEST(Id3, TextAsAnId3v1FieldReadsIt) {
    EXPECT_EQ(id3::ComeId3v1("東京の夜", 30), "????");
    EXPECT_EQ(id3::ComeId3v1("Perché", 30), "Perché");
    EXPECT_EQ(id3::ComeId3v1("2003-05-01", 4), "2003");
    EXPECT_EQ(id3::ComeId3v1(QString(40, 'x'), 30), QString(30, 'x'));
}

namespace {

// A zlib stream of `n` zero bytes, made in pieces.
QByteArray ZeriCompressi(qint64 n) {
    z_stream z{};
    deflateInit(&z, Z_BEST_SPEED);
    const QByteArray zeri(1 << 20, '\0');
    QByteArray out;
    std::array<char, 1 << 16> buffer{};
    for (qint64 fatti = 0; fatti <= n; fatti += zeri.size()) {
        const bool ultimo = fatti + zeri.size() > n;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeri.constData()));
        z.avail_in = static_cast<uInt>(ultimo ? n - fatti : zeri.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, ultimo ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer.data(), static_cast<qsizetype>(buffer.size() - z.avail_out));
        } while (z.avail_out == 0);
        if (ultimo)
            break;
    }
    deflateEnd(&z);
    return out;
}

// A compressed ID3v2.3 text frame: the inflated size, then the zlib stream.
QByteArray TestoCompresso(const QByteArray& id, quint32 dimensione, const QByteArray& zlib) {
    QByteArray corpo;
    for (int b = 3; b >= 0; --b)
        corpo.append(static_cast<char>((dimensione >> (8 * b)) & 0xFF));
    return FrameGrezzo(id, corpo + zlib, 0x80);
}

QByteArray MoltiTitoli(int n) {
    const QByteArray uno = FrameGrezzo("TIT2", CorpoTesto("x"));
    QByteArray out;
    out.reserve(uno.size() * n);
    for (int i = 0; i < n; ++i)
        out += uno;
    return out;
}

} // namespace

// Tags made to break the reader: each file still reads, with its stream values, and shows
// what the rewritten tag keeps (nothing, for a tag that asks too much).
TEST(Id3, HostileTagsReadWithoutCrashOrRunawayMemory) {
    const QByteArray piccolo("\0Compresso", 10);
    const QByteArray unGiga = ZeriCompressi(qint64{1} << 30);
    const struct {
        const char* nome;
        std::function<QByteArray()> frame;
        int haveTag;
        int frameTesto;
        QString primo; // "ID=text" of the first text frame
    } casi[] = {
        {"ventimilaCapitoliAnnidati",
         [] { return Annidati(20000, true) + FrameGrezzo("TIT2", CorpoTesto("Fuori")); }, 0, 0, ""},
        {"ventimilaIndiciAnnidati", [] { return Annidati(20000, false); }, 0, 0, ""},
        {"capitoliAnnidatiInLimite",
         [] { return Annidati(3, true) + FrameGrezzo("TIT2", CorpoTesto("Fuori")); }, 2, 1,
         "TIT2=Fuori"},
        {"titoloCheSiEspandeAUnGiga",
         [&] {
             return TestoCompresso("TIT2", 1u << 30, unGiga) +
                    FrameGrezzo("TPE1", CorpoTesto("Dopo"));
         },
         2, 1, "TPE1=Dopo"},
        {"titoloCompressoPiccolo",
         [&] {
             return TestoCompresso("TIT2", static_cast<quint32>(piccolo.size()),
                                   qCompress(piccolo).mid(4));
         },
         2, 1, "TIT2=Compresso"},
        {"centomilaFrame", [] { return MoltiTitoli(100000); }, 2, id3::FrameTestoMassimi, "TIT2=x"},
        {"troppiFrame", [] { return MoltiTitoli(id3::FrameMassimi + 1); }, 0, 0, ""},
    };
    for (const auto& c : casi) {
        const QString p = testenv::root() + "/ostile.mp3";
        ASSERT_TRUE(Scrivi(p, TagGrezzo(c.frame()) + Flusso(10))) << c.nome;
        id3::TagMp3 t;
        t.Filename = p;
        ASSERT_EQ(t.Read(), id3::Esito::Ok) << c.nome;
        EXPECT_EQ(t.HaveTag(), c.haveTag) << c.nome;
        EXPECT_EQ(t.TextFrameNum(), c.frameTesto) << c.nome;
        EXPECT_EQ(t.TextFrameNum() ? t.TextFrameName(1) + "=" + t.TextFrame(1) : "", c.primo)
            << c.nome;
        EXPECT_EQ(t.Bitrate, 128) << c.nome;
    }
}

// Text frame bodies: Latin-1 values separated by NULs; UTF-16 with its byte order mark.
QByteArray Valori(int n) {
    QByteArray corpo(1, '\0');
    for (int i = 0; i < n; ++i)
        corpo += i ? QByteArray("\0a", 2) : QByteArray("a");
    return corpo;
}

QByteArray Utf16(const QString& testo) {
    QByteArray corpo("\1\xFF\xFE", 3);
    for (const QChar c : testo)
        corpo += QByteArray(1, static_cast<char>(c.unicode() & 0xFF)) +
                 QByteArray(1, static_cast<char>(c.unicode() >> 8));
    return corpo;
}

// "ID=text" of each frame read, a long text as its length.
QStringList Riassunto(const id3::TagMp3& t) {
    QStringList out;
    for (int i = 1; i <= t.TextFrameNum(); ++i) {
        const QString testo = t.TextFrame(i);
        out << t.TextFrameName(i) + "=" +
                   (testo.size() > 40 ? QString("<%1>").arg(testo.size()) : testo);
    }
    return out;
}

} // namespace

// Tags that cost TagLib far more than their size (values it keeps one by one, a genre it
// takes apart in time growing with the square of the text, a text far longer than any title,
// an APE tag of many items): what is past the reader's bounds is left out, the frames beside
// it and the stream values still read, and a frame just within a bound reads whole.
TEST(Id3, WhatIsPastTheBoundsIsLeftOutAndTheRestReads) {
    const QByteArray titolo = TitoloDopo();
    const QByteArray lungo(id3::TestoFrameMassimo - 1, 'b');
    const QByteArray sedici = [&] {
        QByteArray out;
        for (qsizetype n = 0; n < id3::TestoTotaleMassimo; n += lungo.size() + 1)
            out += FrameGrezzo("TCOP", CorpoTesto(lungo));
        return out;
    }();
    const QString lunga(150, QChar(0x0101));
    const QByteArray valori = Valori(id3::ValoriMassimi + 1);
    const QByteArray compressi =
        TestoCompresso("TPE1", static_cast<quint32>(valori.size()), qCompress(valori).mid(4));
    const auto compresso = [](const QByteArray& testo) {
        const QByteArray corpo = CorpoTesto(testo);
        return TestoCompresso("TALB", static_cast<quint32>(corpo.size()), qCompress(corpo).mid(4));
    };
    const struct {
        const char* nome;
        QByteArray file;
        int haveTag;
        QString frame; // "ID=text" of the frames read
        int tralasciati;
    } casi[] = {
        {"valoriSeparati", TagValoriSeparati(2 << 20) + Flusso(100), 2, "TIT2=Titolo", 1},
        {"genereRipetuto", TagGenereRipetuto(300 << 10) + Flusso(100), 2, "TIT2=Titolo", 1},
        {"testoLungo", TagTestoLungo(4 << 20) + Flusso(100), 2, "TIT2=Titolo", 1},
        {"apeDiMoltiElementi", Flusso(100) + TagApe(100000), 0, "", 0},
        {"apePrimaDelBlocco", Flusso(100) + TagApe(100000) + BloccoV1(blocco), 1, "", 0},
        {"valoriAlLimite",
         TagGrezzo(Frame24("TPE1", Valori(id3::ValoriMassimi)) + titolo, 4) + Flusso(100), 2,
         "TPE1=<199>|TIT2=Titolo", 0},
        {"unValoreDiTroppo", TagGrezzo(Frame24("TPE1", valori) + titolo, 4) + Flusso(100), 2,
         "TIT2=Titolo", 1},
        {"genereDiNovantanoveNumeri",
         TagGrezzo(FrameGrezzo("TCON", CorpoTesto(QByteArray("(1)").repeated(99))) + titolo) +
             Flusso(100),
         2, "TCON=<297>|TIT2=Titolo", 0},
        {"testoAlLimite", TagGrezzo(FrameGrezzo("TALB", CorpoTesto(lungo)) + titolo) + Flusso(100),
         2, "TALB=<65535>|TIT2=Titolo", 0},
        {"unByteDiTroppo",
         TagGrezzo(FrameGrezzo("TALB", CorpoTesto(lungo + "b")) + titolo) + Flusso(100), 2,
         "TIT2=Titolo", 1},
        {"utf16SenzaSeparatori",
         TagGrezzo(FrameGrezzo("TALB", Utf16(lunga)) + titolo) + Flusso(100), 2,
         "TALB=<150>|TIT2=Titolo", 0},
        {"valoriCompressi", TagGrezzo(compressi + titolo) + Flusso(100), 2, "TIT2=Titolo", 1},
        {"compressoAlLimite", TagGrezzo(compresso(lungo) + titolo) + Flusso(100), 2,
         "TALB=<65535>|TIT2=Titolo", 0},
        {"compressoUnByteDiTroppo", TagGrezzo(compresso(lungo + "b") + titolo) + Flusso(100), 2,
         "TIT2=Titolo", 1},
        {"testoDelTagEsaurito",
         TagGrezzo(sedici + FrameGrezzo("TCOP", CorpoTesto(lungo)) + titolo) + Flusso(100), 2,
         QStringList(16, "TCOP=<65535>").join('|'), 2},
    };
    for (const auto& c : casi) {
        const QString p = testenv::root() + "/limiti.mp3";
        ASSERT_TRUE(Scrivi(p, c.file)) << c.nome;
        const id3::TagMp3 t = Letto(p);
        EXPECT_EQ(t.HaveTag(), c.haveTag) << c.nome;
        EXPECT_EQ(Riassunto(t).join('|').toStdString(), c.frame.toStdString()) << c.nome;
        EXPECT_EQ(t.Bitrate, 128) << c.nome;
        EXPECT_EQ(t.Frequency, 44100) << c.nome;
        EXPECT_EQ(t.Length, 2) << c.nome; // the APE tag's bytes are no audio
        const id3::TagV2Ripulito v2 = [&] {
            id3::FlussoLettura s(p);
            return id3::RipulisciTagV2(s);
        }();
        EXPECT_EQ(v2.tralasciati, c.tralasciati) << c.nome;
    }
}

// TagLib finds an APE tag's footer at the end of the file or before the ID3v1 block; that is
// where the reader hands it a count of no items.
TEST(Id3, TheApeFooterIsFoundWhereTagLibLooks) {
    const QByteArray ape = TagApe(3);
    const QByteArray audio = Flusso(4);
    const struct {
        const char* nome;
        QByteArray file;
        long piede;
    } casi[] = {
        {"allaFine", audio + ape, static_cast<long>(audio.size() + ape.size() - 32)},
        {"primaDelBlocco", audio + ape + BloccoV1(blocco),
         static_cast<long>(audio.size() + ape.size() - 32)},
        {"nessuno", audio + BloccoV1(blocco), -1},
        // Too short to hold more than a few items: left as it is.
        {"fileCorto", ape.right(40), -1},
    };
    for (const auto& c : casi) {
        TagLib::ByteVectorStream s(
            TagLib::ByteVector(c.file.constData(), static_cast<unsigned>(c.file.size())));
        EXPECT_EQ(id3::PosizionePiedeApe(s), c.piede) << c.nome;
    }
}

namespace {

// Files that hold no stream or are no files at all: the read gives what is there and never
// waits on a pipe.
TEST(Id3, FilesWithoutAStreamAndPathsThatAreNoFiles) {
    const QString cartella = testenv::root();
    const QString pipe = cartella + "/pipe.mp3";
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        const char* nome;
        QString percorso;
        id3::Esito esito;
        int haveTag;
    } casi[] = {
        {"vuoto", testenv::writeFile("vuoto.mp3", {}), id3::Esito::Ok, 0},
        {"piuCortoDelBlocco", testenv::writeFile("corto.mp3", "TAG" + QByteArray(96, 'x')),
         id3::Esito::Ok, 0},
        {"soloIlBlocco", testenv::writeFile("v1.mp3", BloccoV1(blocco)), id3::Esito::Ok, 1},
        {"cartella", cartella, id3::Esito::NonTrovato, 0},
        {"pipe", pipe, id3::Esito::NonTrovato, 0},
    };
    for (const auto& c : casi) {
        id3::TagMp3 t;
        t.Filename = c.percorso;
        EXPECT_EQ(t.Read(), c.esito) << c.nome;
        EXPECT_EQ(t.HaveTag(), c.haveTag) << c.nome;
        EXPECT_EQ(t.Song, c.haveTag ? "Titolo   " : "") << c.nome;
        EXPECT_EQ(t.MPEGVersion, 0) << c.nome;
        EXPECT_EQ(t.Length, 0) << c.nome;
    }
}

// The stream under TagLib against the file's bytes: reads across block boundaries, past the
// end and larger than a block, seeks from every origin, a seek before the start refused.
TEST(Id3, ReadStreamGivesTheFileBytesWhereverItIsRead) {
    constexpr long lato = id3::FlussoLettura::ByteBlocco;
    QByteArray dati(static_cast<qsizetype>(lato * 6 + 123), '\0');
    for (qsizetype i = 0; i < dati.size(); ++i)
        dati[i] = static_cast<char>((i * 7919) >> 3);
    const long n = static_cast<long>(dati.size());
    const QString p = testenv::writeFile("dati.bin", dati);

    using P = TagLib::IOStream::Position;
    const struct {
        const char* nome;
        long offset;
        P da;
        unsigned long quanti;
        long posizione; // where the read starts
    } passi[] = {
        {"inizio", 0, P::Beginning, 10, 0},
        {"attraversaUnBlocco", lato - 5, P::Beginning, 20, lato - 5},
        {"avanti", 100, P::Current, 300, lato + 115},
        {"coda", -128, P::End, 128, n - 128},
        {"oltreLaFine", -10, P::End, 50, n - 10},
        {"dopoLaFine", 1000, P::End, 4, n + 1000},
        {"primaDellInizioRifiutata", -lato * 20, P::Current, 1, n + 1000},
        {"piuDiUnBlocco", 3, P::Beginning, static_cast<unsigned long>(lato * 3), 3},
        {"ciascunBloccoDiNuovo", lato * 5 + 7, P::Beginning, 9, lato * 5 + 7},
        {"ritornoInTesta", 1, P::Beginning, 2, 1},
    };
    id3::FlussoLettura f(p);
    ASSERT_EQ(f.stato(), id3::FlussoLettura::Stato::Aperto);
    EXPECT_EQ(f.length(), n);
    EXPECT_TRUE(f.readOnly());
    for (const auto& s : passi) {
        f.seek(s.offset, s.da);
        ASSERT_EQ(f.tell(), s.posizione) << s.nome;
        const TagLib::ByteVector v = f.readBlock(s.quanti);
        const QByteArray atteso = s.posizione < n
                                      ? dati.mid(s.posizione, static_cast<qsizetype>(s.quanti))
                                      : QByteArray();
        EXPECT_EQ(QByteArray(v.data(), static_cast<qsizetype>(v.size())), atteso) << s.nome;
        EXPECT_EQ(f.tell(), s.posizione + static_cast<long>(atteso.size())) << s.nome;
    }

    // Writes go nowhere: the file keeps its bytes.
    f.seek(0);
    f.writeBlock(TagLib::ByteVector("xyz"));
    f.insert(TagLib::ByteVector("xyz"), 0, 0);
    f.removeBlock(0, 10);
    f.truncate(0);
    QFile letto(p);
    ASSERT_TRUE(letto.open(QIODevice::ReadOnly));
    EXPECT_EQ(letto.readAll(), dati);
}

// A file cut short after it was opened (another program rewriting it) gives short reads up
// to its new end and nothing after it.
TEST(Id3, AFileThatShrinksWhileOpenGivesShortReads) {
    constexpr long lato = id3::FlussoLettura::ByteBlocco;
    const QByteArray dati(static_cast<qsizetype>(lato * 3), 'a');
    const QString p = testenv::writeFile("accorciato.bin", dati);
    id3::FlussoLettura f(p);
    ASSERT_TRUE(f.isOpen());
    ASSERT_TRUE(QFile::resize(p, lato + 10));
    f.seek(lato);
    EXPECT_EQ(f.readBlock(100).size(), 10u);
    f.seek(-20, TagLib::IOStream::End);
    EXPECT_EQ(f.readBlock(20).size(), 0u);
    f.seek(0);
    EXPECT_EQ(f.readBlock(static_cast<unsigned long>(lato * 3)).size(),
              static_cast<unsigned>(lato + 10));
}

} // namespace

namespace {

// What the process has read from files so far, as the kernel counts it.
qint64 ByteLetti() {
    QFile f(QStringLiteral("/proc/self/io"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& riga : f.readAll().split('\n'))
        if (riga.startsWith("rchar:"))
            return riga.mid(6).trimmed().toLongLong();
    return -1;
}

// A file of `inizio`, then a hole up to `byte` bytes (no disk), then `fine`.
bool ConBuco(const QString& p, const QByteArray& inizio, qint64 byte, const QByteArray& fine = {}) {
    QFile f(p);
    return f.open(QIODevice::WriteOnly) && f.write(inizio) == inizio.size() &&
           f.resize(byte - fine.size()) && f.seek(byte - fine.size()) &&
           f.write(fine) == fine.size();
}

} // namespace

// Large files of anything but audio (sparse where zeros do): the reader looks for the tag and
// the stream only near their places, so a read and a save read a few megabytes whatever the
// size, and a stream it cannot find there is no stream. Audio that starts or ends within the
// bound still reads.
TEST(Id3, AFileOfJunkIsReadWithinTheBound) {
    constexpr qint64 Mega = qint64{1} << 20;
    const qint64 grande = 300 * Mega;
    const QByteArray titolo = TagGrezzo(FrameGrezzo("TIT2", CorpoTesto("Titolo")));
    const QString cartella = testenv::root();
    const struct {
        const char* nome;
        std::function<bool(const QString&)> crea;
        int haveTag;
        int bitrate; // 0: no stream read
    } casi[] = {
        {"soloZeri", [&](const QString& p) { return ConBuco(p, {}, grande); }, 0, 0},
        {"unFramePoiZeri", [&](const QString& p) { return ConBuco(p, Flusso(1), grande); }, 0, 0},
        {"tagPoiZeri", [&](const QString& p) { return ConBuco(p, titolo, grande); }, 2, 0},
        {"audioPoiZeriEBlocco",
         [&](const QString& p) { return ConBuco(p, Flusso(40), grande, BloccoV1(blocco)); }, 1, 0},
        {"unFramePoiFF",
         [&](const QString& p) { return Scrivi(p, Flusso(1) + QByteArray(40 * Mega, '\xFF')); }, 0,
         0},
        {"zeriPoiAudioEntroIlLimite",
         [&](const QString& p) {
             return Scrivi(p, QByteArray(id3::RicercaMassima / 2, '\0') + Flusso(40));
         },
         0, 128},
        {"zeriPoiAudioOltreIlLimite",
         [&](const QString& p) {
             return Scrivi(p, QByteArray(id3::RicercaMassima + 1000, '\0') + Flusso(40));
         },
         0, 0},
        {"audioPoiZeriEntroIlLimite",
         [&](const QString& p) {
             return Scrivi(p, titolo + Flusso(40) + QByteArray(id3::RicercaFineMassima / 2, '\0'));
         },
         2, 128},
    };
    // The tag, the pieces searched, the blocks at the end, and room for what else the
    // process reads meanwhile.
    const qint64 limite = id3::RicercaMassima + id3::RicercaFineMassima + 4 * Mega;
    for (const auto& c : casi) {
        const QString p = cartella + "/spazzatura.mp3";
        ASSERT_TRUE(c.crea(p)) << c.nome;
        const qint64 prima = ByteLetti();
        ASSERT_GE(prima, 0);
        id3::TagMp3 t;
        t.Filename = p;
        ASSERT_EQ(t.Read(), id3::Esito::Ok) << c.nome;
        EXPECT_LT(ByteLetti() - prima, limite) << c.nome;
        EXPECT_EQ(t.HaveTag(), c.haveTag) << c.nome;
        EXPECT_EQ(t.Bitrate, c.bitrate) << c.nome;
        EXPECT_EQ(t.MPEGVersion, c.bitrate ? 1 : 0) << c.nome;
        EXPECT_EQ(t.Length, c.bitrate ? 1 : 0) << c.nome;
        if (c.haveTag & 2) {
            EXPECT_EQ(Frames(t), QStringList{"TIT2=Titolo"}) << c.nome;
        }

        const qint64 dimensione = QFileInfo(p).size();
        t.Song = "Nuovo";
        const qint64 primaDelSalva = ByteLetti();
        ASSERT_EQ(t.Save(id3::Campo::Titolo), id3::Esito::Ok) << c.nome;
        EXPECT_LT(ByteLetti() - primaDelSalva, limite) << c.nome;
        EXPECT_EQ(QFileInfo(p).size(), dimensione + (c.haveTag & 1 ? 0 : 128)) << c.nome;
        ASSERT_TRUE(QFile::remove(p));
    }
}

namespace {

QByteArray Grande(quint32 n) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((n >> (8 * (3 - i))) & 0xFF);
    return b;
}

// Frames of MPEG-2 layer III at 80 kbit/s, 22050 Hz, mono, 261 bytes each.
QByteArray FlussoMpeg2(int frame) {
    QByteArray f(261, '\0');
    f.replace(0, 4, QByteArray("\xFF\xF3\x90\xC4", 4));
    return f.repeated(frame);
}

// A first frame holding a Xing header that counts 1000 frames of 417,000 bytes.
QByteArray FrameXing() {
    QByteArray f = Flusso(1);
    f.replace(36, 16, "Xing" + Grande(3) + Grande(1000) + Grande(417000));
    return f;
}

} // namespace

// The reader finds the stream's values itself, within its bounds: on files TagLib reads in
// moments they are TagLib's own.
TEST(Id3, StreamValuesAreTagLibsOnOrdinaryFiles) {
    const QByteArray zeri(100 * 1024, '\0');
    const QByteArray titolo = FrameGrezzo("TIT2", CorpoTesto("Titolo"));
    const QByteArray conPiede = [&] {
        const QByteArray testa = "ID3" + QByteArray("\4\0\x10", 3) + Sincrono(titolo.size());
        return testa + titolo + "3DI" + testa.mid(3);
    }();
    const struct {
        const char* nome;
        QByteArray file;
    } casi[] = {
        {"soloAudio", Flusso(40)},
        {"tagEBlocco", TagGrezzo(titolo) + Flusso(40, 0x0C) + BloccoV1(blocco)},
        {"apeEBlocco", Flusso(100) + TagApe(3) + BloccoV1(blocco)},
        {"mpeg2Mono", FlussoMpeg2(300)},
        {"xing", FrameXing() + Flusso(39)},
        {"zeriPrima", zeri + Flusso(40)},
        {"zeriDopo", TagGrezzo(titolo) + Flusso(40) + zeri},
        {"tagConPiede", conPiede + Flusso(40)},
        {"senzaAudio", zeri},
    };
    for (const auto& c : casi) {
        const QString p = testenv::root() + "/ordinario.mp3";
        ASSERT_TRUE(Scrivi(p, c.file)) << c.nome;
        const id3::TagMp3 t = Letto(p);
        const QByteArray nome = QFile::encodeName(p);
        const TagLib::MPEG::File f(nome.constData(), true, TagLib::AudioProperties::Average);
        const TagLib::MPEG::Properties* atteso = f.audioProperties();
        ASSERT_NE(atteso, nullptr) << c.nome;
        EXPECT_EQ(t.Length, atteso->lengthInSeconds()) << c.nome;
        EXPECT_EQ(t.Bitrate, atteso->bitrate()) << c.nome;
        EXPECT_EQ(t.Frequency, atteso->sampleRate()) << c.nome;
        EXPECT_EQ(t.Layer, atteso->layer()) << c.nome;
        EXPECT_EQ(t.MPEGVersion, atteso->sampleRate() ? static_cast<int>(atteso->version()) + 1 : 0)
            << c.nome;
        EXPECT_EQ(t.Copyright, atteso->isCopyrighted()) << c.nome;
        EXPECT_EQ(t.Original, atteso->isOriginal()) << c.nome;
    }
}
