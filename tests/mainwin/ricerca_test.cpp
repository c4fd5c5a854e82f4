// The main window's search command and toolbar key open the search window inside it, and
// a result opened from there lands in the entry window beside it.

#include "core/collezioni.h"
#include "core/databaseutente.h"
#include "core/recordsetcollezione.h"
#include "core/statologin.h"
#include "entry/ui/frminserimento.h"
#include "mainwin/ui/frm1.h"
#include "platform/dialogs.h"
#include "search/modellorisultati.h"
#include "search/risultatiricerca.h"
#include "search/ui/frmfind.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

// Builds a user database holding two book records, then drives the main window through one search
// from start to finish. The menu action creates the search window as an MDI child, the toolbar
// handler must bring back that same instance, and a double click on a result row loads its record
// into the entry window. The current file and the database are globals, so they are set before the
// window loads and released at the end.
TEST(RicercaDalMenu, MenuAndToolbarOpenOneSearchWindowAndResultsOpenBesideIt) {
    dialogs::ScriptGuard script;
    InizializzaPercorsi();
    FileUtenteCorrente = QStringLiteral("Mario.dat");
    const QString path = PercorsoProgramma + FileUtenteCorrente;
    ASSERT_TRUE(CreaDatabaseUtente(path, QString()));
    DatabaseCorrente = ApriDatabaseUtente(path, QString());
    CreaTabellaCollezione(colLibri, NomeCollezione(colLibri));
    {
        auto rs = DatabaseCorrente.OpenRecordset(NomeCollezione(colLibri));
        for (const char* titolo : {"Primo", "Secondo"}) {
            rs->AddNew();
            rs->Fields(QStringLiteral("titolo")) = QString::fromUtf8(titolo);
            rs->Update();
        }
    }
    {
        frm1 w;
        w.MDIForm_Load();
        w.show();
        ASSERT_TRUE(w.mnuTrova->isEnabled());
        ASSERT_TRUE(w.PulsantiToolbar.at("trova")->isEnabled());
        w.mnuTrova->trigger();
        frmFind* f = frmFind::Caricato();
        ASSERT_NE(f, nullptr);
        // QMdiArea reparents a widget it is given into a QMdiSubWindow, so a null cast here means
        // the search opened outside the area.
        auto* cornice = qobject_cast<QMdiSubWindow*>(f->parentWidget());
        ASSERT_NE(cornice, nullptr);
        EXPECT_EQ(cornice->mdiArea(), w.Mdi());
        w.Toolbar1_ButtonClick(QStringLiteral("trova"));
        EXPECT_EQ(frmFind::Caricato(), f);
        EXPECT_EQ(w.Mdi()->activeSubWindow(), cornice);

        f->cmdTrova->click();
        ASSERT_EQ(f->Modello()->rowCount(), 2);
        // Row 1 holds the second title. An entry window that merely opened on the first record
        // would show Primo and fail below.
        f->ListView1->setCurrentIndex(f->Modello()->index(1, 0));
        f->ListView1_DblClick();
        frmInserimento& e = frmInserimento::Istanza();
        EXPECT_EQ(e.Tab(), colLibri);
        EXPECT_EQ(e.Casella(colLibri, 0)->Text(), "Secondo");
        auto* entrata = qobject_cast<QMdiSubWindow*>(e.parentWidget());
        ASSERT_NE(entrata, nullptr);
        EXPECT_EQ(w.Mdi()->activeSubWindow(), entrata);
        // Side by side: the two frames share the height and not the left edge.
        EXPECT_EQ(entrata->height(), cornice->height());
        EXPECT_NE(entrata->x(), cornice->x());
        w.close();
    }
    // The entry window, the results and the collection's recordset are let go while the database
    // is still open; Close follows them.
    frmInserimento::Scarica();
    RisultatiRicerca::Invalida();
    ChiudiRecordsetCollezione(0);
    DatabaseCorrente.Close();
    FileUtenteCorrente.clear();
}
