// Every window of the add-on opens in view inside its frame, and the frame's menu bar never
// shows two menus of the same caption, whichever window is active.

#include "core/statologin.h"
#include "platform/dialogs.h"
#include "plus/ambiente.h"
#include "plus/modello.h"
#include "plus/ui/avvioplus.h"
#include "plus/ui/form1.h"
#include "plus/ui/frmfind.h"
#include "plus/ui/frmmain.h"
#include "plus/ui/frmrecord.h"
#include "plus_fixture.h"
#include "support/testenv.h"
#include "support/vista_prova.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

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
