/*
 * Builds the keypad window and passes its keys to the calc::Calcolatrice it holds. Buttons go
 * through Esegui, which hands over the text on show, runs the key and writes the display back.
 * Typed keys reach eventFilter first: it drops unwanted ones, turns some into button keys and
 * leaves the rest to the line edit, whose changes the calculator learns at the next Esegui. Every
 * way of closing ends in cmdexit_Click, whose confirmation sets m_chiusuraConfermata before the
 * window may really close.
 */
#include "calculator/ui/calculator.h"

#include "calculator/valuta.h"
#include "platform/dialogs.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace {

constexpr int Twip = 15; // twips per pixel

// Positions and sizes are given in twips and divided as integers: the default key of 495 by 375
// becomes 33 by 25 pixels.
QRect inPixel(int left, int top, int width, int height) {
    return QRect(left / Twip, top / Twip, width / Twip, height / Twip);
}

const QString Azzurro = QStringLiteral("#C0C0FF");
const QString Grigio = QStringLiteral("#E0E0E0");
const QString Bianco = QStringLiteral("#FFFFFF");

// The parent owns the button and is also the origin of its coordinates.
QPushButton* tasto(QWidget* parent, const QString& caption, const QString& colore, int left,
                   int top, int width = 495, int height = 375) {
    auto* b = new QPushButton(caption, parent);
    b->setGeometry(inPixel(left, top, width, height));
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 2px outset "
                                    "#A0A0A0; } QPushButton:pressed { border-style: inset; }")
                         .arg(colore));
    return b;
}

// The digit a key types, or -1.
int cifraDigitata(const QKeyEvent* e) {
    // The keypad modifier is not among these, so digits of the numeric keypad count as well.
    const bool controllo =
        e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Testing the typed text rather than the key code follows the keyboard layout, where a digit
    // may need Shift.
    const QString testo = e->text();
    if (!controllo && testo.size() == 1 && testo[0] >= u'0' && testo[0] <= u'9')
        return testo[0].unicode() - u'0';
    return -1;
}

// What the display takes from the keyboard: Backspace and the digits. Keys that type no
// character (arrows, Delete, Tab, Esc) keep their usual meaning.
bool tastieraAmmessa(const QKeyEvent* e) {
    // These keys may carry a control character as their text, so the isEmpty test at the end would
    // refuse them.
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return true;
    default:
        break;
    }
    if (cifraDigitata(e) >= 0)
        return true;
    const bool controllo =
        e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString testo = e->text();
    // Control combinations type control characters (paste, cut, undo...).
    if (controllo && e->key() >= Qt::Key_Space && e->key() <= Qt::Key_AsciiTilde)
        return false;
    // Other keys that type something, such as letters, "." and the operator signs, are refused
    // here; arrows and function keys have no text and pass.
    return testo.isEmpty();
}

} // namespace

calculator::calculator(QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("Calculator"));
    // Fixed before the frame is made, because the frame takes its geometry from rect().
    setFixedSize(3855 / Twip, 3780 / Twip);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setGeometry(rect());
    Frame1.push_back(frame);

    TxtScreen = new QLineEdit(QStringLiteral("0"), frame);
    TxtScreen->setGeometry(inPixel(120, 120, 3495, 375));
    TxtScreen->setAlignment(Qt::AlignRight);
    TxtScreen->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; }").arg(Azzurro));
    // Lets eventFilter see each key press before the line edit acts on it.
    TxtScreen->installEventFilter(this);

    CmdClear = tasto(frame, QStringLiteral("C"), Grigio, 240, 840, 735);
    CmdCE = tasto(frame, QStringLiteral("CE"), Azzurro, 1080, 840, 735);
    CmdBack = tasto(frame, QStringLiteral("BACK"), Bianco, 1920, 840, 735);

    const int colonne[] = {240, 960, 1680};
    const int righe[] = {2280, 1800, 1320}; // rows of 1-3, 4-6, 7-9
    CmdDigit[0] = tasto(frame, QStringLiteral("0"), Azzurro, 960, 2760);
    // Key 5 gives column (5 - 1) % 3 = 1 and row (5 - 1) / 3 = 1, the middle of the block at 960,
    // 1800.
    for (int d = 1; d <= 9; ++d)
        CmdDigit[d] =
            tasto(frame, QString::number(d), Azzurro, colonne[(d - 1) % 3], righe[(d - 1) / 3]);
    CmdPlusMInus = tasto(frame, QStringLiteral("+/-"), Azzurro, 240, 2760);
    CmdDot = tasto(frame, QStringLiteral("."), Azzurro, 1680, 2760);
    CmdDiv = tasto(frame, QStringLiteral("/"), Grigio, 2400, 1320);
    CmdMul = tasto(frame, QStringLiteral("*"), Grigio, 2400, 1800);
    CmdMin = tasto(frame, QStringLiteral("-"), Grigio, 2400, 2280);
    CmdPlus = tasto(frame, QStringLiteral("+"), Grigio, 2400, 2760);
    CmdSqrt = tasto(frame, QStringLiteral("sqrt"), Grigio, 3120, 1320);
    CmdMod = tasto(frame, QStringLiteral("%"), Grigio, 3120, 1800);
    CmdOver = tasto(frame, QStringLiteral("1/x"), Grigio, 3120, 2280);
    CmdEq = tasto(frame, QStringLiteral("="), Grigio, 3120, 2760);

    // These three lie on the window itself, above the frame.
    cmdexit = tasto(this, QStringLiteral("OFF"), Bianco, 2760, 840, 855);
    cmdtoEURO = tasto(this, QStringLiteral("£ --> €"), Azzurro, 240, 3240, 1455);
    cmdtoLIRE = tasto(this, QStringLiteral("€ --> £"), Bianco, 2160, 3240, 1455);

    for (int d = 0; d <= 9; ++d)
        connect(CmdDigit[d], &QPushButton::clicked, this, [this, d] { CmdDigit_Click(d); });
    connect(CmdDot, &QPushButton::clicked, this, [this] { Esegui(&calc::Calcolatrice::Punto); });
    // The caption doubles as the operator given to TastoOperatore, so it must stay one of the
    // strings that calcola compares; changing a label here changes the arithmetic.
    for (QPushButton* op : {CmdPlus, CmdMin, CmdMul, CmdDiv, CmdMod})
        connect(op, &QPushButton::clicked, this,
                [this, segno = op->text()] { Esegui([&](auto& c) { c.TastoOperatore(segno); }); });
    connect(CmdEq, &QPushButton::clicked, this, [this] { Esegui(&calc::Calcolatrice::Uguale); });
    connect(CmdSqrt, &QPushButton::clicked, this, [this] { Esegui(&calc::Calcolatrice::Radice); });
    connect(CmdOver, &QPushButton::clicked, this,
            [this] { Esegui(&calc::Calcolatrice::Reciproco); });
    connect(CmdPlusMInus, &QPushButton::clicked, this,
            [this] { Esegui(&calc::Calcolatrice::CambiaSegno); });
    connect(CmdBack, &QPushButton::clicked, this,
            [this] { Esegui(&calc::Calcolatrice::Indietro); });
    connect(CmdClear, &QPushButton::clicked, this, [this] { Esegui(&calc::Calcolatrice::Azzera); });
    connect(CmdCE, &QPushButton::clicked, this,
            [this] { Esegui(&calc::Calcolatrice::AzzeraNumero); });
    connect(cmdexit, &QPushButton::clicked, this, &calculator::cmdexit_Click);
    connect(cmdtoEURO, &QPushButton::clicked, this, &calculator::cmdtoEURO_Click);
    connect(cmdtoLIRE, &QPushButton::clicked, this, &calculator::cmdtoLIRE_Click);

    m_calcolo.NuovoNumero = true;
}

// Digitato comes first, so the key works on what the user sees, including keyboard edits.
// std::invoke accepts both a member function of Calcolatrice and a lambda taking one.
template <typename Tasto> void calculator::Esegui(Tasto tasto) {
    m_calcolo.Digitato(TxtScreen->text());
    std::invoke(tasto, m_calcolo);
    // setText moves the cursor to the end and clears the selection and undo history, so an
    // unchanged text is not set again.
    if (TxtScreen->text() != m_calcolo.Display)
        TxtScreen->setText(m_calcolo.Display);
    // "Errore" is no number to edit: only the keys go on from it.
    TxtScreen->setReadOnly(m_calcolo.Errore);
}

void calculator::CmdDigit_Click(int Index) {
    Esegui([Index](calc::Calcolatrice& c) { c.Cifra(Index); });
}

// Reads the line edit and not m_calcolo.Display, which may lag behind typed digits until the next
// Esegui.
QString calculator::LireInEuro() const {
    return calc::LireInEuro(TxtScreen->text());
}

QString calculator::EuroInLire() const {
    return calc::EuroInLire(TxtScreen->text());
}

void calculator::cmdtoEURO_Click() {
    // Converted before Esegui runs; an empty result still goes through, and MostraConversione then
    // keeps the number on show.
    const QString euro = LireInEuro();
    Esegui([&euro](calc::Calcolatrice& c) { c.MostraConversione(euro); });
}

void calculator::cmdtoLIRE_Click() {
    const QString lire = EuroInLire();
    Esegui([&lire](calc::Calcolatrice& c) { c.MostraConversione(lire); });
}

void calculator::cmdexit_Click() {
    RispostaChiusura =
        dialogs::MsgBox(QStringLiteral("Sicuro di voler chiudere la calcolatrice?"),
                        dialogs::vbYesNo | dialogs::vbInformation, QStringLiteral("Calculator"));
    if (RispostaChiusura == dialogs::vbYes) {
        // Must be set before close(), because closeEvent would otherwise refuse and ask the
        // question again.
        m_chiusuraConfermata = true;
        close();
        emit FineProgramma();
        return;
    }
    // Any other answer brings the window back to the front with its state intact.
    show();
    raise();
    activateWindow();
}

// Esc anywhere in the window presses "OFF".
void calculator::keyPressEvent(QKeyEvent* event) {
    // From the display, Esc arrives here only because tastieraAmmessa lets it pass and the line
    // edit does not use it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdexit->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Closing from the window system asks the same question as "OFF".
void calculator::closeEvent(QCloseEvent* event) {
    if (m_chiusuraConfermata) {
        event->accept();
        return;
    }
    // Refused first, since a close event counts as accepted by default. If the user confirms,
    // cmdexit_Click calls close() again, and that second event takes the branch above.
    event->ignore();
    cmdexit->click();
}

bool calculator::eventFilter(QObject* watched, QEvent* event) {
    if (watched != TxtScreen || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* tasto = static_cast<QKeyEvent*>(event);
    // Returning true swallows the key before the line edit sees it.
    if (!tastieraAmmessa(tasto))
        return true;
    // On "Errore", and on the first operand an operator key left on show, a typed digit
    // begins a new number as the digit keys do; Backspace clears "Errore" as BACK does.
    const int cifra = cifraDigitata(tasto);
    // Left to the line edit, a 3 typed after "5 +" would be added to the 5 on show; Cifra replaces
    // it, as NuovoNumero is set.
    if (cifra >= 0 && (m_calcolo.Errore || m_calcolo.DopoOperatore)) {
        CmdDigit_Click(cifra);
        return true;
    }
    // The line edit is read-only on "Errore" and would ignore Backspace.
    if (tasto->key() == Qt::Key_Backspace && m_calcolo.Errore) {
        Esegui(&calc::Calcolatrice::Indietro);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
