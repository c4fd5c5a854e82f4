#include "platform/scanner.h"
#include "platform/scannerprotocollo.h"
#include "support/memoria.h"
#include "support/serviziprova.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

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

// A frame's start: format, last frame, bytes and pixels per row, rows, bits per sample.
QByteArray quadro(std::int32_t formato, std::int32_t byteRiga, std::int32_t pixelRiga,
                  std::int32_t righe, std::int32_t profondita, std::int32_t ultimo = 1) {
    return record(pr::kQuadro, interi({formato, ultimo, byteRiga, pixelRiga, righe, profondita}));
}

// Bytes of a frame as data records no longer than the helper's.
QByteArray dati(const QByteArray& byte) {
    QByteArray out;
    for (qsizetype da = 0; da < byte.size(); da += pr::kMassimo)
        out += record(pr::kDati, byte.mid(da, pr::kMassimo));
    return out;
}

// Whether a process still runs: one ended but not yet collected by its parent does not, nor
// one that took its number since (another name).
bool vivo(qint64 pid, const QByteArray& nome) {
    QFile stato(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stato.open(QIODevice::ReadOnly))
        return false;
    const QByteArray riga = stato.readAll();
    const qsizetype apre = riga.indexOf('('), chiude = riga.lastIndexOf(')');
    if (apre < 0 || chiude < apre || riga.mid(apre + 1, chiude - apre - 1) != nome)
        return false;
    return riga.mid(chiude + 2, 1) != "Z";
}

// Waits up to the tests' deadline for the process to run under that name (a child just
// forked is its parent's copy until it runs its own program); true when it does.
bool avviato(qint64 pid, const QByteArray& nome) {
    return testenv::attendi([&] { return vivo(pid, nome); });
}

// Waits up to the tests' deadline for the process to end; true when it did.
bool finisce(qint64 pid, const QByteArray& nome) {
    return testenv::attendi([&] { return !vivo(pid, nome); });
}

// The pid a shell wrote to the file with echo, once the file holds its whole line: the file
// exists, empty, before the number is in it. 0 while it does not.
qint64 pidScritto(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray riga = f.readAll();
    return riga.endsWith('\n') ? riga.trimmed().toLongLong() : 0;
}

// The pid in the file, waiting up to the tests' deadline for it to be written; 0 if never.
qint64 pidIn(const QString& file) {
    qint64 pid = 0;
    testenv::attendi([&] { return (pid = pidScritto(file)) > 0; });
    return pid;
}

// What ends a call to a stand-in helper that does not end it by itself.
enum class Fine {
    Aiutante,  // the helper answers or ends
    Chiamante, // the caller stops it
    Silenzio,  // it sends nothing for the short limit below
};
// The silence limit of a call meant to end for its silence; any other call gets the tests'
// deadline, since a loaded machine may keep a helper quiet for seconds before it answers.
constexpr int kSilenzio = 2000;

int limiteSilenzio(Fine fine) {
    return fine == Fine::Silenzio ? kSilenzio : testenv::kAttesa;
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
    EXPECT_EQ(errore, QStringLiteral("La periferica ha segnalato un errore: Error during device "
                                     "I/O"))
        << "SANE's own words";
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
        Fine fine; // a stop by the caller comes as soon as the helper runs
        scanner::Result esito;
        const char* errore; // part of the error text
    } casi[] = {
        {"hangs before answering", "cat \"$RISPOSTA\"; exec sleep 600",
         record(pr::kRisoluzione, interi({0, 0})), Fine::Silenzio, scanner::Result::Failed,
         "non ha risposto per 2 secondi"},
        {"hangs in the middle of the picture", "cat \"$RISPOSTA\"; exec sleep 600",
         quadro.left(quadro.size() - pr::kTesta), Fine::Silenzio, scanner::Result::Failed,
         "non ha risposto"},
        {"hangs letting the device go", "cat \"$RISPOSTA\"; exec sleep 600",
         quadro + record(pr::kFatto), Fine::Aiutante, scanner::Result::Complete, ""},
        {"fails, then hangs", "cat \"$RISPOSTA\"; exec sleep 600",
         record(pr::kErrore, "Document feeder jammed"), Fine::Aiutante, scanner::Result::Failed,
         "Document feeder jammed"},
        {"stops when asked", "exec sleep 600", QByteArray(), Fine::Chiamante,
         scanner::Result::Cancelled, "annullata"},
        {"ignores the request to stop", "trap '' TERM; exec sleep 600", QByteArray(),
         Fine::Chiamante, scanner::Result::Cancelled, "annullata"},
        {"dies", "cat \"$RISPOSTA\"; kill -KILL $$", quadro, Fine::Aiutante,
         scanner::Result::Failed, "si è interrotto"},
        {"ends without an answer", "exit 0", QByteArray(), Fine::Aiutante, scanner::Result::Failed,
         "senza risposta (codice 0)"},
        {"is something else", "echo Velmora", QByteArray(), Fine::Aiutante, scanner::Result::Failed,
         "Risposta non valida"},
        {"sends a picture it never began", "cat \"$RISPOSTA\"; exit 0",
         record(pr::kDati, "xx") + record(pr::kFatto), Fine::Aiutante, scanner::Result::Failed,
         "Risposta non valida"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        testenv::AiutanteScansioneFinto(c.corpo, c.risposta);
        const QString bmp = testenv::root() + "/scan.bmp";
        QFile::remove(bmp);
        const int figli = testenv::ProcessiFigli();
        scanner::Wait attesa;
        attesa.silenceLimit = limiteSilenzio(c.fine);
        attesa.progress = [&](qint64, qint64) { return c.fine != Fine::Chiamante; };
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
    breve.silenceLimit = kSilenzio;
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

// A picture is saved only whole, in a form this program read: a frame that ended short, an
// unknown format or depth, a cut row or a missing colour is a failure that says so, and the
// file at the picture's name stays as it was.
TEST(Scanner, OnlyAWholePictureIsSaved) {
    const QByteArray grigio = QByteArray("\x00\xff\x80\x40\x20\x10", 6); // 2 x 3, 8 bits
    const auto canale = [](std::int32_t formato, char valore) {
        return quadro(formato, 2, 2, 2, 8, formato == pr::kBlu ? 1 : 0) +
               dati(QByteArray(4, valore)) + record(pr::kFineQuadro);
    };
    struct Intera {
        const char* nome;
        QByteArray risposta;
        QSize dimensione;
        QRgb primo; // the picture's top left pixel
    } intere[] = {
        {"whole",
         quadro(pr::kGrigio, 2, 2, 3, 8) + dati(grigio) + record(pr::kFineQuadro),
         {2, 3},
         qRgb(0, 0, 0)},
        {"height told at the end",
         quadro(pr::kGrigio, 2, 2, -1, 8) + dati(grigio) + record(pr::kFineQuadro),
         {2, 3},
         qRgb(0, 0, 0)},
        {"three passes",
         canale(pr::kRosso, '\xff') + canale(3, '\x80') + canale(pr::kBlu, '\x00'),
         {2, 2},
         qRgb(255, 128, 0)},
        {"a frame after the picture is no part of it",
         quadro(pr::kGrigio, 2, 2, 3, 8, 0) + dati(grigio) + record(pr::kFineQuadro) +
             quadro(9, 1, 1, 1, 8) + dati("x") + record(pr::kFineQuadro),
         {2, 3},
         qRgb(0, 0, 0)},
    };
    struct Rifiutata {
        const char* nome;
        QByteArray risposta;
        const char* errore; // part of the error text
    } rifiutate[] = {
        {"short frame",
         quadro(pr::kGrigio, 2, 2, 3, 8) + dati(grigio.left(4)) + record(pr::kFineQuadro),
         "L'immagine ricevuta è incompleta: 2 righe su 3."},
        {"short frame, sent in pieces",
         quadro(pr::kGrigio, 2, 2, 3, 8) + dati("\x01") + dati(grigio.mid(1, 4)) +
             record(pr::kFineQuadro),
         "L'immagine ricevuta è incompleta: 2 righe su 3."},
        {"last row cut",
         quadro(pr::kGrigio, 2, 2, -1, 8) + dati(grigio.left(5)) + record(pr::kFineQuadro),
         "L'immagine ricevuta è incompleta: l'ultima riga è interrotta."},
        {"frame never ended", quadro(pr::kGrigio, 2, 2, 3, 8) + dati(grigio),
         "L'immagine ricevuta è incompleta."},
        {"a colour missing", canale(pr::kRosso, '\xff') + canale(3, '\x80'),
         "L'immagine ricevuta è incompleta: mancano dei colori dell'immagine."},
        {"unknown format", quadro(7, 2, 2, 3, 8) + dati(grigio) + record(pr::kFineQuadro),
         "formato che il programma non sa leggere (formato 7, 8 bit per campione)"},
        {"unknown depth", quadro(pr::kGrigio, 2, 4, 3, 4) + dati(grigio) + record(pr::kFineQuadro),
         "formato che il programma non sa leggere (formato 0, 4 bit per campione)"},
        {"rows shorter than their pixels",
         quadro(pr::kRgb, 2, 2, 3, 8) + dati(grigio) + record(pr::kFineQuadro),
         "formato che il programma non sa leggere"},
        {"no rows", quadro(pr::kGrigio, 2, 2, -1, 8) + record(pr::kFineQuadro),
         "La periferica non ha inviato un'immagine."},
        {"more rows than stated",
         quadro(pr::kGrigio, 2, 2, 2, 8) + dati(grigio) + record(pr::kFineQuadro),
         "Risposta non valida"},
    };
    const QString bmp = testenv::root() + "/scan.bmp";
    // The outcome of one scan from a stand-in helper sending `risposta`, with a picture of
    // the user's at the name beforehand.
    const auto acquisisci = [&](const QByteArray& risposta, QString& errore) {
        testenv::AiutanteScansioneFinto("cat \"$RISPOSTA\"; exit 0", risposta + record(pr::kFatto));
        testenv::writeFile("scan.bmp", "la foto di prima");
        const int figli = testenv::ProcessiFigli();
        const scanner::Result esito =
            scanner::AcquireToBitmap(QStringLiteral("test:0"), bmp, &errore);
        EXPECT_EQ(testenv::ProcessiFigli(), figli);
        EXPECT_EQ(QDir(testenv::root()).entryList(QDir::Files), QStringList{"scan.bmp"})
            << "no other file left";
        return esito;
    };
    for (const Rifiutata& c : rifiutate) {
        SCOPED_TRACE(c.nome);
        QString errore;
        EXPECT_EQ(acquisisci(c.risposta, errore), scanner::Result::Failed);
        EXPECT_TRUE(errore.contains(QString::fromUtf8(c.errore))) << errore.toStdString();
        QFile prima(bmp);
        ASSERT_TRUE(prima.open(QIODevice::ReadOnly));
        EXPECT_EQ(prima.readAll(), "la foto di prima");
    }
    for (const Intera& c : intere) {
        SCOPED_TRACE(c.nome);
        QString errore;
        ASSERT_EQ(acquisisci(c.risposta, errore), scanner::Result::Complete)
            << errore.toStdString();
        const QImage img(bmp, "BMP");
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.size(), c.dimensione);
        EXPECT_EQ(img.pixel(0, 0), c.primo);
        if (c.dimensione == QSize(2, 3)) {
            EXPECT_EQ(img.pixel(1, 0), qRgb(255, 255, 255));
            EXPECT_EQ(img.pixel(0, 2), qRgb(32, 32, 32));
            EXPECT_EQ(img.pixel(1, 2), qRgb(16, 16, 16));
        }
    }
}

// A helper that sends without end: the stated picture, or the rows of one whose height is
// told only at its end. What the call holds is a few rows, whatever the picture's size; one
// past the largest bitmap is refused, before its first row or at the row that passes it.
TEST(Scanner, APicturePastTheBitmapsSizeIsRefusedWithoutHoldingIt) {
    // 1-bit grey, 524,288 pixels a row: 64 KiB a row as sent, 1.5 MiB in the bitmap.
    constexpr std::int32_t larghezza = 524'288, byteRiga = larghezza / 8;
    const QString righe = testenv::writeFile("righe", dati(QByteArray(16 * byteRiga, '\x55')));
    struct Caso {
        const char* nome;
        std::int32_t righe;
        const char* errore;
    } casi[] = {
        {"4 GiB stated", 2731,
         "L'immagine da acquisire è troppo grande: 524288 x 2731 pixel richiedono una bitmap "
         "di 4097 MB, oltre il limite di 2048 MB. Ridurre la risoluzione o l'area da "
         "acquisire."},
        {"height told at the end", -1,
         "L'immagine da acquisire è troppo grande: oltre 1365 righe di 524288 pixel supera il "
         "limite di 2048 MB di una bitmap. Ridurre la risoluzione o l'area da acquisire."},
    };
    const QString bmp = testenv::root() + "/scan.bmp";
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        testenv::AiutanteScansioneFinto("cat \"$RISPOSTA\"; while :; do cat '" + righe.toUtf8() +
                                            "' || exit; done",
                                        quadro(pr::kGrigio, byteRiga, larghezza, c.righe, 1));
        const int figli = testenv::ProcessiFigli();
        const testenv::PiccoMemoria memoria;
        QString errore;
        EXPECT_EQ(scanner::AcquireToBitmap(QStringLiteral("test:0"), bmp, &errore),
                  scanner::Result::Failed);
        EXPECT_LT(memoria.byte(), 16 << 20);
        EXPECT_EQ(errore, QString::fromUtf8(c.errore));
        EXPECT_FALSE(QFile::exists(bmp));
        EXPECT_EQ(QDir(testenv::root()).entryList(QDir::Files), QStringList{"righe"});
        EXPECT_EQ(testenv::ProcessiFigli(), figli);
    }
}

// A picture of 48 MiB goes into its file as its rows arrive, or through a file of rows when
// its height is told only at the end: the call never holds it whole.
TEST(Scanner, ALargePictureIsWrittenAsItArrives) {
    constexpr int lato = 4096;
    QByteArray pixel(qsizetype{lato} * lato, Qt::Uninitialized);
    for (int y = 0; y < lato; ++y)
        for (int x = 0; x < lato; ++x)
            pixel[qsizetype{y} * lato + x] = char((x + y) & 0xff);
    const QString corpo =
        testenv::writeFile("corpo", dati(pixel) + record(pr::kFineQuadro) + record(pr::kFatto));
    pixel.clear();
    const QString bmp = testenv::root() + "/scan.bmp";
    for (const std::int32_t righe : {lato, -1}) {
        SCOPED_TRACE(righe);
        testenv::AiutanteScansioneFinto("cat \"$RISPOSTA\" '" + corpo.toUtf8() + "'",
                                        quadro(pr::kGrigio, lato, lato, righe, 8));
        const testenv::PiccoMemoria memoria;
        QString errore;
        ASSERT_EQ(scanner::AcquireToBitmap(QStringLiteral("test:0"), bmp, &errore),
                  scanner::Result::Complete)
            << errore.toStdString();
        EXPECT_LT(memoria.byte(), 16 << 20);
        EXPECT_EQ(QFileInfo(bmp).size(), 54 + qint64{lato} * lato * 3);
        const QImage img(bmp, "BMP");
        ASSERT_EQ(img.size(), QSize(lato, lato));
        for (const QPoint p :
             {QPoint(0, 0), QPoint(lato - 1, 0), QPoint(7, lato - 1), QPoint(1000, 2345)}) {
            const int v = (p.x() + p.y()) & 0xff;
            EXPECT_EQ(img.pixel(p), qRgb(v, v, v)) << p.x() << "," << p.y();
        }
        EXPECT_EQ(QDir(testenv::root()).entryList(QDir::Files), (QStringList{"corpo", "scan.bmp"}));
    }
}

// A helper that starts a process of its own (as a driver may) leaves none behind, however
// the call ends.
TEST(Scanner, WhatTheHelperStartedEndsWithIt) {
    const QByteArray immagine = quadro(pr::kGrigio, 2, 2, 1, 8) + dati(QByteArray("\x00\xff", 2)) +
                                record(pr::kFineQuadro) + record(pr::kFatto);
    struct Caso {
        const char* nome;
        QByteArray corpo;
        QByteArray risposta;
        Fine fine;
        scanner::Result esito;
    } casi[] = {
        {"answers and ends", "cat \"$RISPOSTA\"; exit 0", immagine, Fine::Aiutante,
         scanner::Result::Complete},
        {"fails and ends", "cat \"$RISPOSTA\"; exit 2", record(pr::kErrore, "Jammed"),
         Fine::Aiutante, scanner::Result::Failed},
        {"ends without an answer", "exit 0", QByteArray(), Fine::Aiutante, scanner::Result::Failed},
        {"stopped by the caller", "exec sleep 600", QByteArray(), Fine::Chiamante,
         scanner::Result::Cancelled},
        {"silent too long", "exec sleep 600", QByteArray(), Fine::Silenzio,
         scanner::Result::Failed},
    };
    const QString figlio = testenv::root() + "/figlio";
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QFile::remove(figlio);
        testenv::AiutanteScansioneFinto(
            "sleep 601 & echo $! > '" + figlio.toUtf8() + "'\n" + c.corpo, c.risposta);
        scanner::Wait attesa;
        attesa.silenceLimit = limiteSilenzio(c.fine);
        // Nothing ends the helper before its child's pid is written (the file exists, empty,
        // before it is): the caller waits for it, then stops the call if that is the case.
        attesa.progress = [&](qint64, qint64) {
            return pidIn(figlio) == 0 || c.fine != Fine::Chiamante;
        };
        EXPECT_EQ(scanner::AcquireToBitmap(QStringLiteral("test:0"), testenv::root() + "/scan.bmp",
                                           nullptr, attesa),
                  c.esito);
        const qint64 pid = pidIn(figlio);
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(finisce(pid, "sleep"));
    }
}

// The scan helper, should the program that started it die, ends itself and every process
// of its group (a driver's, here one started before the helper in its place).
TEST(Scanner, TheHelperEndsItsGroupWhenTheProgramDies) {
    // A scan long enough to be under way when the program goes.
    testenv::ScannerDiProva("resolution 600.0\nmode Color");
    const QString cartella = testenv::root();
    QProcess programma;
    programma.setProgram(QStringLiteral("/bin/sh"));
    programma.setArguments(
        {QStringLiteral("-c"),
         QStringLiteral("setsid /bin/sh -c 'echo $$ > \"$2/aiutante\"; sleep 602 & echo $! > "
                        "\"$2/figlio\"; exec \"$1\" acquisisci test:0' sh \"$1\" \"$2\"; :"),
         QStringLiteral("sh"), scanner::HelperPath(), cartella});
    programma.start();
    ASSERT_TRUE(programma.waitForStarted(testenv::kAttesa));
    // Its first record: the helper runs. Nothing reads on, so it waits to write the rest.
    ASSERT_TRUE(programma.waitForReadyRead(testenv::kAttesa));
    const qint64 aiutante = pidIn(cartella + "/aiutante"), figlio = pidIn(cartella + "/figlio");
    ASSERT_GT(aiutante, 0);
    ASSERT_GT(figlio, 0);
    // The driver's stand-in is a copy of the shell until it runs sleep.
    EXPECT_TRUE(avviato(aiutante, "velmora-scan"));
    EXPECT_TRUE(avviato(figlio, "sleep"));
    programma.kill();
    programma.waitForFinished(testenv::kAttesa);
    EXPECT_TRUE(finisce(aiutante, "velmora-scan"));
    EXPECT_TRUE(finisce(figlio, "sleep"));
    for (const qint64 pid : {aiutante, figlio})
        if (pid > 0 && (vivo(pid, "velmora-scan") || vivo(pid, "sleep")))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
}

} // namespace
