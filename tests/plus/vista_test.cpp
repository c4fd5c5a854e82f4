// Every window of the add-on opens in view inside its frame, and the frame's menu bar never
// shows two menus of the same caption, whichever window is active.

#include "core/statologin.h"
#include "platform/dialogs.h"
#include "plus/ambiente.h"
#include "plus/modello.h"
#include "plus/ui/avvioplus.h"
#include "plus/ui/form1.h"
#include "plus/ui/frmanteprima.h"
#include "plus/ui/frmfind.h"
#include "plus/ui/frmmain.h"
#include "plus/ui/frmrecord.h"
#include "plus_fixture.h"
#include "support/testenv.h"
#include "support/vista_prova.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>

namespace {

using vistaprova::FuoriVista;

class VistaPlus : public testing::Test {
protected:
    void TearDown() override {
        principale.reset();
        if (DatabaseCollezioni.IsOpen())
            ChiudiDatabase();
    }
    // A collection with a few fields, the second one placed `lontano` pixels right and down.
    frmMAIN& avvia(int lontano) {
        InizializzaAmbiente();
        const qint32 id = CreaCollezione(QStringLiteral("Minerali"), QString());
        auto rs = DatabaseCollezioni.OpenRecordset("campi");
        const struct {
            const char* nome;
            const char* tipo;
            int left, top;
        } campi[] = {{"nome", "textbox", 20, 40},
                     {"foto", "image", 20 + lontano, 80 + lontano},
                     {"note", "memo", 20, 200}};
        for (const auto& c : campi) {
            rs->AddNew();
            rs->Fields("id_collezione") = id;
            rs->Fields("nome") = QString::fromLatin1(c.nome);
            rs->Fields("tipo") = QString::fromLatin1(c.tipo);
            rs->Fields("left") = c.left;
            rs->Fields("top") = c.top;
            rs->Fields("width") = 160;
            rs->Fields("height") = 60;
            rs->Update();
        }
        rs->Close();
        ChiudiDatabase();
        principale = Main(false);
        EXPECT_TRUE(principale);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(principale.get(), 60000));
        Form1& m = *principale->Manager();
        m.List1->setCurrentRow(0);
        m.List1_Click();
        return *principale;
    }
    static QStringList inVista(QWidget* figlia) {
        auto* s = figlia ? qobject_cast<QMdiSubWindow*>(figlia->parentWidget()) : nullptr;
        return s ? FuoriVista(s) : QStringList{QStringLiteral("no child window")};
    }
    static void assesta() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // What of a modal window lies out of view, looked at while it is up.
    static QStringList modale(frmMAIN& w, const std::function<void()>& apri) {
        QStringList fuori{QStringLiteral("not shown")};
        QTimer::singleShot(0, [&] {
            QWidget* d = QApplication::activeModalWidget();
            if (!d)
                return;
            EXPECT_TRUE(QTest::qWaitForWindowExposed(d, 60000));
            assesta();
            fuori = FuoriVista(d, &w);
            vistaprova::Schermata(d->windowTitle());
            if (auto* dialogo = qobject_cast<QDialog*>(d))
                dialogo->done(QDialog::Rejected);
        });
        apri();
        return fuori;
    }
    dialogs::ScriptGuard script;
    ModaliScriptati modali;
    std::unique_ptr<frmMAIN> principale;
};

TEST_F(VistaPlus, EveryWindowOpensInViewAndTheMenuBarNamesEachMenuOnce) {
    struct Caso {
        const char* nome;
        int lontano;
        std::function<QStringList(frmMAIN&, Form1&)> apri;
        QStringList menu; // empty: a modal window, the bar is not looked at
    };
    const Caso casi[] = {
        {"collections manager",
         0,
         [](frmMAIN&, Form1& m) { return inVista(&m); },
         {"&File", "Collezione", "Campi", "Finestra", "&?"}},
        {"record window",
         0,
         [](frmMAIN&, Form1& m) {
             m.List1_DblClick();
             return inVista(FinestraRecordCaricata());
         },
         {"File", "Opzioni", "Finestra", "&?"}},
        {"record window larger than the frame",
         1400,
         [](frmMAIN& w, Form1& m) {
             m.List1_DblClick();
             assesta();
             auto* s = qobject_cast<QMdiSubWindow*>(FinestraRecordCaricata()->parentWidget());
             // Too large to fit: at the area's top-left corner, the area scrolling to the rest.
             EXPECT_EQ(s->pos(), QPoint(0, 0));
             EXPECT_GT(s->width(), w.Mdi()->viewport()->width());
             EXPECT_GT(w.Mdi()->horizontalScrollBar()->maximum(), 0);
             EXPECT_GT(w.Mdi()->verticalScrollBar()->maximum(), 0);
             return QStringList{};
         },
         {"File", "Opzioni", "Finestra", "&?"}},
        {"value search",
         0,
         [](frmMAIN&, Form1& m) { return inVista(ApriRicerca(&m, m.Idtabella)); },
         {"&File", "Finestra", "&?"}},
        {"value search over the record window",
         0,
         [](frmMAIN&, Form1& m) {
             m.List1_DblClick();
             return inVista(ApriRicerca(FinestraRecordCaricata(), m.Idtabella));
         },
         {"&File", "Finestra", "&?"}},
        {"designer",
         0,
         [](frmMAIN& w, Form1& m) { return modale(w, [&m] { m.mnuAnteprima_Click(); }); },
         {}},
        {"preview",
         0,
         [](frmMAIN& w, Form1& m) { return modale(w, [&m] { m.mnuStampa_Click(); }); },
         {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        frmMAIN& w = avvia(c.lontano);
        Form1& m = *w.Manager();
        QStringList fuori = c.apri(w, m);
        assesta();
        vistaprova::Schermata(QString::fromLatin1(c.nome));
        EXPECT_TRUE(fuori.isEmpty()) << fuori.join('\n').toStdString();
        if (!c.menu.isEmpty()) {
            EXPECT_EQ(TitoliMenu(*principale), c.menu);
        }
        QStringList senzaTasti;
        for (QString t : TitoliMenu(*principale))
            senzaTasti << t.remove('&').toLower();
        senzaTasti.removeDuplicates();
        EXPECT_EQ(senzaTasti.size(), TitoliMenu(*principale).size());
        TearDown();
        QFile::remove(testenv::programFolder() + "/personalizza.pls");
    }
}

} // namespace

namespace {

// What of a control the user cannot see: its box clipped by every window it lies in (a
// scroll area's viewport, the MDI area's, the frame) and by the screen. Empty when the
// whole control shows.
QString nascosto(const QWidget* c, const QString& nome) {
    if (!c || !c->isVisible())
        return nome + QStringLiteral(" not shown");
    const QRect intero = vistaprova::globale(c);
    const QRect visibile = vistaprova::ParteVisibile(c);
    if (visibile == intero)
        return {};
    return QStringLiteral("%1 %2 shows only %3")
        .arg(nome, vistaprova::testo(intero), vistaprova::testo(visibile));
}

// The add-on's frame on a screen of the given size, with a collection of `n` text fields in
// two columns (each field with its caption above it) selected in the manager.
class FinestreAffiancate : public DatabasePlus {
protected:
    void TearDown() override {
        principale.reset();
        DatabasePlus::TearDown();
    }
    Form1& apri(QScreen* schermo, int n) {
        const qint32 c = CreaCollezione(QStringLiteral("Farfalle"), QString());
        for (int i = 0; i < n; ++i)
            aggiungiCampo(c, {.nome = QStringLiteral("campo%1").arg(i + 1),
                              .etichetta = QStringLiteral("Campo %1").arg(i + 1),
                              .left = 20 + (i % 2) * 280,
                              .top = 30 + (i / 2) * 45,
                              .width = 240,
                              .height = 24,
                              .tabindex = i});
        principale = std::make_unique<frmMAIN>();
        principale->setScreen(schermo);
        // Where a window manager would put it on that screen.
        principale->move(schermo->availableGeometry().topLeft());
        principale->MDIForm_Load();
        Form1& m = *principale->Manager();
        CaricaListaCollezioni(m.List1);
        principale->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(principale.get(), testenv::kAttesa));
        EXPECT_TRUE(schermo->availableGeometry().contains(principale->frameGeometry()));
        m.List1->setCurrentRow(0);
        m.List1_Click();
        EXPECT_EQ(m.Idtabella, c);
        return m;
    }
    // The next case starts from a database of its own.
    void daCapo() {
        TearDown();
        QFile::remove(testenv::programFolder() + "/personalizza.pls");
        SetUp();
    }
    static void assesta() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    std::unique_ptr<frmMAIN> principale;
    dialogs::ScriptGuard script;
};

// What a tiled record window must keep showing: its toolbar's buttons and its first row of
// fields with their captions.
QStringList recordNascosto(const frmRecord& r) {
    QStringList fuori;
    for (const char* chiave : {"first", "prev", "next", "last", "new", "del", "edit", "ok", "no"})
        if (QAction* a = r.Bottone(QString::fromLatin1(chiave)); a->isVisible())
            if (QString n = nascosto(r.Toolbar1->widgetForAction(a), a->toolTip()); !n.isEmpty())
                fuori << n;
    for (const QPointer<QLineEdit>& t : r.Text1)
        if (t && !t->isHidden() && t->y() == r.Text1[1]->y())
            if (QString n = nascosto(t, t->objectName()); !n.isEmpty())
                fuori << n;
    for (const QPointer<QLabel>& l : r.Label1)
        if (l && !l->isHidden() && l->y() == r.Label1[1]->y())
            if (QString n = nascosto(l, l->text()); !n.isEmpty())
                fuori << n;
    return fuori;
}

// The Window menu's tilings on both screen sizes, with a small and a large record window:
// no window covers another, none is smaller than it needs, and the record window keeps its
// toolbar and first row of fields in view, also once editing shows its confirm buttons.
TEST_F(FinestreAffiancate, TilingsKeepTheRecordWindowsToolbarAndFirstRowInView) {
    const struct {
        const char* nome;
        int campi;
        bool ricerca;
    } casi[] = {
        {"manager and 3 fields", 3, false},
        {"manager, 60 fields and the value search", 60, true},
    };
    const struct {
        const char* nome;
        QAction* frmMAIN::*voce;
    } affiancamenti[] = {
        {"Affianca in Verticale", &frmMAIN::mnuTileV},
        {"Affianca in Orizzontale", &frmMAIN::mnuTileH},
    };
    for (const QSize dimensione : {QSize(1280, 1024), QSize(1024, 768)}) {
        QScreen* schermo = vistaprova::SchermoDi(dimensione);
        if (!schermo) // a run on a real display has its own screens
            continue;
        for (const auto& c : casi) {
            Form1& m = apri(schermo, c.campi);
            m.List1_DblClick();
            frmRecord& r = *FinestraRecordCaricata();
            if (c.ricerca)
                ApriRicerca(&r, m.Idtabella);
            assesta();
            for (const auto& a : affiancamenti) {
                SCOPED_TRACE(QStringLiteral("%1x%2, %3, %4")
                                 .arg(dimensione.width())
                                 .arg(dimensione.height())
                                 .arg(QString::fromLatin1(c.nome), QString::fromLatin1(a.nome))
                                 .toStdString());
                (principale.get()->*a.voce)->trigger();
                assesta();
                const QList<QMdiSubWindow*> finestre = principale->Mdi()->subWindowList();
                ASSERT_EQ(finestre.size(), c.ricerca ? 3 : 2);
                QStringList difetti;
                for (qsizetype i = 0; i < finestre.size(); ++i) {
                    const QMdiSubWindow* s = finestre[i];
                    const QSize minima = s->minimumSizeHint();
                    if (s->width() < minima.width() || s->height() < minima.height())
                        difetti << s->windowTitle() + " " + vistaprova::testo(s->geometry()) +
                                       " smaller than its minimum";
                    for (qsizetype j = i + 1; j < finestre.size(); ++j)
                        if (const QRect sopra = s->geometry() & finestre[j]->geometry();
                            sopra.width() > 2 && sopra.height() > 2)
                            difetti << finestre[j]->windowTitle() + " covers " + s->windowTitle() +
                                           " at " + vistaprova::testo(sopra);
                }
                difetti << recordNascosto(r);
                r.Toolbar1_ButtonClick(QStringLiteral("edit"));
                assesta();
                difetti << recordNascosto(r);
                r.Toolbar1_ButtonClick(QStringLiteral("no"));
                EXPECT_TRUE(difetti.isEmpty()) << difetti.join('\n').toStdString();
                vistaprova::Schermata(QStringLiteral("%1 %2 %3x%4")
                                          .arg(QString::fromLatin1(a.nome))
                                          .arg(c.campi)
                                          .arg(dimensione.width())
                                          .arg(dimensione.height()));
            }
            daCapo();
        }
    }
}

// The designer of a collection taller than the screen opens wholly on it, and scrolls to
// every field.
TEST_F(FinestreAffiancate, TheDesignerOfALargeCollectionOpensOnScreenAndScrollsToEveryField) {
    for (const QSize dimensione : {QSize(1280, 1024), QSize(1024, 768)}) {
        QScreen* schermo = vistaprova::SchermoDi(dimensione);
        if (!schermo)
            continue;
        SCOPED_TRACE(
            QStringLiteral("%1x%2").arg(dimensione.width()).arg(dimensione.height()).toStdString());
        Form1& m = apri(schermo, 60);
        QStringList difetti{QStringLiteral("designer not shown")};
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<frmAnteprima*>(QApplication::activeModalWidget());
            if (!d)
                return;
            EXPECT_TRUE(QTest::qWaitForWindowExposed(d, testenv::kAttesa));
            assesta();
            difetti.clear();
            if (!AreaSchermo(d).contains(d->frameGeometry()))
                difetti << "window " + vistaprova::testo(d->frameGeometry()) + " outside " +
                               vistaprova::testo(AreaSchermo(d));
            if (QString n = nascosto(d->BarraMenu, QStringLiteral("menu bar")); !n.isEmpty())
                difetti << n;
            auto* scorre = d->findChild<QScrollArea*>();
            for (QWidget* c : d->Area->ControlliDati()) {
                // As the user scrolls to it (the whole box, not only a text's cursor).
                if (const QRect g = c->geometry(); scorre)
                    scorre->ensureVisible(g.center().x(), g.center().y(), g.width() / 2 + 1,
                                          g.height() / 2 + 1);
                assesta();
                if (QString n = nascosto(c, FinestraCampi::Chiave(c)); !n.isEmpty())
                    difetti << n;
            }
            vistaprova::Schermata(
                QStringLiteral("designer %1x%2").arg(dimensione.width()).arg(dimensione.height()));
            d->hide();
            d->done(QDialog::Rejected);
        });
        m.mnuAnteprima_Click();
        EXPECT_TRUE(difetti.isEmpty()) << difetti.join('\n').toStdString();
        daCapo();
    }
}

} // namespace
