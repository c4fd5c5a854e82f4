/*
 * Drives the calculator window as a user would, by clicking keys found through their captions and
 * by sending key events to widgets, then compares the display, the pending operation and the
 * emitted signals. A sequence of keys within a test builds on what the earlier keys left, so the
 * order of the steps matters, while a new window starts from "0". Questions to the user are
 * answered by a script instead of a person. The last test runs the built program twice as separate
 * processes and follows the first one through its lock file.
 */
#include "calculator/ui/calculator.h"

#include "platform/dialogs.h"
#include "platform/instance.h"
#include "support/testenv.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Presses the keys whose captions are given, in order, as a user clicking them.
void premi(calculator& w, const std::vector<const char*>& tasti) {
    // An ASSERT in this helper leaves the helper alone, not the test that called it: the remaining
    // keys are skipped and the test runs on with the display reached so far.
    const auto bottoni = w.findChildren<QPushButton*>();
    for (const char* t : tasti) {
        QPushButton* trovato = nullptr;
        // The search continues after a match, so that a caption shared by two keys is reported
        // instead of the first key winning silently.
        for (QPushButton* b : bottoni)
            if (b->text() == QString::fromUtf8(t)) {
                ASSERT_EQ(trovato, nullptr) << "two keys read " << t;
                trovato = b;
            }
        ASSERT_NE(trovato, nullptr) << "no key reads " << t;
        trovato->click();
    }
}

// A key typed on a widget (press and release), delivered as the window system would.
void digita(QWidget* w, int key, const QString& text = {},
            Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // sendEvent returns after the event has been handled, so the events can live on the stack and
    // the display can be read right after the call.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(w, &release);
}

void digita(QWidget* w, const char* testo) {
    for (const char* c = testo; *c; ++c) {
        // Qt's key codes for letters are the uppercase ASCII codes: 'a' is 97, and 97 - 32 = 65 is
        // Qt::Key_A. Digits and punctuation already match. The text of the event keeps the
        // character as it was given.
        const char maiuscola = (*c >= 'a' && *c <= 'z') ? char(*c - 32) : *c;
        digita(w, maiuscola, QString(QChar(*c)));
    }
}

// Counts the window's end-of-program signals.
struct ContaFine {
    // The connection keeps the address of this object, so the counter must stay in place and be
    // alive whenever the signal fires.
    explicit ContaFine(calculator& w) {
        QObject::connect(&w, &calculator::FineProgramma, [this] { ++volte; });
    }
    int volte = 0;
};

QString display(const calculator& w) {
    return w.TxtScreen->text();
}

std::string sequenza(const std::vector<const char*>& tasti) {
    std::string testo;
    for (const char* t : tasti)
        testo += std::string(t) + " ";
    return testo;
}

// Each row runs on a window of its own. A repeated "=" keeps the first operand and the operator
// and takes the shown result as the second operand: 2 + 3 gives 5, the next "=" computes 2 + 5 =
// 7, the next 2 + 7 = 9. For the same reason 8 / 2 followed by another "=" gives 8 / 4 = 2. An
// operator followed at once by "=" uses the shown number twice, so 2 + = gives 4.
TEST(CalculatorKeys, SequencesGiveTheDisplay) {
    // Whether the next digit appends or starts a new number depends on the key before it. After
    // "sqrt" or a conversion it starts anew; after "1/x" it appends, so 4 becomes 0.25 and then
    // 0.255, unless the reciprocal came right after an operator. A point after a result is
    // appended, "5.", yet the digit after it still starts anew. A conversion out of range leaves
    // the display as it was and still makes the next digit start a number, even with "+/-" in
    // between.
    struct Caso {
        std::vector<const char*> tasti;
        const char* atteso;
    } casi[] = {
        {{}, "0"},
        {{"1", "2"}, "12"},
        {{"0", "0"}, "0"},
        {{"."}, "0."},
        {{"=", "5"}, "5"},
        {{"="}, "0"},
        // An operator key computes what is pending, left to right.
        {{"2", "+"}, "2"},
        {{"2", "+", "3", "+"}, "5"},
        {{"2", "+", "3", "+", "4", "="}, "9"},
        {{"2", "+", "3", "*", "4", "="}, "20"},
        {{"9", "-", "4", "*", "3", "="}, "15"},
        {{"1", "+", "2", "+", "3", "+", "4", "-", "5", "="}, "5"},
        {{"2", "+", "*", "3", "="}, "6"}, // the second operator replaces the first
        {{"2", "+", "3", "*", "-", "1", "="}, "4"},
        {{"2", "+", "="}, "4"},
        {{"2", "+", "3", "=", "*", "4", "="}, "20"}, // after "=" the result goes on
        {{"2", "+", "3", "=", "4", "+", "1", "="}, "5"},
        {{"5", "="}, "5"},
        {{"5", ".", "="}, "5."},
        {{"5", "=", "="}, "5"},
        // Remainder of the division.
        {{"7", "%", "2", "="}, "1"},
        {{"7", ".", "5", "%", "2", "="}, "1.5"},
        {{"7", "+/-", "%", "2", "="}, "-1"},
        {{"2", "%", "5", "="}, "2"},
        {{"7", "%", "2", "+", "3", "="}, "4"},
        // Division by zero, and what the keys do on "Errore".
        {{"7", "/", "0", "="}, "Errore"},
        {{"0", "/", "0", "="}, "Errore"},
        {{"7", "%", "0", "="}, "Errore"},
        {{"7", "/", "0", "+"}, "Errore"},
        {{"7", "/", "0", "=", "5"}, "5"},
        {{"7", "/", "0", "=", "5", "="}, "5"},
        {{"7", "/", "0", "+", "3", "="}, "3"},
        {{"7", "/", "0", "=", "C"}, "0"},
        {{"7", "/", "0", "=", "C", "5", "="}, "5"},
        {{"7", "/", "0", "=", "CE"}, "0"},
        {{"7", "/", "0", "=", "BACK"}, "0"},
        {{"7", "/", "0", "=", "."}, "0."},
        {{"7", "/", "0", "=", ".", "5", "+", "1", "="}, "1.5"},
        {{"7", "/", "0", "=", "="}, "Errore"},
        {{"7", "/", "0", "=", "+", "2", "="}, "2"},
        {{"7", "/", "0", "=", "*", "="}, "Errore"},
        {{"7", "/", "0", "=", "sqrt"}, "Errore"},
        {{"7", "/", "0", "=", "1/x"}, "Errore"},
        {{"7", "/", "0", "=", "+/-"}, "Errore"},
        {{"7", "/", "0", "=", "£ --> €"}, "Errore"},
        {{"7", "/", "0", "=", "€ --> £"}, "Errore"},
        {{"7", "/", "0", "=", "€ --> £", "4"}, "4"},
        // C clears the pending operation too; CE only the number on show.
        {{"2", "+", "3", "=", "C", "5", "="}, "5"},
        {{"2", "+", "5", "C", "3", "="}, "3"},
        {{"2", "+", "5", "CE", "3", "="}, "5"},
        {{"2", "+", "CE", "="}, "2"},
        {{"2", "+", "3", "=", "C", "4"}, "4"},
        {{"2", "+", "3", "=", "C", ".", "5"}, "0.5"},
        // The other keys right after an operator work on the number it shows.
        {{"2", "+", "."}, "0."},
        {{"3", "*", ".", "5", "="}, "1.5"},
        {{"2", "+", "3", "+", ".", "5", "="}, "5.5"},
        {{"9", "+", "sqrt", "="}, "12"},
        {{"4", "+", "1/x", "="}, "4.25"},
        {{"4", "+", "1/x", "5", "="}, "9"},
        {{"5", "+", "1/x"}, "0.2"},
        {{"5", "+", "+/-"}, "-5"},
        {{"5", "+", "+/-", "="}, "0"},
        {{"5", "+", "BACK"}, "0"},
        {{"5", "+", "BACK", "="}, "5"},
        {{"1", "+", "€ --> £", "="}, "1937.27"},
        // Kept as they were.
        {{"2", "+", "3", "=", "4"}, "4"},
        {{"2", "+", "3", "=", "."}, "5."},
        {{"2", "+", "3", "=", ".", "1"}, "1"},
        {{"2", "+", "3", "=", "="}, "7"},
        {{"2", "+", "3", "=", "=", "="}, "9"},
        {{"8", "/", "2", "=", "="}, "2"}, // 8 / 4
        {{"9", "sqrt"}, "3"},
        {{"9", "sqrt", "1"}, "1"},
        {{"4", "1/x"}, "0.25"},
        {{"4", "1/x", "5"}, "0.255"},
        {{"0", "1/x"}, "0"},
        {{"0", ".", "1", "+", "0", ".", "2", "="}, "0.3"},
        {{"1", "/", "3", "="}, "0.333333333333333"},
        {{"1", "2", "+/-"}, "-12"},
        {{"1", "2", "+/-", "3"}, "-123"},
        {{"1", "2", "+/-", "+/-"}, "12"},
        {{"7", "BACK"}, "0"},
        {{"1", "2", "3", "BACK"}, "12"},
        {{"0", "-", "5", "=", "BACK"}, "-"},
        {{"0", "-", "5", "=", "BACK", "3"}, "3"},
        // A square root without a real result.
        {{"4", "+/-", "sqrt"}, "Errore"},
        {{"4", "+/-", "sqrt", "7"}, "7"},
        {{"2", "+", "4", "+/-", "sqrt", "="}, "Errore"},
        // Conversions show their text and start a new number.
        {{"1", "0", "0", "0", "£ --> €"}, "0.51"},
        {{"1", "€ --> £"}, "1936.27"},
        {{"1", "€ --> £", "2"}, "2"},
        {{"1", "€ --> £", "."}, "1936.27"},
        {{"9", "9", "9", "9", "9", "9", "9", "9", "*", "9", "9", "9", "9", "9", "9", "9", "9", "="},
         "9.9999998E+15"},
        {{"9", "9", "9", "9", "9", "9", "9", "9", "*", "9", "9", "9", "9", "9", "9", "9", "9", "=",
          "€ --> £"},
         "9.9999998E+15"},
        {{"9", "9", "9", "9", "9", "9", "9", "9",       "*",   "9", "9",
          "9", "9", "9", "9", "9", "9", "=", "£ --> €", "+/-", "6"},
         "6"},
    };
    for (const auto& c : casi) {
        calculator w;
        premi(w, c.tasti);
        EXPECT_EQ(display(w).toStdString(), c.atteso) << sequenza(c.tasti);
    }
}

// CE must leave the first operand and the operator in the state, so 6 * 7 CE 2 still computes 6 *
// 2 = 12. C resets both, and a following "=" has nothing to compute.
TEST(CalculatorKeys, ClearEndsThePendingOperationClearEntryKeepsIt) {
    calculator w;
    premi(w, {"6", "*", "7", "CE"});
    EXPECT_EQ(w.Stato().PrimoOperando, 6);
    EXPECT_EQ(w.Stato().Operatore, "*");
    premi(w, {"2", "="});
    EXPECT_EQ(display(w), "12");
    EXPECT_EQ(w.Stato().SecondoOperando, 2);
    EXPECT_TRUE(w.Stato().NuovoNumero);
    // The first operand is still 6 and the result 12 became the second one: 6 * 12 = 72.
    premi(w, {"="});
    EXPECT_EQ(display(w), "72");

    premi(w, {"+", "3", "C"});
    EXPECT_EQ(display(w), "0");
    EXPECT_EQ(w.Stato().PrimoOperando, 0);
    EXPECT_TRUE(w.Stato().Operatore.isEmpty());
    premi(w, {"4", "="});
    EXPECT_EQ(display(w), "4");
}

// No key shows an infinity or a NaN: what has no result shows "Errore", and no key goes on
// from it but those that start afresh.
TEST(CalculatorKeys, BeyondTheRangeOfADoubleShowsErrore) {
    calculator w;
    // The display starts near 1E+15 and the first "=" gives about 1E+30, so the 20th would reach
    // 1E+315. The loop limit of 25 leaves some room and keeps the test finite if "Errore" never
    // appears.
    const std::vector<const char*> quindiciNove(15, "9");
    premi(w, quindiciNove);
    premi(w, {"*"});
    premi(w, quindiciNove);
    // Each "=" multiplies by about 1E+15: past 1E+308 there is no result.
    for (int i = 0; i < 25 && display(w) != "Errore"; ++i) {
        // Until the range ends, the display must go on holding a large number that can be read
        // back, exponent included.
        EXPECT_GT(calc::ValoreDisplay(display(w)), 1e14) << display(w).toStdString();
        premi(w, {"="});
    }
    EXPECT_EQ(display(w), "Errore");
    premi(w, {"+/-", "=", "sqrt"});
    EXPECT_EQ(display(w), "Errore");
    premi(w, {"5"});
    EXPECT_EQ(display(w), "5");

    // Operands typed beyond the range of a double.
    const struct {
        const char* nome;
        std::vector<const char*> prima; // keys before the operand is typed
        const char* tasto;
    } casi[] = {
        {"change of sign", {}, "+/-"},       {"square root", {}, "sqrt"},
        {"reciprocal", {}, "1/x"},           {"first operand", {}, "+"},
        {"second operand", {"1", "+"}, "="},
    };
    for (const auto& c : casi) {
        calculator t;
        premi(t, c.prima);
        // Written straight into the field, the 400 nines read as infinity when the key is pressed.
        // The reciprocal shows why the operand itself matters: 1 divided by infinity is 0, a
        // finite result, yet "Errore" is expected.
        t.TxtScreen->setText(QString(400, u'9'));
        premi(t, {c.tasto});
        EXPECT_EQ(display(t), "Errore") << c.nome;
        premi(t, {"1"});
        EXPECT_EQ(display(t), "1") << c.nome;
    }
}

TEST(CalculatorKeyboard, DisplayTakesOnlyDigitsAndBackspace) {
    calculator w;
    QLineEdit* s = w.TxtScreen;
    // Of these characters just 1, 2 and 3 are accepted, and they follow the initial "0", which a
    // typed digit does not replace here.
    digita(s, "1.+a2-*/%=e, 3");
    EXPECT_EQ(s->text(), "0123"); // typed digits follow no key rule
    digita(s, Qt::Key_Return, "\r");
    digita(s, Qt::Key_Enter, "\r", Qt::KeypadModifier);
    digita(s, Qt::Key_Period, ".", Qt::KeypadModifier);
    EXPECT_EQ(s->text(), "0123");
    digita(s, Qt::Key_7, "7", Qt::KeypadModifier);
    EXPECT_EQ(s->text(), "01237");
    digita(s, Qt::Key_Backspace, "\b");
    EXPECT_EQ(s->text(), "0123");
    // With the caret after the "0", the 9 goes in second place and the caret moves behind it, so
    // the Delete below removes the 1.
    s->setCursorPosition(1);
    digita(s, "9");
    EXPECT_EQ(s->text(), "09123"); // at the caret
    digita(s, Qt::Key_Delete, QString(QChar(0x7f)));
    EXPECT_EQ(s->text(), "0923");

    // The clipboard text contains digits, so a paste that got through would change the display.
    QApplication::clipboard()->setText(QStringLiteral("5+5"));
    digita(s, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
    EXPECT_EQ(s->text(), "0923");

    // After a result the keyboard appends while the keys still start a new number.
    calculator r;
    premi(r, {"2", "+", "3", "="});
    r.TxtScreen->end(false);
    digita(r.TxtScreen, "4");
    EXPECT_EQ(display(r), "54");
    premi(r, {"1"});
    EXPECT_EQ(display(r), "1");
}

// A digit typed on "Errore", or on the first operand an operator key shows, begins a new
// number as the digit keys do; "Errore" itself cannot be edited.
TEST(CalculatorKeyboard, TypedDigitsStartAfreshOnErroreAndAfterAnOperator) {
    calculator w;
    QLineEdit* s = w.TxtScreen;
    premi(w, {"2", "+"});
    // The 3 replaces the first operand on show and the 4 is appended to it; "=" then computes 2 +
    // 34.
    digita(s, "34");
    EXPECT_EQ(display(w), "34");
    premi(w, {"="});
    EXPECT_EQ(display(w), "36");

    premi(w, {"1", "+"});
    // Unlike a digit, Backspace edits the operand on show and empties the field. The empty display
    // then counts as 0, so "=" gives 1 + 0 = 1.
    digita(s, Qt::Key_Backspace, "\b");
    EXPECT_EQ(display(w), "");
    premi(w, {"="});
    EXPECT_EQ(display(w), "1");

    premi(w, {"7", "/", "0", "="});
    ASSERT_EQ(display(w), "Errore");
    EXPECT_TRUE(s->isReadOnly());
    // With the caret at the start, Delete would have a letter to remove if the field could be
    // edited.
    s->setCursorPosition(0);
    digita(s, Qt::Key_Delete, QString(QChar(0x7f)));
    digita(s, ".+");
    EXPECT_EQ(display(w), "Errore");
    digita(s, "5");
    EXPECT_EQ(display(w), "5");
    EXPECT_FALSE(s->isReadOnly());
    // The failed division must not stay pending, or this "=" would compute with it again.
    premi(w, {"="});
    EXPECT_EQ(display(w), "5");

    premi(w, {"/", "0", "="});
    ASSERT_EQ(display(w), "Errore");
    digita(s, Qt::Key_Backspace, "\b");
    EXPECT_EQ(display(w), "0");
    EXPECT_FALSE(s->isReadOnly());
}

TEST(CalculatorClose, QuestionAnsweredNoKeepsWindowAndState) {
    dialogs::ScriptGuard script;
    calculator w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Calculator");
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    ContaFine fine(w);
    premi(w, {"2", "+", "5"});

    // One answer for each of the three ways to close tried below: Escape, the OFF key and close().
    script->msgAnswers = {dialogs::vbNo, dialogs::vbNo, dialogs::vbNo};
    digita(w.TxtScreen, Qt::Key_Escape, QString(QChar(0x1b)));
    ASSERT_EQ(script->count("msgbox"), 1);
    const auto* box = script->last("msgbox");
    EXPECT_EQ(box->Prompt, "Sicuro di voler chiudere la calcolatrice?");
    EXPECT_EQ(box->Title, "Calculator");
    EXPECT_EQ(box->Style, dialogs::vbYesNo | dialogs::vbInformation);
    EXPECT_EQ(w.Risposta(), dialogs::vbNo);

    premi(w, {"OFF"});
    EXPECT_FALSE(w.close()); // the window system's close asks too
    EXPECT_EQ(script->count("msgbox"), 3);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(fine.volte, 0);
    EXPECT_EQ(display(w), "5");
    // The 2 + 5 entered before the questions is still pending and can be completed.
    premi(w, {"="});
    EXPECT_EQ(display(w), "7");
}

TEST(CalculatorClose, QuestionAnsweredYesEndsTheProgram) {
    dialogs::ScriptGuard script;
    calculator w;
    w.show();
    ContaFine fine(w);
    script->msgAnswers = {dialogs::vbYes};
    digita(w.CmdDigit[3], Qt::Key_Escape, QString(QChar(0x1b))); // also from a key
    // Closing after a Yes must not raise the question a second time, and the signal must come
    // exactly once.
    EXPECT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(w.Risposta(), dialogs::vbYes);
    EXPECT_EQ(fine.volte, 1);
    EXPECT_FALSE(w.isVisible());
}

// The pid in a lock file held by a running calculator, 0 while there is none.
qint64 pidDelBlocco() {
    QFile f(instance::RuntimeFolder() + "/calculator.lock");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // An empty file or a first line that is not a number also gives 0, so a lock file read too
    // early counts as no lock yet.
    return f.readLine().trimmed().toLongLong();
}

TEST(CalculatorProgram, SecondCopyEndsAtOnceWhileTheFirstRuns) {
    const QString programma = testenv::builtProgramFolder() + "/calculator";
    ASSERT_TRUE(QFile::exists(programma));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // A leak report changes the exit code, which is checked below, so known leaks are suppressed.
    // A value already set in the environment is kept.
    if (!env.contains("LSAN_OPTIONS"))
        env.insert("LSAN_OPTIONS", "suppressions=" VELMORA_SOURCE_DIR "/tests/lsan.supp");

    QProcess primo;
    primo.setProcessEnvironment(env);
    primo.start(programma, {});
    ASSERT_TRUE(primo.waitForStarted(testenv::kAttesa));
    QDeadlineTimer attesa(testenv::kAttesa);
    // A started process has not necessarily taken its lock yet. Launching the second copy before
    // that would leave open which of the two is first, so the loop waits for the first copy's pid
    // and gives up on the time limit or if that copy ends.
    while (pidDelBlocco() != primo.processId() && !attesa.hasExpired() &&
           primo.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_EQ(pidDelBlocco(), primo.processId()) << primo.readAllStandardError().toStdString();

    QProcess secondo;
    secondo.setProcessEnvironment(env);
    secondo.start(programma, {});
    ASSERT_TRUE(secondo.waitForFinished(testenv::kAttesa));
    EXPECT_EQ(secondo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(secondo.exitCode(), 0) << secondo.readAllStandardError().toStdString();

    EXPECT_EQ(primo.state(), QProcess::Running);
    // The wait must run out: false here means that the process was still running after 300 ms.
    EXPECT_FALSE(primo.waitForFinished(300)); // the first copy stays up
    primo.terminate();
    // A copy that ignores the request to end is killed, so that no process outlives the test.
    if (!primo.waitForFinished(testenv::kAttesa)) {
        primo.kill();
        primo.waitForFinished(testenv::kAttesa);
    }
}

} // namespace
