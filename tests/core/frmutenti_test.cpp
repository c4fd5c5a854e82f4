/*
 * Drives the login window through its own widgets and handlers while a script answers its message
 * and input boxes. A test puts profile files in the program folder, opens the window, which lists
 * them on loading, then picks a name, types a password and clicks. The outcome is read from the
 * boxes recorded, from the globals for the current file, password and database, and from how often
 * the main window was asked for. Those globals outlive a window, so the database is closed between
 * logins. One test instead starts the built program twice.
 */
#include "core/collezioni.h"
#include "core/databaseutente.h"
#include "core/statologin.h"
#include "core/ui/frmutenti.h"
#include "platform/dialogs.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace dialogs;

namespace {

// DatabaseCorrente and the main-window callback belong to the whole process, so each test starts
// with the database closed and leaves neither behind. A database left open would make a later
// IsOpen() check pass for the wrong reason.
class Login : public testing::Test {
protected:
    void SetUp() override {
        DatabaseCorrente.Close();
        // Only counts the requests for the main window. It captures this, so TearDown has to drop
        // it before the fixture is destroyed.
        frmUtenti::MostraFinestraPrincipale = [this] { ++principale; };
    }
    void TearDown() override {
        frmUtenti::MostraFinestraPrincipale = nullptr;
        DatabaseCorrente.Close();
    }
    // The folder is read while the form loads, so profiles must be on disk before this call.
    // EXPECT is used because an ASSERT cannot stand in a function that returns a value.
    std::unique_ptr<frmUtenti> apri() {
        auto w = std::make_unique<frmUtenti>();
        EXPECT_TRUE(w->Form_Load());
        w->show();
        return w;
    }
    QString profilo(const QString& nome) { return testenv::programFolder() + "/" + nome + ".dat"; }
    // Press and release go out separately because the window tells them apart: a release alone
    // must not act. sendEvent delivers at once and does not take ownership, so the events can live
    // on the stack.
    void premiInvio(QWidget* w, bool anchePressione = true) {
        QKeyEvent giu(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        if (anchePressione)
            QApplication::sendEvent(w, &giu);
        QKeyEvent su(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w, &su);
    }
    int principale = 0;
    ScriptGuard script;
};

} // namespace

TEST_F(Login, EmptyFolderAsksForANewProfileOnEnterOkAndNuovo) {
    auto w = apri();
    EXPECT_EQ(w->Combo1->count(), 0);
    EXPECT_FALSE(w->InvioAccede());
    premiInvio(w->txtPass, false); // the release of an Enter pressed elsewhere
    EXPECT_EQ(script->count("input"), 0);
    premiInvio(w->txtPass);
    w->LabelOK_Click();
    w->LabelNEW_Click();
    // One box each for the full Enter, OK and Nuovo; the lone release added none. ASSERT, since
    // the last box is dereferenced next.
    ASSERT_EQ(script->count("input"), 3);
    EXPECT_EQ(script->last("input")->Prompt, "Digitare il proprio Nome o il proprio Nick:");
    EXPECT_EQ(script->last("input")->Title, "Nuovo Utente");
    EXPECT_EQ(w->Combo1->count(), 0); // cancelled boxes add nothing
}

TEST_F(Login, NewProfilesWithAndWithoutPasswordThenWrongPassword) {
    {
        auto w = apri();
        script->inputAnswers = {QString("  Anna  ")};
        w->LabelNEW_Click();
        ASSERT_EQ(w->Combo1->currentText(), "Anna");  // blanks around the name are dropped
        EXPECT_FALSE(QFile::exists(profilo("Anna"))); // the file comes with the first login
        w->txtPass->setText("segreta");
        EXPECT_EQ(PasswordUtenteCorrente, "segreta");
        w->LabelOK_Click();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(FileUtenteCorrente, "Anna.dat");
        EXPECT_TRUE(DatabaseCorrente.IsOpen());
        EXPECT_EQ(principale, 1);
        // The refused logins below are recognised by a closed database, so this one must not stay
        // open.
        DatabaseCorrente.Close();
    }
    auto w = apri();
    ASSERT_EQ(w->Combo1->count(), 1);
    EXPECT_TRUE(w->InvioAccede());
    w->txtPass->setText("sbagliata");
    premiInvio(w->Combo1); // Enter logs in, since the list was not empty at load
    ASSERT_NE(script->last("msgbox"), nullptr);
    EXPECT_EQ(script->last("msgbox")->Prompt, "Password Errata!");
    EXPECT_EQ(script->last("msgbox")->Title, "Attenzione...");
    EXPECT_EQ(script->last("msgbox")->Style, vbExclamation);
    EXPECT_TRUE(w->isVisible());
    // The first login had left Anna.dat here. By now the file name is empty, while the rejected
    // password stays as typed.
    EXPECT_TRUE(FileUtenteCorrente.isEmpty());
    EXPECT_EQ(PasswordUtenteCorrente, "sbagliata");
    EXPECT_FALSE(DatabaseCorrente.IsOpen());

    w->txtPass->clear(); // the empty password is refused too
    w->LabelOK_Click();
    EXPECT_FALSE(DatabaseCorrente.IsOpen());
    w->txtPass->setText("segreta");
    w->LabelOK_Click();
    EXPECT_TRUE(DatabaseCorrente.IsOpen());
    EXPECT_EQ(principale, 2);
}

TEST_F(Login, NewNamesAreCheckedWithoutRegardToCaseAndForForbiddenCharacters) {
    ASSERT_TRUE(CreaDatabaseUtente(profilo("Mario"), ""));
    auto w = apri();
    // Used in order, one per click on Nuovo: MARIO clashes with Mario, a/b holds a slash, and only
    // the third is accepted.
    script->inputAnswers = {QString("MARIO"), QString("a/b"), QString("Mario Rossi")};
    w->LabelNEW_Click();
    EXPECT_EQ(script->last("msgbox")->Prompt, "Utente già esistente\nSpecifica un altro nome.");
    EXPECT_EQ(script->last("msgbox")->Title, "Attenzione...");
    w->LabelNEW_Click();
    EXPECT_EQ(script->last("msgbox")->Prompt,
              "Nome o Nick non valido.\nSi Prega di non utilizzare i seguenti caratteri:  \\ / : ? "
              "| < > * \"");
    EXPECT_EQ(script->last("msgbox")->Style, vbInformation);
    w->LabelNEW_Click();
    EXPECT_EQ(w->Combo1->count(), 2);
    EXPECT_EQ(w->Combo1->currentText(), "Mario Rossi");
}

TEST_F(Login, ListedNameLogsIntoItsOwnFileWhateverTheCase) {
    ASSERT_TRUE(CreaDatabaseUtente(profilo("Mario"), ""));
    // Gluing .dat to the listed name would give Mario.dat, which on a case-sensitive file system
    // is another file, and the login would create a new profile instead of opening this one.
    QFile::rename(profilo("Mario"), testenv::programFolder() + "/Mario.DAT");
    auto w = apri();
    ASSERT_EQ(w->Combo1->currentText(), "Mario");
    w->LabelOK_Click();
    EXPECT_EQ(FileUtenteCorrente, "Mario.DAT");
    EXPECT_TRUE(DatabaseCorrente.IsOpen());
    EXPECT_EQ(script->count("msgbox"), 0);
}

TEST_F(Login, RemovalNeedsTheRightPassword) {
    ASSERT_TRUE(CreaDatabaseUtente(profilo("Bea"), "pw"));
    ASSERT_TRUE(CreaDatabaseUtente(profilo("Carla"), ""));
    auto w = apri();
    ASSERT_EQ(w->Combo1->currentText(), "Bea");

    // Used in order over three clicks: Yes and then OK on the refusal for the first, No for the
    // second, Yes for the third.
    script->msgAnswers = {vbYes, vbOK, vbNo, vbYes};
    w->txtPass->setText("no");
    w->LabelDEL_Click();
    EXPECT_EQ(script->shown[1].Prompt, "Procedere con l'eliminazione dell'utente: Bea?");
    // The second of Yes, No and Cancel is the default, so a bare Enter keeps the profile.
    EXPECT_EQ(script->shown[1].Style, vbYesNoCancel | vbQuestion | vbDefaultButton2);
    EXPECT_EQ(script->last("msgbox")->Prompt,
              "E' necessario digitare la Password corretta\nper eliminare il profilo dell'utente: "
              "Bea");
    EXPECT_EQ(script->last("msgbox")->Title, "Password Errata...");
    EXPECT_TRUE(QFile::exists(profilo("Bea")));

    w->txtPass->setText("pw");
    w->LabelDEL_Click(); // answered No
    EXPECT_TRUE(QFile::exists(profilo("Bea")));
    w->LabelDEL_Click();
    EXPECT_FALSE(QFile::exists(profilo("Bea")));
    // Removal moves the selection to the remaining profile and empties both the password box and
    // its global, so Bea's password is not carried over to Carla.
    EXPECT_EQ(w->Combo1->count(), 1);
    EXPECT_EQ(w->Combo1->currentText(), "Carla");
    EXPECT_TRUE(w->txtPass->text().isEmpty());
    EXPECT_TRUE(PasswordUtenteCorrente.isEmpty());
}

TEST_F(Login, CloseQuestionOnlyWhileNobodyIsLoggedIn) {
    auto w = apri();
    QSignalSpy fine(w.get(), &frmUtenti::FineProgramma);
    // No for ESC, which keeps the window, then Yes for Cancel, which hides it and emits
    // FineProgramma.
    script->msgAnswers = {vbNo, vbYes};
    w->LabelESC_Click();
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->last("msgbox")->Prompt, "Sicuro di voler chiudere il Programma?");
    EXPECT_EQ(script->last("msgbox")->Title, "Uscire?");
    EXPECT_EQ(script->count("beep"), 1);
    w->CancelButton_Click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(fine.count(), 1);
    EXPECT_EQ(principale, 0);

    auto w2 = apri();
    script->inputAnswers = {QString("Dora")};
    w2->LabelOK_Click(); // empty list: asks for a name, then OK logs in
    w2->LabelOK_Click();
    EXPECT_FALSE(w2->isVisible());
    EXPECT_EQ(script->count("msgbox"), 2); // no question once logged in
    EXPECT_EQ(principale, 1);
}

// Runs the built executable, since the lock works between processes. If the second copy started
// before the first held the lock, either could win, hence the wait for the lock file.
TEST(LoginProcess, SecondCopyEndsAtOnce) {
    const QString exe = testenv::builtProgramFolder() + "/velmora";
    QProcess primo;
    primo.start(exe, {});
    ASSERT_TRUE(primo.waitForStarted(testenv::kAttesa));
    // Wait until the first copy holds its lock.
    QDeadlineTimer limite(testenv::kAttesa);
    while (!QFile::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/velmora/velmora.lock") &&
           !limite.hasExpired())
        QTest::qWait(50);
    QProcess secondo;
    secondo.start(exe, {});
    ASSERT_TRUE(secondo.waitForFinished(testenv::kAttesa));
    EXPECT_EQ(secondo.exitCode(), 0);
    EXPECT_EQ(primo.state(), QProcess::Running);
    // The first copy would run on by itself, so it is killed, then waited for so that it does not
    // outlive the test.
    primo.kill();
    primo.waitForFinished(testenv::kAttesa);
}

TEST_F(Login, HoverPaintsTheButtonsRectangleAndTheBackgroundClearsAll) {
    auto w = apri();
    auto colore = [](QFrame* f) { return f->palette().color(QPalette::Window); };
    QMouseEvent sopraOk(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w->LabelOK, &sopraOk);
    QApplication::sendEvent(w->LabelDEL, &sopraOk);
    // Going straight from OK to DEL leaves both rectangles painted: reaching another button does
    // not clear the first, which is left to the background.
    EXPECT_EQ(colore(w->Shape1), QColor(192, 64, 0));
    EXPECT_EQ(colore(w->Shape2), QColor(255, 255, 255));
    EXPECT_EQ(colore(w->Shape3), QColor(192, 64, 0));
    const QPoint prima = w->pos();
    // The drag is measured from the point of the press: (170,200) less (150,190) moves the window
    // by (20,10). The same move also wipes the hover colours.
    QMouseEvent premi(QEvent::MouseButtonPress, QPointF(150, 190), QPointF(150, 190),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &premi);
    QMouseEvent trascina(QEvent::MouseMove, QPointF(170, 200), QPointF(170, 200), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &trascina);
    for (QFrame* s : {w->Shape1, w->Shape2, w->Shape3})
        EXPECT_EQ(colore(s), QColor(255, 255, 255));
    EXPECT_EQ(w->pos(), prima + QPoint(20, 10)); // dragged by the background
}

// Needs a file system that keeps Anna.dat and anna.dat apart. The passwords differ, so opening the
// wrong twin would show up as a refusal.
TEST_F(Login, CaseTwinProfilesEachOpenTheirOwnFile) {
    ASSERT_TRUE(CreaDatabaseUtente(profilo("Anna"), "maiuscola"));
    ASSERT_TRUE(CreaDatabaseUtente(profilo("anna"), "minuscola"));
    const struct {
        const char* scelto;
        const char* password;
        const char* file;
    } casi[] = {{"anna", "minuscola", "anna.dat"},
                {"Anna", "maiuscola", "Anna.dat"},
                {"ANNA", "maiuscola", "Anna.dat"}}; // no exact spelling: the first by name
    for (const auto& c : casi) {
        SCOPED_TRACE(c.scelto);
        auto w = apri();
        ASSERT_GE(w->Combo1->count(), 2);
        const auto esatto = Qt::MatchExactly | Qt::MatchCaseSensitive;
        // ANNA is the spelling of neither file, so it is not in the list and is added by hand. Its
        // login goes to Anna.dat, since a capital A sorts before a small one.
        if (w->Combo1->findText(c.scelto, esatto) < 0)
            w->Combo1->addItem(c.scelto);
        w->Combo1->setCurrentIndex(w->Combo1->findText(c.scelto, esatto));
        w->txtPass->setText(c.password);
        w->LabelOK_Click();
        EXPECT_EQ(FileUtenteCorrente, c.file);
        EXPECT_TRUE(DatabaseCorrente.IsOpen());
        EXPECT_EQ(script->count("msgbox"), 0);
        DatabaseCorrente.Close();
        FileUtenteCorrente.clear();
    }
}

TEST_F(Login, FailuresOfTheLoginAreToldApart) {
    ASSERT_TRUE(CreaDatabaseUtente(profilo("Occupato"), ""));
    QDir().mkpath(profilo("Cartella")); // a folder where the new profile's file should go
    // altra has to stay open to the end of the test: closing it would release the lock, and the
    // engine could then open Occupato.
    dao::Database altra = ApriDatabaseUtente(profilo("Occupato"), QString());
    altra.Execute("BEGIN EXCLUSIVE"); // nobody else may even read the file

    // inizio is compared with the beginning of the message only. fine tells whether the failure
    // ends the program: if so the signal is emitted and the window hidden, otherwise the user
    // stays at the login.
    const struct {
        const char* nome;
        std::function<void(frmUtenti&)> azione;
        const char* inizio;
        const char* titolo;
        bool fine;
    } casi[] = {
        {"profile that cannot be created",
         [](frmUtenti& w) {
             // A listed name without a profile file makes OK create one, and here the folder of
             // that name is in the way.
             w.Combo1->addItem("Cartella");
             w.Combo1->setCurrentIndex(w.Combo1->count() - 1);
             w.LabelOK_Click();
         },
         "Errore nella creazione database del nuovo Utente", "Attenzione...", false},
        {"profile the engine cannot open",
         [](frmUtenti& w) {
             w.Combo1->setCurrentIndex(w.Combo1->findText("Occupato"));
             w.LabelOK_Click();
         },
         "Errore Inatteso nell'accesso al Database.", "Errore...", true},
        {"help", [](frmUtenti& w) { w.LabelHELP_Click(); }, "", "Help - LOGIN Utenti", false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        auto w = apri();
        QSignalSpy fine(w.get(), &frmUtenti::FineProgramma);
        c.azione(*w);
        ASSERT_NE(script->last("msgbox"), nullptr);
        EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith(c.inizio))
            << script->last("msgbox")->Prompt.toStdString();
        EXPECT_EQ(script->last("msgbox")->Title, c.titolo);
        EXPECT_EQ(fine.count(), c.fine ? 1 : 0);
        EXPECT_EQ(w->isVisible(), !c.fine);
        EXPECT_FALSE(DatabaseCorrente.IsOpen());
    }
}

namespace {

// A profile holding that many films.
void catalogo(const QString& percorso, const QString& password, int film) {
    ASSERT_TRUE(CreaDatabaseUtente(percorso, password));
    dao::Database db = ApriDatabaseUtente(percorso, password);
    if (film > 0) {
        CreaTabellaCollezione(db, colFilm, NomeCollezione(colFilm));
        auto rs = db.OpenRecordset(NomeCollezione(colFilm));
        for (int i = 0; i < film; ++i) {
            rs->AddNew();
            rs->Fields(QStringLiteral("titolo")) = QStringLiteral("Film %1").arg(i + 1);
            rs->Update();
        }
    }
    db.Close();
}

// A profile without the film table counts as 0, which is how catalogo leaves one when asked for no
// films.
qint64 filmDi(const QString& percorso, const QString& password) {
    dao::Database db = ApriDatabaseUtente(percorso, password);
    return db.TableExists(NomeCollezione(colFilm)) ? db.CountRows(NomeCollezione(colFilm)) : 0;
}

} // namespace

// What a restore killed under an earlier version left: the catalogue from before it (9
// films) beside an empty profile that a login in between made, with or without the copy of
// the backup being restored and an older backup (1 film). The start keeps every catalogue,
// under a free name, and the login window says where.
TEST_F(Login, AnInterruptedRestoresCatalogueIsKeptAndTheLoginSaysWhere) {
    // conservato is the first free name: mario.dat.bak, or mario.dat.bak.1 when an older backup
    // already holds that.
    const struct {
        const char* nome;
        bool copia, backupPrecedente;
        const char* conservato;
    } casi[] = {
        {"(a) copy of the backup and an older backup beside", true, true, "mario.dat.bak.1"},
        {"(b) an older backup beside, no copy", false, true, "mario.dat.bak.1"},
        {"(c) nothing else", false, false, "mario.dat.bak"},
    };
    const QString cartella = testenv::programFolder() + "/";
    const QString profiloMario = profilo("mario");
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // The cases share one folder, and a backup left by one would take the name that the next
        // expects to be free.
        for (const QString& f : QDir(cartella).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(cartella + f);
        // The film counts 9, 0, 4 and 1 differ, so each file can be recognised by its content
        // whatever name it ends up with.
        catalogo(FilePrecedenteRipristino(profiloMario), "pw", 9);
        catalogo(profiloMario, "pw", 0);
        if (c.copia)
            catalogo(FileCopiaRipristino(profiloMario), "pw", 4);
        if (c.backupPrecedente)
            catalogo(cartella + "mario.dat.bak", "pw", 1);
        // The script keeps counting across the cases, so the new message is measured against this.
        const int messaggi = script->count("msgbox");

        auto w = apri();
        // In name order, as entryList returns them. The files named by FilePrecedenteRipristino
        // and FileCopiaRipristino are not expected, so the start must leave neither name behind.
        QStringList attesi = {"mario.dat", QString::fromLatin1(c.conservato)};
        if (c.backupPrecedente)
            attesi.insert(1, "mario.dat.bak");
        EXPECT_EQ(QDir(cartella).entryList(QDir::Files | QDir::Hidden, QDir::Name), attesi);
        EXPECT_EQ(filmDi(profiloMario, "pw"), 0) << "the profile in place stays as it is";
        EXPECT_EQ(filmDi(cartella + c.conservato, "pw"), 9) << "the catalogue is kept";
        if (c.backupPrecedente) {
            EXPECT_EQ(filmDi(cartella + "mario.dat.bak", "pw"), 1) << "and so is the older one";
        }
        ASSERT_EQ(script->count("msgbox"), messaggi + 1);
        const QString messaggio = script->last("msgbox")->Prompt;
        EXPECT_TRUE(messaggio.startsWith("Un ripristino di backup era stato interrotto."))
            << messaggio.toStdString();
        EXPECT_TRUE(messaggio.contains(QStringLiteral("\rmario: ") + c.conservato + "\r"))
            << messaggio.toStdString();
        EXPECT_TRUE(messaggio.contains("usa Restore e scegli quel file"));
        EXPECT_EQ(w->Combo1->count(), 1) << "the kept catalogue is no profile of its own";

        // The next start finds nothing left to put right.
        auto ancora = apri();
        EXPECT_EQ(script->count("msgbox"), messaggi + 1);
    }
}
