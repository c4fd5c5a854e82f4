#pragma once
// The small list of values already stored in a column, shown at the mouse pointer while
// the user picks one. It answers through Tag: "ESC" when cancelled, "" when the item shown
// in Combo is to be taken.

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QPushButton;

class frmSuggerisci : public QDialog {
    Q_OBJECT
public:
    explicit frmSuggerisci(QWidget* parent = nullptr);

    // Shows the window modally until one of its handlers hides it.
    void MostraModale();
    // Tests put themselves in place of the modal wait: the window is shown, then this runs.
    static inline std::function<void(frmSuggerisci&)> AttesaModale;

    void Form_Load();
    void Combo_Click();
    void Combo_KeyUp(int KeyCode, int Shift);
    void Command1_Click();

    QComboBox* Combo = nullptr;
    QPushButton* Command1 = nullptr; // the cancel button: Escape runs it
    QString Tag = QStringLiteral("ESC");

protected:
    // Escape, or closing the window any other way, cancels.
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
