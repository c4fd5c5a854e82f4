#include "platform/scanner.h"
#include "support/serviziprova.h"
#include "support/testenv.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

TEST(Scanner, ListsTheConfiguredDevices) {
    testenv::ScannerDiProva();
    const auto dispositivi = scanner::Devices();
    ASSERT_EQ(dispositivi.size(), 2u);
    EXPECT_EQ(dispositivi[0].name, QStringLiteral("test:0"));
    EXPECT_TRUE(dispositivi[0].label().contains(QStringLiteral("test:0")));
}

TEST(Scanner, AcquiresARealBitmap) {
    struct Caso {
        const char* nome;
        QByteArray impostazioni;
        QRgb colore; // the picture's first pixel
    } casi[] = {
        {"gray 8 bit", "mode Gray\ndepth 8\ntest-picture \"Solid white\"", qRgb(255, 255, 255)},
        {"gray 16 bit", "mode Gray\ndepth 16\ntest-picture \"Solid black\"", qRgb(0, 0, 0)},
        {"line art", "mode Gray\ndepth 1\ntest-picture \"Solid black\"", qRgb(0, 0, 0)},
        {"colour", "mode Color\ndepth 8\ntest-picture \"Solid white\"", qRgb(255, 255, 255)},
        {"three passes", "mode Color\nthree-pass true\ntest-picture \"Solid white\"",
         qRgb(255, 255, 255)},
    };
    for (const Caso& c : casi) {
        testenv::ScannerDiProva(c.impostazioni);
        const QString bmp = testenv::root() + "/scan.bmp";
        QString errore;
        ASSERT_EQ(scanner::AcquireToBitmap(QStringLiteral("test:0"), bmp, &errore),
                  scanner::Result::Complete)
            << c.nome << ": " << errore.toStdString();
        QFile f(bmp);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.read(2), "BM") << c.nome;
        const QImage img(bmp, "BMP");
        ASSERT_FALSE(img.isNull()) << c.nome;
        // 80 x 100 mm at 25 dpi
        EXPECT_NEAR(img.width(), 79, 1) << c.nome;
        EXPECT_NEAR(img.height(), 98, 1) << c.nome;
        EXPECT_EQ(img.pixel(0, 0), c.colore) << c.nome;
        EXPECT_EQ(img.pixel(img.width() - 1, img.height() - 1), c.colore) << c.nome;
    }
}

// The bitmap states the resolution it was scanned at, so it prints and shows at the size of
// what was scanned (the test backend's page is 80 x 100 mm at any resolution).
TEST(Scanner, BitmapCarriesTheScanResolution) {
    struct Caso {
        const char* nome;
        QByteArray impostazioni;
        double dpi;
    } casi[] = {
        {"25 dpi", "", 25},
        {"300 dpi", "resolution 300.0", 300},
        {"300 dpi, colour in three passes", "resolution 300.0\nmode Color\nthree-pass true", 300},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        testenv::ScannerDiProva(c.impostazioni + "\ntest-picture \"Solid white\"");
        const QString bmp = testenv::root() + "/scan.bmp";
        QString errore;
        ASSERT_EQ(scanner::AcquireToBitmap(QStringLiteral("test:0"), bmp, &errore),
                  scanner::Result::Complete)
            << errore.toStdString();
        const QImage img(bmp, "BMP");
        ASSERT_FALSE(img.isNull());
        EXPECT_NEAR(img.dotsPerMeterX(), c.dpi / 0.0254, 1);
        EXPECT_NEAR(img.dotsPerMeterY(), c.dpi / 0.0254, 1);
        EXPECT_NEAR(img.width() * 1000.0 / img.dotsPerMeterX(), 80, 1.5);
        EXPECT_NEAR(img.height() * 1000.0 / img.dotsPerMeterY(), 100, 1.5);
    }
}

TEST(Scanner, FailuresAreReported) {
    testenv::ScannerDiProva("read-status-code \"SANE_STATUS_IO_ERROR\"\nenable-test-options true");
    const QString bmp = testenv::root() + "/scan.bmp";
    EXPECT_EQ(scanner::AcquireToBitmap(QStringLiteral("test:0"), bmp), scanner::Result::Failed);
    EXPECT_FALSE(QFile::exists(bmp));
    EXPECT_EQ(scanner::AcquireToBitmap(QStringLiteral("manca:0"), bmp), scanner::Result::Failed);
    EXPECT_EQ(scanner::AcquireToBitmap(QStringLiteral("test:0"), testenv::root() + "/no/x.bmp"),
              scanner::Result::Failed);
}

} // namespace
