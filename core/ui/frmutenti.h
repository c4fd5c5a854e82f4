#pragma once
// The login window: lists the profiles of the program folder, adds and removes profiles,
// and logs in (opening or creating the profile's database) before the main window opens.

#include "core/ui/ctooltip.h"

#include <QFrame>
#include <QLabel>
#include <QWidget>

#include <array>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

// A label that acts as a button: clicks and the pointer passing over it.
class EtichettaPulsante : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void Click();
    void MouseMove();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
};

class frmUtenti : public QWidget {
    Q_OBJECT
public:
    explicit frmUtenti(QWidget* parent = nullptr);
    ~frmUtenti() override;

    // Opens the window's state; false when another copy of the program is running, in
    // which case the program must end at once.
    bool Form_Load();

    // Whether a profile of that name exists (letter case ignored).
    bool UtenteEsistente(const QString& nome) const;

    // The main window to show after a successful login; set by the program.
    static inline std::function<void()> MostraFinestraPrincipale;

    void LabelOK_Click();
    void LabelNEW_Click();
    void LabelDEL_Click();
    void LabelHELP_Click();
    void LabelESC_Click();
    void CancelButton_Click();
    void txtPass_Change();

    QLabel* Label3[2];
    QLabel* Label1;
    QComboBox* Combo1;
    QLabel* Label2;
    QLineEdit* txtPass;
    EtichettaPulsante* LabelOK;
    EtichettaPulsante* LabelNEW;
    EtichettaPulsante* LabelDEL;
    EtichettaPulsante* LabelESC;
    QFrame* FrameHelp;
    EtichettaPulsante* LabelHELP;
    QFrame* Shape1;
    QFrame* Shape2;
    QFrame* Shape3;
    std::array<QFrame*, 6> Shape4;
    QPushButton* CancelButton;
    cTooltip Tooltip;

    // True when Enter runs the login, false when it asks for a new profile.
    bool InvioAccede() const { return m_invioAccede; }

    static const QString TestoAiuto;

signals:
    // The program must end now (confirmed close, unexpected database error).
    void FineProgramma();

protected:
    void closeEvent(QCloseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Form_Unload();
    void ColoraForma(QFrame* forma, const QColor& colore);
    // The profile file name in the program folder for a listed name, in the case it has
    // on disk ("" when there is none).
    QString FileProfilo(const QString& nome) const;
    void TerminaProgramma();

    QPoint m_ancora;
    bool m_invioAccede = false;
    bool m_invioPremuto = false;
    bool m_terminato = false;
};
