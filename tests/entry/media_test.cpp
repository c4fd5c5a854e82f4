// The entry window's browse, scan and song buttons, the pictures page's zoom and the address
// book's links.

#include "entry/collegamenti.h"
#include "platform/audio.h"
#include "platform/dialogs.h"
#include "profilo.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// The scan, tag editor and song tree hooks are static members of frmInserimento, so a value set in
// one test would still be there for the next. The fixture clears them after each test and gives
// each test its own scripted dialogs.
class Media : public Profilo {
protected:
    // The hooks set by the tests are lambdas that capture locals of the test body by reference.
    // Those locals are gone by now, so the hooks are dropped first, before the base class does its
    // own cleanup and could reach them.
    void TearDown() override {
        frmInserimento::ACQUISISCI = nullptr;
        frmInserimento::ApriEditorTag = nullptr;
        frmInserimento::ApriAlberoMp3 = nullptr;
        Profilo::TearDown();
    }
    // Answers are queued here before a click and the requests that were made are read back from
    // here afterwards. As a member it covers the whole test body.
    dialogs::ScriptGuard script;
};

// The members are QPushButton pointers; reach them through their base.
template <QPushButton* frmInserimento::*M> QAbstractButton* leggi(frmInserimento& f) {
    // The member pointer is a template argument, so each button gets a plain function of its own,
    // and all of them share one type that fits Famiglia::bottone.
    return f.*M;
}

// Ties a button to the text box it fills. The collection and box number are passed to Casella() to
// find that box.
struct Famiglia {
    const char* nome;
    // A function taking the window, not a button pointer, because the tables below are built at
    // namespace scope, before a test has its window.
    QAbstractButton* (*bottone)(frmInserimento&);
    int collezione;
    int casella;
};

// The picture boxes only. The song box uses another file filter and is checked separately after
// the loop.
const std::vector<Famiglia> sfoglia = {
    {"cmdBroweFilm", leggi<&frmInserimento::cmdBroweFilm>, colFilm, 5},
    {"Command3", leggi<&frmInserimento::Command3>, colVideoGiochi, 5},
    {"Command4", leggi<&frmInserimento::Command4>, colCartoline, 4},
    {"Command5", leggi<&frmInserimento::Command5>, colFrancobolli, 5},
    {"Command6", leggi<&frmInserimento::Command6>, colSchedeTelefoniche, 4},
    {"cmdBrowseKinder", leggi<&frmInserimento::cmdBrowseKinder>, colOviniKinder, 1},
    {"cmdBrowseLibri", leggi<&frmInserimento::cmdBrowseLibri>, colLibri, 7},
    {"cmdBrowseImmagini", leggi<&frmInserimento::cmdBrowseImmagini>, colImmagini, 3},
    {"cmdBrowseFumetti", leggi<&frmInserimento::cmdBrowseFumetti>, colFumetti, 14},
};

// Row for row the same collection and box pairs as in sfoglia: a picture's browse and scan buttons
// fill the same box.
const std::vector<Famiglia> scan = {
    {"cmdScanFilm", leggi<&frmInserimento::cmdScanFilm>, colFilm, 5},
    {"cmdScanGame", leggi<&frmInserimento::cmdScanGame>, colVideoGiochi, 5},
    {"cmdScanCartoline", leggi<&frmInserimento::cmdScanCartoline>, colCartoline, 4},
    {"cmdScanBolli", leggi<&frmInserimento::cmdScanBolli>, colFrancobolli, 5},
    {"cmdScanTelef", leggi<&frmInserimento::cmdScanTelef>, colSchedeTelefoniche, 4},
    {"cmdScanOvini", leggi<&frmInserimento::cmdScanOvini>, colOviniKinder, 1},
    {"cmdScanLibri", leggi<&frmInserimento::cmdScanLibri>, colLibri, 7},
    {"cmdScanImmagini", leggi<&frmInserimento::cmdScanImmagini>, colImmagini, 3},
    {"cmdScanFumetti", leggi<&frmInserimento::cmdScanFumetti>, colFumetti, 14},
};

// Each button is clicked twice, once for each queued answer. The second click must leave what the
// first one wrote.
TEST_F(Media, BrowseButtonsTrimTheChosenPathAndKeepTheBoxOnCancel) {
    for (const Famiglia& b : sfoglia) {
        SCOPED_TRACE(b.nome);
        CasellaTesto* box = f().Casella(b.collezione, b.casella);
        box->setText("/vecchia.jpg");
        // Answers are taken in order: one path, then a cancel.
        script->fileAnswers.push_back("  /foto/la mia foto.jpg \t");
        // An empty string is how the scripted file dialog reports a cancel.
        script->fileAnswers.push_back("");
        // Without this, last("file") could find the request of the previous row, and a button that
        // opens no dialog would still pass.
        script->shown.clear();
        b.bottone(f())->click();
        EXPECT_EQ(box->Text(), "/foto/la mia foto.jpg");
        const auto* r = script->last("file");
        // Stops here if no dialog was opened, since the lines below read through the pointer.
        ASSERT_NE(r, nullptr);
        EXPECT_FALSE(r->File.Save);
        EXPECT_EQ(r->File.InitialFolder, PercorsoProgramma);
        // The exact count also protects the access to Filters[0] that follows.
        ASSERT_EQ(r->File.Filters.size(), 1);
        // Only what the preview can show: no metafiles.
        EXPECT_EQ(r->File.Filters[0].Description, "Immagini supportate (jpg, gif, bmp)");
        EXPECT_EQ(r->File.Filters[0].Pattern, "*.jpg;*.gif;*.bmp");

        b.bottone(f())->click(); // cancelled
        EXPECT_EQ(box->Text(), "/foto/la mia foto.jpg");
    }

    f().txtCanzoni[6]->setText("/a.mp3");
    script->fileAnswers.push_back(" /musica/b.mp3 ");
    // Trimming turns these three blanks into an empty path, which must count as a cancel and not
    // clear the box.
    script->fileAnswers.push_back("   ");
    f().cmdBrowseCanzoni->click();
    EXPECT_EQ(f().txtCanzoni[6]->Text(), "/musica/b.mp3");
    ASSERT_EQ(script->last("file")->File.Filters.size(), 1);
    EXPECT_EQ(script->last("file")->File.Filters[0].Description, "File MP3");
    EXPECT_EQ(script->last("file")->File.Filters[0].Pattern, "*.mp3");
    f().cmdBrowseCanzoni->click(); // only blanks chosen
    EXPECT_EQ(f().txtCanzoni[6]->Text(), "/musica/b.mp3");
}

// Covers the buttons without a scanner hook, then four outcomes for each one: cancelled, failed
// without a cause, failed with a cause, and done.
TEST_F(Media, ScanButtonsWaitForTheScannerAndReportAFailedScan) {
    for (const Famiglia& b : scan)
        EXPECT_FALSE(b.bottone(f())->isEnabled()) << b.nome;

    // One scripted scan result: the two output arguments of the hook and the path it returns.
    struct Risposta {
        bool annulla;
        QString percorso;
        QString errore;
    };
    std::vector<Risposta> risposte;
    // Hands out the answers from the front, one per click. The answer is copied before erase(),
    // which would invalidate a reference to it. front() needs a non-empty vector, so every click
    // below must have its queued answer.
    frmInserimento::ACQUISISCI = [&](bool& annulla, QString& errore) {
        const Risposta r = risposte.front();
        risposte.erase(risposte.begin());
        annulla = r.annulla;
        errore = r.errore;
        return r.percorso;
    };
    // The window already exists when the hook is set, so the buttons' state has to be worked out
    // again. Until then they stay disabled.
    f().AbilitaPulsantiMedia();
    for (const Famiglia& b : scan) {
        SCOPED_TRACE(b.nome);
        EXPECT_TRUE(b.bottone(f())->isEnabled());
        CasellaTesto* box = f().Casella(b.collezione, b.casella);
        box->setText("/prima.bmp");
        // The message counts below are cumulative within a row, first 1 and then 2, so every row
        // has to start from none.
        script->shown.clear();
        const QString causa = "Programma di acquisizione non trovato: /velmora-scan";
        // Four answers for the four clicks below, in the same order. An empty path with annulla
        // false is a failure; only annulla tells a cancel from it.
        risposte = {{true, "", ""},
                    {false, "", ""},
                    {false, "", causa},
                    {false, "/scansioni/nuova.bmp", ""}};

        b.bottone(f())->click(); // no source chosen: silence
        EXPECT_TRUE(script->shown.empty());
        EXPECT_EQ(box->Text(), "/prima.bmp");

        b.bottone(f())->click(); // failed, or no name given
        ASSERT_EQ(script->count("msgbox"), 1);
        EXPECT_EQ(script->last("msgbox")->Prompt,
                  "Scansione non effettuata correttamente!\r\nAssicurarsi di aver selezionato la "
                  "periferica di Acquisizione corretta\r\ne che la stessa sia attualmente accesa "
                  "e collegata al computer.");
        EXPECT_EQ(script->last("msgbox")->Title, "Attenzione...");
        EXPECT_EQ(script->last("msgbox")->Style, dialogs::vbOKOnly | dialogs::vbCritical);
        EXPECT_EQ(box->Text(), "/prima.bmp");

        b.bottone(f())->click(); // failed for a known cause: that cause, not the advice
        ASSERT_EQ(script->count("msgbox"), 2);
        EXPECT_EQ(script->last("msgbox")->Prompt,
                  "Scansione non effettuata correttamente!\r\n" + causa);
        EXPECT_EQ(box->Text(), "/prima.bmp");

        b.bottone(f())->click();
        EXPECT_EQ(box->Text(), "/scansioni/nuova.bmp");
    }
}

// Both buttons depend on their hook being set. The tag editor also needs the file named in the
// song box to exist, while the tree takes no file.
TEST_F(Media, TagEditorAndSongTreeOpenOnlyOnceInstalledAndOnAnExistingFile) {
    EXPECT_FALSE(f().cmdEditTagID3->isEnabled());
    EXPECT_FALSE(f().cmdTreeviewMp3->isEnabled());
    std::vector<QString> aperti;
    frmInserimento::ApriEditorTag = [&](const QString& file) { aperti.push_back(file); };
    // The tree hook has no argument, so it leaves a fixed word. One list for both hooks shows the
    // order of the calls as well as their number.
    frmInserimento::ApriAlberoMp3 = [&] { aperti.push_back("albero"); };
    f().AbilitaPulsantiMedia();
    ASSERT_TRUE(f().cmdEditTagID3->isEnabled());

    // The button is enabled but the file is missing: the click must not reach the hook, and the
    // last check shows that no message appears either.
    f().txtCanzoni[6]->setText(testenv::root() + "/manca.mp3");
    f().cmdEditTagID3->click();
    EXPECT_TRUE(aperti.empty());
    const QString file = testenv::writeFile("musica/brano.mp3", "ID3");
    f().txtCanzoni[6]->setText(file);
    f().cmdEditTagID3->click();
    f().cmdTreeviewMp3->click();
    EXPECT_EQ(aperti, (std::vector<QString>{file, "albero"}));
    EXPECT_TRUE(script->shown.empty());
}

// What the playback device was asked, as command strings.
class Registratore : public audio::Dispositivo {
public:
    // Accepts whatever path it is given, so the test needs no real song and the results in the
    // list do not depend on sound hardware.
    bool Apri(const QString&) override { return true; }
    bool Suona() override { return true; }
    QString Modo() const override { return "playing"; }
};

// Compares the full command sequence with its results, so an extra, missing or reordered command
// fails the test.
TEST_F(Media, PlayStopsWhateverPlaysAndStartsTheBoxsFile) {
    audio::FabbricaGuard guard([] { return std::make_unique<Registratore>(); });
    std::vector<QString> comandi;
    f().txtCanzoni[6]->setText("/musica/il brano.mp3");
    // Set after the box has received its path, so whatever that change sends is not in the list.
    // Each entry joins the command and its result.
    audio::ImpostaOsservatore([&](const QString& c, int esito) {
        comandi.push_back(c + " -> " + QString::number(esito));
    });
    f().cmdPlaySong->click();
    f().cmdPlaySong->click();
    f().cmdStopSuona->click();
    f().txtCanzoni[6]->setText("");
    f().cmdPlaySong->click();
    // A play sends four commands: two closes, an open and a play. The first close tells whether a
    // song was open: it gives 263 on the first click and 0 on the second, after a successful open.
    // The stop button and the emptied box send the two closes alone, which makes 4 + 4 + 2 + 2 + 4
    // = 16 entries.
    EXPECT_EQ(comandi, (std::vector<QString>{
                           "close suono -> 263", "close  -> 273",
                           "open \"/musica/il brano.mp3\" alias suono -> 0", "play suono -> 0",
                           // The second play starts the song again from its beginning.
                           "close suono -> 0", "close  -> 273",
                           "open \"/musica/il brano.mp3\" alias suono -> 0", "play suono -> 0",
                           "close suono -> 0", "close  -> 273",
                           // Emptying the box stops playback (nothing plays now).
                           "close suono -> 263", "close  -> 273",
                           // An empty box plays nothing, silently.
                           "close suono -> 263", "close  -> 273", "open \"\" alias suono -> 273",
                           "play suono -> 263"}));
    EXPECT_TRUE(script->shown.empty());
}

// Each click toggles between the picture stretched to the box and the picture at its own size. The
// label may shrink in natural size but must not outgrow the box.
TEST_F(Media, PictureClickSwitchesBetweenFittedAndNaturalSize) {
    Immagine* img = f().ImageImmagini;
    // At 15 twips to the pixel, 4095 / 15 = 273 and 2415 / 15 = 161.
    const QSize box(273, 161); // 4095 by 2415 twips
    EXPECT_TRUE(img->hasScaledContents());
    EXPECT_EQ(img->size(), box);

    // No picture: only the mode changes.
    QTest::mouseClick(img, Qt::LeftButton);
    EXPECT_FALSE(img->hasScaledContents());
    EXPECT_EQ(img->size(), box);
    QTest::mouseClick(img, Qt::LeftButton);
    EXPECT_TRUE(img->hasScaledContents());

    struct Caso {
        QSize figura;
        QSize naturale; // what the picture shows of itself in natural size
    };
    // Width and height are limited separately, each to the smaller of picture and box. The limit
    // is 271 by 159, two pixels less than the label each way, so 600 by 40 shows 271 by 40.
    const Caso casi[] = {
        {{100, 50}, {100, 50}},   // smaller: its own size
        {{600, 400}, {271, 159}}, // larger: cut to the box
        {{600, 40}, {271, 40}},   // wider only
        {{271, 159}, {271, 159}}, // exactly the box
    };
    // Each row begins and ends in fitted mode, so the first click in the loop always switches to
    // natural size.
    for (const Caso& c : casi) {
        QPixmap p(c.figura);
        p.fill(Qt::red);
        img->setPixmap(p);
        QTest::mouseClick(img, Qt::LeftButton);
        EXPECT_FALSE(img->hasScaledContents());
        // The contents area is compared because the label's own size also includes its border.
        EXPECT_EQ(img->contentsRect().size(), c.naturale) << c.figura.width();
        EXPECT_LE(img->width(), box.width());
        EXPECT_LE(img->height(), box.height());
        // With this alignment a picture that is cut shows its top left corner, not its middle.
        EXPECT_TRUE(img->alignment() & Qt::AlignTop);
        EXPECT_TRUE(img->alignment() & Qt::AlignLeft);
        QTest::mouseClick(img, Qt::LeftButton);
        EXPECT_TRUE(img->hasScaledContents());
        // Going back must restore the full box even after a small picture has shrunk the label.
        EXPECT_EQ(img->size(), box);
    }
}

TEST(Collegamenti, OnlyWebAddressesAndSingleMailAddressesBecomeLinks) {
    struct Caso {
        const char* testo;
        const char* link; // "" when refused
    };
    const Caso web[] = {
        {"www.example.com", "http://www.example.com"},
        {"  example.com/pagina?a=1&b=2 ", "http://example.com/pagina?a=1&b=2"},
        {"https://Example.com/x", "https://example.com/x"},
        {"HTTP://example.com", "http://example.com"},
        {"localhost:8080/app", "http://localhost:8080/app"},
        {"http://perché.it/", "http://xn--perch-fsa.it/"},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"mailto:a@b.it", ""},
        {"ftp://example.com", ""},
        {"http:example.com", ""},
        {"http://", ""},
        {"www.example.com\r\nevil", ""},
        {"www.exa mple.com", ""},
        {"//example.com", ""},
    };
    for (const Caso& c : web)
        EXPECT_EQ(LinkWeb(QString::fromUtf8(c.testo)), c.link) << c.testo;

    // The same character is treated differently on each side of the @. Before it, "?" is encoded,
    // so "a?b" becomes "a%3Fb"; after it, "?subject=x" makes the whole text refused. A domain with
    // an empty part or one starting with a hyphen is refused too. Unlike the web links, a
    // non-ASCII domain is percent-encoded.
    const Caso mail[] = {
        {"mario.rossi@example.com", "mailto:mario.rossi@example.com"},
        {" mario@example.com ", "mailto:mario@example.com"},
        {"o'neil+news@example.com", "mailto:o'neil+news@example.com"},
        // Characters that would start headers or another recipient stay in the address.
        {"a&cc=b@example.com", "mailto:a%26cc%3Db@example.com"},
        {"a?b#c%d/e@example.com", "mailto:a%3Fb%23c%25d%2Fe@example.com"},
        {"niccolò@città.it", "mailto:niccol%C3%B2@citt%C3%A0.it"},
        {"mario@example.com?subject=x", ""},
        {"mario@example.com&bcc=x@y.it", ""},
        {"mario@example.com\r\nBcc: x@y.it", ""},
        {"mario@example.com, luigi@example.com", ""},
        {"mario rossi@example.com", ""},
        {"mario", ""},
        {"@example.com", ""},
        {"mario@", ""},
        {"mario@-example.com", ""},
        {"mario@example..com", ""},
        {"mailto:mario@example.com", ""},
    };
    for (const Caso& c : mail)
        EXPECT_EQ(LinkMail(QString::fromUtf8(c.testo)), c.link) << c.testo;
}

// Box 10 holds the mail address and box 12 the web address. A click on their labels must launch
// only what LinkMail and LinkWeb accept.
TEST_F(Media, ContactLinksOpenOnlyWhatTheyAllow) {
    // A QLabel has no click() of its own, so a real mouse event is sent.
    const auto clic = [](QLabel* l) { QTest::mouseClick(l, Qt::LeftButton); };
    f().txtRubrica[10]->setText("");
    f().txtRubrica[12]->setText("");
    clic(f().LabelMail);
    clic(f().lblWeb);
    EXPECT_EQ(script->count("shell"), 0);

    f().txtRubrica[10]->setText("mario@example.com");
    f().txtRubrica[12]->setText("www.example.com");
    clic(f().LabelMail);
    clic(f().lblWeb);
    // Ensures two entries exist before they are indexed. They are in click order, mail first.
    ASSERT_EQ(script->count("shell"), 2);
    EXPECT_EQ(script->shown[0].Prompt, "mailto:mario@example.com");
    EXPECT_EQ(script->shown[1].Prompt, "http://www.example.com");

    f().txtRubrica[10]->setText("mario@example.com?bcc=tutti@example.com");
    f().txtRubrica[12]->setText("file:///home");
    clic(f().LabelMail);
    clic(f().lblWeb);
    // Still the two from before: refused addresses launch nothing and show no message.
    EXPECT_EQ(script->count("shell"), 2);
    EXPECT_EQ(script->count("msgbox"), 0);
}

} // namespace
