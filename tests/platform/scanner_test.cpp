#include "platform/scanner.h"
#include "platform/scannerprotocollo.h"
#include "support/serviziprova.h"
#include "support/testenv.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

namespace pr = scanner::protocollo;

// One record as the helper writes it.
QByteArray record(char tipo, const QByteArray& dati = {}) {
    unsigned char testa[pr::kTesta];
    pr::Testa(testa, tipo, static_cast<std::uint32_t>(dati.size()));
    return QByteArray(reinterpret_cast<const char*>(testa), pr::kTesta) + dati;
}

QByteArray interi(std::initializer_list<std::int32_t> valori) {
    QByteArray out;
    for (const std::int32_t v : valori) {
        unsigned char b[4];
        pr::ScriviIntero(b, static_cast<std::uint32_t>(v));
        out.append(reinterpret_cast<const char*>(b), 4);
    }
    return out;
}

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
    QString errore;
    EXPECT_EQ(scanner::AcquireToBitmap(QStringLiteral("test:0"), bmp, &errore),
              scanner::Result::Failed);
    EXPECT_EQ(errore, QStringLiteral("Error during device I/O")) << "SANE's own words";
    EXPECT_FALSE(QFile::exists(bmp));
    EXPECT_EQ(scanner::AcquireToBitmap(QStringLiteral("manca:0"), bmp), scanner::Result::Failed);
    EXPECT_EQ(scanner::AcquireToBitmap(QStringLiteral("test:0"), testenv::root() + "/no/x.bmp"),
              scanner::Result::Failed);
}

// A scan stopped while the device sends: the helper is asked to stop, the call says so, and
// no process is left behind.
TEST(Scanner, StoppingARealScanEndsItsHelper) {
    testenv::ScannerDiProva("resolution 600.0\nread-limit true\nread-limit-size 64\n"
                            "read-delay true\nread-delay-duration 20000");
    const int figli = testenv::ProcessiFigli();
    const QString bmp = testenv::root() + "/scan.bmp";
    int chiamate = 0;
    scanner::Wait attesa;
    attesa.progress = [&](qint64 fatto, qint64 totale) {
        ++chiamate;
        return fatto == 0 || totale < 0; // stop once the picture is under way
    };
    QString errore;
    EXPECT_EQ(scanner::AcquireToBitmap(QStringLiteral("test:0"), bmp, &errore, attesa),
              scanner::Result::Cancelled)
        << errore.toStdString();
    EXPECT_GT(chiamate, 0);
    EXPECT_FALSE(QFile::exists(bmp));
    EXPECT_EQ(testenv::ProcessiFigli(), figli);
}

// Whatever the helper does, the call ends with an outcome, leaves no process behind (not even
// an uncollected one), and writes the picture only when the helper said it was complete.
TEST(Scanner, AHelperThatMisbehavesCostsOneCall) {
    const QByteArray quadro = record(pr::kRisoluzione, interi({11811, 11811})) +
                              record(pr::kQuadro, interi({pr::kGrigio, 1, 2, 2, 2, 8})) +
                              record(pr::kDati, QByteArray("\x00\xff\xff\x00", 4)) +
                              record(pr::kFineQuadro);
    struct Caso {
        const char* nome;
        QByteArray corpo;
        QByteArray risposta;
        bool stop; // the caller stops the call once the helper runs
        scanner::Result esito;
        const char* errore; // part of the error text
    } casi[] = {
        {"hangs before answering", "cat \"$RISPOSTA\"; exec sleep 600",
         record(pr::kRisoluzione, interi({0, 0})), false, scanner::Result::Failed,
         "non ha risposto per 2 secondi"},
        {"hangs in the middle of the picture", "cat \"$RISPOSTA\"; exec sleep 600",
         quadro.left(quadro.size() - pr::kTesta), false, scanner::Result::Failed,
         "non ha risposto"},
        {"hangs letting the device go", "cat \"$RISPOSTA\"; exec sleep 600",
         quadro + record(pr::kFatto), false, scanner::Result::Complete, ""},
        {"fails, then hangs", "cat \"$RISPOSTA\"; exec sleep 600",
         record(pr::kErrore, "Document feeder jammed"), false, scanner::Result::Failed,
         "Document feeder jammed"},
        {"stops when asked", "exec sleep 600", QByteArray(), true, scanner::Result::Cancelled,
         "annullata"},
        {"ignores the request to stop", "trap '' TERM; exec sleep 600", QByteArray(), true,
         scanner::Result::Cancelled, "annullata"},
        {"dies", "cat \"$RISPOSTA\"; kill -KILL $$", quadro, false, scanner::Result::Failed,
         "si è interrotto"},
        {"ends without an answer", "exit 0", QByteArray(), false, scanner::Result::Failed,
         "senza risposta (codice 0)"},
        {"is something else", "echo Velmora", QByteArray(), false, scanner::Result::Failed,
         "Risposta non valida"},
        {"sends a picture it never began", "cat \"$RISPOSTA\"; exit 0",
         record(pr::kDati, "xx") + record(pr::kFatto), false, scanner::Result::Failed,
         "Risposta non valida"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        testenv::AiutanteScansioneFinto(c.corpo, c.risposta);
        const QString bmp = testenv::root() + "/scan.bmp";
        QFile::remove(bmp);
        const int figli = testenv::ProcessiFigli();
        scanner::Wait attesa;
        attesa.silenceLimit = 2000;
        attesa.progress = [&](qint64, qint64) { return !c.stop; };
        QString errore;
        EXPECT_EQ(scanner::AcquireToBitmap(QStringLiteral("test:0"), bmp, &errore, attesa),
                  c.esito);
        EXPECT_TRUE(errore.contains(QString::fromUtf8(c.errore))) << errore.toStdString();
        EXPECT_EQ(testenv::ProcessiFigli(), figli);
        const QImage img(bmp, "BMP");
        EXPECT_EQ(!img.isNull(), c.esito == scanner::Result::Complete);
        if (!img.isNull()) {
            EXPECT_EQ(img.size(), QSize(2, 2));
            EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));
            EXPECT_EQ(img.pixel(1, 0), qRgb(255, 255, 255));
            EXPECT_NEAR(img.dotsPerMeterX(), 11811, 1);
        }
    }

    // The listing alike; a missing helper is a failure that says where it was looked for.
    testenv::AiutanteScansioneFinto("exec sleep 600");
    scanner::Wait breve;
    breve.silenceLimit = 2000;
    scanner::Result esito = scanner::Result::Complete;
    EXPECT_TRUE(scanner::Devices(breve, &esito).empty());
    EXPECT_EQ(esito, scanner::Result::Failed);
    scanner::SetHelperPath(testenv::root() + "/manca/velmora-scan");
    QString errore;
    EXPECT_TRUE(scanner::Devices({}, &esito, &errore).empty());
    EXPECT_EQ(esito, scanner::Result::Failed);
    EXPECT_TRUE(errore.contains(testenv::root() + "/manca/velmora-scan")) << errore.toStdString();
    EXPECT_EQ(scanner::AcquireToBitmap(QStringLiteral("test:0"), testenv::root() + "/x.bmp"),
              scanner::Result::Failed);
}

} // namespace
