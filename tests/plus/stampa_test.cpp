/*
 * Checks the printed layouts of a collection, one record per page or a table, and the plain text
 * of a single record. Most positions are checked on a recording surface with round metrics, where
 * each expected number can be worked out by hand. The same layouts then go through the print
 * preview and the record window to real PDF files, which pdftotext turns back into text. That tool
 * must be installed for those tests to pass.
 */
#include "platform/dialogs.h"
#include "plus/modello.h"
#include "plus/stampa.h"
#include "plus/ui/form1.h"
#include "plus/ui/frmpreview.h"
#include "plus/ui/frmrecord.h"
#include "plus_fixture.h"
#include "support/testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <ostream>

namespace {

// A surface that records what a print draws, with fixed metrics: every character 5 units
// wide (so print column n starts at 5 (n - 1)), lines 10 high, pages 400 x 300.
class Registratore : public SuperficieStampa {
public:
    // The compiler-made comparison covers every member, so whole lists can be compared at once,
    // with their order. Positions are compared exactly, which works because the metrics are whole
    // numbers.
    struct Tratto {
        int pagina;
        double x, y;
        QString testo; // "<line to x2>" or "<picture>" for the other kinds
        bool operator==(const Tratto&) const = default;
    };
    std::vector<Tratto> tratti;
    std::map<QString, double> immagini; // readable pictures and their heights
    // False makes the surface act as the preview, which shows the first record and ends no job.
    bool stampante = true;
    double altezzaPagina = 300;
    int pagina = 1, pagineFinite = 0;
    bool finito = false;

    bool Stampante() const override { return stampante; }
    double ScaleWidth() const override { return 400; }
    double ScaleHeight() const override { return altezzaPagina; }
    double TextWidth(const QString& t) const override { return 5.0 * t.size(); }
    double TextHeight() const override { return 10; }
    double LarghezzaColonna() const override { return 5; }
    // A path that is not in the map counts as unreadable, and the layout then prints the path
    // itself. For a readable one the height goes back to the caller, which moves down by it;
    // nothing moves here.
    std::optional<double> Immagine(const QString& percorso) override {
        const auto i = immagini.find(percorso);
        if (i == immagini.end())
            return std::nullopt;
        tratti.push_back({pagina, CurrentX, CurrentY, "<picture>"});
        return i->second;
    }
    // Starts again at the top left, so positions on each page count from 0.
    EsitoStampa NewPage() override {
        ++pagineFinite;
        ++pagina;
        CurrentX = CurrentY = 0;
        return EsitoStampa::Ok;
    }
    EsitoStampa EndDoc() override {
        finito = true;
        return EsitoStampa::Ok;
    }
    // Texts only, as (page, x, y, text).
    std::vector<Tratto> testi() const {
        std::vector<Tratto> out;
        for (const Tratto& t : tratti)
            if (!t.testo.startsWith('<'))
                out.push_back(t);
        return out;
    }

protected:
    void disegnaTesto(double x, double y, const QString& t) override {
        tratti.push_back({pagina, x, y, t});
    }
    void disegnaLinea(double x, double y, double x2) override {
        tratti.push_back({pagina, x, y, QStringLiteral("<line to %1>").arg(x2)});
    }
};

// GoogleTest finds this by the namespace of its argument, so it has to stay in the same one as the
// class. It makes a failed comparison print page, position and text instead of raw bytes.
void PrintTo(const Registratore::Tratto& t, std::ostream* os) {
    *os << "p" << t.pagina << " (" << t.x << "," << t.y << ") " << t.testo.toStdString();
}

// Three books; fields made in an order other than their names', one without a caption and
// one picture that exists, is missing, or is not given.
class Stampa : public DatabasePlus {
protected:
    void SetUp() override {
        DatabasePlus::SetUp();
        c = CreaCollezione("Libri", "");
        const qint32 titolo = aggiungiCampo(c, {.nome = "titolo", .etichetta = "Titolo"});
        const qint32 copertina =
            aggiungiCampo(c, {.nome = "copertina", .tipo = "image", .etichetta = "Copertina"});
        const qint32 anno = aggiungiCampo(c, {.nome = "anno"});
        const qint32 autore = aggiungiCampo(c, {.nome = "Autore", .etichetta = "Di"});
        foto = testenv::root() + "/dune.png";
        QImage immagine(96, 48, QImage::Format_RGB32);
        immagine.fill(Qt::darkBlue);
        immagine.save(foto);
        // The covers are a file that exists, a path that cannot be read and no path at all. The
        // second author is 32 characters, 160 units, wider than a column of the table.
        const struct {
            const char* titolo;
            QString copertina;
            const char* anno;
            const char* autore;
        } libri[] = {
            {"Dune", foto, "1965", "Herbert"},
            {"Solaris", "C:\\libri\\solaris.jpg", "1961", "Stanislaw Lem, scrittore polacco"},
            {"Ubik", "", "1969", "Dick"}};
        for (int i = 0; i < 3; ++i) {
            aggiungiValore(titolo, i + 1, libri[i].titolo);
            aggiungiValore(copertina, i + 1, libri[i].copertina);
            aggiungiValore(anno, i + 1, libri[i].anno);
            aggiungiValore(autore, i + 1, libri[i].autore);
        }
    }
    qint32 c = 0;
    QString foto;
    dialogs::ScriptGuard script;
};

} // namespace

TEST_F(Stampa, TheRecordLayoutPrintsOneRecordPerPageWithNumbersAndPictures) {
    // Declares the one readable picture as 50 units high; the surface does not open the file.
    Registratore r;
    r.immagini[foto] = 50;
    ASSERT_EQ(StampaCollezioneSchede(r, c, true, true), EsitoStampa::Ok);
    using T = Registratore::Tratto;
    // "Record 1 di 3" has 13 characters, 65 units, and ends at the right edge: 400 - 65 = 335.
    // Values start at 5 * (30 - 1) = 145. After the picture at 40 the next field is at 100: 50 for
    // its height and 10 for the line. The names sort with letter case aside, so Autore comes
    // second although its caption is "Di".
    const std::vector<T> atteso = {
        {1, 335, 0, "Record 1 di 3"},
        {1, 20, 10, "<line to 400>"},
        // fields in the order of their names; values at print column 30
        {1, 20, 20, "anno:"},
        {1, 145, 20, "1965"},
        {1, 20, 30, "Di:"},
        {1, 145, 30, "Herbert"},
        {1, 20, 40, "Copertina:"},
        {1, 145, 40, "<picture>"},
        {1, 20, 100, "Titolo:"},
        {1, 145, 100, "Dune"},
        {2, 335, 0, "Record 2 di 3"},
        {2, 20, 10, "<line to 400>"},
        {2, 20, 20, "anno:"},
        {2, 145, 20, "1961"},
        {2, 20, 30, "Di:"},
        {2, 145, 30, "Stanislaw Lem, scrittore polacco"},
        {2, 20, 40, "Copertina:"},
        {2, 145, 40, "C:\\libri\\solaris.jpg"}, // a picture that cannot be read: its path
        {2, 20, 50, "Titolo:"},
        {2, 145, 50, "Solaris"},
    };
    // Compares the first two pages only. The shorter of the two lengths is taken so that a print
    // with too few pieces fails the comparison instead of reading past the end.
    const std::vector<T> prime(r.tratti.begin(),
                               r.tratti.begin() + std::min(r.tratti.size(), atteso.size()));
    EXPECT_EQ(prime, atteso);
    // Ubik has no cover, yet its title is at 50 and not 40: the empty field still takes its line.
    EXPECT_EQ(r.testi().back(), (T{3, 145, 50, "Ubik"}));
    // The last record ends its page as well. On a real printer this must not give an empty sheet,
    // which the PDF test checks.
    EXPECT_EQ(r.pagineFinite, 3);
    EXPECT_TRUE(r.finito);

    // Without numbers the record starts with an empty line and no rule; without pictures
    // the path is printed. The preview shows the first record only and ends no job.
    Registratore anteprima;
    anteprima.stampante = false;
    anteprima.immagini[foto] = 50;
    StampaCollezioneSchede(anteprima, c, false, false);
    EXPECT_EQ(anteprima.tratti.front(), (T{1, 20, 10, "anno:"}));
    EXPECT_EQ(anteprima.tratti[4], (T{1, 20, 30, "Copertina:"}));
    EXPECT_EQ(anteprima.tratti[5], (T{1, 145, 30, foto}));
    EXPECT_EQ(anteprima.tratti.back(), (T{1, 145, 40, "Dune"}));
    EXPECT_EQ(anteprima.pagineFinite, 0);
    EXPECT_FALSE(anteprima.finito);
}

TEST_F(Stampa, TheTabularLayoutPutsRecordsInColumnsUnderOneHeader) {
    Registratore r;
    ASSERT_EQ(StampaCollezioneTabulare(r, c), EsitoStampa::Ok);
    using T = Registratore::Tratto;
    // Columns start 25 characters apart, at print columns 1, 25, 50 and 75, so at 0, 120, 245 and
    // 370. The long author ends at 120 + 160 = 280, past 245, so the rest of that record goes on
    // the next line. An empty cover draws nothing and keeps its place.
    const std::vector<T> atteso = {
        {1, 0, 0, "anno"},
        {1, 120, 0, "Di"},
        {1, 245, 0, "Copertina"},
        {1, 370, 0, "Titolo"},
        {1, 0, 10, "<line to 400>"},
        {1, 0, 20, "1965"},
        {1, 120, 20, "Herbert"},
        {1, 245, 20, "dune.png"}, // the file name only
        {1, 370, 20, "Dune"},
        {1, 0, 30, "1961"},
        {1, 120, 30, "Stanislaw Lem, scrittore polacco"},
        {1, 245, 40, "solaris.jpg"}, // pushed to the next line by the wider value
        {1, 370, 40, "Solaris"},
        {1, 0, 50, "1969"},
        {1, 120, 50, "Dick"},
        {1, 370, 50, "Ubik"},
    };
    EXPECT_EQ(r.tratti, atteso);
    EXPECT_EQ(r.pagineFinite, 0);
    EXPECT_TRUE(r.finito);

    // On a short page the lines go on on the next one; the header is not repeated.
    Registratore corta;
    // Lines at 0, 10 and 20 fit in 35 units; one at 30 would end at 40. The table's six lines
    // therefore split three and three, and the last, at 50 on a full page, is at 20 on page 2.
    corta.altezzaPagina = 35;
    StampaCollezioneTabulare(corta, c);
    EXPECT_EQ(corta.testi().back(), (T{2, 370, 20, "Ubik"}));
    for (const T& t : corta.tratti)
        EXPECT_LE(t.y + 10, 35) << t.testo.toStdString();

    // Fields without records: nothing drawn, the job ended with nothing in it.
    const qint32 vuota = CreaCollezione("Vuota", "");
    aggiungiCampo(vuota, {.nome = "x"});
    for (bool tabella : {false, true}) {
        Registratore niente;
        // Chooses the layout to call; the results are not used.
        tabella ? StampaCollezioneTabulare(niente, vuota)
                : StampaCollezioneSchede(niente, vuota, true, true);
        EXPECT_TRUE(niente.tratti.empty());
        EXPECT_TRUE(niente.finito);
    }
}

TEST_F(Stampa, PrintingToPdfGivesOnePagePerRecordAndReportsFailures) {
    frmPreview p;
    p.CurrTabella = c;
    const QString pdf = testenv::root() + "/libri.pdf";
    // The .pdf ending makes QPrinter write a PDF file, so no printer is needed.
    p.Stampante().setOutputFileName(pdf);
    p.cmdStampa->click();
    ASSERT_EQ(script->count("msgbox"), 0);
    QProcess testo;
    testo.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(testo.waitForFinished(testenv::kAttesa));
    const QString letto = QString::fromUtf8(testo.readAllStandardOutput());
    // pdftotext ends each page with a form feed, so three pages split into four pieces, the last
    // of them empty.
    QStringList pagine = letto.split('\f');
    ASSERT_EQ(pagine.size(), 4) << letto.toStdString(); // three pages, no empty one after
    EXPECT_TRUE(pagine[3].trimmed().isEmpty());
    const char* titoli[] = {"Dune", "Solaris", "Ubik"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(pagine[i].contains(QStringLiteral("Record %1 di 3").arg(i + 1)));
        EXPECT_TRUE(pagine[i].contains(titoli[i])) << pagine[i].toStdString();
    }
    EXPECT_TRUE(pagine[1].contains("C:\\libri\\solaris.jpg"));
    EXPECT_FALSE(pagine[0].contains("dune.png")); // drawn as a picture

    // The table prints on one page.
    p.Tabulare->click();
    // The printer still has the same file name, so the table replaces the first file.
    p.cmdStampa->click();
    testo.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(testo.waitForFinished(testenv::kAttesa));
    pagine = QString::fromUtf8(testo.readAllStandardOutput()).split('\f');
    // One page and the empty piece after it.
    ASSERT_EQ(pagine.size(), 2);
    EXPECT_TRUE(pagine[0].contains("solaris.jpg"));

    // A file the printer cannot write is reported.
    p.Stampante().setOutputFileName(testenv::root() + "/manca/libri.pdf");
    p.cmdStampa->click();
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->last()->Title, "Errore...");
    EXPECT_TRUE(script->last()->Prompt.startsWith("La stampa non è riuscita"));

    // Without any printer and no file chosen the user is told where to choose one.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        p.Stampante().setOutputFileName({});
        p.Stampante().setOutputFormat(QPrinter::NativeFormat);
        p.cmdStampa->click();
        ASSERT_EQ(script->count("msgbox"), 2);
        EXPECT_EQ(script->last()->Title, "Attenzione...");
        EXPECT_TRUE(script->last()->Prompt.startsWith("Nessuna stampante disponibile"));
    }
}

TEST_F(Stampa, ThePreviewRedrawsForEachChoiceAndTheManagerOpensIt) {
    // Counts the pixels that are not white, so 0 means an empty page.
    const auto inchiostro = [](const QImage& i) {
        int n = 0;
        for (int y = 0; y < i.height(); ++y)
            for (int x = 0; x < i.width(); ++x)
                n += i.pixel(x, y) != qRgb(255, 255, 255);
        return n;
    };
    Form1 m;
    // Nothing is selected yet, so the menu shows a message and no preview.
    m.mnuStampa->trigger();
    EXPECT_EQ(script->last("msgbox")->Prompt, "Selezionare una Collezione dall'apposita Lista!");

    CaricaListaCollezioni(m.List1);
    m.List1->setCurrentRow(0);
    QImage schede, tabella, senzaNumeri, riattivata;
    // Both start opposite to what is expected, so the checks fail if the timer's code does not get
    // to set them.
    bool abilitate = true, riabilitate = false;
    // The menu action returns only when the preview closes. The timer is therefore set before it
    // and fires inside the preview's own event loop, and the last click there closes the window so
    // that the test can go on.
    QTimer::singleShot(0, [&] {
        auto* p = qobject_cast<frmPreview*>(QApplication::activeModalWidget());
        ASSERT_TRUE(p);
        EXPECT_EQ(p->windowTitle(), "Anteprima di Stampa...");
        EXPECT_EQ(p->CurrTabella, c);
        schede = p->Pic1->Immagine();
        p->Tabulare->click();
        tabella = p->Pic1->Immagine();
        // With "or" here and "and" below, both boxes must be off with the table and both on again
        // without it.
        abilitate = p->Immagini->isEnabled() || p->NumeroRecord->isEnabled();
        p->Tabulare->click();
        riabilitate = p->Immagini->isEnabled() && p->NumeroRecord->isEnabled();
        riattivata = p->Pic1->Immagine();
        p->NumeroRecord->click();
        senzaNumeri = p->Pic1->Immagine();
        p->cmdAnnulla->click();
    });
    m.mnuStampa->trigger();
    EXPECT_GT(inchiostro(schede), 0);
    EXPECT_NE(tabella, schede);
    EXPECT_FALSE(abilitate);
    EXPECT_TRUE(riabilitate);
    // Turning the table off gives back the very same picture, so the other choices were kept.
    EXPECT_EQ(riattivata, schede);
    EXPECT_NE(senzaNumeri, schede);

    frmPreview vuota;
    vuota.CurrTabella = CreaCollezione("Vuota", "");
    // Redraws directly, without showing the window. The collection has no fields, so the page
    // stays white.
    vuota.Ridisegna();
    EXPECT_EQ(inchiostro(vuota.Pic1->Immagine()), 0);
}

TEST_F(Stampa, TheRecordWindowPrintsTheRecordAsTextAfterAnEmptyLine) {
    Registratore r;
    EXPECT_EQ(StampaTestoRecord(r, {}), EsitoStampa::Ok);
    EXPECT_TRUE(r.tratti.empty());
    EXPECT_FALSE(r.finito) << "an empty text starts no job";

    // The first line starts at 10, below the empty line, and each line break in the text moves
    // down by another 10.
    EXPECT_EQ(StampaTestoRecord(r, "Titolo: Dune\r\nDi: Herbert"), EsitoStampa::Ok);
    const std::vector<Registratore::Tratto> attesi = {{1, 0, 10, "Titolo: Dune"},
                                                      {1, 0, 20, "Di: Herbert"}};
    EXPECT_EQ(r.testi(), attesi);
    EXPECT_TRUE(r.finito);

    // Through the window's menu, to a PDF file.
    const QString pdf = testenv::root() + "/record.pdf";
    // The hook gets the printer before printing and sends the output to a file. It is static and
    // captures a local variable, so it is cleared right after use; left set, it would outlive the
    // path it refers to.
    frmRecord::StampaPdf = [&](QPrinter& p) { p.setOutputFileName(pdf); };
    Form1 m;
    frmRecord* finestra = ApriFinestraRecord(&m, c, 2);
    // The test deletes the window itself at the end, so closing must not do it first.
    finestra->setAttribute(Qt::WA_DeleteOnClose, false);
    finestra->mnuStampa->trigger();
    frmRecord::StampaPdf = nullptr;
    EXPECT_EQ(script->count("msgbox"), 0);
    QProcess testo;
    testo.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(testo.waitForFinished(testenv::kAttesa));
    const QString letto = QString::fromUtf8(testo.readAllStandardOutput());
    EXPECT_TRUE(letto.contains("Solaris")) << letto.toStdString();
    EXPECT_TRUE(letto.contains("Stanislaw Lem")) << letto.toStdString();
    delete finestra;
}

TEST_F(Stampa, EachLineOfAValuePrintsOnALineOfItsOwnWrappedWithinThePage) {
    const qint32 note = CreaCollezione("Note", "");
    const qint32 testo = aggiungiCampo(note, {.nome = "testo", .tipo = "memo"});
    // Thirty times seven characters, less the trimmed last blank.
    const QString lunga = QString("parola ").repeated(30).trimmed(); // 209 characters
    aggiungiValore(testo, 1, "prima riga\r\nseconda riga\nterza riga");
    aggiungiValore(testo, 2, lunga);
    aggiungiValore(testo, 3, QString(120, 'x')); // no blank to wrap at

    Registratore r;
    ASSERT_EQ(StampaCollezioneSchede(r, note, false, false), EsitoStampa::Ok);
    using T = Registratore::Tratto;
    std::vector<T> pagina1, pagina2, pagina3;
    // One record per page, so the page number tells which value a piece belongs to.
    for (const T& t : r.testi())
        (t.pagina == 1 ? pagina1 : t.pagina == 2 ? pagina2 : pagina3).push_back(t);
    // Both kinds of line break end a line. The further lines start under the value, at column 30,
    // and the field's name is not repeated.
    EXPECT_EQ(pagina1, (std::vector<T>{{1, 20, 10, "testo:"},
                                       {1, 145, 10, "prima riga"},
                                       {1, 145, 20, "seconda riga"},
                                       {1, 145, 30, "terza riga"}}));
    // 255 units from column 30 to the edge hold 51 characters: the words wrap at a blank.
    QString riletta;
    // Piece 0 is the field's name. The others joined must give the value back unchanged, so each
    // line keeps the blank it was broken at. Seven words take 49 characters and an eighth would
    // not fit in 51, so 209 characters make four full lines and one of 13.
    for (size_t i = 1; i < pagina2.size(); ++i) {
        EXPECT_EQ(pagina2[i].x, 145) << i;
        EXPECT_EQ(pagina2[i].y, 10 + 10 * double(i - 1)) << i;
        EXPECT_LE(pagina2[i].x + 5 * pagina2[i].testo.size(), 400) << i;
        riletta += pagina2[i].testo;
    }
    EXPECT_EQ(riletta, lunga);
    EXPECT_EQ(pagina2.size(), 1 + 5u);
    // 120 characters without a blank are cut at the edge: 51, 51 and 18.
    ASSERT_EQ(pagina3.size(), 1 + 3u);
    EXPECT_EQ(pagina3[1].testo, QString(51, 'x'));
    EXPECT_EQ(pagina3[3].testo, QString(18, 'x'));

    // The same on paper: a PDF read back keeps the lines apart.
    frmPreview p;
    p.CurrTabella = note;
    const QString pdf = testenv::root() + "/note.pdf";
    p.Stampante().setOutputFileName(pdf);
    // Without the record number, the first line read back is that of the first value.
    p.NumeroRecord->setChecked(false);
    p.cmdStampa->click();
    ASSERT_EQ(script->count("msgbox"), 0);
    QProcess lettore;
    lettore.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(lettore.waitForFinished(60000));
    const QString letto = QString::fromUtf8(lettore.readAllStandardOutput());
    QStringList righe;
    // The -layout option pads lines with blanks to keep their place on the page, so they are
    // trimmed before comparing.
    for (const QString& riga : letto.split('\n'))
        if (!riga.trimmed().isEmpty())
            righe << riga.trimmed();
    ASSERT_GE(righe.size(), 3) << letto.toStdString();
    EXPECT_TRUE(righe[0].endsWith("prima riga")) << letto.toStdString();
    EXPECT_EQ(righe[1], "seconda riga") << letto.toStdString();
    EXPECT_EQ(righe[2], "terza riga") << letto.toStdString();
    EXPECT_FALSE(letto.contains("rigaseconda"));
    // The long value wraps: no printed line runs past the page, so every word is there.
    const QStringList pagine = letto.split('\f');
    ASSERT_GE(pagine.size(), 3);
    // Wrapped lines are joined by single blanks before the words are counted.
    EXPECT_EQ(QString(pagine[1]).simplified().count("parola"), 30) << pagine[1].toStdString();
    // Keeps just the letters x, so line breaks and the field's name, which has no x, do not
    // disturb the count.
    EXPECT_EQ(QString(pagine[2]).remove(QRegularExpression("[^x]")).size(), 120);
}
