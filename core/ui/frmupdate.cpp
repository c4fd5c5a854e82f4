/*
 * Checks once for a newer release and then lets the user download it, through the program or
 * through the browser. Mostra builds the window and calls Form_Load, which reads the information
 * text, has ValutaInfoAggiornamento judge it and passes the result to Applica to set the controls;
 * a Download button then leads through Scarica to GetFile or ApriNelBrowser. Both reads share the
 * one InetAggiorna object, and events can arrive while they wait. Code that resumes after a wait
 * must therefore look at m_annullato or m_chiusa before it touches the controls, while m_occupata
 * puts off deletion until the waiting calls have returned.
 */
#include "core/ui/frmupdate.h"

#include "core/aggiornamento.h"
#include "core/impostazioni.h"
#include "core/statologin.h"
#include "core/ui/commdlgs.h"
#include "core/versione.h"
#include "platform/dialogs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QVBoxLayout>

#include <utility>

namespace {

// The QPointer becomes null by itself when the window is deleted, so callers need only a null test
// and no one has to reset it.
QPointer<frmUpdate>& istanza() {
    static QPointer<frmUpdate> f;
    return f;
}

} // namespace

// Keeps the window alive while a call waits on the network: a close meanwhile only marks it
// for deletion, which happens once the outermost call has returned.
struct Occupata {
    // Calls nest: a click makes Scarica hold one of these and GetFile a second, so the count runs
    // 1, 2, 1, 0 and only the last release may delete the window.
    explicit Occupata(frmUpdate* f) : m_f(f) { ++m_f->m_occupata; }
    ~Occupata() {
        // deleteLater and not delete, because the method that held this object, and often a
        // button's click handler, is still on the call stack.
        if (--m_f->m_occupata == 0 && m_f->m_eliminaDopo)
            m_f->deleteLater();
    }
    // A copy would lower the counter twice for a single increment.
    Occupata(const Occupata&) = delete;
    Occupata& operator=(const Occupata&) = delete;
    frmUpdate* m_f;
};

// The controls are created without a parent; adding them to the layouts and to the status bar
// gives them one, so they are destroyed with the window. Nothing is read from the network here,
// which lets Mostra record the window before the first wait.
frmUpdate::frmUpdate(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Velmora UPDATE"));
    Label1 = new QLabel(QStringLiteral("Versione Aggiornamento"));
    txtUPG = new QLineEdit;
    txtUPG->setReadOnly(true);
    Label3 = new QLabel(QStringLiteral("Dimensione File"));
    lblSizeUpg = new QLabel;
    cmdUPG = new QPushButton(QStringLiteral("Download"));
    Label2 = new QLabel(QStringLiteral("Versione Completa"));
    txtFULL = new QLineEdit;
    txtFULL->setReadOnly(true);
    Label4 = new QLabel(QStringLiteral("Dimensione File"));
    lblSizeNew = new QLabel;
    cmdFULL = new QPushButton(QStringLiteral("Download"));
    // Sizes come from the network: shown as they are, never as markup.
    lblSizeUpg->setTextFormat(Qt::PlainText);
    lblSizeNew->setTextFormat(Qt::PlainText);
    Frame1 = new QGroupBox(QStringLiteral("Scarica mediante"));
    OptVelmora = new QRadioButton(QStringLiteral("Velmora"));
    OptVelmora->setToolTip(QStringLiteral("Ideale per scaricare le Versioni Aggiornamento"));
    OptBrowser = new QRadioButton(QStringLiteral("Browser Predefinito"));
    OptBrowser->setToolTip(QStringLiteral("Consigliata per file di Grandi Dimensioni"));
    OptVelmora->setChecked(true);
    auto* modi = new QHBoxLayout(Frame1);
    modi->addWidget(OptVelmora);
    modi->addWidget(OptBrowser);
    Status = new QStatusBar;
    Status->setSizeGripEnabled(false);
    Pannello1 = new QLabel;
    Pannello1->setTextFormat(Qt::PlainText);
    Status->addWidget(Pannello1, 1);
    PBar = new QProgressBar;
    PBar->setRange(0, 100);
    PBar->setValue(0);
    PBar->setTextVisible(false);
    PBar->hide();
    // Only the interval is set here; GetFile starts the timer when a transfer begins.
    Timer1.setInterval(1000);

    auto* griglia = new QGridLayout;
    griglia->addWidget(Label1, 0, 0);
    griglia->addWidget(txtUPG, 0, 1);
    griglia->addWidget(cmdUPG, 0, 2);
    griglia->addWidget(Label3, 1, 0);
    griglia->addWidget(lblSizeUpg, 1, 1, 1, 2);
    griglia->addWidget(Label2, 2, 0);
    griglia->addWidget(txtFULL, 2, 1);
    griglia->addWidget(cmdFULL, 2, 2);
    griglia->addWidget(Label4, 3, 0);
    griglia->addWidget(lblSizeNew, 3, 1, 1, 2);
    griglia->setColumnStretch(1, 1);
    auto* tutto = new QVBoxLayout(this);
    tutto->addLayout(griglia);
    tutto->addWidget(Frame1);
    tutto->addWidget(PBar);
    tutto->addWidget(Status);
    resize(520, sizeHint().height());

    connect(cmdUPG, &QPushButton::clicked, this, [this] { cmdUPG_Click(); });
    connect(cmdFULL, &QPushButton::clicked, this, [this] { cmdFULL_Click(); });
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
}

frmUpdate::~frmUpdate() = default;

// One shared object returned by reference: a changed limit applies to the transfers that start
// afterwards.
frmUpdate::Limiti& frmUpdate::LimitiTrasferimenti() {
    static Limiti limiti;
    return limiti;
}

// A closed window can outlive its closing while a transfer unwinds. It counts as absent here, so
// Mostra builds a new one instead of raising one that is about to be deleted.
frmUpdate* frmUpdate::Istanza() {
    frmUpdate* f = istanza();
    return f && !f->m_chiusa ? f : nullptr;
}

frmUpdate* frmUpdate::Mostra() {
    if (frmUpdate* f = Istanza()) {
        f->show();
        f->raise();
        f->activateWindow();
        return f;
    }
    auto* f = new frmUpdate;
    // Recorded before Form_Load, which waits on the network: a Mostra or ChiudiDaCodice that
    // arrives during the wait must find this window.
    istanza() = f;
    f->Form_Load();
    return f;
}

void frmUpdate::ChiudiDaCodice() {
    if (frmUpdate* f = Istanza()) {
        // Set before close(), because closeEvent runs inside that call and reads the flag to skip
        // its question.
        f->m_daCodice = true;
        f->close();
    }
}

QString frmUpdate::TestoStato() const {
    return Pannello1->text();
}

void frmUpdate::Form_Load() {
    Occupata occupata(this);
    show();
    // While this is set, Scarica parks a click instead of starting a second transfer on the same
    // InetAggiorna.
    m_leggeInfo = true;
    Pannello1->setText(QStringLiteral("Ricerca informazioni in corso..."));
    InetAggiorna.Cancel();
    // Limits belong to the shared InetAggiorna and are set before each read: 64 KB and 30 seconds
    // here by default, against 512 MB and three hours in GetFile.
    InetAggiorna.setMaxBytes(LimitiTrasferimenti().infoMassima);
    InetAggiorna.setDeadline(LimitiTrasferimenti().scadenzaInfoMs);
    const QString testo = InetAggiorna.OpenURLText(IndirizzoInfoAggiornamento());
    m_leggeInfo = false;
    // The window was closed during the read: the controls stay as they are, and leaving this
    // method lets Occupata schedule the deletion.
    if (m_annullato)
        return;
    Applica(ValutaInfoAggiornamento(
        testo, NumeroVersioneInstallata(VersioneMaggiore, VersioneMinore, VersioneRevisione)));
    // The parked request is emptied as it is taken, so it runs once. It is dropped when Applica
    // has disabled its button, for instance because the installed version is current.
    if (QLineEdit* link = std::exchange(m_scaricaDopo, nullptr);
        link && (link == txtUPG ? cmdUPG : cmdFULL)->isEnabled())
        Scarica(link, m_chiediDopo);
}

void frmUpdate::Applica(const EsitoAggiornamento& esito) {
    using Stato = EsitoAggiornamento::Stato;
    if (esito.stato == Stato::NonDisponibile) {
        Pannello1->setText(QStringLiteral("Server non disponibile, riprovare più tardi."));
        cmdUPG->setEnabled(false);
        cmdFULL->setEnabled(false);
        return;
    }
    Pannello1->setText(QStringLiteral("Informazioni ricevute."));
    if (esito.stato == Stato::Aggiornato) {
        const QString aggiornata = QStringLiteral("La tua versione di Velmora è già Aggiornata!");
        Pannello1->setText(aggiornata);
        txtFULL->setText(aggiornata);
        txtUPG->setText(aggiornata);
        cmdUPG->setEnabled(false);
        cmdFULL->setEnabled(false);
        return;
    }
    // A link that is not a web address counts as no package: nothing to download.
    txtFULL->setText(esito.linkCompleto);
    lblSizeNew->setText(esito.dimensioneCompleto);
    cmdFULL->setEnabled(!esito.linkCompleto.isEmpty());
    if (esito.upgradeApplicabile) {
        txtUPG->setText(esito.linkUpgrade);
        lblSizeUpg->setText(esito.dimensioneUpgrade);
        cmdUPG->setEnabled(!esito.linkUpgrade.isEmpty());
        OptVelmora->setChecked(true);
    } else {
        // The box now holds a sentence and not an address, so its button has to be off: Scarica
        // would pass that text on as the link.
        txtUPG->setEnabled(false);
        txtUPG->setText(
            QStringLiteral("Non disponibile a partire dalla versione attualmente in Uso."));
        cmdUPG->setEnabled(false);
        OptBrowser->setChecked(true);
    }
}

// The full package asks for confirmation first, the upgrade does not. The box is passed and not
// its text, since a parked request must read the address after Applica has filled it in.
void frmUpdate::cmdFULL_Click() {
    Scarica(txtFULL, true);
}

void frmUpdate::cmdUPG_Click() {
    Scarica(txtUPG, false);
}

void frmUpdate::Scarica(QLineEdit* link, bool chiedi) {
    // There is one slot, so a later click during the read replaces the earlier one.
    if (m_leggeInfo) {
        m_scaricaDopo = link;
        m_chiediDopo = chiedi;
        return;
    }
    if (!OptVelmora->isChecked()) {
        ApriNelBrowser(link->text());
        return;
    }
    if (chiedi && dialogs::MsgBox(QStringLiteral("Il download potrebbe richiedere diversi "
                                                 "minuti.\nProseguire con l'operazione?"),
                                  dialogs::vbYesNoCancel | dialogs::vbQuestion,
                                  Impostazioni) != dialogs::vbYes)
        return;
    Occupata occupata(this);
    // The states are saved because Applica may have disabled one of the buttons, and that one must
    // stay disabled afterwards. Both are off meanwhile so that a second click cannot reuse
    // InetAggiorna during the transfer.
    const bool upg = cmdUPG->isEnabled();
    const bool full = cmdFULL->isEnabled();
    cmdUPG->setEnabled(false);
    cmdFULL->setEnabled(false);
    GetFile(link->text());
    if (!m_chiusa) {
        cmdUPG->setEnabled(upg);
        cmdFULL->setEnabled(full);
    }
}

void frmUpdate::ApriNelBrowser(const QString& url) {
    // An address that fails this test is dropped without a message and does not reach the shell.
    if (inet::IsHttpUrl(url))
        dialogs::ShellOpen(url);
}

void frmUpdate::GetFile(const QString& url) {
    Occupata occupata(this);
    Timer1.start();
    PBar->show();
    Pannello1->setText(QStringLiteral("Download del file in corso..."));
    // Lets the bar and the message appear before the wait. It can also deliver a close, hence the
    // check that follows.
    QCoreApplication::processEvents();
    if (m_annullato)
        return;
    InetAggiorna.setMaxBytes(LimitiTrasferimenti().pacchettoMassimo);
    InetAggiorna.setDeadline(LimitiTrasferimenti().scadenzaPacchettoMs);
    const QByteArray dati = InetAggiorna.OpenURL(url);
    if (m_annullato)
        return; // the window was closed: nothing is offered, nothing written
    // The animation is stopped before any message box opens, or the bar would go on moving behind
    // it.
    Timer1.stop();
    PBar->hide();
    PBar->setValue(0);
    // Success is judged by the result code and not by the bytes returned, so a partial package is
    // not offered for saving.
    if (InetAggiorna.LastResult() != inet::Result::Complete) {
        const QString fallito = QStringLiteral("Download del file non riuscito!");
        Pannello1->setText(fallito);
        dialogs::MsgBox(fallito + '\n' + InetAggiorna.ErrorText(), dialogs::vbExclamation,
                        QStringLiteral("Attenzione..."));
        return;
    }
    Pannello1->setText(QStringLiteral("Download del file Completato!"));
    const QString percorso =
        DialogoFile(this, 2, QStringLiteral("Salva con nome..."), QStringLiteral("Velmora.zip"),
                    QStringLiteral("Tutti i files") + QChar(0) + QStringLiteral("*.*") + QChar(0),
                    PercorsoProgramma, QStringLiteral("zip"));
    if (percorso.isEmpty())
        return;
    // Written beside the target under a temporary name and renamed once complete, so an
    // existing file is replaced whole or not at all.
    QSaveFile file(percorso);
    // The tests run in order and stop at the first failure: after a failed open or a short write
    // commit is not reached, and QSaveFile discards its temporary file.
    const bool scritto =
        file.open(QIODevice::WriteOnly) && file.write(dati) == dati.size() && file.commit();
    if (!scritto)
        dialogs::MsgBox(QStringLiteral("Impossibile salvare il file ") + percorso + '\n' +
                            file.errorString(),
                        dialogs::vbCritical, QStringLiteral("Errore..."));
}

void frmUpdate::Timer1_Timer() {
    const int valore = PBar->value();
    // The bar shows activity, not real progress: it goes 0, 5, up to 95, then 100, and the next
    // tick returns it to 0, a cycle of 21 ticks.
    PBar->setValue(valore < 96 ? valore + 5 : 0);
    update();
}

void frmUpdate::closeEvent(QCloseEvent* evento) {
    // A repeated close must not cancel or schedule the deletion a second time.
    if (m_chiusa) {
        evento->accept();
        return;
    }
    // The question below runs its own event loop, so another close can arrive while it is open; it
    // is refused instead of stacking a second question.
    if (m_inChiusura) {
        evento->ignore();
        return;
    }
    // Form_QueryUnload: only the user's own close during a transfer asks.
    if (!m_daCodice && InetAggiorna.StillExecuting()) {
        m_inChiusura = true;
        const int risposta = dialogs::MsgBox(
            QStringLiteral("Sicuro di voler interrompere l'aggiornamento in corso?"),
            dialogs::vbYesNo | dialogs::vbQuestion | dialogs::vbDefaultButton2, Impostazioni);
        m_inChiusura = false;
        if (risposta != dialogs::vbYes) {
            evento->ignore();
            return;
        }
    }
    // Form_Unload: the flag first, so a waiting GetFile sees it when the transfer returns.
    m_annullato = true;
    m_chiusa = true;
    Timer1.stop();
    InetAggiorna.Cancel();
    evento->accept();
    // With no call waiting the window can go now; otherwise the destructor of the last Occupata
    // does it.
    if (m_occupata == 0)
        deleteLater();
    else
        m_eliminaDopo = true;
}
