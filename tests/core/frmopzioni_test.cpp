/*
 * Exercises the options window as a round trip: settings written to the store, a new window that
 * loads them into its controls, a press on OK and the store read back. A window reads its settings
 * when it is created, so a test stores values first and opens a new window to see a change. OK
 * writes the options and Annulla leaves them alone, but the box for the shell verbs acts as soon
 * as it is toggled. The script guard catches the messages, and the font dialog is replaced through
 * a static function.
 */
#include "core/impostazioni.h"
#include "core/statologin.h"
#include "core/ui/frmopzioni.h"
#include "core/verbitag.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "support/testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// The section that belongs to Mario.dat: the name without its extension, in capitals. It must
// match the user chosen in SetUp, or the window would read and write elsewhere.
const QString utente = QStringLiteral("Settings\\MARIO");

// The default text keeps a setting that was never written apart from one stored as an empty
// string; several checks below depend on that difference.
QString letto(const QString& chiave, const QString& sezione = utente) {
    return LeggiImpostazione(sezione, chiave, QStringLiteral("<unset>"));
}

// ScegliCarattere is static and outlives a window, so the fixture saves it before a test and puts
// it back afterwards. Without that, a replacement made by one test would still be in force in the
// next.
class FrmOpzioni : public testing::Test {
protected:
    void SetUp() override {
        InizializzaPercorsi();
        FileUtenteCorrente = QStringLiteral("Mario.dat");
        scegli = frmOpzioni::ScegliCarattere;
    }
    void TearDown() override { frmOpzioni::ScegliCarattere = scegli; }

    dialogs::ScriptGuard script;
    std::function<std::optional<QFont>(QWidget*)> scegli;
};

void tasto(QWidget* w, int key, const QString& testo) {
    QKeyEvent premuto(QEvent::KeyPress, key, Qt::NoModifier, testo);
    QApplication::sendEvent(w, &premuto);
    QKeyEvent rilasciato(QEvent::KeyRelease, key, Qt::NoModifier, testo);
    QApplication::sendEvent(w, &rilasciato);
}

} // namespace

TEST_F(FrmOpzioni, NoSettingsShowDefaultsAndOkStoresThem) {
    frmOpzioni w;
    EXPECT_EQ(w.windowTitle(), "Opzioni...");
    EXPECT_TRUE(w.OptionSinglePages->isChecked());
    // The two export modes switch their extras: with single pages the buttons box is enabled and
    // the HTML separator disabled, with OptionAllinOne the other way round.
    EXPECT_TRUE(w.CheckPulsanti->isEnabled());
    EXPECT_FALSE(w.txtSepHtml->isEnabled());
    EXPECT_TRUE(w.OptionSave[1]->isChecked());
    EXPECT_TRUE(w.OptionQualità[0]->isChecked());
    EXPECT_TRUE(w.OptionKey[0]->isChecked());
    for (QCheckBox* c : {w.CheckShellMp3, w.CheckPulsanti, w.CheckTop, w.CheckStampaImage,
                         w.CheckStampaRecord, w.CheckCDPlayer})
        EXPECT_FALSE(c->isChecked()) << c->text().toStdString();
    EXPECT_EQ(w.txtServer->text(), CddbServerPredefinito);
    EXPECT_EQ(w.txtEmail->text(), CddbEmailPredefinita);
    // 25 is what a missing setting gives; an emptied box is stored as 30 instead, as the next test
    // checks.
    EXPECT_EQ(w.txtTimeOut->text(), "25");
    EXPECT_EQ(w.Tooltip.ToolCount(), 6);
    EXPECT_TRUE(w.Tooltip.ToolText(w.txtSepHtml).startsWith("%R indica il numero del Record"));

    w.cmdOK_Click();
    // OK writes the untouched options too, so missing settings turn into stored defaults. Texts
    // that were unset, such as the separators and fonts, become empty strings.
    const std::pair<const char*, QString> attesi[] = {
        {"EsportaHtml", "True"},
        {"EsportaTxtSeparatore", ""},
        {"EsportaHtmlSeparatore", ""},
        {"EsportaHtmlPulsanti", "0"},
        {"PrimoPiano", "0"},
        {"SaveAlways", "no"},
        {"StampaRecord", "0"},
        {"StampaImage", "0"},
        {"StampaQualità", "0"},
        {"FontCampi", ""},
        {"FontValori", ""},
        {"cddbServer", CddbServerPredefinito.toString()},
        {"storeCddbToCDPlayer.ini", "0"},
        {"cddbEmail", CddbEmailPredefinita.toString()},
        {"cddbTimeOut", "25"},
        {"modalitàFacilitata", "2"},
    };
    for (const auto& [chiave, valore] : attesi)
        EXPECT_EQ(letto(chiave), valore) << chiave;
    // The verbs' state is not the OK button's business.
    EXPECT_EQ(letto("shellmp3", "opzioni"), "<unset>");
}

TEST_F(FrmOpzioni, StoredValuesLoadIntoTheControlsAndComeBackMapped) {
    // Some rows hold values outside the expected range. A StampaQualità of 7 selects the third
    // option and is stored again as 2, while a modalitàFacilitata of x selects OptionKey[2] and
    // comes back as 4.
    const std::pair<const char*, const char*> salvati[] = {
        {"EsportaHtml", "False"},
        {"EsportaTxtSeparatore", "  -- %R di %T --  "},
        {"EsportaHtmlSeparatore", " <hr> "},
        {"EsportaHtmlPulsanti", "1"},
        {"PrimoPiano", "1"},
        {"SaveAlways", "1"}, // anything but "no" saves at once
        {"StampaRecord", "1"},
        {"StampaImage", "1"},
        {"StampaQualità", "7"},
        {"FontCampi", "Arial|10|True|False"},
        {"FontValori", "Courier|12|False|True"},
        {"cddbServer", " cddb.example.net "},
        {"storeCddbToCDPlayer.ini", "1"},
        {"cddbEmail", "io@example.net"},
        {"cddbTimeOut", "40"},
        {"modalitàFacilitata", "x"},
    };
    for (const auto& [chiave, valore] : salvati)
        ScriviImpostazione(utente, chiave, valore);

    frmOpzioni w;
    EXPECT_TRUE(w.OptionAllinOne->isChecked());
    EXPECT_FALSE(w.CheckPulsanti->isEnabled());
    EXPECT_TRUE(w.txtSepHtml->isEnabled());
    EXPECT_EQ(w.TxtSeptxt->text(), "  -- %R di %T --  ");
    EXPECT_TRUE(w.OptionSave[0]->isChecked());
    EXPECT_TRUE(w.OptionQualità[2]->isChecked());
    EXPECT_TRUE(w.OptionKey[2]->isChecked());
    EXPECT_EQ(w.lblFont[0]->text(), "Arial|10|True|False");
    EXPECT_EQ(w.txtServer->text(), " cddb.example.net ");
    for (QCheckBox* c :
         {w.CheckPulsanti, w.CheckTop, w.CheckStampaImage, w.CheckStampaRecord, w.CheckCDPlayer})
        EXPECT_TRUE(c->isChecked()) << c->text().toStdString();

    w.cmdOK_Click();
    const std::pair<const char*, QString> attesi[] = {
        {"EsportaHtml", "False"},
        {"EsportaTxtSeparatore", "-- %R di %T --"}, // separators lose their outer spaces
        {"EsportaHtmlSeparatore", "<hr>"},
        {"EsportaHtmlPulsanti", "1"},
        {"PrimoPiano", "1"},
        {"SaveAlways", "yes"},
        {"StampaRecord", "1"},
        {"StampaImage", "1"},
        {"StampaQualità", "2"},
        {"FontCampi", "Arial|10|True|False"},
        {"FontValori", "Courier|12|False|True"},
        {"cddbServer", " cddb.example.net "}, // written as typed
        {"storeCddbToCDPlayer.ini", "1"},
        {"cddbEmail", "io@example.net"},
        {"cddbTimeOut", "40"},
        {"modalitàFacilitata", "4"},
    };
    for (const auto& [chiave, valore] : attesi)
        EXPECT_EQ(letto(chiave), valore) << chiave;

    // The key options map both ways; empty boxes store the built-in values.
    const struct {
        // salvato is the stored text, indice the button it selects and scritto what OK writes
        // back. The codes 1, 2 and 4 belong to buttons 1, 0 and 2, so the index cannot be used as
        // the code.
        const char* salvato;
        int indice;
        const char* scritto;
    } tasti[] = {{"1", 1, "1"}, {"2", 0, "2"}, {"4", 2, "4"}};
    for (const auto& t : tasti) {
        ScriviImpostazione(utente, "modalitàFacilitata", t.salvato);
        frmOpzioni o;
        EXPECT_TRUE(o.OptionKey[size_t(t.indice)]->isChecked()) << t.salvato;
        // OK replaces these empty texts with the defaults and saves, although the Validate methods
        // refuse an empty text when called directly, as TimeOutAndServerChecks does.
        o.txtServer->clear();
        o.txtEmail->clear();
        o.txtTimeOut->clear();
        o.cmdOK_Click();
        EXPECT_EQ(letto("modalitàFacilitata"), t.scritto);
        EXPECT_EQ(letto("cddbServer"), CddbServerPredefinito);
        EXPECT_EQ(letto("cddbEmail"), CddbEmailPredefinita);
        EXPECT_EQ(letto("cddbTimeOut"), "30");
    }
}

TEST_F(FrmOpzioni, AnnullaWritesNothingAndFontsComeFromTheDialog) {
    // Replaces the font dialog, so no window waits for a user. The label joins family, size, bold
    // and a last flag with bars, and the size keeps its fraction: 10.5 in bold gives 10.5|True.
    frmOpzioni::ScegliCarattere = [](QWidget*) {
        QFont f(QStringLiteral("DejaVu Serif"));
        f.setPointSizeF(10.5);
        f.setBold(true);
        return std::optional<QFont>(f);
    };
    frmOpzioni w;
    w.Command2_Click(1);
    EXPECT_EQ(w.lblFont[1]->text(), "DejaVu Serif|10.5|True|False");
    frmOpzioni::ScegliCarattere = [](QWidget*) { return std::optional<QFont>(); };
    w.Command2_Click(1); // cancelled: the label keeps its text
    EXPECT_EQ(w.lblFont[1]->text(), "DejaVu Serif|10.5|True|False");

    w.CheckTop->setChecked(true);
    w.Command1_Click();
    // The unset marker shows that Annulla writes neither the changes nor the defaults.
    EXPECT_EQ(letto("FontValori"), "<unset>");
    EXPECT_EQ(letto("PrimoPiano"), "<unset>");
    EXPECT_EQ(letto("SaveAlways"), "<unset>");
}

TEST_F(FrmOpzioni, TimeOutAndServerChecks) {
    frmOpzioni w;
    // Both Validate methods report a refusal by setting cancel and showing one message. The limits
    // 5 and 65 are themselves allowed, and a leading zero as in 012 does no harm. A server name
    // with a dot such as a.b is accepted, localhost is not.
    const struct {
        const char* testo;
        bool valido;
    } attese[] = {{"4", false}, {"5", true},  {"65", true}, {"66", false},
                  {"", false},  {"30", true}, {"012", true}};
    for (const auto& a : attese) {
        w.txtTimeOut->setText(a.testo);
        bool cancel = false;
        w.txtTimeOut_Validate(cancel);
        EXPECT_EQ(cancel, !a.valido) << a.testo;
    }
    const struct {
        const char* testo;
        bool valido;
    } server[] = {{"localhost", false}, {"", false}, {"a.b", true}, {"gnudb.gnudb.org", true}};
    for (const auto& s : server) {
        w.txtServer->setText(s.testo);
        bool cancel = false;
        w.txtServer_Validate(cancel);
        EXPECT_EQ(cancel, !s.valido) << s.testo;
    }
    // Three time-out texts (4, 66 and empty) and two server texts (localhost and empty) are
    // refused, which makes five messages.
    ASSERT_EQ(script->count("msgbox"), 5);
    EXPECT_EQ(script->shown[0].Prompt, "Ammessi valori compresi tra 5 e 65 secondi.");
    EXPECT_EQ(script->shown[0].Title, "Attenzione...");
    EXPECT_EQ(script->shown[0].Style, dialogs::vbInformation);
    EXPECT_EQ(script->last()->Prompt, "Server non valido!");
    EXPECT_EQ(script->last()->Title, "Attenzione...");

    // Only digits and Backspace reach the time-out box.
    w.txtTimeOut->clear();
    // The box goes through 1, 12 and 129 before Backspace takes it back to 12; the other keys
    // leave it unchanged. The digits arrive with the key code of A, so the filter has to look at
    // the text.
    for (const char* t : {"a", "1", "-", "2", " ", "9", "\b", "x"})
        tasto(w.txtTimeOut, QString(t) == "\b" ? Qt::Key_Backspace : Qt::Key_A, t);
    EXPECT_EQ(w.txtTimeOut->text(), "12");
}

TEST_F(FrmOpzioni, LeavingAnInvalidBoxKeepsTheFocusThereAndOkWaitsForIt) {
    frmOpzioni w;
    w.show();
    // QApplication::focusWidget reports nothing for an inactive window, so the window is activated
    // and the pending events are handled before the first setFocus.
    QApplication::setActiveWindow(&w);
    w.activateWindow();
    QApplication::processEvents();
    // The server box sits on this page; a box on a hidden page could not take the focus.
    w.SSTab1->setCurrentIndex(3);
    w.txtServer->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), w.txtServer);
    w.txtServer->setText("localhost");
    w.txtEmail->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(QApplication::focusWidget(), w.txtServer);

    w.cmdOK->setFocus(Qt::MouseFocusReason); // OK checks the box itself, once
    EXPECT_EQ(script->count("msgbox"), 1);
    w.cmdOK_Click();
    EXPECT_EQ(script->count("msgbox"), 2);
    // A refused text stops OK before it closes the window or stores the server.
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(letto("cddbServer"), "<unset>");

    w.txtServer->setText("cddb.example.org");
    w.cmdOK_Click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(letto("cddbServer"), "cddb.example.org");
    EXPECT_EQ(script->count("msgbox"), 2);
}

TEST_F(FrmOpzioni, OkAppliesStayOnTopToTheMainWindowAtOnce) {
    QWidget principale;
    // Changing the flags of a visible top-level window hides it in Qt, so the window must be shown
    // again. The visibility and size checks below catch a change that forgets this.
    principale.setGeometry(100, 120, 400, 300);
    principale.show();
    frmOpzioni w(&principale);
    w.CheckTop->setChecked(true);
    w.cmdOK_Click();
    EXPECT_TRUE(principale.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(principale.isVisible());
    EXPECT_EQ(principale.geometry().size(), QSize(400, 300));
    frmOpzioni di_nuovo(&principale);
    EXPECT_TRUE(di_nuovo.CheckTop->isChecked());
    di_nuovo.CheckTop->setChecked(false);
    di_nuovo.cmdOK_Click();
    EXPECT_FALSE(principale.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(FrmOpzioni, VerbBoxActsAtOnceAndOpeningRefreshesInstalledVerbs) {
    const QString comando = "software\\classes\\folder\\shell\\Edit VelmoraTag ID3\\command";
    {
        frmOpzioni w;
        w.CheckShellMp3->setChecked(true);
        EXPECT_EQ(letto("shellmp3", "opzioni"), "true");
        EXPECT_TRUE(registry::KeyExists(registry::Hive::LocalMachine, comando));
        w.Command1_Click(); // Annulla does not undo it
    }
    EXPECT_EQ(letto("shellmp3", "opzioni"), "true");

    // Opening the window while installed writes the verbs again (here after they were lost).
    registry::DeleteKey(registry::Hive::LocalMachine, comando);
    // The shellmp3 setting still says true while the keys and the desktop file are gone. The new
    // window has to restore them on the strength of that setting.
    registry::DeleteKey(registry::Hive::ClassesRoot,
                        "mp3file\\shell\\edit VelmoraTag ID3\\command");
    QFile::remove(CartellaVociDesktop() + "/velmora-tag-mp3.desktop");
    frmOpzioni w;
    EXPECT_TRUE(w.CheckShellMp3->isChecked());
    EXPECT_TRUE(registry::KeyExists(registry::Hive::LocalMachine, comando));
    EXPECT_TRUE(registry::KeyExists(registry::Hive::ClassesRoot,
                                    "mp3file\\shell\\edit VelmoraTag ID3\\command"));
    EXPECT_TRUE(QFile::exists(CartellaVociDesktop() + "/velmora-tag-mp3.desktop"));
    EXPECT_EQ(letto("shellmp3class", "opzioni"), "mp3file");

    w.CheckShellMp3->setChecked(false);
    EXPECT_FALSE(registry::KeyExists(registry::Hive::LocalMachine, comando));
    EXPECT_EQ(letto("shellmp3", "opzioni"), "");
    EXPECT_EQ(letto("shellmp3class", "opzioni"), "");

    // When the verbs cannot be put in place the box does not claim they are.
    QFile::remove(CartellaVociDesktop() + "/velmora-tag-cartella.desktop");
    // An ordinary file then takes the folder's place, so the folder cannot be created again and
    // the installation has to fail.
    QDir(CartellaVociDesktop()).removeRecursively();
    testenv::writeFile("data/applications", "non una cartella");
    const int prima = script->count("msgbox");
    w.CheckShellMp3->setChecked(true);
    // The box clears itself after the failure, and doing so adds no second message.
    EXPECT_FALSE(w.CheckShellMp3->isChecked());
    EXPECT_EQ(letto("shellmp3", "opzioni"), "");
    // ... and says why.
    ASSERT_EQ(script->count("msgbox"), prima + 1);
    EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith("Impossibile installare i comandi"));
    EXPECT_TRUE(script->last("msgbox")->Prompt.contains(CartellaVociDesktop()))
        << script->last("msgbox")->Prompt.toStdString();
}

TEST_F(FrmOpzioni, MenuShowsOneWindowInTheMdiArea) {
    QMdiArea area;
    area.show();
    frmOpzioni* w = frmOpzioni::Mostra(&area, nullptr);
    ASSERT_TRUE(w);
    // Inside an area the window is wrapped in a subwindow. A second call returns the existing
    // window and adds none.
    EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    EXPECT_EQ(frmOpzioni::Mostra(&area, nullptr), w);
    EXPECT_EQ(area.subWindowList().size(), 1);
    QPointer<frmOpzioni> guardia(w);
    w->cmdOK_Click();
    // Closing leaves the deletion for later and the test runs no event loop, so the deferred
    // deletes are delivered by hand before guardia is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guardia.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_NE(frmOpzioni::Mostra(&area, nullptr), nullptr);
    EXPECT_EQ(area.subWindowList().size(), 1);
}
