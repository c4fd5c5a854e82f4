/*
 * Checks the RTF export of record sets, along with the message that tells the user which pictures
 * were left out. The fixture tests share one path: rows go into an Archivio, the recordset is
 * moved to a chosen record, the export runs, and the result is compared with what the rows held.
 * Most of that comparison goes through Lettore, which turns the RTF back into paragraphs, so the
 * checks count paragraphs in blocks per record rather than match raw RTF. Two tests also hand the
 * file to soffice and skip that part when it is not installed. The position of the recordset
 * matters before and after an export, because the Record scope writes the current record.
 */
#include "export_archivio.h"
#include "rtf_lettore.h"

#include "exchange/esportatori.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using esportazioni::Archivio;
using rtflettore::Lettore;
using rtflettore::Paragrafo;

// Expected colour of a field's value; its label is expected in black.
const QColor kRossoScuro(128, 0, 0);

class RtfEsportato : public testing::Test {
protected:
    // A fixture object is built anew for each test, so this lives from before the test body until
    // after it.
    esportazioni::LocaleItaliano m_locale;
};

TEST_F(RtfEsportato, RecordConEtichetteValoriEImmagine) {
    struct Caso {
        const char* nome;
        bool immagineEsiste;
    };
    // The same record is exported twice, and only the presence of the picture file differs between
    // the two passes.
    for (const Caso c : {Caso{"immagine_incorporata", true}, Caso{"immagine_mancante", false}}) {
        SCOPED_TRACE(c.nome);
        const QString png = testenv::root() + "/locandina.png";
        // Clears the picture saved by an earlier pass; otherwise the missing-picture case would
        // find the file of the first one.
        QFile::remove(png);
        if (c.immagineEsiste) {
            QImage img(12, 9, QImage::Format_RGB32);
            img.fill(Qt::red);
            ASSERT_TRUE(img.save(png));
        }
        Archivio a(colFilm);
        auto rs = a.tabella();
        rs->AddNew();
        rs->Fields("titolo") = QStringLiteral("Perché <sì>");
        rs->Fields("immagine") = png;
        // Stored as a number but expected in the document as a name: 1 comes out as "commedia" in
        // the last field.
        rs->Fields("genere") = 1;
        rs->Update();
        // The Record scope exports the record the set stands on, so the set has to be placed on
        // the new one first.
        rs->MoveFirst();

        const Lettore l(EsportazioneRtf(AmbitoEsportazione::Record, *rs, colFilm, {}));
        ASSERT_TRUE(l.valido());
        const auto& p = l.paragrafi();
        ASSERT_EQ(p.size(), 15u); // 14 field lines and the empty end
        for (std::size_t k = 0; k < 14; ++k) {
            // Stops the test before run[0] is read from a paragraph without runs.
            ASSERT_GE(p[k].run.size(), 1u);
            EXPECT_EQ(p[k].run[0].colore, QColor(0, 0, 0));
            EXPECT_FALSE(p[k].run[0].grassetto);
            EXPECT_EQ(p[k].rientro, 0);
            // The reader starts a run when the formatting changes, so a filled field gives a label
            // run and a value run. An empty field such as "attori: " has the label alone, and a
            // picture adds no run at all.
            if (p[k].run.size() > 1) {
                EXPECT_EQ(p[k].run[1].colore, kRossoScuro);
                EXPECT_TRUE(p[k].run[1].grassetto);
            }
        }
        EXPECT_EQ(p[0].testo(), "titolo: Perché <sì>");
        EXPECT_EQ(p[1].testo(), "attori: ");
        EXPECT_EQ(p[5].testo(), "immagine: ");
        // The label line stays in both cases; only the picture in it comes and goes. The reader
        // keeps pictures apart from text, so the text check above cannot tell the cases apart.
        EXPECT_EQ(p[5].immagini.size(), c.immagineEsiste ? 1u : 0u);
        EXPECT_EQ(p[6].testo(), "trama: ");
        EXPECT_EQ(p[13].testo(), "genere: commedia");
    }
}

TEST_F(RtfEsportato, SeparatoreCorsivoRientratoPrimaDiOgniRecord) {
    struct Caso {
        const char* nome;
        AmbitoEsportazione ambito;
        QString modello;
        // "%1" stands for the record's number: for the second record "%1/3" becomes "2/3". An
        // empty string is an empty paragraph, and an empty list means that no separator is
        // written.
        std::vector<QString> intestazione; // lines before each record's fields
    };
    const Caso casi[] = {
        {"collezione", AmbitoEsportazione::Collezione, "%R/%T", {"", "%1/3"}},
        {"ricerca_con_riga_vuota", AmbitoEsportazione::Ricerca, "%R/%T", {"", "%1/3", ""}},
        {"senza_modello", AmbitoEsportazione::Collezione, "", {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Archivio a(colVideoGiochi);
        auto rs = a.tabella();
        for (const char* t : {"uno", "due", "tre"}) {
            rs->AddNew();
            rs->Fields("titolo") = QString(t);
            rs->Update();
        }
        // Starts from the last record, so the export has to reach the earlier ones by itself and
        // then come back, which the check on "tre" confirms.
        rs->MoveLast();

        const Lettore l(EsportazioneRtf(c.ambito, *rs, colVideoGiochi, c.modello));
        EXPECT_EQ(rs->Fields("titolo").Value().toString(), "tre");
        // Paragraphs taken up by one record. With a two-line heading that is 2 + 9 = 11, so three
        // records and the empty end give 3 * 11 + 1 = 34; without a heading it is 3 * 9 + 1 = 28.
        const std::size_t campi = 9, blocco = c.intestazione.size() + campi;
        const auto& p = l.paragrafi();
        ASSERT_EQ(p.size(), 3 * blocco + 1);
        for (int r = 0; r < 3; ++r) {
            for (std::size_t k = 0; k < c.intestazione.size(); ++k) {
                // Record r starts at r * blocco, with its heading lines first and its fields after
                // them.
                const Paragrafo& s = p[r * blocco + k];
                EXPECT_EQ(s.testo(),
                          QString(c.intestazione[k]).replace("%1", QString::number(r + 1)));
                EXPECT_EQ(s.rientro, 300);
                // An empty paragraph has no runs, so for the blank heading lines only the text and
                // the indent are really checked.
                for (const auto& run : s.run)
                    EXPECT_TRUE(run.corsivo);
            }
            const Paragrafo& titolo = p[r * blocco + c.intestazione.size()];
            EXPECT_TRUE(titolo.testo().startsWith("titolo: "));
            // The reader carries the indent over from one paragraph to the next, so 0 after a
            // heading at 300 shows that the document itself resets it.
            EXPECT_EQ(titolo.rientro, 0);
            for (const auto& run : titolo.run)
                EXPECT_FALSE(run.corsivo);
        }
    }
}

// A real word processor opens an exported document and keeps its text; the picture stands
// in its own line.
TEST_F(RtfEsportato, LettoDaUnElaboratoreDiTesti) {
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice (libreoffice-writer-nogui) is not installed";
    const QString dir = testenv::root();
    QImage img(30, 20, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(dir + "/copertina.png"));
    Archivio a(colImmagini);
    auto rs = a.tabella();
    rs->AddNew();
    // Braces delimit groups in RTF, so they survive only if the export escapes them.
    rs->Fields("titolo") = QStringLiteral("Città {vecchia} & <porto>");
    rs->Fields("immagine") = dir + "/copertina.png";
    // Puts a line break, a tab and a character outside Latin-1 into one value; all three must come
    // back in the converted text.
    rs->Fields("descrizione") = QStringLiteral("Forlì, 1920\r\n€ 12\tcirca");
    rs->Update();
    rs->MoveFirst();
    ASSERT_EQ(DocumentoRtf(AmbitoEsportazione::Collezione, *rs, colImmagini, "%R/%T")
                  .SaveFile(dir + "/doc.rtf"),
              rtf::EsitoRtf::Ok);

    QProcess p;
    p.setWorkingDirectory(dir);
    // A profile folder of its own keeps this run apart from any LibreOffice the user has open,
    // which could otherwise take over the request.
    p.start(soffice,
            {"-env:UserInstallation=file://" + dir + "/profilo", "--headless", "--convert-to",
             "txt:Text (encoded):UTF8", "--outdir", dir + "/out", dir + "/doc.rtf"});
    ASSERT_TRUE(p.waitForFinished(3 * testenv::kAttesa)) << p.errorString().toStdString();
    // The converter keeps the base name and changes the extension, so doc.rtf becomes doc.txt in
    // the output folder.
    QFile out(dir + "/out/doc.txt");
    ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << p.readAllStandardError().toStdString();
    QString testo = QString::fromUtf8(out.readAll());
    // A byte order mark or CRLF line ends depend on the text filter, not on the document, so they
    // are evened out before the exact comparison.
    testo.remove(QChar(0xFEFF));
    testo.replace("\r\n", "\n");
    // The leading line break is the empty first line of the heading. Fields without a value keep
    // their label, and the picture leaves nothing in plain text after "immagine: ".
    EXPECT_EQ(testo, "\n1/1\ntitolo: Città {vecchia} & <porto>\nluogo: \ndata: \nimmagine: \n"
                     "descrizione: Forlì, 1920\n€ 12\tcirca\n");
}

// The export command's own path writes the document as it is made: photographs go in as
// their own bytes, the file matches the document built whole, and a word processor still
// turns it into a PDF with both pictures.
TEST_F(RtfEsportato, FotografieComeSonoEConvertibiliInPdf) {
    const QString dir = testenv::root();
    QImage foto(200, 100, QImage::Format_RGB32);
    foto.fill(Qt::darkGreen);
    ASSERT_TRUE(foto.save(dir + "/mare.jpg", "JPEG"));
    QImage disegno(30, 20, QImage::Format_RGB32);
    disegno.fill(Qt::blue);
    ASSERT_TRUE(disegno.save(dir + "/monte.png"));
    // Four bytes are no whole picture: this row has a path but adds nothing to the embedded
    // pictures, so three rows give two.
    const QString wmf = testenv::writeFile("schizzo.wmf", QByteArray("\xD7\xCD\xC6\x9A", 4));
    Archivio a(colImmagini);
    auto rs = a.tabella();
    const struct {
        const char* titolo;
        QString immagine;
    } righe[] = {{"Mare", dir + "/mare.jpg"}, {"Monte", dir + "/monte.png"}, {"Schizzo", wmf}};
    for (const auto& r : righe) {
        rs->AddNew();
        rs->Fields("titolo") = QString(r.titolo);
        rs->Fields("immagine") = r.immagine;
        rs->Update();
    }
    rs->MoveFirst();

    const QString file = dir + "/foto.rtf";
    ASSERT_EQ(EsportaSuFile(FormatoEsportazione::Rtf, AmbitoEsportazione::Collezione, *rs,
                            colImmagini, "%R/%T", file),
              EsitoEsportazione::Ok);
    const QByteArray scritto = esportazioni::leggiFile(file);
    // Builds the same document in memory from the same set, so any difference between the two ways
    // of writing shows up byte for byte.
    EXPECT_EQ(scritto,
              DocumentoRtf(AmbitoEsportazione::Collezione, *rs, colImmagini, "%R/%T").Rtf());
    const Lettore l(scritto);
    ASSERT_TRUE(l.valido());
    // The reader adds one format and one block of data per picture, so the two lists stay in step
    // and follow document order.
    std::vector<QByteArray> formati, dati;
    for (const Paragrafo& p : l.paragrafi()) {
        formati.insert(formati.end(), p.formatiImmagini.begin(), p.formatiImmagini.end());
        dati.insert(dati.end(), p.datiImmagini.begin(), p.datiImmagini.end());
    }
    // Has to stop the test on a mismatch, because the next lines index the first two entries of
    // dati.
    ASSERT_EQ(formati, (std::vector<QByteArray>{"jpegblip", "pngblip"}));
    // Equal bytes prove that the JPEG was not decoded and compressed again, which would have
    // changed them.
    EXPECT_EQ(dati[0], esportazioni::leggiFile(dir + "/mare.jpg"));
    EXPECT_EQ(dati[1], esportazioni::leggiFile(dir + "/monte.png"));

    // Comes after the reader's checks, so those still run on a machine without soffice.
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice (libreoffice-writer-nogui) is not installed";
    QProcess p;
    p.start(soffice, {"-env:UserInstallation=file://" + dir + "/profilo_pdf", "--headless",
                      "--convert-to", "pdf", "--outdir", dir + "/pdf", file});
    ASSERT_TRUE(p.waitForFinished(120000)) << p.errorString().toStdString();
    const QString pdf = dir + "/pdf/foto.pdf";
    // The converter may finish without having made a file, so its output is looked for rather than
    // inferred from the process ending.
    ASSERT_TRUE(QFile::exists(pdf)) << p.readAllStandardError().toStdString();
    QProcess testo;
    // The "-" sends the text to standard output, where it is read back without a second file.
    testo.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(testo.waitForFinished(60000));
    const QString parole = QString::fromUtf8(testo.readAllStandardOutput());
    // Looks for pieces instead of the whole text, since the spacing depends on page layout. "3/3"
    // shows that the heading of the last record got through.
    for (const char* atteso : {"titolo: Mare", "titolo: Monte", "titolo: Schizzo", "3/3"})
        EXPECT_TRUE(parole.contains(atteso)) << atteso;
    QProcess immagini;
    immagini.start("pdfimages", {"-list", pdf});
    ASSERT_TRUE(immagini.waitForFinished(60000));
    // A header of two lines, then one line per picture.
    const QStringList elenco =
        QString::fromUtf8(immagini.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(elenco.size(), 2 + 2) << elenco.join('\n').toStdString();
}

// A picture the document cannot hold (a WMF, a damaged file, a missing one) is left out of
// the file as before, and the export names it: each path once, in the order met, blank
// values aside.
TEST_F(RtfEsportato, ImmaginiOmesseElencateUnaVoltaInOrdine) {
    const QString dir = testenv::root();
    QImage foto(20, 10, QImage::Format_RGB32);
    foto.fill(Qt::darkGreen);
    ASSERT_TRUE(foto.save(dir + "/mare.jpg", "JPEG"));
    const QString wmf = testenv::writeFile("schizzo.wmf", QByteArray("\xD7\xCD\xC6\x9A", 4));
    const QString rotta = testenv::writeFile("rotta.png", "non è un'immagine");
    const QString sparita = dir + "/sparita.png";
    Archivio a(colImmagini);
    auto rs = a.tabella();
    // The WMF comes first and again last, to show that a repeated path is named once. Of the six
    // values, mare.jpg can be embedded and the blank one is no path, which leaves the WMF, the
    // damaged file and the missing one, in that order.
    const struct {
        const char* titolo;
        QString immagine;
    } righe[] = {{"Schizzo", wmf}, {"Mare", dir + "/mare.jpg"},
                 {"Rotta", rotta}, {"Sparita", sparita},
                 {"Vuota", "  "},  {"Ancora", wmf}};
    for (const auto& r : righe) {
        rs->AddNew();
        rs->Fields("titolo") = QString(r.titolo);
        rs->Fields("immagine") = r.immagine;
        rs->Update();
    }
    rs->MoveFirst();

    struct Caso {
        const char* nome;
        AmbitoEsportazione ambito;
        QStringList attese;
    };
    // The Record case expects the WMF alone because the set stands on the first row.
    for (const Caso& c : {Caso{"collezione", AmbitoEsportazione::Collezione, {wmf, rotta, sparita}},
                          Caso{"record", AmbitoEsportazione::Record, {wmf}}}) {
        SCOPED_TRACE(c.nome);
        const QString file = dir + "/omesse.rtf";
        // Filled beforehand, to show that the export replaces the caller's list instead of adding
        // to it.
        QStringList omesse{"da sostituire"};
        ASSERT_EQ(EsportaSuFile(FormatoEsportazione::Rtf, c.ambito, *rs, colImmagini, "%R/%T", file,
                                &omesse),
                  EsitoEsportazione::Ok);
        EXPECT_EQ(omesse, c.attese);
        // The document is the one made without asking which pictures were left out.
        EXPECT_EQ(esportazioni::leggiFile(file),
                  DocumentoRtf(c.ambito, *rs, colImmagini, "%R/%T").Rtf());
        // The next case depends on this too: a set left elsewhere would make the Record scope
        // export another row.
        EXPECT_EQ(rs->Fields("titolo").Value().toString(), "Schizzo") << "still on its record";
    }

    // An export whose file cannot be written reports that, not the pictures.
    testenv::writeFile("file-normale", "x");
    QStringList omesse;
    // The path treats a regular file as a folder, so opening it fails whatever permissions the
    // user running the test has.
    EXPECT_EQ(EsportaSuFile(FormatoEsportazione::Rtf, AmbitoEsportazione::Collezione, *rs,
                            colImmagini, {}, dir + "/file-normale/omesse.rtf", &omesse),
              EsitoEsportazione::ErroreScrittura);
    EXPECT_TRUE(omesse.isEmpty());
}

// Covers no picture (an empty message), the singular wording, and a list cut after five paths:
// with seven, five are named and 7 - 5 = 2 are counted in the last line. Lines are separated by a
// bare carriage return.
TEST(MessaggioImmaginiOmesse, QuanteEQuali) {
    QStringList sette;
    for (int i = 1; i <= 7; ++i)
        sette << QString("/foto/%1.wmf").arg(i);
    struct Caso {
        const char* nome;
        QStringList omesse;
        QString atteso;
    } casi[] = {
        {"nessuna", {}, ""},
        {"una",
         {"/foto/a.wmf"},
         "Esportazione eseguita senza 1 immagine non leggibile:\r/foto/a.wmf"},
        {"sette", sette,
         "Esportazione eseguita senza 7 immagini non leggibili:\r/foto/1.wmf\r/foto/2.wmf"
         "\r/foto/3.wmf\r/foto/4.wmf\r/foto/5.wmf\r... e altre 2."},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(MessaggioImmaginiOmesse(c.omesse), c.atteso) << c.nome;
}

// Numbers past the 16-bit range count on, and the whole document is written.
TEST_F(RtfEsportato, PiuDi32768Record) {
    // Three more than 32767, the largest signed 16-bit number.
    constexpr int kTotale = 32770;
    Archivio a(colMonete);
    {
        // One transaction around all the inserts spares a commit per row. It is committed before
        // the recordset is opened below.
        dao::Transaction t(a.db());
        for (int i = 0; i < kTotale; ++i)
            a.db().Execute("INSERT INTO Monete (paese, anno) VALUES (?, ?)",
                           {QString("Paese %1").arg(i + 1), 1900 + i % 100});
        t.Commit();
    }
    auto rs = a.tabella();
    rs->MoveFirst();
    const Lettore l(EsportazioneRtf(AmbitoEsportazione::Collezione, *rs, colMonete, "%R/%T"));
    const auto& p = l.paragrafi();
    // A record takes 9 paragraphs here, two of heading and seven fields, so the total is 32770 * 9
    // + 1 = 294931.
    ASSERT_EQ(p.size(), std::size_t(kTotale) * 9 + 1);
    EXPECT_EQ(p[1].testo(), "1/32770");
    // The last record's block starts at 32769 * 9 = 294921; its number is one paragraph further on
    // and its first field two.
    EXPECT_EQ(p[std::size_t(kTotale - 1) * 9 + 1].testo(), "32770/32770");
    EXPECT_EQ(p[std::size_t(kTotale - 1) * 9 + 2].testo(), "paese: Paese 32770");
    // Positions count from 0, so the set is back on the first record after the whole pass.
    EXPECT_EQ(rs->AbsolutePosition(), 0);
}

} // namespace
