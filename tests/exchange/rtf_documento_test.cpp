#include "rtf_lettore.h"

#include "platform/rtf.h"
#include "support/testenv.h"

#include <QFile>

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

TEST(RtfDocumento, ImmagineIncorporataComePng) {
    struct Caso {
        const char* nome;
        QString percorso;
        rtf::EsitoRtf esito;
    };
    const QString png = immaginePng("a.png", 20, 10);
    const QString jpg = testenv::root() + "/b.jpg";
    QImage(8, 6, QImage::Format_RGB32).save(jpg);
    const Caso casi[] = {
        {"png", png, rtf::EsitoRtf::Ok},
        {"jpeg_convertito", jpg, rtf::EsitoRtf::Ok},
        {"mancante", testenv::root() + "/manca.png", rtf::EsitoRtf::ImmagineNonLeggibile},
        {"non_immagine", testenv::writeFile("finta.png", "non sono un png"),
         rtf::EsitoRtf::ImmagineNonLeggibile},
        {"vuoto", "", rtf::EsitoRtf::ImmagineNonLeggibile},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        rtf::Documento doc;
        doc.setSelText("immagine: ");
        EXPECT_EQ(doc.InserisciImmagine(c.percorso), c.esito);
        doc.setSelText("\r\nfine");
        const Lettore l(doc.Rtf());
        ASSERT_TRUE(l.valido());
        ASSERT_EQ(l.paragrafi().size(), 2u);
        EXPECT_EQ(l.paragrafi()[0].testo(), "immagine: ");
        EXPECT_EQ(l.paragrafi()[1].testo(), "fine");
        const auto& immagini = l.paragrafi()[0].immagini;
        ASSERT_EQ(immagini.size(), c.esito == rtf::EsitoRtf::Ok ? 1u : 0u);
        if (!immagini.empty()) {
            EXPECT_EQ(immagini[0].size(), QImage(c.percorso).size());
        }
    }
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
