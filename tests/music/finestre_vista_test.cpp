// Every window of the main program opens in view at the main window's first-start size:
// the frame itself, each child window and each of their push buttons.

#include "core/impostazioni.h"
#include "core/ui/frmopzioni.h"
#include "core/ui/utilitafinestre.h"
#include "entry/profilo.h"
#include "exchange/ui/frmimporta.h"
#include "exchange/ui/frmimportaimmagini.h"
#include "exchange/ui/importazioni.h"
#include "mainwin/ui/frm1.h"
#include "music/ui/finestremusica.h"
#include "music/ui/frmcddb.h"
#include "music/ui/frmmp3.h"
#include "platform/dialogs.h"
#include "search/risultatiricerca.h"
#include "search/ui/frmfind.h"
#include "search/ui/frmimage.h"
#include "support/vista_prova.h"

#include <QAction>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include <functional>

namespace {

using vistaprova::FuoriVista;

// Opens the main window and its children through their menu commands and handlers, then measures
// whether they can be seen and used. The fixture's apri builds the main window, while inVista,
// FuoriVista and nonUsabile return lists of complaints: an empty list is a pass, and the text
// explains a failure. Several forms are reached through static accessors, so they are unloaded by
// hand before the next main window is built. cornice finds the MDI frame around a form, which Qt
// makes the form's parent, and gives null for a form that is null or has no such frame.
QMdiSubWindow* cornice(QWidget* figlia) {
    return figlia ? qobject_cast<QMdiSubWindow*>(figlia->parentWidget()) : nullptr;
}

class FinestreInVista : public Profilo {
protected:
    void SetUp() override {
        Profilo::SetUp();
        crea(colFilm);
        // Three films give the search results a second row, which the double-click case needs.
        for (int i = 1; i <= 3; ++i)
            aggiungi(colFilm, {{"titolo", QStringLiteral("Film %1").arg(i)}});
        InstallaFinestreMusica();
    }
    void TearDown() override {
        // The CDDB window is unloaded while the main window may still exist. If a test has already
        // deleted the main window, the QPointer is null and the delete below does nothing.
        if (frmCDDB* c = frmCDDB::Caricato())
            c->Scarica(false);
        // The hook set by the picture import case refers to a local variable of that case, so it
        // must not outlive the test.
        MostraFinestraImport = nullptr;
        delete principale;
        frmImage::Scarica();
        RisultatiRicerca::Invalida();
        Profilo::TearDown();
    }
    // The main window as a first start opens it: no size left by a previous session; on
    // the given screen, or the first.
    frm1& apri(QScreen* schermo = nullptr) {
        principale = new frm1;
        // The screen has to be chosen before MDIForm_Load and show, or the window would load and
        // appear on the default one.
        if (schermo)
            principale->setScreen(schermo);
        principale->MDIForm_Load();
        principale->show();
        // An ASSERT would not compile here: it returns without a value, and this function returns
        // a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(principale, 60000));
        return *principale;
    }
    // Lets the children settle where they are placed once their layouts have run.
    static void assesta() {
        // Handling one event can post others, so a single pass may leave layout work undone.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    static QStringList inVista(QWidget* figlia) {
        QMdiSubWindow* s = cornice(figlia);
        // A form that is not loaded or not framed has to be reported, because an empty list would
        // count as in view.
        if (!s)
            return {QStringLiteral("no child window")};
        return FuoriVista(s);
    }
    static frmFind& cercaFilm(frm1& w) {
        w.mnuTrova->trigger();
        frmFind& f = *frmFind::Caricato();
        // value(0) gives null when no entry is called exactly "Film", where indexing the empty
        // list would be undefined.
        f.ListTabelle->setCurrentItem(f.ListTabelle->findItems("Film", Qt::MatchExactly).value(0));
        f.cmdTrova->click();
        return f;
    }

    QPointer<frm1> principale;
    dialogs::ScriptGuard script;
};

TEST_F(FinestreInVista, TheFirstStartFrameHostsItsLargestChildWithinTheScreen) {
    frm1& w = apri();
    const QRect schermo = AreaSchermo(&w);
    EXPECT_TRUE(schermo.contains(w.frameGeometry()))
        << vistaprova::testo(w.frameGeometry()).toStdString();
    // The viewport is the room the children really get, with the main window's menus and borders
    // already taken off.
    const QSize figlie = w.DimensioneFiglie();
    const QSize area = w.Mdi()->viewport()->size();
    // As large as the largest child, unless the screen is smaller: then as large as the screen.
    EXPECT_TRUE(area.width() >= figlie.width() || w.frameGeometry().width() == schermo.width());
    EXPECT_TRUE(area.height() >= figlie.height() || w.frameGeometry().height() == schermo.height());
    // Larger than the old fixed first size, and the user's own size is kept next time.
    EXPECT_GT(w.width(), 9500 / 15);
    // The reference w dangles from here on. The entry window is unloaded as well, so the second
    // start does not meet the form left by the first.
    delete principale;
    frmInserimento::Scarica();
    // Stored sizes count 15 units to the pixel, so 10500 by 7500 comes back as 700 by 500.
    ScriviImpostazione(SezioneUtente(), "MainWidth", "10500");
    ScriviImpostazione(SezioneUtente(), "MainHeight", "7500");
    frm1& di_nuovo = apri();
    EXPECT_EQ(di_nuovo.size(), QSize(700, 500));
}

TEST_F(FinestreInVista, EveryChildWindowAndItsButtonsOpenInView) {
    // Each case opens its window in a new main window and returns what it finds out of view. A
    // window that did not open must yield an entry too, or the case would pass without having
    // tested anything.
    const struct {
        const char* nome;
        std::function<QStringList(frm1&)> apri;
    } casi[] = {
        {"entry window",
         [](frm1& w) {
             w.mnuInserimento_Click();
             return inVista(frmInserimento::Caricato());
         }},
        {"entry window on a collection page",
         [](frm1& w) {
             w.mnuInserimento_Click();
             frmInserimento::Istanza().setTab(colFilm);
             return inVista(frmInserimento::Caricato());
         }},
        {"search window",
         [](frm1& w) {
             w.mnuTrova->trigger();
             return inVista(frmFind::Caricato());
         }},
        {"search window with its results",
         [](frm1& w) {
             frmFind& f = cercaFilm(w);
             EXPECT_TRUE(f.ListView1->isVisible());
             return inVista(&f);
         }},
        {"search and entry windows tiled by a double click",
         [](frm1& w) {
             frmFind& f = cercaFilm(w);
             // The handler is called directly and is given no index, so the row to open has to be
             // made current first.
             f.ListView1->setCurrentIndex(f.ListView1->model()->index(1, 1));
             f.ListView1_DblClick();
             assesta();
             EXPECT_EQ(frmInserimento::Istanza().Tab(), colFilm);
             return inVista(&f) + inVista(frmInserimento::Caricato());
         }},
        {"MP3 import",
         [](frm1& w) {
             w.mnuImportaMp3_Click();
             frmMP3* m = frmMP3::Caricato();
             // Its log shows more than two lines.
             EXPECT_GT(m->Text3->height(), 3 * m->Text3->fontMetrics().lineSpacing());
             return inVista(m);
         }},
        {"options",
         [](frm1& w) {
             w.mnuOpzioni->trigger();
             return inVista(w.findChild<frmOpzioni*>());
         }},
        {"CDDB window",
         [](frm1& w) {
             w.mnuCddb_Click();
             frmCDDB* c = frmCDDB::Caricato();
             // This window and the picture dialog are measured against the main window itself, not
             // through an MDI frame.
             return c ? FuoriVista(c, &w) : QStringList{"not open"};
         }},
        {"picture import",
         [](frm1& w) {
             // This entry remains if the hook below is not called, so a dialog that fails to
             // appear does not pass.
             QStringList fuori{"not shown"};
             // The hook runs inside mnuImportaImmagini_Click. It shows the dialog, lets it settle,
             // measures it and cancels it, so the result is there when the click handler returns.
             MostraFinestraImport = [&](QDialog& d) {
                 d.show();
                 assesta();
                 fuori = FuoriVista(&d, &w);
                 vistaprova::Schermata(QStringLiteral("picture import dialog"));
                 static_cast<frmImportaImmagini&>(d).cmdCancel_Click();
             };
             w.mnuImportaImmagini_Click();
             return fuori;
         }},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        frm1& w = apri();
        QStringList fuori = c.apri(w);
        assesta();
        vistaprova::Schermata(QString::fromLatin1(c.nome));
        // The list is not cleared afterwards, so a fault found here makes the second check fail as
        // well.
        EXPECT_TRUE(fuori.isEmpty()) << fuori.join('\n').toStdString();
        // Still in view once every layout has run.
        for (QMdiSubWindow* s : w.Mdi()->subWindowList())
            if (s->isVisible())
                fuori << FuoriVista(s);
        EXPECT_TRUE(fuori.isEmpty()) << fuori.join('\n').toStdString();
        // The forms go before the main window, and nothing of one case may remain when the next
        // builds its own.
        if (frmCDDB* cd = frmCDDB::Caricato())
            cd->Scarica(false);
        ScaricaFinestra(frmFind::Caricato());
        frmInserimento::Scarica();
        delete principale;
        // processEvents does not carry out deferred deletions when no event loop is running, so
        // they are flushed here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// What keeps a child window usable after an arrangement: wholly inside the area, at least
// its minimum, and its controls whole inside it, scrolling to what does not fit.
QStringList nonUsabile(const QMdiSubWindow* s, const QRect& area) {
    QStringList difetti;
    const QString nome = s->windowTitle();
    if (!area.contains(s->geometry()))
        difetti << nome + " outside the area: " + vistaprova::testo(s->geometry());
    // The frame's own hint counts its title bar and borders, so this check is separate from the
    // one on the controls below.
    const QSize minima = s->minimumSizeHint();
    if (s->width() < minima.width() || s->height() < minima.height())
        difetti << nome + QStringLiteral(" smaller than its minimum %1x%2")
                              .arg(minima.width())
                              .arg(minima.height());
    // The remaining checks all read the scroll area, so its absence is added to the faults found
    // so far and ends the function.
    const auto* scorre = s->findChild<QScrollArea*>(QStringLiteral("AreaScorrevole"));
    if (!scorre)
        return difetti << nome + " has no scroll area";
    const QWidget* pannello = scorre->widget();
    // The need is the larger of what the layout asks for and what was set explicitly, taken
    // separately for width and height.
    const QSize serve = pannello->minimumSizeHint().expandedTo(pannello->minimumSize());
    if (pannello->width() < serve.width() || pannello->height() < serve.height())
        difetti << nome + " squeezes its controls";
    const QSize vista = scorre->viewport()->size();
    // A scroll bar's maximum is the distance it can travel, so it must cover the hidden part: a
    // panel 800 high in a view of 500 needs at least 300. A panel that fits gives a negative
    // difference, which passes.
    if (scorre->horizontalScrollBar()->maximum() < pannello->width() - vista.width() ||
        scorre->verticalScrollBar()->maximum() < pannello->height() - vista.height())
        difetti << nome + " cannot scroll to all its controls";
    return difetti;
}

// The Window menu's arrangements on both screen sizes, with two, three and four child
// windows: each window stays usable (above), tiles never cover one another, and in a
// cascade every title bar stays in sight.
TEST_F(FinestreInVista, ArrangementsKeepEveryOpenWindowUsable) {
    // The order matters: the second cascade starts from windows that tiling has resized, while the
    // first starts from their opening sizes.
    const struct {
        const char* nome;
        // A pointer to member, because the table outlives each main window and is applied to the
        // current one.
        QAction* frm1::*voce;
        bool affiancate;
    } disposizioni[] = {
        {"Sovrapponi", &frm1::mnuWindowCascade, false},
        {"Diponi orizzontalmente", &frm1::mnuWindowTileHorizontal, true},
        {"Disponi verticalmente", &frm1::mnuWindowTileVertical, true},
        {"Sovrapponi after tiling", &frm1::mnuWindowCascade, false},
    };
    // Taken from the front, so the search window is there at every count, followed by the options
    // and then the MP3 import.
    const std::function<void(frm1&)> apriFiglia[] = {
        [](frm1& w) { w.Toolbar1_ButtonClick(QStringLiteral("trova")); },
        [](frm1& w) { w.mnuOpzioni->trigger(); },
        [](frm1& w) { w.mnuImportaMp3_Click(); },
    };
    for (const QSize dimensione : {QSize(1280, 1024), QSize(1024, 768)}) {
        QScreen* schermo = vistaprova::SchermoDi(dimensione);
        if (!schermo) // a run on a real display has its own screens
            continue;
        for (int figlie = 2; figlie <= 4; ++figlie) {
            frm1& w = apri(schermo);
            ASSERT_TRUE(AreaSchermo(&w).contains(w.frameGeometry()));
            // One child is already open after apri, so only figlie - 1 are opened here. The
            // assertion on the window count below depends on this.
            for (int i = 0; i < figlie - 1; ++i)
                apriFiglia[i](w);
            cercaFilm(w); // the search window grows to show its results
            assesta();
            for (const auto& d : disposizioni) {
                SCOPED_TRACE(QStringLiteral("%1x%2, %3 windows, %4")
                                 .arg(dimensione.width())
                                 .arg(dimensione.height())
                                 .arg(figlie)
                                 .arg(QString::fromLatin1(d.nome))
                                 .toStdString());
                (w.*d.voce)->trigger();
                assesta();
                // Stacking order lists the topmost window last, so a window can only be covered by
                // those after it in the list. The inner loop below relies on that and starts at i
                // + 1.
                const QList<QMdiSubWindow*> finestre =
                    w.Mdi()->subWindowList(QMdiArea::StackingOrder);
                ASSERT_EQ(finestre.size(), figlie);
                const QRect area = w.Mdi()->viewport()->rect();
                QStringList difetti;
                for (qsizetype i = 0; i < finestre.size(); ++i) {
                    difetti << nonUsabile(finestre[i], area);
                    const QRect g = finestre[i]->geometry();
                    // In a cascade what lies under a later window is its title bar's strip.
                    const QRect esposta =
                        d.affiancate
                            ? g
                            : QRect(g.topLeft(),
                                    QSize(g.width(), finestre[i]->widget()->geometry().top()));
                    for (qsizetype j = i + 1; j < finestre.size(); ++j) {
                        // An overlap no more than 2 pixels wide or high is let through, so frames
                        // that merely touch do not count as covering. For tiles the whole window
                        // is compared, for a cascade only the title strip.
                        const QRect sopra = esposta.intersected(finestre[j]->geometry());
                        if (sopra.width() > 2 && sopra.height() > 2)
                            difetti << finestre[j]->windowTitle() + " covers " +
                                           finestre[i]->windowTitle() + " at " +
                                           vistaprova::testo(sopra);
                    }
                }
                EXPECT_TRUE(difetti.isEmpty()) << difetti.join('\n').toStdString();
                // Pictures are kept only for the fullest arrangement, in the folder named by the
                // environment variable or else under the test root.
                if (figlie == 4)
                    w.grab().save(
                        QStringLiteral("%1/%2 %3x%4.png")
                            .arg(qEnvironmentVariable("VELMORA_SCREENSHOTS", testenv::root()),
                                 QString::fromLatin1(d.nome))
                            .arg(dimensione.width())
                            .arg(dimensione.height()));
            }
            ScaricaFinestra(frmFind::Caricato());
            frmInserimento::Scarica();
            delete principale;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// A child window left too small or minimised comes back usable from its command.
TEST_F(FinestreInVista, ItsCommandBringsBackAWindowLeftTooSmall) {
    frm1& w = apri();
    // The functions here are called more than once per window: first to open it, then to bring it
    // back. Each returns the form, so that its frame can be found the first time.
    const struct {
        const char* nome;
        std::function<QWidget*()> apri;
    } casi[] = {
        {"search",
         [&w] {
             w.Toolbar1_ButtonClick(QStringLiteral("trova"));
             return frmFind::Caricato();
         }},
        {"entry",
         [&w] {
             w.mnuInserimento_Click();
             return frmInserimento::Caricato();
         }},
        {"options",
         [&w] {
             w.mnuOpzioni->trigger();
             return w.findChild<frmOpzioni*>();
         }},
    };
    const QRect area = w.Mdi()->viewport()->rect();
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        QMdiSubWindow* s = cornice(c.apri());
        ASSERT_NE(s, nullptr);
        // The width stays at the minimum, so that the height alone makes the window unusable.
        s->resize(s->minimumSizeHint().width(), 28); // just its title bar
        // The command has to act on the window already open: s is still the frame measured below,
        // and a second window would leave it at 28 pixels.
        c.apri();
        assesta();
        EXPECT_TRUE(nonUsabile(s, area).isEmpty()) << nonUsabile(s, area).join('\n').toStdString();
        // Back at its own size: the first-start frame has room for all its controls.
        const auto* scorre = s->findChild<QScrollArea*>(QStringLiteral("AreaScorrevole"));
        ASSERT_NE(scorre, nullptr);
        // A maximum of 0 means there is nothing to scroll to. This asks for more than nonUsabile,
        // which accepts a small window as long as it scrolls.
        EXPECT_EQ(scorre->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(scorre->horizontalScrollBar()->maximum(), 0);
        // The window has its proper size again by now, so this step tests being minimised on its
        // own.
        s->showMinimized();
        c.apri();
        assesta();
        EXPECT_FALSE(s->isMinimized());
        EXPECT_TRUE(nonUsabile(s, area).isEmpty()) << nonUsabile(s, area).join('\n').toStdString();
    }
}

TEST_F(FinestreInVista, TheSummaryCountsTheSongsCollectionAnImportCreated) {
    frm1& w = apri();
    w.mnuInserimento_Click();
    frmInserimento& e = frmInserimento::Istanza();
    e.setTab(0);
    e.STAB_Click(0);
    // The single collection is the films one made in SetUp.
    EXPECT_TRUE(e.txtRecap->Text().startsWith("Collezioni create = 1\r\n"));
    w.mnuImportaMp3_Click();
    ASSERT_TRUE(DatabaseCorrente.TableExists("Canzoni"));
    // Opening the MP3 import creates the songs table, and the summary must show it at once, with
    // no click on the entry window in between.
    EXPECT_TRUE(e.txtRecap->Text().startsWith("Collezioni create = 2\r\n"))
        << e.txtRecap->Text().toStdString();
    // The expected text is built from the database at each call, so the same check serves before
    // and after a song is added.
    const auto conta = [] { return QStringLiteral("[Canzoni] = %1").arg(ids(colCanzoni).size()); };
    EXPECT_TRUE(e.txtRecap->Text().contains(conta()));
    // Back on the entry window after rows were added: the counts are read again.
    aggiungi(colCanzoni, {{"titolo", "Brano"}});
    // Activating the frame is what makes the entry window read the counts again, and processEvents
    // lets what the activation posted run before the text is compared.
    w.Mdi()->setActiveSubWindow(cornice(&e));
    QCoreApplication::processEvents();
    EXPECT_TRUE(e.txtRecap->Text().contains(conta())) << e.txtRecap->Text().toStdString();
}

} // namespace
