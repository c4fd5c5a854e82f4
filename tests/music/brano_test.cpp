// The self-contained MPEG and ID3v1 reader on byte-crafted files.

#include "music/brano.h"
#include "music/mp3prova.h"
#include "platform/id3_p.h"
#include "support/testenv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

// Writes small MP3 images to disk, points a brano at each and compares the texts it reports with
// those the bytes call for. Audio header, duration and ID3v1 tag are checked separately, since a
// file may have one without the others. The small files share one path, so a test reads its
// results before it writes the next image. One test builds a sparse 2 GB file instead and counts
// page faults to bound how much of it is read.
QString scrivi(const QByteArray& dati) {
    const QString p = testenv::root() + "/b.mp3";
    // EXPECT rather than ASSERT: the ASSERT macros return without a value, which a function
    // returning QString can't do.
    EXPECT_TRUE(mp3prova::Scrivi(p, dati));
    return p;
}

// Taking int lets callers write 0xFF directly; in a braced list of signed char that value would be
// a narrowing error.
QByteArray byte(std::initializer_list<int> b) {
    QByteArray out;
    for (int x : b)
        out.append(static_cast<char>(x));
    return out;
}

struct CasoIntestazione {
    const char* nome;
    QByteArray intestazione;
    const char *versione, *layer, *bitRate, *sampleRate, *crc, *canali, *copyright, *original,
        *enfasi;
};

class Intestazione : public testing::TestWithParam<CasoIntestazione> {};

TEST_P(Intestazione, Decodes) {
    const CasoIntestazione& c = GetParam();
    brano b;
    // Three zero bytes put the header at offset 3, so it is found only by a search that moves byte
    // by byte, not in steps of four.
    b.setNomeFile(scrivi(QByteArray(3, '\0') + c.intestazione + QByteArray(500, '\0')));
    EXPECT_EQ(b.VersionID().toStdString(), c.versione);
    EXPECT_EQ(b.LayerDescription().toStdString(), c.layer);
    EXPECT_EQ(b.BitRate().toStdString(), c.bitRate);
    EXPECT_EQ(b.SampleRate().toStdString(), c.sampleRate);
    EXPECT_EQ(b.CRC().toStdString(), c.crc);
    EXPECT_EQ(b.ChannelMode().toStdString(), c.canali);
    EXPECT_EQ(b.Copyright().toStdString(), c.copyright);
    EXPECT_EQ(b.Original().toStdString(), c.original);
    EXPECT_EQ(b.Emphasis().toStdString(), c.enfasi);
    EXPECT_EQ(b.NomeFile(), "b.mp3");
}

// The CRC bit is inverted: the second byte 0xFB has its lowest bit set and expects No, while 0xE2
// has it clear and expects Sì. The name of each case becomes part of the test's name, so it must
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Brano, Intestazione,
    testing::Values(CasoIntestazione{"mpeg1Layer3", byte({0xFF, 0xFB, 0x90, 0x00}),
                                     "MPEG 1.0 (ISO/IEC 11172-3)", "Layer III", "128", "44100",
                                     "No", "Stereo", "No", "No", "No"},
                    CasoIntestazione{"mpeg2Layer3Mono", byte({0xFF, 0xF3, 0x90, 0xC4}),
                                     "MPEG 2.0 (ISO/IEC 13818-3)", "Layer III", "80", "22050", "No",
                                     "Single Channel (Mono)", "No", "Sì", "No"},
                    CasoIntestazione{"mpeg25ConCrc", byte({0xFF, 0xE2, 0x48, 0x4B}),
                                     "MPEG 2.5 (unofficial)", "Layer III", "32", "8000", "Sì",
                                     "Joint Stereo (Stereo)", "Sì", "No", "CCT J.17"},
                    CasoIntestazione{"mpeg1Layer2", byte({0xFF, 0xFD, 0xA4, 0x01}),
                                     "MPEG 1.0 (ISO/IEC 11172-3)", "Layer II", "192", "48000", "No",
                                     "Stereo", "No", "No", "50/15 ms"},
                    CasoIntestazione{"mpeg1Layer1Dual", byte({0xFF, 0xFF, 0x10, 0x80}),
                                     "MPEG 1.0 (ISO/IEC 11172-3)", "Layer I", "32", "44100", "No",
                                     "Dual Channel (Stereo)", "No", "No", "No"}),
    [](const auto& i) { return std::string(i.param.nome); });

// Places the Xing marker at offset 36, after the 4-byte header and 32 zeros. The flags follow,
// then the frame count with its highest byte first: 1000 is written 00 00 03 E8. A second header
// comes after the padding.
QByteArray xing(const QByteArray& intestazione, quint32 frame) {
    QByteArray f = intestazione + QByteArray(32, '\0') + "Xing" + byte({0, 0, 0, 0x0F});
    for (int s : {24, 16, 8, 0})
        f.append(static_cast<char>((frame >> s) & 0xFF));
    return f + QByteArray(400, '\0') + intestazione + QByteArray(413, '\0');
}

TEST(Brano, DurationsFromSizeAndFromXing) {
    const QByteArray mpeg1 = byte({0xFF, 0xFB, 0x90, 0x00});
    brano b;
    // Without a Xing block the duration comes from size and bit rate: 4,000,000 × 8 / 128,000 is
    // 250 seconds, and the text expected is one second below that. Minutes have two digits here,
    // but not in the Xing cases.
    b.setNomeFile(scrivi(mpeg1 + QByteArray(4'000'000 - 4, '\0')));
    EXPECT_EQ(b.Durata(), "04:09");
    EXPECT_EQ(b.VBR(), "No");

    // Seconds are frames × samples per frame / sample rate, rounded to the nearest: 2641 × 1152 /
    // 44100 is 68.99 and must read 1:09, where cutting the fraction would give 1:08. The 345 case
    // checks that seconds below ten keep their leading zero.
    const std::tuple<const char*, QByteArray, quint32, const char*> casi[] = {
        {"1000 frame", mpeg1, 1000, "0:26"},
        {"nove secondi", mpeg1, 345, "0:09"},
        {"un minuto e nove", mpeg1, 2641, "1:09"},
        // Layer III of MPEG-2 carries 576 samples a frame, at 22050 Hz.
        {"mpeg2", byte({0xFF, 0xF3, 0x90, 0x00}), 1000, "0:26"},
    };
    for (const auto& [nome, intestazione, frame, attesa] : casi) {
        brano x;
        x.setNomeFile(scrivi(xing(intestazione, frame)));
        EXPECT_EQ(x.Durata().toStdString(), attesa) << nome;
        EXPECT_EQ(x.VBR(), "Sì") << nome;
    }
}

TEST(Brano, HeaderFarIntoTheFileAndStepsThatStandAlone) {
    // A header beyond 32 KB is still found.
    brano lontano;
    lontano.setNomeFile(
        scrivi(QByteArray(40'000, '\0') + byte({0xFF, 0xFB, 0x90, 0x00}) + QByteArray(600, '\0')));
    EXPECT_EQ(lontano.LayerDescription(), "Layer III");

    const QByteArray tag =
        mp3prova::BloccoV1({"Titolo", "Autore", "Album", "1999", "Nota", 7, 255});
    // A free-format bit rate gives no duration but the tag is read all the same.
    brano libero;
    libero.setNomeFile(scrivi(byte({0xFF, 0xFB, 0x00, 0x00}) + QByteArray(300, '\0') + tag));
    EXPECT_EQ(libero.VBR(), "Sì");
    EXPECT_EQ(libero.BitRate(), "0");
    EXPECT_EQ(libero.Durata(), "");
    // ID3v1 text fields have a fixed width of 30 bytes, and the NUL padding is kept: 6 letters and
    // 24 NULs.
    EXPECT_EQ(libero.Titolo(), QString("Titolo") + QString(24, QChar(0)));
    EXPECT_EQ(libero.Anno(), "1999");
    EXPECT_EQ(libero.Commenti().left(4), "Nota");
    // The track number takes the last of the comment's 30 bytes, which leaves 29.
    EXPECT_EQ(libero.Commenti().size(), 29);
    EXPECT_EQ(libero.Traccia(), "7");
    // Genre 255 lies beyond the 149 names of the list and gives a single blank.
    EXPECT_EQ(libero.Genere(), " ");

    // No audio frame at all: the tag still shows.
    brano senzaAudio;
    senzaAudio.setNomeFile(scrivi(QByteArray(200, 'x') + tag));
    EXPECT_EQ(senzaAudio.VersionID(), "");
    EXPECT_EQ(senzaAudio.Autore().left(6), "Autore");

    // A header past the first megabyte is not looked for; the tag still shows.
    brano oltre;
    oltre.setNomeFile(scrivi(QByteArray(id3::RicercaMassima, '\0') +
                             byte({0xFF, 0xFB, 0x90, 0x00}) + QByteArray(600, '\0') + tag));
    EXPECT_EQ(oltre.VersionID(), "");
    EXPECT_EQ(oltre.Anno(), "1999");
}

// A large file of zeros (a hole, no disk) with a tag at its end: only the first megabyte and
// the tag are read, so the pages the read touches stay few whatever the size.
TEST(Brano, ALargeFileOfZerosIsNotReadThrough) {
    const QString p = testenv::root() + "/grande.mp3";
    const QByteArray tag = mp3prova::BloccoV1({"Titolo", "Autore", "Album", "1999", "", 1, 17});
    // The shift is done in 64 bits because 2 << 30 is one more than a 32-bit int can hold.
    const qint64 byte = qint64{2} << 30;
    {
        QFile f(p);
        // The resize leaves a hole up to the last 128 bytes and the tag fills those, so the size
        // is exactly 2 GB. Leaving the block closes the file, which flushes the tag before it is
        // read.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(byte - tag.size()) &&
                    f.seek(byte - tag.size()) && f.write(tag) == tag.size());
    }
    // The counters cover the whole process since its start, so the test compares the difference
    // across the one read.
    const auto pagine = [] {
        rusage uso{};
        getrusage(RUSAGE_SELF, &uso);
        return uso.ru_minflt + uso.ru_majflt;
    };
    const long prima = pagine();
    brano b;
    b.setNomeFile(p);
    // 2 GB of pages is 524,288 (32,768 where the kernel maps 16 at a time); the first
    // megabyte 256.
    EXPECT_LT(pagine() - prima, 5000);
    EXPECT_EQ(b.VersionID(), "");
    EXPECT_EQ(b.Anno(), "1999");
}

TEST(Brano, WithoutTagTheFieldsStayEmptyAndTheGenreIsTheFirst) {
    brano b;
    EXPECT_EQ(b.VBR(), "No");
    EXPECT_EQ(b.Titolo(), "");
    b.setNomeFile(scrivi(mp3prova::Flusso(3)));
    EXPECT_EQ(b.Titolo(), "");
    EXPECT_EQ(b.Album(), "");
    EXPECT_EQ(b.Commenti(), "");
    // With no tag the genre index stays 0, which names the first entry of the list.
    EXPECT_EQ(b.Genere(), "Blues");
    EXPECT_EQ(brano::Generi().size(), 149);
    EXPECT_EQ(brano::Generi()[140], "Comteporary Christian");
    EXPECT_EQ(brano::Generi()[27], "Trip Hop");
}

} // namespace
