/*
 * Prints whole collections, single records and search results, and checks what lands on each page.
 * A test fills a collection's table, opens a recordset on it and passes that to a print function
 * together with a surface and the fonts. Most tests use a Registratore and look up its strokes by
 * page through the helpers of the fixture. The PDF tests print through a real QPrinter and read
 * the file back as text, or check that a dropped job leaves none.
 */
#include "core/impostazioni.h"
#include "entry/profilo.h"
#include "printing/stampe.h"
#include "registratore.h"
#include "support/testenv.h"

#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Holds the sample records, the sample picture files and the lookups in recorded pages that the
// tests share. The recordsets it returns are owned by the caller.
class Stampe : public Profilo {
protected:
    // Three songs (genres rock, dance, pop) standing on the second record, as the entry window
    // leaves it.
    std::unique_ptr<dao::Recordset> treCanzoni() {
        // The genre numbers come out as 1, 2 and 0, so the list is read at its first entry too.
        // The move to the second record lets a test see whether a print puts the current record
        // back.
        crea(colCanzoni);
        for (int i = 1; i <= 3; ++i)
            aggiungi(colCanzoni, {{"titolo", QStringLiteral("Brano %1").arg(i)},
                                  {"artista", "Artista"},
                                  {"note", "riga uno\r\nriga due"},
                                  {"genere", i % 3}});
        auto rs = DatabaseCorrente.OpenRecordset(NomeCollezione(colCanzoni));
        rs->MoveNext();
        return rs;
    }

    // A film whose picture is the given path.
    std::unique_ptr<dao::Recordset> film(const QString& immagine) {
        crea(colFilm);
        aggiungi(colFilm, {{"titolo", "Film"}, {"immagine", immagine}, {"genere", 1}});
        return DatabaseCorrente.OpenRecordset(NomeCollezione(colFilm));
    }

    // Two films, the first with the picture a, the second with the picture b.
    std::unique_ptr<dao::Recordset> dueFilm(const QString& a, const QString& b) {
        // The recordset stays on the first film, so a record print takes picture a and never
        // reaches b.
        crea(colFilm);
        aggiungi(colFilm, {{"titolo", "Primo"}, {"immagine", a}, {"genere", 1}});
        aggiungi(colFilm, {{"titolo", "Secondo"}, {"immagine", b}, {"genere", 1}});
        return DatabaseCorrente.OpenRecordset(NomeCollezione(colFilm));
    }

    // A placeable metafile header and no more: a file the picture import takes and no
    // picture reader here can draw.
    static QString disegnoWmf() {
        // The length is given because these are raw bytes, not text; with the zeros the file is 4
        // + 18 = 22 bytes long.
        QByteArray wmf("\xD7\xCD\xC6\x9A", 4);
        wmf += QByteArray(18, '\0');
        return testenv::writeFile("disegno.wmf", wmf);
    }

    // The pages of a PDF as text.
    static QStringList testoPdf(const QString& pdf) {
        // Needs the pdftotext program. If it cannot start or does not finish within a minute the
        // list is empty, and the caller's page count check fails. A form feed ends each page, so
        // the empty piece after the last one is skipped.
        QProcess p;
        p.start("pdftotext", {"-layout", pdf, "-"});
        if (!p.waitForFinished(60000))
            return {};
        return QString::fromUtf8(p.readAllStandardOutput()).split('\f', Qt::SkipEmptyParts);
    }

    // 96 dots per inch is about 3780 per metre, the whole number the image stores. The 96 x 48
    // pixels then measure 96 / 3780 m = 25.397 mm by 12.698 mm, which is why the size checks allow
    // 0.01.
    static QString immagine96dpi() {
        QImage img(96, 48, QImage::Format_RGB32);
        img.fill(Qt::red);
        img.setDotsPerMeterX(3780);
        img.setDotsPerMeterY(3780);
        const QString path = testenv::root() + "/foto.png";
        img.save(path);
        return path;
    }

    // A label is recognised by its ending, a colon and three spaces; those four characters are cut
    // off and the names come back in drawing order.
    static QStringList etichette(const Registratore& s, int pagina) {
        QStringList out;
        for (const auto& t : s.testi(pagina))
            if (t.testo.endsWith(":   "))
                out << t.testo.chopped(4);
        return out;
    }

    // Finds the first text of a page that begins with the given words, in drawing order, or null
    // when there is none. Being a match on the beginning, it finds a label without its colon and a
    // footer without its numbers.
    static const Registratore::Tratto* testo(const Registratore& s, int pagina,
                                             const QString& inizio) {
        // The recorder hands out a copy of its texts, so the copy is kept here for the returned
        // pointer to stay valid. The next call refills it: take what you need from one result
        // before asking for another.
        static std::vector<Registratore::Tratto> testi;
        testi = s.testi(pagina);
        for (const auto& t : testi)
            if (t.testo.startsWith(inizio))
                return &t;
        return nullptr;
    }

    // Left as constructed. The expected positions rely on its 12-point size: 2 mm a character and
    // 5 mm a line.
    CaratteriStampa caratteri;
};

TEST_F(Stampe, CollectionPageLayoutAndFooters) {
    auto rs = treCanzoni();
    ScriviImpostazione(ChiaveStampaRecord, "1");
    Registratore s;
    // Two copies of three records make six pages.
    const RisultatoStampa r = StampaCollezione(s, *rs, colCanzoni, 2, caratteri);
    ASSERT_EQ(r.Esito, EsitoStampa::Ok);
    EXPECT_TRUE(s.finito);
    EXPECT_EQ(s.pagineFinite, 6);
    EXPECT_EQ(rs->AbsolutePosition(), 1) << "the record shown is current again";

    const QStringList attese = {"titolo",  "artista", "album",    "autore",   "anno",  "note",
                                "filemp3", "durata",  "supporto", "giudizio", "genere"};
    EXPECT_EQ(etichette(s, 0), attese);
    // Both frames, then labels at column 10 of the 12-point field font (18 mm).
    const auto& cornici = s.tratti;
    // The frames are looked up by index, so both must be drawn before any text. They are inset by
    // 5 and by 8 on the 200 x 287 mm page.
    EXPECT_EQ(cornici[0].r, QRectF(QPointF(5, 5), QPointF(195, 282)));
    EXPECT_EQ(cornici[1].r, QRectF(QPointF(8, 8), QPointF(192, 279)));
    const auto* titolo = testo(s, 0, "titolo");
    ASSERT_TRUE(titolo);
    EXPECT_EQ(QPointF(titolo->r.topLeft()), QPointF(18, 15));
    EXPECT_EQ(titolo->font, caratteri.Campi);
    const auto* valore = testo(s, 0, "Brano 1");
    ASSERT_TRUE(valore);
    // The value starts where its label ends: "titolo" with the colon and three spaces is 10
    // characters of 2 mm, so 18 + 20 = 38.
    EXPECT_EQ(QPointF(valore->r.topLeft()), QPointF(18 + 10 * 2, 15));
    EXPECT_EQ(valore->font, caratteri.Valori);
    // One empty line between fields; a memo's lines share the value's margin.
    EXPECT_DOUBLE_EQ(testo(s, 0, "artista")->r.y(), 25);
    EXPECT_EQ(QPointF(testo(s, 0, "riga due")->r.topLeft()),
              QPointF(testo(s, 0, "riga uno")->r.topLeft() + QPointF(0, 5)));
    // The genre is stored as a number but printed by name: 1 on the first page, 2 on the second.
    EXPECT_TRUE(testo(s, 0, "rock"));
    EXPECT_TRUE(testo(s, 1, "dance"));

    QStringList piedi;
    for (int p = 0; p < 6; ++p) {
        const auto* piede = testo(s, p, "Record ");
        ASSERT_TRUE(piede);
        EXPECT_EQ(QPointF(piede->r.topLeft()), QPointF(165, 265));
        EXPECT_EQ(piede->font, (printer::Carattere{"courier", 10, false, false}));
        piedi << piede->testo;
    }
    // The copies come out collated: the whole collection once, then the whole collection again,
    // with the numbering restarting at 1.
    EXPECT_EQ(piedi, QStringList({"Record 1 di 3", "Record 2 di 3", "Record 3 di 3",
                                  "Record 1 di 3", "Record 2 di 3", "Record 3 di 3"}));
}

TEST_F(Stampe, FieldAfterGenreFollowsDirectly) {
    crea(colVideoGiochi);
    aggiungi(colVideoGiochi, {{"titolo", "Gioco"}, {"genere", 2}, {"giudizio", 3}});
    auto rs = DatabaseCorrente.OpenRecordset(NomeCollezione(colVideoGiochi));
    Registratore s;
    ASSERT_EQ(StampaRecord(s, *rs, colVideoGiochi, 2, caratteri).Esito, EsitoStampa::Ok);
    EXPECT_EQ(s.pagineFinite, 2);
    EXPECT_TRUE(testo(s, 0, "arcade"));
    // Other fields are 10 mm apart, a line and an empty one; after the genre there is just the 5
    // mm line.
    EXPECT_DOUBLE_EQ(testo(s, 0, "giudizio")->r.y(), testo(s, 0, "genere")->r.y() + 5);
    EXPECT_TRUE(testo(s, 1, "giudizio")) << "each copy is a whole page";
    EXPECT_EQ(testo(s, 0, "Record "), nullptr) << "no footer on a record print";
}

TEST_F(Stampe, PictureRules) {
    ScriviImpostazione(ChiaveStampaImage, "1");
    const QString foto = immagine96dpi();
    struct Caso {
        const char* nome;
        QString percorso;
        bool record;
        bool etichetta;
        bool figura;
    };
    // A picture that is found is drawn without a label. When the file is missing the two prints
    // differ: the collection falls back to label and path, the record leaves the field out
    // altogether.
    const Caso casi[] = {
        {"collection, picture found", foto, false, false, true},
        {"record, picture found", foto, true, false, true},
        {"collection, missing file prints the path", "/manca.png", false, true, false},
        {"record, missing file prints nothing", "/manca.png", true, false, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        auto rs = film(c.percorso);
        Registratore s;
        const RisultatoStampa r = c.record ? StampaRecord(s, *rs, colFilm, 1, caratteri)
                                           : StampaCollezione(s, *rs, colFilm, 1, caratteri);
        ASSERT_EQ(r.Esito, EsitoStampa::Ok);
        EXPECT_EQ(etichette(s, 0).contains("immagine"), c.etichetta);
        const auto figura = std::find_if(s.tratti.begin(), s.tratti.end(), [](const auto& t) {
            return t.tipo == Registratore::Tipo::Immagine;
        });
        ASSERT_EQ(figura != s.tratti.end(), c.figura);
        if (c.figura) {
            // 96 x 48 pixels at 96 dpi: 25.4 x 12.7 mm, two value lines below the last field.
            const double ultima = s.testi(0).back().r.y();
            EXPECT_NEAR(figura->r.x(), 35, 1e-9);
            EXPECT_NEAR(figura->r.y(), ultima + 5 + 10, 1e-9);
            EXPECT_NEAR(figura->r.width(), 25.4, 0.01);
            EXPECT_NEAR(figura->r.height(), 12.7, 0.01);
        }
        rs->Close();
        // The next case creates the same collection again, so its table has to go, after the
        // recordset open on it is closed.
        DatabaseCorrente.DeleteTableDef(NomeCollezione(colFilm));
    }
}

// A picture file that exists but cannot be read (a WMF, which the picture import accepts)
// is left out of its page, which prints the path instead; the job goes on and says which.
TEST_F(Stampe, UnreadablePictureIsLeftOutAndTheRestPrints) {
    ScriviImpostazione(ChiaveStampaImage, "1");
    const QString wmf = disegnoWmf();
    const QString foto = immagine96dpi();
    struct Caso {
        const char* nome;
        bool record;
        int pagine;
    };
    // Both cases give two pages by different routes: two films in one copy, or one film in two
    // copies.
    for (const Caso& c : {Caso{"collection", false, 2}, Caso{"record", true, 2}}) {
        SCOPED_TRACE(c.nome);
        auto rs = dueFilm(wmf, foto);
        Registratore s;
        // The record print prints the first film, twice.
        const RisultatoStampa r = c.record ? StampaRecord(s, *rs, colFilm, 2, caratteri)
                                           : StampaCollezione(s, *rs, colFilm, 1, caratteri);
        ASSERT_EQ(r.Esito, EsitoStampa::Ok);
        EXPECT_TRUE(s.finito);
        EXPECT_FALSE(s.annullato);
        EXPECT_EQ(s.pagineFinite, c.pagine);
        // In the record case the same file fails on both pages and must still be listed a single
        // time, which also keeps the count in the message at 1.
        EXPECT_EQ(r.ImmaginiOmesse, QStringList{wmf}) << "each picture named once";
        const QString messaggio = MessaggioStampa(r);
        EXPECT_TRUE(messaggio.contains("1 immagine non leggibile"));
        EXPECT_TRUE(messaggio.contains(wmf));
        EXPECT_TRUE(etichette(s, 0).contains("immagine"));
        EXPECT_TRUE(testo(s, 0, wmf)) << "the path stands where the picture would";
        EXPECT_TRUE(testo(s, 0, "Primo"));
        const auto figure = std::count_if(s.tratti.begin(), s.tratti.end(), [](const auto& t) {
            return t.tipo == Registratore::Tipo::Immagine;
        });
        if (c.record) {
            // The readable picture belongs to the second film, which a record print does not
            // touch.
            EXPECT_EQ(figure, 0);
        } else {
            EXPECT_TRUE(testo(s, 1, "Secondo"));
            EXPECT_FALSE(etichette(s, 1).contains("immagine"));
            EXPECT_EQ(figure, 1) << "the readable picture of the second film is drawn";
        }
        // Both prints leave the first film current, as it was before.
        EXPECT_EQ(rs->AbsolutePosition(), 0);
        rs->Close();
        DatabaseCorrente.DeleteTableDef(NomeCollezione(colFilm));
    }
}

TEST_F(Stampe, SearchPrint) {
    auto canzoni = treCanzoni();
    Registratore nessuna;
    // No recordset and a recordset without rows give the same answer. Both calls share one
    // recorder, so the two checks after them cover both: nothing drawn and the job not even
    // started.
    EXPECT_EQ(StampaRicerca(nessuna, nullptr, 0, 1, caratteri).Esito, EsitoStampa::NessunRecord);
    auto vuota = DatabaseCorrente.OpenRecordset("SELECT * FROM Canzoni WHERE titolo = ?", {"x"});
    EXPECT_EQ(StampaRicerca(nessuna, vuota.get(), 1, 1, caratteri).Esito,
              EsitoStampa::NessunRecord);
    EXPECT_TRUE(nessuna.tratti.empty());
    EXPECT_FALSE(nessuna.iniziato);

    // Without the searched collection the genre prints as its number.
    auto trovati = DatabaseCorrente.OpenRecordset("SELECT * FROM Canzoni WHERE genere = ?", {1});
    Registratore s;
    ASSERT_EQ(StampaRicerca(s, trovati.get(), 0, 1, caratteri).Esito, EsitoStampa::Ok);
    EXPECT_EQ(s.pagineFinite, 1);
    EXPECT_TRUE(testo(s, 0, "1"));
    EXPECT_FALSE(testo(s, 0, "rock"));
}

TEST_F(Stampe, NullValuesPrintEmpty) {
    crea(colLibri);
    // Only the title is filled in. The page still carries nine labels, so a field without a value
    // keeps its label.
    aggiungi(colLibri, {{"titolo", "Solo titolo"}});
    auto rs = DatabaseCorrente.OpenRecordset(NomeCollezione(colLibri));
    Registratore s;
    ASSERT_EQ(StampaRecord(s, *rs, colLibri, 1, caratteri).Esito, EsitoStampa::Ok);
    EXPECT_EQ(etichette(s, 0).size(), 9);
}

// A real PDF read back as text: pages, labels and footers.
TEST_F(Stampe, PdfOfThreeRecords) {
    auto rs = treCanzoni();
    ScriviImpostazione(ChiaveStampaRecord, "1");
    const QString pdf = testenv::root() + "/collezione.pdf";
    // The printer is declared outside the inner block because the surface works on it. The block
    // ends the surface's life before the file is read back.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    {
        printer::Stampante s(printer);
        ASSERT_EQ(StampaCollezione(s, *rs, colCanzoni, 1, caratteri).Esito, EsitoStampa::Ok);
    }
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(testenv::kAttesa));
    const QString testo = QString::fromUtf8(p.readAllStandardOutput());
    const QStringList pagine = testo.split('\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pagine.size(), 3);
    // The recordset stood on the second song, yet page one must hold the first: a collection print
    // starts from the beginning.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(pagine[i].contains(QStringLiteral("Brano %1").arg(i + 1)));
        EXPECT_TRUE(pagine[i].contains("titolo:"));
        EXPECT_TRUE(pagine[i].contains("riga due"));
        EXPECT_TRUE(pagine[i].contains(QStringLiteral("Record %1 di 3").arg(i + 1)));
    }
    // Hidden files are listed as well, so a leftover .part file is found even if its name starts
    // with a dot.
    EXPECT_EQ(QDir(testenv::root()).entryList({"*.part"}, QDir::Hidden | QDir::Files).size(), 0);
}

// The same read back from a real PDF: two pages, the WMF's path on the first, the second
// film whole.
TEST_F(Stampe, PdfWithAnUnreadablePicture) {
    ScriviImpostazione(ChiaveStampaImage, "1");
    const QString wmf = disegnoWmf();
    auto rs = dueFilm(wmf, immagine96dpi());
    const QString pdf = testenv::root() + "/film.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    {
        printer::Stampante s(printer);
        const RisultatoStampa r = StampaCollezione(s, *rs, colFilm, 1, caratteri);
        ASSERT_EQ(r.Esito, EsitoStampa::Ok);
        // The job ends as Ok even with a picture left out; this list is where the caller learns of
        // it.
        EXPECT_EQ(r.ImmaginiOmesse, QStringList{wmf});
    }
    const QStringList pagine = testoPdf(pdf);
    ASSERT_EQ(pagine.size(), 2);
    EXPECT_TRUE(pagine[0].contains("Primo"));
    EXPECT_TRUE(pagine[0].contains("immagine:"));
    // Looking for the file name alone keeps the check independent of the folder in front of it.
    EXPECT_TRUE(pagine[0].contains("disegno.wmf"));
    EXPECT_TRUE(pagine[1].contains("Secondo"));
    EXPECT_FALSE(pagine[1].contains("immagine:"));
}

TEST_F(Stampe, DroppedPdfLeavesNoFile) {
    const QString pdf = testenv::root() + "/rotta.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    {
        printer::Stampante s(printer);
        // The surface is driven by hand here, to stop the job at a chosen point: one page
        // finished, the second begun.
        ASSERT_EQ(s.Inizia(), printer::Esito::Ok);
        s.Print(QStringLiteral("una pagina"), true);
        ASSERT_EQ(s.NewPage(), printer::Esito::Ok);
        s.Print(QStringLiteral("e mezza"), true);
        s.Annulla();
    }
    // The filter matches .pdf anywhere in a name, hidden files included, so a partial file under a
    // longer name would be found too.
    EXPECT_EQ(QDir(testenv::root()).entryList(QDir::Hidden | QDir::Files).filter(".pdf"),
              QStringList());
    // The caller's printer must still carry the file name it was given, even after a dropped job.
    EXPECT_EQ(printer.outputFileName(), pdf);

    auto rs = film(QString());
    // The folder does not exist, so the file cannot be created; the print function has to report
    // that as a printer error.
    printer.setOutputFileName(testenv::root() + "/cartella/che/manca.pdf");
    printer::Stampante altrove(printer);
    EXPECT_EQ(StampaRecord(altrove, *rs, colFilm, 1, caratteri).Esito,
              EsitoStampa::ErroreStampante);
}

} // namespace
