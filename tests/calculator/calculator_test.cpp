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
    const auto bottoni = w.findChildren<QPushButton*>();
    for (const char* t : tasti) {
        QPushButton* trovato = nullptr;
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
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(w, &release);
}

void digita(QWidget* w, const char* testo) {
    for (const char* c = testo; *c; ++c) {
        const char maiuscola = (*c >= 'a' && *c <= 'z') ? char(*c - 32) : *c;
        digita(w, maiuscola, QString(QChar(*c)));
    }
}

// Counts the window's end-of-program signals.
struct ContaFine {
    explicit ContaFine(calculator& w) {
        QObject::connect(&w, &calculator::FineProgramma, [this] { ++volte; });
    }
    int volte = 0;
};

QString display(const calculator& w) {
    return w.TxtScreen->text();
}

TEST(CalculatorKeys, SequencesGiveTheDisplay) {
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
        {{"7", "/", "0", "="}, "0"},
        {{"5", "%", "2", "="}, "0"},
        {{"2", "+", "3", "+", "4", "="}, "7"},
        {{"9", "-", "4", "*", "3", "="}, "12"},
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
        {{"5", "+", "1/x"}, ""},
        {{"0", ".", "1", "+", "0", ".", "2", "="}, "0.3"},
        {{"3", "*", ".", "5", "="}, "1.5"},
        {{"1", "/", "3", "="}, "0.333333333333333"},
        {{"1", "2", "+/-"}, "-12"},
        {{"1", "2", "+/-", "3"}, "-123"},
        {{"1", "2", "+/-", "+/-"}, "12"},
        {{"5", "+", "+/-"}, "0"},
        {{"7", "BACK"}, "0"},
        {{"1", "2", "3", "BACK"}, "12"},
        {{"0", "-", "5", "=", "BACK"}, "-"},
        {{"0", "-", "5", "=", "BACK", "3"}, "3"},
        {{"2", "+", "5", "C", "3", "="}, "5"},
        {{"2", "+", "5", "CE", "3", "="}, "5"},
        {{"2", "+", "3", "=", "C", "4"}, "4"},
        // Mended: these used to stop the program.
        {{"5", "+", "BACK"}, "0"},
        {{"4", "+/-", "sqrt"}, "-4"},
        {{"4", "+/-", "sqrt", "7"}, "7"},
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
        std::string sequenza;
        for (const char* t : c.tasti)
            sequenza += std::string(t) + " ";
        EXPECT_EQ(display(w).toStdString(), c.atteso) << sequenza;
    }
}

TEST(CalculatorKeys, PendingOperationSurvivesClearAndRepeats) {
    calculator w;
    premi(w, {"6", "*", "7", "C"});
    EXPECT_EQ(w.Stato().PrimoOperando, 6);
    EXPECT_EQ(w.Stato().Operatore, "*");
    premi(w, {"2", "="});
    EXPECT_EQ(display(w), "12");
    EXPECT_EQ(w.Stato().SecondoOperando, 2);
    EXPECT_TRUE(w.Stato().NuovoNumero);
    premi(w, {"="});
    EXPECT_EQ(display(w), "72");
}

TEST(CalculatorKeys, OverflowKeepsTheDisplayAndStartsANewNumber) {
    calculator w;
    const std::vector<const char*> quindiciNove(15, "9");
    premi(w, quindiciNove);
    premi(w, {"*"});
    premi(w, quindiciNove);
    // Each "=" multiplies by about 1E+15: past 1E+308 the display stops changing.
    QString prima;
    for (int i = 0; i < 25; ++i) {
        prima = display(w);
        premi(w, {"="});
    }
    EXPECT_EQ(display(w), prima);
    EXPECT_GT(calc::ValoreDisplay(display(w)), 1e290) << display(w).toStdString();
    premi(w, {"+/-"});
    EXPECT_TRUE(display(w).startsWith(u'-'));
    premi(w, {"5"});
    EXPECT_EQ(display(w), "5");

    // An operand typed beyond the range of a double.
    calculator t;
    t.TxtScreen->setText(QString(400, u'9'));
    premi(t, {"+/-"});
    EXPECT_EQ(display(t), QString(400, u'9'));
    premi(t, {"sqrt"});
    EXPECT_EQ(display(t), QString(400, u'9'));
    premi(t, {"1"});
    EXPECT_EQ(display(t), "1");
}

TEST(CalculatorKeyboard, DisplayTakesOnlyDigitsAndBackspace) {
    calculator w;
    QLineEdit* s = w.TxtScreen;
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
    s->setCursorPosition(1);
    digita(s, "9");
    EXPECT_EQ(s->text(), "09123"); // at the caret
    digita(s, Qt::Key_Delete, QString(QChar(0x7f)));
    EXPECT_EQ(s->text(), "0923");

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

TEST(CalculatorClose, QuestionAnsweredNoKeepsWindowAndState) {
    dialogs::ScriptGuard script;
    calculator w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Calculator");
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    ContaFine fine(w);
    premi(w, {"2", "+", "5"});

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
    return f.readLine().trimmed().toLongLong();
}

TEST(CalculatorProgram, SecondCopyEndsAtOnceWhileTheFirstRuns) {
    const QString programma = testenv::builtProgramFolder() + "/calculator";
    ASSERT_TRUE(QFile::exists(programma));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!env.contains("LSAN_OPTIONS"))
        env.insert("LSAN_OPTIONS", "suppressions=" VELMORA_SOURCE_DIR "/tests/lsan.supp");

    QProcess primo;
    primo.setProcessEnvironment(env);
    primo.start(programma, {});
    ASSERT_TRUE(primo.waitForStarted(testenv::kAttesa));
    QDeadlineTimer attesa(testenv::kAttesa);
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
    EXPECT_FALSE(primo.waitForFinished(300)); // the first copy stays up
    primo.terminate();
    if (!primo.waitForFinished(testenv::kAttesa)) {
        primo.kill();
        primo.waitForFinished(testenv::kAttesa);
    }
}

} // namespace
