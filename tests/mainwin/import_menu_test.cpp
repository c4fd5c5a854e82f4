/*
 * Tests the main window's import commands by triggering their menu and toolbar actions. The
 * fixture replaces the hook that shows import dialogs, so each dialog's class name is recorded and
 * the dialog rejected; the CD list test instead imports a small file it writes itself and checks
 * the songs page.
 */
#include "entry/profilo.h"

#include "core/utilita.h"
#include "exchange/ui/frmimporta.h"
#include "exchange/ui/frmimportaimmagini.h"
#include "mainwin/ui/frm1.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QFile>

namespace {

class MenuImporta : public Profilo {
protected:
    void SetUp() override {
        Profilo::SetUp();
        MostraFinestraImport = [this](QDialog& d) {
            finestre << d.metaObject()->className();
            d.reject();
        };
        w = std::make_unique<frm1>();
        w->MDIForm_Load();
    }
    void TearDown() override {
        w.reset();
        // The hook is global and its lambda captures this fixture, so it must not outlive the
        // test.
        MostraFinestraImport = nullptr;
        Profilo::TearDown();
    }
    dialogs::ScriptGuard script;
    std::unique_ptr<frm1> w;
    QStringList finestre;
};

TEST_F(MenuImporta, EntriesAreAliveAndOpenTheirImports) {
    for (QAction* a : {w->mnuImportaArchiviodaFile, w->mnuImportaRubricaWin, w->mnuImportaCDPlayer,
                       w->mnuImportaImmagini, w->PulsantiToolbar["importa"],
                       w->PulsantiToolbar["importaimmagini"]})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString() << a->objectName().toStdString();

    w->PulsantiToolbar["importa"]->trigger();
    w->PulsantiToolbar["importaimmagini"]->trigger();
    w->mnuImportaArchiviodaFile->trigger();
    w->mnuImportaImmagini->trigger();
    // The exact list also fixes the count and order: one dialog per trigger, toolbar actions
    // first, then the menu.
    EXPECT_EQ(finestre, QStringList({"frmImporta1", "frmImportaImmagini", "frmImporta1",
                                     "frmImportaImmagini"}));
}

TEST_F(MenuImporta, CDPlayerListFillsTheSongsAndShowsTheirPage) {
    QFile elenco(CartellaWindows() + "cdplayer.ini");
    ASSERT_TRUE(elenco.open(QIODevice::WriteOnly));
    elenco.write("[1]\r\nartist=A\r\ntitle=B\r\n0=Uno\r\n1=Due\r\n");
    // Closing flushes QFile's buffer, so the import finds the whole list on disk.
    elenco.close();
    w->mnuImportaCDPlayer->trigger();
    frmInserimento& e = frmInserimento::Istanza();
    EXPECT_TRUE(e.TabVisible(colCanzoni));
    EXPECT_EQ(e.Tab(), colCanzoni);
    ASSERT_NE(RecordsetCollezione(colCanzoni), nullptr);
    EXPECT_EQ(RecordsetCollezione(colCanzoni)->RecordCount(), 3); // first record + 2 tracks
    EXPECT_EQ(w->TestoPannello(1), "Record 1 di 3");

    // Imported again while the page is shown: the page's count follows.
    w->mnuImportaCDPlayer->trigger();
    // Both tracks are appended again, duplicates included, with no second blank first record: 3 +
    // 2 = 5.
    EXPECT_EQ(RecordsetCollezione(colCanzoni)->RecordCount(), 5);
    EXPECT_EQ(e.Tab(), colCanzoni);
    EXPECT_EQ(w->TestoPannello(1), "Record 1 di 5");
}

} // namespace
