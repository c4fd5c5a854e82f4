#pragma once
// The calculator's one window: a small always-on-top keypad over calc::Calcolatrice with
// lire/euro conversion.

#include "calculator/calcolatrice.h"

#include <QWidget>

#include <array>
#include <vector>

class QFrame;
class QLineEdit;
class QPushButton;

class calculator : public QWidget {
    Q_OBJECT
public:
    explicit calculator(QWidget* parent = nullptr);

    // Controls, reachable so that tests drive them as a user does.
    std::vector<QFrame*> Frame1;
    QLineEdit* TxtScreen;
    QPushButton* CmdClear;
    QPushButton* CmdCE;
    QPushButton* CmdBack;
    QPushButton* cmdexit;
    std::array<QPushButton*, 10> CmdDigit;
    QPushButton* CmdPlusMInus;
    QPushButton* CmdDot;
    QPushButton* CmdDiv;
    QPushButton* CmdMul;
    QPushButton* CmdMin;
    QPushButton* CmdPlus;
    QPushButton* CmdSqrt;
    QPushButton* CmdMod;
    QPushButton* CmdOver;
    QPushButton* CmdEq;
    QPushButton* cmdtoEURO;
    QPushButton* cmdtoLIRE;

    const calc::Calcolatrice& Stato() const { return m_calcolo; }
    // The last answer to the close question (0 before it was asked).
    int Risposta() const { return RispostaChiusura; }

signals:
    // The user confirmed closing: the program ends.
    void FineProgramma();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CmdDigit_Click(int Index);
    void cmdexit_Click();
    void cmdtoEURO_Click();
    void cmdtoLIRE_Click();
    QString LireInEuro() const;
    QString EuroInLire() const;
    // Runs one key on the display's current text (which the keyboard may have edited).
    template <typename Tasto> void Esegui(Tasto tasto);

    calc::Calcolatrice m_calcolo;
    int RispostaChiusura = 0;
    bool m_chiusuraConfermata = false;
};
