#pragma once
// The options window: a child of the main window that edits the user's options, loads
// them when it opens and writes them all on OK. The tag editor's verbs act at once, when
// their check box changes (also while the window loads, which refreshes them).

#include "core/ui/ctooltip.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QRadioButton;
class QTabWidget;

class frmOpzioni : public QWidget {
    Q_OBJECT
public:
    // finestraPrincipale: the window that OK makes always-on-top or not (may be nullptr).
    explicit frmOpzioni(QWidget* finestraPrincipale = nullptr, QWidget* parent = nullptr);

    // The main window's options menu: shows the window in the MDI area (or top-level when
    // there is none), creating it when it is not loaded.
    static frmOpzioni* Mostra(QMdiArea* area, QWidget* finestraPrincipale);

    // The font dialog; tests replace it. nullopt when the user cancels.
    static std::function<std::optional<QFont>(QWidget*)> ScegliCarattere;

    // Installs or removes the folder verb of the tag editor.
    void ShellMp3Tag(bool installa);

    void Form_Load();
    void cmdOK_Click();
    void Command1_Click();
    void Command2_Click(int index);
    void OptionAllinOne_Click();
    void OptionSinglePages_Click();
    void CheckShellMp3_Click();
    void txtServer_Validate(bool& cancel);
    void txtTimeOut_Validate(bool& cancel);
    // Returns the key to let through, 0 to drop it.
    int txtTimeOut_KeyPress(int keyAscii);

    QTabWidget* SSTab1;
    std::array<QGroupBox*, 2> Frame1;
    QRadioButton* OptionAllinOne;
    QRadioButton* OptionSinglePages;
    QLineEdit* txtSepHtml;
    QLineEdit* TxtSeptxt;
    std::array<QLabel*, 2> Label1;
    QCheckBox* CheckPulsanti;
    QGroupBox* Frame2;
    QCheckBox* CheckStampaImage;
    std::array<QRadioButton*, 3> OptionQualità;
    QCheckBox* CheckStampaRecord;
    std::array<QPushButton*, 2> Command2;
    std::array<QLabel*, 2> lblFont;
    QCheckBox* CheckShellMp3;
    QGroupBox* Frame4;
    std::array<QRadioButton*, 3> OptionKey;
    QGroupBox* Frame3;
    std::array<QRadioButton*, 2> OptionSave;
    QCheckBox* CheckTop;
    QLineEdit* txtServer;
    QLineEdit* txtTimeOut;
    QLineEdit* txtEmail;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QCheckBox* CheckCDPlayer;
    QPushButton* cmdOK;
    QPushButton* Command1;
    cTooltip Tooltip;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void Chiudi();
    // Runs the check of a validated box; false (focus back in the box) when it fails.
    bool Valida(QLineEdit* casella);

    QPointer<QWidget> m_principale;
    QLineEdit* m_daValidare = nullptr; // the checked box the user is in or last left invalid
};
