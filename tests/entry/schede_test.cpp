#include "profilo.h"

#include "platform/dialogs.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace dialogs;

namespace {

class Schede : public Profilo {
protected:
    ScriptGuard script;
};

} // namespace

TEST_F(Schede, ExactlyTheCollectionsWithTablesShowAndLoadingShowsNoRecord) {
    struct {
        std::vector<QString> tabelle;
        short visibili;
        std::vector<int> schede;
    } casi[] = {
        {{}, 0, {}},
        {{"Canzoni", "Libri"}, 2, {colCanzoni, colLibri}},
        {{"canzoni", "Varie", "Schede Telefoniche"}, 1, {colSchedeTelefoniche}},
    };
    for (const auto& c : casi) {
        for (const auto& td : DatabaseCorrente.TableDefs())
            DatabaseCorrente.DeleteTableDef(td.Name);
        for (const QString& t : c.tabelle)
            DatabaseCorrente.Execute("CREATE TABLE " + dao::QuoteName(t) + " (x TEXT)");
        frmInserimento::Scarica();
        stato.clear();
        frmInserimento& e = f();
        e.setTab(c.schede.empty() ? 0 : c.schede.back());
        EXPECT_EQ(e.CaricaSchedeDaDatabase(), c.visibili);
        for (int i = 1; i <= NumeroCollezioni; ++i)
            EXPECT_EQ(e.TabVisible(i), std::count(c.schede.begin(), c.schede.end(), i) == 1) << i;
        EXPECT_TRUE(e.TabVisible(0));
        EXPECT_EQ(e.Tab(), 0);
        EXPECT_TRUE(stato.empty()); // hiding the current page showed no record
    }
}

TEST_F(Schede, PageChangeSetsCaptionAndRemovalTooltip) {
    crea(colLibri);
    frmInserimento& e = f();
    e.show();
    EXPECT_EQ(e.windowTitle(), "Inserimento Dati");
    EXPECT_EQ(e.cmdRimuoviScheda->toolTip(), "Elimina La Scheda Corrente ed i relativi Dati!");
    e.setTab(colLibri);
    EXPECT_EQ(e.windowTitle(), "Inserimento Dati - Libri");
    EXPECT_EQ(e.cmdRimuoviScheda->toolTip(), "Rimuove la Collezione Libri");
    EXPECT_TRUE(e.FrameCollezioni->isVisible());
    EXPECT_EQ(stato[1], "Record 1 di 1");
    e.setTab(0);
    EXPECT_EQ(e.windowTitle(), "Inserimento Dati - Libri");
    EXPECT_FALSE(e.FrameCollezioni->isVisible());
}

TEST_F(Schede, RemovalAsksAndDropsTheTableOnlyOnYes) {
    crea(colMonete);
    aggiungi(colMonete, {{"paese", "Italia"}});
    frmInserimento& e = f();
    e.show();
    e.setTab(colMonete);
    script->msgAnswers = {vbNo, vbCancel, vbYes};
    for (int i = 0; i < 2; ++i) {
        e.cmdRimuoviScheda->click();
        EXPECT_TRUE(e.TabVisible(colMonete));
        EXPECT_TRUE(DatabaseCorrente.TableExists("Monete"));
    }
    const auto* domanda = script->last("msgbox");
    EXPECT_EQ(domanda->Prompt, "Procedere con la rimozione?");
    EXPECT_EQ(domanda->Title, "Attenzione...");
    EXPECT_EQ(domanda->Style, 291);
    e.cmdRimuoviScheda->click();
    EXPECT_FALSE(DatabaseCorrente.TableExists("Monete"));
    EXPECT_FALSE(e.TabVisible(colMonete));
    EXPECT_EQ(e.Tab(), 0);
    EXPECT_FALSE(e.FrameCollezioni->isVisible());
    EXPECT_EQ(RecordsetCollezione(colMonete), nullptr);
}

TEST_F(Schede, AFailedDropKeepsThePage) {
    crea(colFumetti);
    frmInserimento& e = f();
    e.show();
    e.setTab(colFumetti);
    {
        // Another connection holds the write lock, so the drop cannot happen.
        dao::Database altra = ApriDatabaseUtente(PercorsoProgramma + FileUtenteCorrente, QString());
        dao::Transaction blocco(altra);
        altra.Execute("INSERT INTO Fumetti (titolo) VALUES (?)", {"Tex"});
        script->msgAnswers = {vbYes};
        e.cmdRimuoviScheda_Click();
        EXPECT_TRUE(e.TabVisible(colFumetti));
        EXPECT_EQ(e.Tab(), colFumetti);
        ASSERT_EQ(script->count("msgbox"), 2);
        EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith(
            "Impossibile rimuovere la Collezione Fumetti"));
    }
    // The page still works: its record is on show, edits are stored and moves go on.
    ASSERT_NE(RecordsetCollezione(colFumetti), nullptr);
    e.txtFumetti[0]->setText("Modificato");
    e.cmdNextRecord_Click();
    auto rs = DatabaseCorrente.OpenRecordset("Fumetti");
    EXPECT_EQ(rs->Fields("personaggio").Value().toString(), "Modificato");
    EXPECT_EQ(script->count("msgbox"), 2);
}

TEST_F(Schede, EscapeClosesTheWindowFromAnyBox) {
    crea(colLibri);
    frmInserimento& e = f();
    e.show();
    e.setTab(colLibri);
    QApplication::setActiveWindow(&e);
    e.txtLibri[0]->SetFocus();
    QTest::keyClick(e.txtLibri[0]->widget(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(frmInserimento::Caricato(), nullptr);
}
