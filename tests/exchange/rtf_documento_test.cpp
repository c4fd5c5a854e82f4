#include "rtf_lettore.h"

#include "platform/rtf.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace {

using rtflettore::Lettore;

const QColor kRosso(128, 0, 0);

QString immaginePng(const QString& nome, int larghezza, int altezza) {
    QImage img(larghezza, altezza, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString percorso = testenv::root() + "/" + nome;
    img.save(percorso);
    return percorso;
}

// Label and value runs, an italic indented block, a paragraph break inside a value.
rtf::Documento esempio() {
    rtf::Documento doc;
    doc.setSelItalic(true);
    doc.setSelIndent(300);
    doc.setSelText("\r\n1/3\r\n");
    doc.setSelIndent(0);
    doc.setSelItalic(false);
    doc.setSelText("titolo: ");
    doc.setSelColor(kRosso);
    doc.setSelBold(true);
    doc.setSelText("Perché {sì} \\ no\tfine\r\n");
    return doc;
}

TEST(RtfDocumento, RunParagrafiERientriRiletti) {
    const Lettore l(esempio().Rtf());
    ASSERT_TRUE(l.valido());
    const auto& p = l.paragrafi();
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].rientro, 300);
    EXPECT_TRUE(p[0].run.empty());
    EXPECT_EQ(p[1].rientro, 300);
    ASSERT_EQ(p[1].run.size(), 1u);
    EXPECT_EQ(p[1].run[0].testo, "1/3");
    EXPECT_TRUE(p[1].run[0].corsivo);
    EXPECT_EQ(p[2].rientro, 0);
    ASSERT_EQ(p[2].run.size(), 2u);
    EXPECT_EQ(p[2].run[0].testo, "titolo: ");
    EXPECT_EQ(p[2].run[0].colore, QColor(0, 0, 0));
    EXPECT_FALSE(p[2].run[0].grassetto);
    EXPECT_FALSE(p[2].run[0].corsivo);
    EXPECT_EQ(p[2].run[1].testo, "Perché {sì} \\ no\tfine");
    EXPECT_EQ(p[2].run[1].colore, kRosso);
    EXPECT_TRUE(p[2].run[1].grassetto);
    EXPECT_TRUE(p[3].run.empty());
}

TEST(RtfDocumento, TestoOltreAsciiSoloConSequenze) {
    rtf::Documento doc;
    const QString testo = QStringLiteral("àèìòù ÈÀ € “citazione” 日本 \U0001F3B5");
    doc.setSelText(testo);
    const QByteArray rtf = doc.Rtf();
    for (const char c : rtf)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80);
    const Lettore l(rtf);
    ASSERT_EQ(l.paragrafi().size(), 1u);
    EXPECT_EQ(l.paragrafi()[0].testo(), testo);
}

// JPEG and PNG go in as their own bytes, whatever their file's name says; other formats
// are converted to PNG, and a photograph that asks to be turned is turned (as a JPEG).
TEST(RtfDocumento, ImmaginiIncorporate) {
    struct Caso {
        const char* nome;
        QString percorso;
        rtf::EsitoRtf esito;
        QByteArray formato; // as declared in the document
        bool byteOriginali; // the file's own bytes
        QSize dimensione;   // as the picture is shown
    };
    const QString png = immaginePng("a.png", 20, 10);
    const QString jpg = testenv::root() + "/b.jpg";
    ASSERT_TRUE(QImage(8, 6, QImage::Format_RGB32).save(jpg));
    const QString pngComeJpg = testenv::root() + "/c.jpg";
    QFile::copy(png, pngComeJpg);
    const QString bmp = testenv::root() + "/d.bmp";
    ASSERT_TRUE(QImage(7, 5, QImage::Format_RGB32).save(bmp));
    // A camera's photograph stored on its side: 16 x 4 pixels whose EXIF orientation (6)
    // asks for a quarter turn.
    QByteArray laterale;
    {
        QBuffer b(&laterale);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImage(16, 4, QImage::Format_RGB32).save(&b, "JPEG"));
    }
    laterale.insert(2, QByteArray("\xFF\xE1\x00\x22"
                                  "Exif\x00\x00"
                                  "MM\x00\x2A\x00\x00\x00\x08"
                                  "\x00\x01"
                                  "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                                  "\x00\x00\x00\x00",
                                  36));
    const QString ruotata = testenv::writeFile("ruotata.jpg", laterale);
    const Caso casi[] = {
        {"png", png, rtf::EsitoRtf::Ok, "pngblip", true, {20, 10}},
        {"jpeg", jpg, rtf::EsitoRtf::Ok, "jpegblip", true, {8, 6}},
        {"png_named_jpg", pngComeJpg, rtf::EsitoRtf::Ok, "pngblip", true, {20, 10}},
        {"bmp_converted", bmp, rtf::EsitoRtf::Ok, "pngblip", false, {7, 5}},
        {"jpeg_turned", ruotata, rtf::EsitoRtf::Ok, "jpegblip", false, {4, 16}},
        {"missing",
         testenv::root() + "/manca.png",
         rtf::EsitoRtf::ImmagineNonLeggibile,
         {},
         false,
         {}},
        {"not_a_picture",
         testenv::writeFile("finta.png", "non sono un png"),
         rtf::EsitoRtf::ImmagineNonLeggibile,
         {},
         false,
         {}},
        {"empty_path", "", rtf::EsitoRtf::ImmagineNonLeggibile, {}, false, {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        rtf::Documento doc;
        doc.setSelText("immagine: ");
        EXPECT_EQ(doc.InserisciImmagine(c.percorso), c.esito);
        doc.setSelText("\r\nfine");
        const QByteArray rtf = doc.Rtf();
        const Lettore l(rtf);
        ASSERT_TRUE(l.valido());
        ASSERT_EQ(l.paragrafi().size(), 2u);
        EXPECT_EQ(l.paragrafi()[0].testo(), "immagine: ");
        EXPECT_EQ(l.paragrafi()[1].testo(), "fine");
        const auto& p = l.paragrafi()[0];
        ASSERT_EQ(p.immagini.size(), c.esito == rtf::EsitoRtf::Ok ? 1u : 0u);
        if (p.immagini.empty())
            continue;
        EXPECT_EQ(p.formatiImmagini[0], c.formato);
        QFile f(c.percorso);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(p.datiImmagini[0] == f.readAll(), c.byteOriginali);
        EXPECT_EQ(p.immagini[0].size(), c.dimensione);
        EXPECT_TRUE(rtf.contains(QStringLiteral("\\picw%1\\pich%2\\picwgoal%3\\pichgoal%4")
                                     .arg(c.dimensione.width())
                                     .arg(c.dimensione.height())
                                     .arg(c.dimensione.width() * 15)
                                     .arg(c.dimensione.height() * 15)
                                     .toLatin1()));
    }
}

// A document written as it is made gives the same bytes as one kept whole, a paragraph
// going out only once it has ended.
TEST(RtfDocumento, ScrittoMentreSiFaComeIntero) {
    const QString jpg = testenv::root() + "/grande.jpg";
    QImage foto(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < foto.height(); ++y)
        for (int x = 0; x < foto.width(); ++x)
            foto.setPixel(x, y, qRgb(x % 256, (x * y) % 256, y % 256));
    ASSERT_TRUE(foto.save(jpg, "JPEG", 100));
    const auto riempi = [&](rtf::Documento& doc) {
        doc.setSelItalic(true);
        doc.setSelIndent(300);
        doc.setSelText("\r\n1/2\r\n");
        doc.setSelIndent(0);
        doc.setSelItalic(false);
        doc.setSelText("immagine: ");
        doc.setSelColor(kRosso);
        doc.setSelBold(true);
        doc.InserisciImmagine(jpg);
        doc.setSelText("\r\n");
        doc.setSelColor(QColor(0, 0, 0));
        doc.setSelBold(false);
        doc.setSelText("note: ");
        doc.setSelColor(kRosso);
        doc.setSelBold(true);
        doc.setSelText("ultima riga senza fine");
    };
    rtf::Documento intero;
    riempi(intero);
    QByteArray flusso;
    std::vector<qsizetype> pezzi;
    rtf::Documento scritto(
        [&](QByteArrayView pezzo) {
            flusso += pezzo;
            pezzi.push_back(pezzo.size());
        },
        {QColor(0, 0, 0), kRosso});
    riempi(scritto);
    const qsizetype primaDellaFine = flusso.size();
    scritto.Concludi();
    EXPECT_EQ(flusso, intero.Rtf());
    EXPECT_FALSE(flusso.mid(0, primaDellaFine).contains("ultima riga"))
        << "the last paragraph waits for its end";
    EXPECT_GT(pezzi.size(), 3u);
    EXPECT_LE(*std::max_element(pezzi.begin(), pezzi.end()), qsizetype{200} * 1024)
        << "the picture goes out a slice at a time";
}

// A picture that a writer keeps growing while the document is written: the document holds the
// picture as its file was when it was opened, and the writing ends.
TEST(RtfDocumento, ImmagineCheCresceMentreSiScrive) {
    const QString jpg = testenv::root() + "/cresce.jpg";
    ASSERT_TRUE(QImage(40, 30, QImage::Format_RGB32).save(jpg, "JPEG"));
    QFile originale(jpg);
    ASSERT_TRUE(originale.open(QIODevice::ReadOnly));
    const QByteArray byte = originale.readAll();
    originale.close();
    QByteArray flusso;
    int aggiunte = 0;
    rtf::Documento doc(
        [&](QByteArrayView pezzo) {
            flusso += pezzo;
            // Once the picture's file is being read, each piece that goes out gives the writer
            // its turn (a bounded number of times, so that a reader that follows the file
            // still ends).
            QFile f(jpg);
            if (flusso.contains("\\pict") && aggiunte < 50 && f.open(QIODevice::Append)) {
                f.write(QByteArray(4096, 'z'));
                ++aggiunte;
            }
        },
        {});
    doc.setSelText("immagine: ");
    ASSERT_EQ(doc.InserisciImmagine(jpg), rtf::EsitoRtf::Ok);
    doc.setSelText("\r\nfine");
    doc.Concludi();
    const Lettore l(flusso);
    ASSERT_TRUE(l.valido());
    ASSERT_EQ(l.paragrafi().size(), 2u);
    ASSERT_EQ(l.paragrafi()[0].datiImmagini.size(), 1u);
    EXPECT_EQ(l.paragrafi()[0].datiImmagini[0], byte);
    EXPECT_GT(aggiunte, 0);
}

// A picture's file changed after the picture was inserted and before the document is
// written: the document leaves the picture out and tells which, instead of embedding the
// bytes of another or partial file as the picture.
TEST(RtfDocumento, ImmagineCambiataPrimaDellaScritturaLasciataFuori) {
    const struct {
        const char* nome;
        std::function<void(const QString&)> cambia;
    } casi[] = {
        {"accorciata", [](const QString& f) { ASSERT_TRUE(QFile::resize(f, 100)); }},
        {"allungata",
         [](const QString& f) {
             QFile a(f);
             ASSERT_TRUE(a.open(QIODevice::Append));
             a.write(QByteArray(4096, 'z'));
         }},
        {"cancellata", [](const QString& f) { ASSERT_TRUE(QFile::remove(f)); }},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const QString jpg = testenv::root() + "/cambia.jpg";
        QFile::remove(jpg);
        ASSERT_TRUE(QImage(40, 30, QImage::Format_RGB32).save(jpg, "JPEG"));
        rtf::Documento doc;
        doc.setSelText("immagine: ");
        ASSERT_EQ(doc.InserisciImmagine(jpg), rtf::EsitoRtf::Ok);
        doc.setSelText("\r\nfine");
        EXPECT_TRUE(doc.ImmaginiCambiate().isEmpty());
        c.cambia(jpg);
        const QString file = testenv::root() + "/cambia.rtf";
        ASSERT_EQ(doc.SaveFile(file), rtf::EsitoRtf::Ok);
        EXPECT_EQ(doc.ImmaginiCambiate(), QStringList{jpg});
        QFile scritto(file);
        ASSERT_TRUE(scritto.open(QIODevice::ReadOnly));
        const Lettore l(scritto.readAll());
        ASSERT_TRUE(l.valido());
        ASSERT_EQ(l.paragrafi().size(), 2u);
        EXPECT_TRUE(l.paragrafi()[0].datiImmagini.empty());
        EXPECT_EQ(l.paragrafi()[1].run.at(0).testo, "fine");
    }
}

// A picture's file cut while its bytes are being written into the document: what was read
// stays, and the picture is told as changed, never passed as whole.
TEST(RtfDocumento, ImmagineAccorciataMentreSiScriveDetta) {
    const QString jpg = testenv::root() + "/taglia.jpg";
    ASSERT_TRUE(QImage(40, 30, QImage::Format_RGB32).save(jpg, "JPEG"));
    {
        // Bytes past the picture's end make a file of several slices; readers ignore them.
        QFile f(jpg);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(QByteArray(300 * 1024, '\0'));
    }
    const qint64 intero = QFileInfo(jpg).size();
    constexpr qint64 kTaglio = 100 * 1024;
    QByteArray flusso;
    bool tagliato = false;
    rtf::Documento doc(
        [&](QByteArrayView pezzo) {
            flusso += pezzo;
            if (!tagliato && flusso.contains("\\pict")) {
                tagliato = true;
                ASSERT_TRUE(QFile::resize(jpg, kTaglio));
            }
        },
        {});
    doc.setSelText("immagine: ");
    ASSERT_EQ(doc.InserisciImmagine(jpg), rtf::EsitoRtf::Ok);
    doc.setSelText("\r\nfine");
    doc.Concludi();
    EXPECT_TRUE(tagliato);
    EXPECT_EQ(doc.ImmaginiCambiate(), QStringList{jpg});
    const Lettore l(flusso);
    ASSERT_TRUE(l.valido());
    ASSERT_EQ(l.paragrafi()[0].datiImmagini.size(), 1u);
    EXPECT_EQ(l.paragrafi()[0].datiImmagini[0].size(), kTaglio);
    EXPECT_LT(kTaglio, intero);
}

TEST(RtfDocumento, CancellaRiparteDaCapo) {
    rtf::Documento doc = esempio();
    doc.Cancella();
    doc.setSelText("nuovo");
    const Lettore l(doc.Rtf());
    ASSERT_EQ(l.paragrafi().size(), 1u);
    EXPECT_EQ(l.paragrafi()[0].rientro, 0);
    ASSERT_EQ(l.paragrafi()[0].run.size(), 1u);
    EXPECT_FALSE(l.paragrafi()[0].run[0].corsivo);
    EXPECT_EQ(l.paragrafi()[0].run[0].colore, QColor(0, 0, 0));
}

TEST(RtfDocumento, SaveFileSostituisceOLasciaComEra) {
    const QString file = testenv::writeFile("doc.rtf", "vecchio");
    EXPECT_EQ(esempio().SaveFile(file), rtf::EsitoRtf::Ok);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), esempio().Rtf());
    EXPECT_EQ(esempio().SaveFile(testenv::root() + "/manca/doc.rtf"),
              rtf::EsitoRtf::FileNonScritto);
}

} // namespace
