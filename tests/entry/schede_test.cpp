/*
 * Drives the entry window's collection tabs against a test database and checks which pages show,
 * how a collection is removed and what happens to an unsaved edit when its page is left. A test
 * creates its tables first, takes the window from f(), performs the action and then compares the
 * window, the status texts in stato and the stored rows. Answers to message boxes are queued in
 * the script before the action that asks, because the box is answered while that action runs.
 */
#include "profilo.h"

#include "core/impostazioni.h"
#include "platform/dialogs.h"
#include "support/vista_prova.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace dialogs;

namespace {

class Schede : public Profilo {
protected:
    // Answers message boxes from msgAnswers in the order queued and keeps the boxes shown, so
    // tests can count them and read their texts.
    ScriptGuard script;
};

} // namespace

// The third case fixes the matching rule: "canzoni" differs from the collection's name in case and
// "Varie" is no collection, so out of three tables just "Schede Telefoniche" gets a page and the
// count is 1.
TEST_F(Schede, ExactlyTheCollectionsWithTablesShowAndLoadingShowsNoRecord) {
    struct {
        std::vector<QString> tabelle;
        // Expected return value of the load. Page 0 is not counted: with no tables it is 0
        // although that page still shows.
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
        // The window of the preceding case is dropped so its pages cannot carry over. stato is
        // emptied before the new one is taken, so the last check covers the tab choice as well as
        // the load.
        frmInserimento::Scarica();
        stato.clear();
        frmInserimento& e = f();
        // Starts from a page other than 0 where the case has one, so the return to page 0 after
        // loading is really tested.
        e.setTab(c.schede.empty() ? 0 : c.schede.back());
        EXPECT_EQ(e.CaricaSchedeDaDatabase(), c.visibili);
        for (int i = 1; i <= NumeroCollezioni; ++i)
            EXPECT_EQ(e.TabVisible(i), std::count(c.schede.begin(), c.schede.end(), i) == 1) << i;
        EXPECT_TRUE(e.TabVisible(0));
        EXPECT_EQ(e.Tab(), 0);
        EXPECT_TRUE(stato.empty()); // hiding the current page showed no record
    }
}

// The table is created empty, so "Record 1 di 1" also shows that opening the page added a first
// record.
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
    // Going back to page 0 hides the navigation frame but leaves the caption of the last
    // collection in place.
    EXPECT_EQ(e.windowTitle(), "Inserimento Dati - Libri");
    EXPECT_FALSE(e.FrameCollezioni->isVisible());
}

TEST_F(Schede, RemovalAsksAndDropsTheTableOnlyOnYes) {
    crea(colMonete);
    aggiungi(colMonete, {{"paese", "Italia"}});
    frmInserimento& e = f();
    e.show();
    e.setTab(colMonete);
    // The two refusals are used up by the loop below and the Yes by the click after it, so the
    // order matters.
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
    // A removed collection must not keep an open recordset behind it.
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
        // The lock lasts as long as this object. It is destroyed at the end of the block, before
        // the page is used again and needs to write.
        dao::Transaction blocco(altra);
        altra.Execute("INSERT INTO Fumetti (titolo) VALUES (?)", {"Tex"});
        script->msgAnswers = {vbYes};
        e.cmdRimuoviScheda_Click();
        EXPECT_TRUE(e.TabVisible(colFumetti));
        EXPECT_EQ(e.Tab(), colFumetti);
        // The question and the failure message make two boxes, though just one answer was queued.
        ASSERT_EQ(script->count("msgbox"), 2);
        EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith(
            "Impossibile rimuovere la Collezione Fumetti"));
    }
    // The page still works: its record is on show, edits are stored and moves go on.
    ASSERT_NE(RecordsetCollezione(colFumetti), nullptr);
    e.txtFumetti[0]->setText("Modificato");
    // Moving is what stores the edit. With a single record in the table there is nowhere to go,
    // yet the new text must still be written.
    e.cmdNextRecord_Click();
    auto rs = DatabaseCorrente.OpenRecordset("Fumetti");
    EXPECT_EQ(rs->Fields("personaggio").Value().toString(), "Modificato");
    // Still the two boxes from the failed removal: storing the edit raised no further message.
    EXPECT_EQ(script->count("msgbox"), 2);
}

TEST_F(Schede, EscapeClosesTheWindowFromAnyBox) {
    crea(colLibri);
    frmInserimento& e = f();
    e.show();
    e.setTab(colLibri);
    QApplication::setActiveWindow(&e);
    e.txtLibri[0]->SetFocus();
    // The key goes to the widget inside the box, where a user's key press would arrive, not to the
    // window itself.
    QTest::keyClick(e.txtLibri[0]->widget(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(frmInserimento::Caricato(), nullptr);
}

// With deferred saving, an edit of the record on show is asked about before another tab is
// clicked or the window is closed (Escape, its close box): "Sì" saves it as a move does, "No"
// drops it, "Annulla" stays with the edit in its box. Without an edit, after browsing only,
// or with immediate saving, nothing is asked.
TEST_F(Schede, AnUnsavedEditIsAskedAboutBeforeThePageIsLeft) {
    enum class Uscita { Scheda, Esc, Chiusura };
    const struct {
        const char* nome;
        Uscita uscita;
    } uscite[] = {
        {"another tab", Uscita::Scheda}, {"Escape", Uscita::Esc}, {"close box", Uscita::Chiusura}};
    // Rifiutata types the same edit as Modifica but also makes the title too long to store.
    // Sfoglia moves forward and back without typing, and Immediato types with SaveAlways set to
    // "yes".
    enum class Prova { Modifica, Rifiutata, Sfoglia, Immediato };
    const struct {
        const char* nome;
        Prova prova;
        int risposta; // 0: no question awaited
        bool esce;    // the tab changes or the window goes
        // Summary expected in the table afterwards. A saved edit gives "Sale sugli alberi." plus
        // the typed " E non scende.".
        const char* memorizzato;
    } casi[] = {
        {"edit, Si", Prova::Modifica, vbYes, true, "Sale sugli alberi. E non scende."},
        {"edit, No", Prova::Modifica, vbNo, true, "Sale sugli alberi."},
        {"edit, Annulla", Prova::Modifica, vbCancel, false, "Sale sugli alberi."},
        {"refused save, Si", Prova::Rifiutata, vbYes, false, "Sale sugli alberi."},
        {"browsed only", Prova::Sfoglia, 0, true, "Sale sugli alberi."},
        {"immediate saving", Prova::Immediato, 0, true, "Sale sugli alberi. E non scende."},
    };
    crea(colLibri);
    crea(colFilm);
    const int id =
        aggiungi(colLibri, {{"titolo", "Il barone"}, {"riassunto", "Sale sugli alberi."}});
    // A second record gives the browsing case somewhere to move to and come back from.
    aggiungi(colLibri, {{"titolo", "Il visconte"}});
    for (const auto& u : uscite) {
        for (const auto& c : casi) {
            SCOPED_TRACE(std::string(u.nome) + ", " + c.nome);
            // Earlier cases may have stored their edit, so the window is unloaded and the first
            // row is put back before the next window reads it.
            frmInserimento::Scarica();
            {
                auto rs = DatabaseCorrente.OpenRecordset("Libri");
                rs->Edit();
                rs->Fields("riassunto") = "Sale sugli alberi.";
                rs->Fields("titolo") = "Il barone";
                rs->Update();
            }
            ChiudiRecordsetCollezione(0);
            ScriviImpostazione(SezioneUtente(), "SaveAlways",
                               c.prova == Prova::Immediato ? "yes" : "no");
            frmInserimento& e = f();
            e.show();
            // Real clicks and key presses follow, so the window has to be on screen and active,
            // otherwise focusWidget() could not be relied on.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&e, testenv::kAttesa));
            QApplication::setActiveWindow(&e);
            const QTabBar* schede = e.STAB->tabBar();
            vistaprova::Clicca(schede, schede->tabRect(colLibri).center());
            ASSERT_EQ(e.Tab(), colLibri);
            CasellaTesto* riassunto = e.txtLibri[6];
            if (c.prova == Prova::Sfoglia) {
                vistaprova::Clicca(e.cmdNextRecord);
                vistaprova::Clicca(e.cmdPrevRecord);
            } else {
                vistaprova::Clicca(riassunto->widget());
                // The click leaves the cursor wherever it landed. Ctrl+End puts it after the last
                // character, so the typed words are appended.
                QTest::keyClick(riassunto->widget(), Qt::Key_End, Qt::ControlModifier);
                QTest::keyClicks(QApplication::focusWidget(), " E non scende.");
                if (c.prova == Prova::Rifiutata)
                    e.txtLibri[0]->setText(QString(300, QLatin1Char('x'))); // the column holds 255
            }
            // Taken after the typing, to prove later that a cancelled or refused exit left the box
            // as it was.
            const QString mostrato = riassunto->Text();
            if (c.risposta != 0)
                script->msgAnswers.push_back(c.risposta);
            // The number of boxes before leaving is also the index in shown of the next one, which
            // is how the question is found even when a refusal message follows it.
            const int domande = script->count("msgbox");
            // Becomes null when the window is destroyed, so its end can be tested without touching
            // e.
            QPointer<frmInserimento> finestra(&e);
            switch (u.uscita) {
            case Uscita::Scheda:
                vistaprova::Clicca(schede, schede->tabRect(colFilm).center());
                break;
            case Uscita::Esc:
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                break;
            case Uscita::Chiusura:
                e.close();
                break;
            }
            QCoreApplication::processEvents();
            if (c.risposta == 0) {
                EXPECT_EQ(script->count("msgbox"), domande);
            } else {
                ASSERT_GE(script->count("msgbox"), domande + 1);
                const auto& domanda = script->shown[static_cast<size_t>(domande)];
                EXPECT_EQ(domanda.Prompt,
                          "Il record corrente è stato modificato.\rSalvare le modifiche?");
                EXPECT_EQ(domanda.Title, "Attenzione...");
                EXPECT_EQ(domanda.Style, vbYesNoCancel | vbQuestion | vbDefaultButton1);
                if (c.prova == Prova::Rifiutata) {
                    // Answering Yes leads to a second box when the save fails, and that box names
                    // the column at fault.
                    ASSERT_EQ(script->count("msgbox"), domande + 2);
                    EXPECT_TRUE(script->last("msgbox")->Prompt.contains("\"titolo\""));
                }
            }
            EXPECT_EQ(riga(colLibri, id).value("riassunto").toString(), c.memorizzato);
            // In the refused case this shows that the title of 300 characters did not reach the
            // table.
            EXPECT_EQ(riga(colLibri, id).value("titolo").toString(), "Il barone");
            if (!c.esce) {
                // Where the user was, with the edit still in its box.
                ASSERT_FALSE(finestra.isNull());
                EXPECT_EQ(e.Tab(), colLibri);
                EXPECT_EQ(riassunto->Text(), mostrato);
                continue;
            }
            // Escape and the close box destroy the window, so e must not be used past this point
            // for them.
            if (u.uscita != Uscita::Scheda) {
                EXPECT_TRUE(finestra.isNull());
                continue;
            }
            ASSERT_FALSE(finestra.isNull());
            EXPECT_EQ(e.Tab(), colFilm);
            // Back on the page, the stored record shows again.
            vistaprova::Clicca(schede, schede->tabRect(colLibri).center());
            // After a No this shows that the dropped text is gone from the box too, not just from
            // the table.
            EXPECT_EQ(riassunto->Text(), c.memorizzato);
        }
    }
}
