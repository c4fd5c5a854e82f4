#include "core/statologin.h"
#include "platform/dialogs.h"
#include "platform/instance.h"
#include "platform/registry.h"
#include "plus/ambiente.h"
#include "plus/modello.h"
#include "plus/ui/avvioplus.h"
#include "plus/ui/form1.h"
#include "plus/ui/frmmain.h"
#include "plus/ui/frmrecord.h"
#include "plus_fixture.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A test sets its answers in script before the call that asks for them, since they are taken in
// order. The record in script->shown grows for the whole test, across several starts, unless the
// test clears it.
class Avvio : public testing::Test {
protected:
    // The window goes before the database it works on. The IsOpen() test is needed because some
    // tests end with the database already closed, by the exit command or by a failed start.
    void TearDown() override {
        principale.reset();
        if (DatabaseCollezioni.IsOpen())
            ChiudiDatabase();
    }
    // Starts with one collection already made, so no first-collection dialogue runs.
    frmMAIN& avviaConCollezioni(const QStringList& nomi) {
        // The collections are written through a session of their own, which is closed again so
        // that Main() starts on an existing file as a later run of the program would.
        InizializzaAmbiente();
        for (const QString& n : nomi)
            CreaCollezione(n, QString());
        ChiudiDatabase();
        principale = Main(false);
        // A fatal ASSERT cannot stand here, as googletest allows it only in functions that return
        // void.
        EXPECT_TRUE(principale);
        return *principale;
    }
    dialogs::ScriptGuard script;
    // Counts the modal windows shown in mostrati, so a test can tell that one was opened without
    // having to work it.
    ModaliScriptati modali;
    std::unique_ptr<frmMAIN> principale;
};

} // namespace

TEST_F(Avvio, FirstStartMakesTheDatabaseShowsTheCaptionAndAsksForAFirstCollection) {
    // The blanks around both answers show that creating a collection trims the name and the
    // description: "  Farfalle  " is listed and stored as "Farfalle". Renaming, tested further
    // down, keeps them.
    script->inputAnswers = {QStringLiteral("  Farfalle  "), QStringLiteral(" diurne ")};
    principale = Main(false);
    ASSERT_TRUE(principale);
    EXPECT_TRUE(QFileInfo::exists(testenv::programFolder() + "/personalizza.pls"));
    EXPECT_EQ(principale->windowTitle(), "PLUS for Velmora - versione 1.0.1 BETA");
    EXPECT_TRUE(principale->isVisible());

    ASSERT_EQ(script->count("input"), 2);
    EXPECT_EQ(script->shown[0].Prompt, "Digita il nome della nuova Collezione?");
    EXPECT_EQ(script->shown[0].Title, "Cosa collezioni?");
    EXPECT_EQ(script->shown[1].Prompt,
              "Se desideri puoi anche accompagnare alla tua collezione una breve descrizione?");
    EXPECT_EQ(script->shown[1].Title, "Descrivi la tua collezione");

    Form1& m = *principale->Manager();
    ASSERT_EQ(m.List1->count(), 1);
    EXPECT_EQ(m.List1->item(0)->text(), "Farfalle");
    // The new collection is the current and the selected one.
    EXPECT_EQ(m.List1->currentRow(), 0);
    // Idtabella holds the database id of the selected collection, or -1 when none is selected.
    // Each list item carries the same id under Qt::UserRole, which ties a row to its record.
    EXPECT_GT(m.Idtabella, 0);
    EXPECT_EQ(m.List1->item(0)->data(Qt::UserRole).toInt(), m.Idtabella);
    auto rs = DatabaseCollezioni.OpenRecordset("select nome, descrizione from collezioni");
    EXPECT_EQ(rs->Fields(0).Value().toString(), "Farfalle");
    EXPECT_EQ(rs->Fields(1).Value().toString(), "diurne");
}

// No answers are queued, so the name box comes back as cancelled. A count of 1 also proves that
// the description is not asked for after that.
TEST_F(Avvio, ACancelledFirstCollectionCreatesNothingAndNextStartsAskAgain) {
    principale = Main(false);
    ASSERT_TRUE(principale);
    EXPECT_EQ(script->count("input"), 1);
    EXPECT_EQ(principale->Manager()->List1->count(), 0);
    principale.reset();
    principale = Main(false);
    // The count runs on from the first start, so 2 means one more box, not two.
    EXPECT_EQ(script->count("input"), 2);
}

// The argument of Main() tells it that another copy is running. It must then return null before
// anything is made, which the missing database file proves.
TEST_F(Avvio, AnotherCopyRunningEndsWithoutAWord) {
    EXPECT_FALSE(Main(true));
    EXPECT_TRUE(script->shown.empty());
    EXPECT_FALSE(QFileInfo::exists(testenv::programFolder() + "/personalizza.pls"));
}

TEST_F(Avvio, AWrongKeyOrADamagedFileIsAnErrorAndTheProgramEnds) {
    InizializzaAmbiente();
    ChiudiDatabase();
    // The file was made with the right key, and only the stored setting is changed now, so the
    // failure comes from opening an existing database with a key that does not match.
    registry::SaveSetting(TitoloPlus, "Database", "PasswordDatabase", "Sbagliat0");
    EXPECT_FALSE(Main(false));
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->last("msgbox")->Title, "Errore...");
    EXPECT_EQ(script->last("msgbox")->Prompt, "Not a valid password.");
    EXPECT_EQ(script->last("msgbox")->Style, dialogs::vbOKOnly);

    // A thousand equal bytes are no database at all. Only the title is checked here, not the
    // wording of the error, and the count of 2 includes the message from the first half.
    testenv::writeFile("program/personalizza.pls", QByteArray(1000, 'x'));
    EXPECT_FALSE(Main(false));
    EXPECT_EQ(script->count("msgbox"), 2);
    EXPECT_EQ(script->last("msgbox")->Title, "Errore...");
    EXPECT_FALSE(DatabaseCollezioni.IsOpen());
}

TEST_F(Avvio, MainWindowMenusAndTheManagerInside) {
    frmMAIN& w = avviaConCollezioni({"Minerali", "Figurine"});
    EXPECT_TRUE(script->shown.empty());
    Form1& m = *w.Manager();
    EXPECT_EQ(m.windowTitle(), "Gestione Collezioni");
    ASSERT_EQ(m.List1->count(), 2);
    EXPECT_EQ(m.List1->item(1)->text(), "Figurine");
    // Filling the list selects nothing, so commands that need a collection must cope with -1 right
    // after a start.
    EXPECT_EQ(m.Idtabella, -1);
    // While the manager is active its menus stand in the frame's bar.
    EXPECT_EQ(TitoliMenu(*principale),
              QStringList({"&File", "Collezione", "Campi", "Finestra", "&?"}));
    EXPECT_EQ(w.mnuTileV->text(), "Affianca in Verticale");
    EXPECT_EQ(w.mnuAbout->text(), "Informazioni su...");

    // Reopening the manager refills its list from the database.
    m.List1->clear();
    w.mnuApriGestioneCollezioni->trigger();
    EXPECT_EQ(m.List1->count(), 2);
    // Still one child window: the command brings back the manager that is there instead of adding
    // a second.
    EXPECT_EQ(w.Mdi()->subWindowList().size(), 1);

    // The window menu lists the open child windows; tiling fills the frame.
    emit w.mnuWindow->aboutToShow();
    // The window entries are built when the menu is about to show, which is why the signal is
    // emitted by hand before reading them.
    EXPECT_EQ(w.mnuWindow->actions().last()->text(), "&1 Gestione Collezioni");
    w.mnuTileH->trigger();
    // With a single child window, tiling has to give it the whole viewport.
    EXPECT_EQ(w.Mdi()->subWindowList()[0]->geometry(), w.Mdi()->viewport()->rect());

    // Help opens the add-on's guide from the program folder.
    testenv::writeFile("program/guidaplus.html", "x");
    w.mnuHelp->trigger();
    EXPECT_EQ(script->last("shell")->Prompt, testenv::programFolder() + "/guidaplus.html");

    // The about box holds up trigger() until it is closed, so the check is queued beforehand and
    // runs from the box's own event loop. Queued after the trigger, it would never get its turn.
    QTimer::singleShot(0, [] {
        for (QWidget* f : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<frmAbout*>(f)) {
                EXPECT_EQ(box->windowTitle(), "Informazioni su PLUS for Velmora");
                EXPECT_EQ(box->lblVersion->text(), "Versione 1.0.1");
                EXPECT_EQ(box->lblTitle->text(), "PLUS FOR VELMORA");
                EXPECT_EQ(box->lblDisclaimer->text(), "");
                EXPECT_TRUE(box->lblDescription->toPlainText().startsWith(
                    "PLUS per Velmora\n\nQuesto prodotto"));
                EXPECT_TRUE(box->lblDescription->toPlainText().contains(
                    "Minerali, ecc.\n\nPer prima cosa"));
                // Its effect, the mail link sent to the shell, is checked after trigger() returns.
                // The OK click that follows is what lets it return.
                box->lblGO_Click(0);
                box->cmdOK_Click();
            }
    });
    w.mnuAbout->trigger();
    EXPECT_EQ(script->last("shell")->Prompt,
              "mailto:" + frmAbout::IndirizzoEmail + "?subject=Plus_Velmora");

    w.mnuEsci->trigger();
    EXPECT_FALSE(DatabaseCollezioni.IsOpen());
}

TEST_F(Avvio, ManagerCommandsWithoutACollectionSaySo) {
    Form1& m = *avviaConCollezioni({"Conchiglie"}).Manager();
    const QString seleziona = "Selezionare una Collezione dall'apposita Lista";
    // One row for each command run while no collection is selected. An empty messaggio means that
    // the command must do nothing and show nothing.
    const struct {
        const char* nome;
        std::function<void()> comando;
        QString messaggio;
    } casi[] = {
        {"preview", [&] { m.mnuAnteprima_Click(); }, seleziona},
        {"insert record", [&] { m.mnuInserisciRecord_Click(); }, seleziona},
        {"double click", [&] { m.List1_DblClick(); }, seleziona},
        {"search", [&] { m.mnuEseguiRicerca_Click(); }, seleziona},
        {"print", [&] { m.mnuStampa_Click(); }, seleziona + "!"},
        {"rename", [&] { m.mnuRinominaCollezione_Click(); }, seleziona + "!"},
        {"export (silent)", [&] { m.mnuEsporta_Click(); }, {}},
        {"delete (silent)", [&] { m.List1_KeyUp(Qt::Key_Delete); }, {}},
    };
    for (const auto& c : casi) {
        // Cleared on each round so that the count of one message below belongs to this command
        // alone.
        script->shown.clear();
        c.comando();
        if (c.messaggio.isEmpty()) {
            EXPECT_TRUE(script->shown.empty()) << c.nome;
            continue;
        }
        ASSERT_EQ(script->count("msgbox"), 1) << c.nome;
        EXPECT_EQ(script->last("msgbox")->Prompt, c.messaggio) << c.nome;
        EXPECT_EQ(script->last("msgbox")->Title, "PLUS for Velmora") << c.nome;
        EXPECT_EQ(script->last("msgbox")->Style, dialogs::vbOKOnly) << c.nome;
    }

    // A collection without fields: search says so.
    m.List1->setCurrentRow(0);
    // Selecting the row sets the id, so the search gets past the first check and stops at the next
    // one, the lack of fields.
    EXPECT_GT(m.Idtabella, 0);
    script->shown.clear();
    m.mnuEseguiRicerca_Click();
    EXPECT_EQ(script->last("msgbox")->Prompt, "Nella collezione non è presente nemmeno un campo!");
}

TEST_F(Avvio, SelectingACollectionListsItsFieldsAndDeleteAsksFirst) {
    Form1& m = *avviaConCollezioni({"Vini", "Tappi"}).Manager();
    // The id is taken from the item without selecting it. The fields are then added straight to
    // the table, and the later selection has to read them from there.
    const qint32 vini = m.List1->item(0)->data(Qt::UserRole).toInt();
    auto rs = DatabaseCollezioni.OpenRecordset("campi");
    for (const char* n : {"cantina", "annata"}) {
        rs->AddNew();
        rs->Fields("id_collezione") = vini;
        rs->Fields("nome") = QString::fromLatin1(n);
        rs->Fields("tipo") = QStringLiteral("textbox");
        rs->Update();
    }
    rs->Close();
    m.List1->setCurrentRow(0);
    ASSERT_EQ(m.List2->count(), 2);
    EXPECT_EQ(m.List2->item(1)->text(), "annata");

    // The first deletion is refused and the second confirmed. They also take two routes, the
    // Delete key and the menu, which must ask the same question. The second button is the default,
    // so pressing Enter by mistake means No.
    script->msgAnswers = {dialogs::vbNo, dialogs::vbYes};
    m.List1_KeyUp(Qt::Key_Delete);
    EXPECT_EQ(script->last("msgbox")->Prompt,
              "Sicuro di voler cancellare definitivamente la collezione selezionata?");
    EXPECT_EQ(script->last("msgbox")->Title, "Attenzione!");
    EXPECT_EQ(script->last("msgbox")->Style,
              dialogs::vbYesNoCancel | dialogs::vbQuestion | dialogs::vbDefaultButton2);
    EXPECT_EQ(m.List1->count(), 2);
    m.mnuDelCollection->trigger();
    EXPECT_EQ(m.List1->count(), 1);
    EXPECT_EQ(m.List2->count(), 0);
    EXPECT_EQ(m.Idtabella, -1);
    // Deleting a collection removes its field definitions too, so none are left behind under the
    // old id.
    EXPECT_TRUE(ElencoCampi(vini).empty());
}

TEST_F(Avvio, NewAndRenamedCollectionsWithQuotesAndDuplicates) {
    Form1& m = *avviaConCollezioni({"Francobolli"}).Manager();
    // Answers in the order the boxes come: a duplicate, a blank name, a new collection and
    // its rename.
    script->inputAnswers = {QStringLiteral("francobolli"), QString(), QStringLiteral("   "),
                            QStringLiteral("L'album"),     QString(), QStringLiteral(" L'album 2 "),
                            QStringLiteral("d'epoca")};
    // Takes two answers, the name and an empty description, and only then reports the duplicate.
    // The comparison ignores case, as "francobolli" meets the existing "Francobolli".
    m.mnuNewCollection_Click();
    EXPECT_EQ(script->last("msgbox")->Prompt, "Esiste già una Collezione di nome francobolli!");
    EXPECT_EQ(m.List1->count(), 1);

    // The blank name takes a single answer and ends the command without a message, so exactly one
    // more box is recorded.
    const size_t prima = script->shown.size();
    m.mnuNewCollection_Click();
    EXPECT_EQ(script->shown.size(), prima + 1); // no description asked

    EXPECT_EQ(modali.mostrati, 0);
    m.mnuNewCollection_Click();
    ASSERT_EQ(m.List1->count(), 2);
    EXPECT_EQ(m.List1->currentRow(), 1);
    EXPECT_EQ(modali.mostrati, 1); // its first field is asked for at once
    // Works on the new collection, which is selected since its creation, and takes the last two
    // answers. The apostrophes in name and description must come through the database unchanged.
    m.mnuRinominaCollezione_Click();
    EXPECT_EQ(script->last("input")->Prompt, "E' possibile modificare anche la descrizione della "
                                             "Collezione selezionata:");
    EXPECT_EQ(m.List1->item(1)->text(), " L'album 2 ");
    auto rs = DatabaseCollezioni.OpenRecordset(
        "select nome, descrizione from collezioni where id=?", {m.Idtabella});
    EXPECT_EQ(rs->Fields(0).Value().toString(), " L'album 2 ");
    EXPECT_EQ(rs->Fields(1).Value().toString(), "d'epoca");
}

TEST_F(Avvio, TheRecordWindowOpensInTheFrameWithItsMenusOnRecordOne) {
    frmMAIN& w = avviaConCollezioni({"Sassi", "Fossili"});
    Form1& m = *w.Manager();
    const qint32 fossili = m.List1->item(1)->data(Qt::UserRole).toInt();
    auto rs = DatabaseCollezioni.OpenRecordset("campi");
    rs->AddNew();
    rs->Fields("id_collezione") = fossili;
    rs->Fields("nome") = QStringLiteral("era");
    rs->Fields("tipo") = QStringLiteral("textbox");
    rs->Update();
    rs->Close();
    m.List1->setCurrentRow(1);
    m.List1_DblClick();
    // Gives the record window that is open, or null when there is none. It is asked for again
    // after each command, because reopening replaces the window and this pointer must not be used
    // any more.
    frmRecord* r = FinestraRecordCaricata();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->CurrTabella, fossili);
    EXPECT_EQ(r->CurrRecord, 1);
    ASSERT_EQ(r->Text1.size(), 2u);
    EXPECT_EQ(w.Mdi()->activeSubWindow()->widget(), r);
    // Its own "File" stands in for the frame's: never two menus of the same caption.
    EXPECT_EQ(TitoliMenu(*principale), QStringList({"File", "Opzioni", "Finestra", "&?"}));
    // Opening again replaces the window; "Esci" closes it.
    m.mnuInserisciRecord->trigger();
    // Two windows are the manager and one record window; a third would mean that the old one had
    // stayed.
    EXPECT_EQ(w.Mdi()->subWindowList().size(), 2);
    FinestraRecordCaricata()->mnuEsci->trigger();
    // Closing leaves the deletion to deferred events, and no event loop runs here, so they are
    // delivered by hand before the window is looked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(FinestraRecordCaricata());
    EXPECT_EQ(w.Mdi()->subWindowList().size(), 1);
}

TEST_F(Avvio, AskedToComeForwardTheFrameIsRestoredAndActive) {
    frmMAIN& w = avviaConCollezioni({"Orologi"});
    w.showMinimized();
    // The window system may report the new state late, so the test waits for it; otherwise there
    // might be nothing to restore yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isMinimized(); }, testenv::kAttesa));
    // The text given is only the beginning of the frame's caption, which goes on with the version.
    ASSERT_TRUE(instance::ActivateWindowTitle("PLUS for Velmora", false));
    QDeadlineTimer limite(testenv::kAttesa);
    while (w.isMinimized() && !limite.hasExpired())
        QTest::qWait(20);
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
}

// Uses no fixture, because it reads the guide from the built program folder and not from the
// folder the other tests write to. The page is decoded as UTF-8 so that the accented headings can
// match.
TEST(GuidaPlusInstallata, TheProgramFolderHoldsTheAddOnsItalianGuide) {
    QFile f(testenv::builtProgramFolder() + "/guidaplus.html");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString testo = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(testo.contains("<html lang=\"it\">"));
    EXPECT_TRUE(testo.contains("charset=\"utf-8\""));
    for (const char* voce : {"Gestione Collezioni", "Consenti Modifica Proprietà",
                             "Formula non risolvibile", "Nuova da Modello", "Esporta Collezione"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(voce))) << voce;
}
