// The table of contents of an audio disc read from a CUE/BIN image, the values derived
// from it, and the packed MSF helpers.

#include "cdrom_immagine.h"
#include "music/cddb.h"
#include "platform/cdrom.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace cdrom;

// Checks disc arithmetic, first on images read through their path in place of a drive, then on
// plain numbers. Positions are frames, 75 to the second, with the lead-in counted: the two-track
// disc has its lead-out at 38260, which gives 510 CDDB seconds but only 508 of playing time once
// the first start at 150 is taken off.
TEST(CdromToc, TwoTrackImageGivesEveryValue) {
    const QString cd = CreaDiscoDueTracce();
    EXPECT_TRUE(DriveCDPronto(cd));
    EXPECT_EQ(NumeroTracce(cd), 2);
    EXPECT_EQ(OffsetTracce(cd), "150 18933");
    EXPECT_EQ(DurataDiscoCDDB(cd), 510);
    EXPECT_EQ(DurataTraccia(cd, 1), 250); // 18783 frames
    EXPECT_EQ(DurataTraccia(cd, 2), 257); // up to the frame before the lead-out
    EXPECT_EQ(DurataTraccia(cd, 0), 0);
    EXPECT_EQ(DurataTraccia(cd, 3), 0);
    EXPECT_EQ(DurataDisco(cd), 508); // 8:28:10
    // The start seconds 2 and 252 have digit sums 2 and 9, together 0b; then come 510 - 2 = 508
    // seconds as 01fc, and 02 tracks.
    EXPECT_EQ(GetDiscId(cd), "0b01fc02");
    // Start positions as packed values 512 + 265249, plus the playing length 38110.
    EXPECT_EQ(NumeroSerieVolume(cd), 303871);
}

TEST(CdromToc, DiscLengthRoundsFromFiftyFrames) {
    struct Caso {
        const char* nome;
        qint32 frame;
        qint16 secondi;
    };
    for (const Caso& c : {Caso{"49 frames drop", 49, 3127}, Caso{"50 frames count", 50, 3128}}) {
        // Without the lead-in the disc lasts 52:07, or 3127 seconds, plus the odd frames; the
        // extra second comes at 50 frames, not at half of 75. The case name also names the image,
        // so each case has its own files.
        const QString cd = CreaImmagineCD({150}, 150 + 52 * 4500 + 7 * 75 + c.frame, c.nome);
        EXPECT_EQ(DurataDisco(cd), c.secondi) << c.nome;
    }
}

TEST(CdromToc, NothingReadableGivesTheFailureResults) {
    const QString testoQualsiasi = testenv::writeFile("cd/nota.txt", "non un disco");
    for (const QString& drive :
         {QString(), QStringLiteral("D:"), testenv::root() + "/manca.cue", testoQualsiasi}) {
        Toc toc;
        EXPECT_NE(LeggiToc(drive, toc), Result::Ok) << drive.toStdString();
        EXPECT_TRUE(toc.Inizi.empty());
        EXPECT_FALSE(DriveCDPronto(drive));
        EXPECT_EQ(NumeroTracce(drive), 0);
        EXPECT_EQ(OffsetTracce(drive), "");
        EXPECT_EQ(DurataDiscoCDDB(drive), 0);
        EXPECT_EQ(DurataTraccia(drive, 1), 0);
        EXPECT_EQ(DurataDisco(drive), 0);
        EXPECT_EQ(NumeroSerieVolume(drive), 0);
        EXPECT_EQ(GetDiscId(drive), "");
    }
}

TEST(CdromToc, LeadOutAddsTheFrameTheLastLengthLeavesOut) {
    const qint32 l = FrameLeadOut(200000, 5 * 4500 + 0 * 75 + 10);
    EXPECT_EQ(l, 222511);
    EXPECT_EQ(l / FrameSecondo, 2966);
    const Toc toc{{150, 18933}, 38260};
    // The last track's length is 38260 - 18933 - 1 = 19326, so start plus length plus one gives
    // the lead-out back.
    EXPECT_EQ(FrameLeadOut(toc.Inizi.back(), LunghezzaTracciaFrame(toc, 2)), toc.LeadOut);
}

TEST(CdromToc, PackedValueHelpers) {
    const qint32 msf = 2 | 7 << 8 | 63 << 16;
    EXPECT_EQ(MinutiMSF(msf), 2);
    EXPECT_EQ(SecondiMSF(msf), 7);
    EXPECT_EQ(FrameMSF(msf), 63);
    EXPECT_EQ(ImpaccaMSF(2 * 4500 + 7 * 75 + 63), msf);
    EXPECT_EQ(ByteAlto(13330), 0x34);
    EXPECT_EQ(ByteBasso(13330), 0x12);
    // The high word is read as signed, so ffff becomes -1.
    EXPECT_EQ(ParolaAlta(static_cast<qint32>(0xFFFF0000u)), -1);
    EXPECT_EQ(ParolaAlta(0x12345678), 0x1234);
    // The part above the low 16 bits is 256 here, one more than a byte holds.
    EXPECT_THROW(FrameMSF(0x01000000), std::overflow_error);
}

TEST(CddbId, FromTrackStartsAndLeadOut) {
    struct Caso {
        const char* nome;
        std::vector<qint32> inizi;
        qint32 secondi;
        const char* id;
    };
    const Caso casi[] = {
        {"two tracks", {150, 18933}, 510, "0b01fc02"},
        // Digit sums 2 + 9 + 21 (759 s) = 32; 1000 s after the first start; 3 tracks.
        {"three tracks", {150, 18933, 56925}, 1002, "2003e803"},
        {"no tracks", {}, 0, ""},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(IdDiscoCDDB(c.inizi, c.secondi), c.id) << c.nome;
}
