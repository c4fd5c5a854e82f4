// The tag layer on MP3 files written here: which tags it finds, the ID3v1 fields as stored,
// the ID3v2 text frames, the stream values, and a save that touches only the ID3v1 block.

#include "music/mp3prova.h"
#include "platform/id3.h"
#include "support/testenv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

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
    EXPECT_EQ(t.Save(), id3::Esito::NessunFile);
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

TEST(Id3, SaveWritesOnlyTheId3v1BlockAndKeepsTheId3v2Bytes) {
    const QString p = testenv::root() + "/s.mp3";
    ASSERT_TRUE(Crea(p, 20, &frameV2, nullptr));
    const QByteArray prima = leggi(p);

    id3::TagMp3 t;
    t.Filename = p;
    ASSERT_EQ(t.Read(), id3::Esito::Ok);
    t.Song = "Un titolo molto più lungo di trenta caratteri";
    t.Artist = "Perché";
    t.Comment = "Commento";
    t.Year = "20245";
    t.Genre = "[nessuno]";
    t.Track = 12;
    ASSERT_EQ(t.Save(), id3::Esito::Ok);
    QByteArray dopo = leggi(p);
    ASSERT_EQ(dopo.size(), prima.size() + 128);
    EXPECT_EQ(dopo.left(prima.size()), prima); // ID3v2 tag and stream untouched

    // A second save replaces the block instead of adding one.
    t.Genre = "Rock";
    ASSERT_EQ(t.Save(), id3::Esito::Ok);
    dopo = leggi(p);
    ASSERT_EQ(dopo.size(), prima.size() + 128);

    id3::TagMp3 r;
    r.Filename = p;
    ASSERT_EQ(r.Read(), id3::Esito::Ok);
    EXPECT_EQ(r.HaveTag(), 3);
    EXPECT_EQ(r.Song, "Un titolo molto più lungo di t");
    EXPECT_EQ(r.Artist, "Perché");
    EXPECT_EQ(r.Year, "2024");
    EXPECT_EQ(r.Comment, "Commento");
    EXPECT_EQ(r.Track, 12);
    EXPECT_EQ(r.Genre, "Rock");
    EXPECT_EQ(static_cast<quint8>(dopo.at(dopo.size() - 1)), 17);
}

TEST(Id3, GenreOutsideTheTableReadsAsNone) {
    const QString p = testenv::root() + "/g.mp3";
    ASSERT_TRUE(Crea(p, 5));
    id3::TagMp3 t;
    t.Filename = p;
    t.Genre = "[nessuno]";
    ASSERT_EQ(t.Save(), id3::Esito::Ok);
    EXPECT_EQ(static_cast<quint8>(leggi(p).back()), 255);
    ASSERT_EQ(t.Read(), id3::Esito::Ok);
    EXPECT_EQ(t.HaveTag(), 1);
    EXPECT_EQ(t.Genre, "");
    EXPECT_EQ(id3::GeneriId3v1().size(), 126);
}

// A disk that takes no more bytes: the file size limit of the process stands in for it,
// since permissions do not stop every user.
TEST(Id3, AFullDiskIsReportedAndLeavesTheFile) {
    const QString p = testenv::root() + "/pieno.mp3";
    ASSERT_TRUE(Crea(p, 5));
    rlimit prima{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &prima), 0);
    const auto segnale = signal(SIGXFSZ, SIG_IGN);
    rlimit stretto = prima;
    stretto.rlim_cur = 5 * ByteFrame;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &stretto), 0);
    id3::TagMp3 t;
    t.Filename = p;
    const id3::Esito esito = t.Save();
    setrlimit(RLIMIT_FSIZE, &prima);
    signal(SIGXFSZ, segnale);
    EXPECT_EQ(esito, id3::Esito::NonScrivibile);
    EXPECT_EQ(leggi(p).size(), 5 * ByteFrame);
}

} // namespace
