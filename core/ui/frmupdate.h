#pragma once
// The update window: reads the update information while it loads, says whether a newer
// version exists, and downloads the upgrade or the full package into a file the user
// chooses (or hands the link to the browser). Closing it cancels a running transfer.

#include "platform/inet.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;

struct EsitoAggiornamento;

class frmUpdate : public QWidget {
    Q_OBJECT
public:
    explicit frmUpdate(QWidget* parent = nullptr);
    ~frmUpdate() override;

    // The main window's update menu: shows the window, creating it (and running the check)
    // when it is not loaded. It is a window of its own, owned by no other: a transfer that
    // waits inside it must not see it deleted by its owner's closing.
    static frmUpdate* Mostra();
    // The main window's unload: closes the window from code, without a question, which
    // cancels a running transfer.
    static void ChiudiDaCodice();
    // The loaded window, nullptr when there is none.
    static frmUpdate* Istanza();

    // Size limits and deadlines of the window's transfers: every read ends by itself, with
    // the failure message, whatever the server does.
    struct Limiti {
        qint64 infoMassima = qint64{64} * 1024; // ample for the information line
        qint64 scadenzaInfoMs = qint64{30} * 1000;
        qint64 pacchettoMassimo = qint64(512) * 1024 * 1024; // held in memory until saved
        qint64 scadenzaPacchettoMs = qint64(3) * 60 * 60 * 1000;
    };
    static Limiti& LimitiTrasferimenti();

    // The check: shows the window, reads the update information and sets every control.
    void Form_Load();
    // Downloads the address and offers to save it.
    void GetFile(const QString& url);
    void cmdFULL_Click();
    void cmdUPG_Click();
    void Timer1_Timer();

    // The text of the status bar's first panel.
    QString TestoStato() const;
    bool Chiusa() const { return m_chiusa; }

    QLabel* Label1;
    QLineEdit* txtUPG;
    QLabel* Label3;
    QLabel* lblSizeUpg;
    QPushButton* cmdUPG;
    QLabel* Label2;
    QLineEdit* txtFULL;
    QLabel* Label4;
    QLabel* lblSizeNew;
    QPushButton* cmdFULL;
    QGroupBox* Frame1;
    QRadioButton* OptVelmora;
    QRadioButton* OptBrowser;
    QStatusBar* Status;
    QLabel* Pannello1;
    QProgressBar* PBar;
    QTimer Timer1;
    inet::Inet InetAggiorna;

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    friend struct Occupata;
    void Applica(const EsitoAggiornamento& esito);
    void Scarica(QLineEdit* link, bool chiedi);
    void ApriNelBrowser(const QString& url);

    bool m_annullato = false; // set when the window closes; a waiting transfer then stops
    bool m_chiusa = false;
    bool m_daCodice = false;
    bool m_inChiusura = false;
    int m_occupata = 0;         // calls under way that wait on the network
    bool m_eliminaDopo = false; // delete once they have returned
    // A download asked for while the information is still being read runs once it is in.
    bool m_leggeInfo = false;
    QLineEdit* m_scaricaDopo = nullptr;
    bool m_chiediDopo = false;
};
