/*
 * Builds the about box under scripted dialogs and compares what it shows, opens and starts with
 * fixed expectations. A test first puts its input in place, such as the text file in the program
 * folder, a setting of the current user or a registry value, then creates the box and reads its
 * widgets or calls its slots. Links and messages end up in the script guard, which keeps them in
 * call order for checking by index.
 */
#include "core/impostazioni.h"
#include "core/statologin.h"
#include "core/ui/frmabout.h"
#include "core/versione.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class FrmAbout : public testing::Test {
protected:
    void SetUp() override {
        InizializzaPercorsi();
        // The stay-on-top setting belongs to the current user, so one must be chosen before a test
        // stores it.
        FileUtenteCorrente = QStringLiteral("Mario.dat");
    }
    dialogs::ScriptGuard script;
};

} // namespace

TEST_F(FrmAbout, ShowsTitleVersionAndTheProgramFolderText) {
    // The sample mixes CR LF, a bare LF, an empty line and a last line without a break, so the
    // expected text shows that these forms come out alike.
    testenv::writeFile("program/velmora.txt", "Velmora\r\n\nCataloga è facile");
    frmAbout box;
    EXPECT_EQ(box.windowTitle(), "Informazioni su Velmora");
    EXPECT_EQ(box.lblTitle->text(), "VELMORA");
    EXPECT_EQ(box.lblVersion->text(), QStringLiteral("Versione %1.%2.%3")
                                          .arg(VersioneMaggiore)
                                          .arg(VersioneMinore)
                                          .arg(VersioneRevisione));
    // Each line ends with a line break (the box shows CR LF as one).
    EXPECT_EQ(box.lblDescription->toPlainText(),
              QString::fromUtf8("Velmora\n\nCataloga è facile\n"));
    EXPECT_EQ(box.cmdOK->text(), "OK");
    EXPECT_EQ(box.cmdSysInfo->text(), "&System Info...");
}

TEST_F(FrmAbout, MissingOrEmptyTextShowsTheFullPathInCapitals) {
    const QString cartella = testenv::root() + "/cartella minuscola/";
    QDir().mkpath(cartella);
    // The file name is appended directly, so the folder keeps its final slash. Lower case and a
    // space in it make the upper-casing of the whole path visible.
    PercorsoProgramma = cartella;
    const QString atteso = "File " + (cartella + "velmora.txt").toUpper() + " Non trovato!";
    {
        frmAbout box;
        EXPECT_EQ(box.lblDescription->toPlainText(), atteso);
    }
    testenv::writeFile("cartella minuscola/velmora.txt", "");
    frmAbout box;
    EXPECT_EQ(box.lblDescription->toPlainText(), atteso);
}

TEST_F(FrmAbout, LinksOpenTheSiteAndANewMailWithTheSubject) {
    frmAbout box;
    box.lblGO_Click(1);
    // Just a release is sent, without a press before it, so the label has to react to the release
    // itself.
    QMouseEvent clic(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box.lblGO[0], &clic);
    ASSERT_EQ(script->count("shell"), 2);
    EXPECT_EQ(script->shown[0].Prompt, frmAbout::IndirizzoWeb);
    EXPECT_EQ(script->shown[1].Prompt, "mailto:" + frmAbout::IndirizzoEmail + "?subject=Velmora");

    // The add-on's box: its own texts and subject, never above other windows.
    ScriviImpostazione(ChiavePrimoPiano, "1");
    // Minore is left at its default, which gives 1.0.1 below. The stored 1 would raise the
    // standard box, so the missing flag comes from the profile.
    frmAbout::Profilo plus;
    plus.Titolo = "PLUS for Velmora";
    plus.Maggiore = 1;
    plus.Revisione = 1;
    plus.OggettoMail = "Plus_Velmora";
    plus.Descrizione = [] { return QStringLiteral("PLUS per Velmora\r\n"); };
    frmAbout altro(nullptr, plus);
    EXPECT_EQ(altro.windowTitle(), "Informazioni su PLUS for Velmora");
    EXPECT_EQ(altro.lblTitle->text(), "PLUS FOR VELMORA");
    EXPECT_EQ(altro.lblVersion->text(), "Versione 1.0.1");
    EXPECT_FALSE(altro.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    altro.lblGO_Click(0);
    EXPECT_EQ(script->last("shell")->Prompt,
              "mailto:" + frmAbout::IndirizzoEmail + "?subject=Plus_Velmora");
}

TEST_F(FrmAbout, StaysOnTopOnlyWhenTheUserAskedForIt) {
    // The rows share one store and none clears it, so the unset row has to come first. A text that
    // starts with a number other than zero, such as 2 e poi, turns the flag on; an empty text
    // leaves it off.
    const struct {
        const char* valore; // nullptr: unset
        bool sopra;
    } casi[] = {{nullptr, false}, {"0", false}, {"1", true}, {"", false}, {"2 e poi", true}};
    for (const auto& c : casi) {
        if (c.valore)
            ScriviImpostazione(ChiavePrimoPiano, c.valore);
        frmAbout box;
        EXPECT_EQ(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.sopra)
            << (c.valore ? c.valore : "(unset)");
    }
    // Another user's choice does not count.
    FileUtenteCorrente = QStringLiteral("Luigi.dat");
    frmAbout box;
    EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(FrmAbout, SystemInformationRunsTheRegisteredProgramOrSaysItIsUnavailable) {
    frmAbout box;
    box.cmdSysInfo_Click();
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->shown[0].Prompt,
              "Le informazioni sul sistema non sono attualmente disponibili.");
    EXPECT_EQ(script->shown[0].Style, dialogs::vbOKOnly);
    EXPECT_EQ(script->shown[0].Title, "Velmora");

    // A small shell script plays the system tool and leaves a file named segno beside itself,
    // which proves it ran. It needs the execute permission set below.
    const QString programma = testenv::writeFile(
        "strumenti/MSINFO32.EXE", "#!/bin/sh\necho avviato > \"$(dirname \"$0\")/segno\"\n");
    QFile::setPermissions(programma, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString chiave = "SOFTWARE\\Microsoft\\Shared Tools Location";
    ASSERT_EQ(registry::CreateKey(registry::Hive::LocalMachine, chiave), registry::ERROR_SUCCESS);
    // The value holds the folder without a program name; the box has to add MSINFO32.EXE to it.
    registry::SetValue(registry::Hive::LocalMachine, chiave, "MSINFO",
                       {registry::REG_SZ, testenv::root() + "/strumenti", 0, {}});
    box.cmdSysInfo_Click();
    EXPECT_EQ(script->count("msgbox"), 1);
    // The program runs on its own; wait for its mark.
    const QDeadlineTimer attesa(testenv::kAttesa);
    while (!QFile::exists(testenv::root() + "/strumenti/segno") && !attesa.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(testenv::root() + "/strumenti/segno"));

    // Starting from a non-empty text shows that GetKeyValue replaces what was there.
    QString letto = "prima";
    EXPECT_TRUE(frmAbout::GetKeyValue(registry::Hive::LocalMachine, chiave, "MSINFO", letto));
    EXPECT_EQ(letto, testenv::root() + "/strumenti");
}
