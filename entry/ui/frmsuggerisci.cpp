/*
 * Runs a frameless modal pick list and reports the outcome through Tag, not through the dialog's
 * result code. The constructor builds and wires the controls, the caller then fills Combo and
 * calls MostraModale, and any handler that hides the window ends the wait. Picking an item or
 * releasing Enter clears Tag, while Escape or closing goes through reject to Command1_Click, which
 * sets "ESC".
 */
#include "entry/ui/frmsuggerisci.h"
#include "entry/modifica.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>

frmSuggerisci::frmSuggerisci(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSuggerisci"));
    setModal(true);
    // Under the list, out of sight: it only has to be there for Escape.
    Command1 = new QPushButton(QStringLiteral("Command1"), this);
    Command1->setGeometry(0, 0, 1, 1);
    // A QDialog lets Enter press a default button, which here would cancel, so both roles are off.
    Command1->setAutoDefault(false);
    Command1->setDefault(false);
    Command1->setFocusPolicy(Qt::NoFocus);
    Combo = new QComboBox(this);
    Combo->setEditable(false);
    Combo->setFixedWidth(200);
    QPalette p = Combo->palette();
    const QColor giallo(255, 255, 192);
    p.setColor(QPalette::Base, giallo);
    p.setColor(QPalette::Button, giallo);
    Combo->setPalette(p);
    Combo->view()->setPalette(p);
    Combo->installEventFilter(this);
    connect(Combo, &QComboBox::activated, this, [this] { Combo_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    Form_Load();
}

// Needs Combo to exist. The window takes the box's size, 200 wide as fixed in the constructor.
void frmSuggerisci::Form_Load() {
    Combo->move(0, 0);
    Combo->adjustSize();
    setFixedSize(Combo->width(), Combo->height());
}

// Items must be in Combo already, since the width is measured from them.
void frmSuggerisci::MostraModale() {
    // A long value still reads whole in the dropped list.
    Combo->view()->setMinimumWidth(Combo->view()->sizeHintForColumn(0) + 24);
    Combo->setFocus();
    if (AttesaModale) {
        show();
        AttesaModale(*this);
        hide();
        return;
    }
    exec();
}

void frmSuggerisci::Combo_Click() {
    Tag.clear();
    hide();
}

void frmSuggerisci::Combo_KeyUp(int KeyCode, int) {
    if (KeyCode == 13) {
        Tag.clear();
        hide();
    }
}

// Setting Tag after hide still works: the modal loop returns to its caller only once this handler
// has ended.
void frmSuggerisci::Command1_Click() {
    hide();
    Tag = QStringLiteral("ESC");
}

void frmSuggerisci::reject() {
    Command1_Click();
}

bool frmSuggerisci::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Combo &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool invio = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (invio && event->type() == QEvent::KeyRelease) {
            const int shift = StatoModificatori(k->modifiers());
            // The key press was swallowed below, so the choice is taken once, on release.
            Combo_KeyUp(13, shift);
            return true;
        }
        // Enter is the list's own key here, never a button's.
        if (invio)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
