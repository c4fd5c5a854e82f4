#pragma once
// The about box: title, version, the text of "velmora.txt" from the program folder,
// system information and the contact links. The add-on shows the same box with its own
// texts, given as a Profilo.

#include "platform/registry.h"

#include <QDialog>
#include <QString>

#include <array>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    // What differs between the programs that show the box.
    struct Profilo {
        QString Titolo;
        int Maggiore = 0, Minore = 0, Revisione = 0;
        QString OggettoMail;                  // subject of a new mail to the contact address
        std::function<QString()> Descrizione; // the description box's text
        bool PrimoPiano = false;              // honour the user's "PrimoPiano" setting
    };
    // The main program's box: "velmora.txt" from the program folder, subject "Velmora".
    static Profilo ProfiloVelmora();

    explicit frmAbout(QWidget* parent = nullptr, Profilo profilo = ProfiloVelmora());

    // The contact addresses shown by the link labels.
    static const QString IndirizzoEmail;
    static const QString IndirizzoWeb;

    // Starts the system-information program, or says that it is not available.
    void StartSysInfo();
    // One registry value as text (see infosistema.h).
    static bool GetKeyValue(registry::Hive radice, const QString& chiave, const QString& nomeValore,
                            QString& risultato);

    void Form_Load();
    void cmdOK_Click();
    void cmdSysInfo_Click();
    void lblGO_Click(int index);

    QLabel* picIcon;
    QLabel* lblTitle;
    QLabel* lblVersion;
    QPlainTextEdit* lblDescription;
    std::array<QLabel*, 2> lblGO;
    QLabel* Label1;
    QLabel* lblDisclaimer;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    Profilo m_profilo;
};
