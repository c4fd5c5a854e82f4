/*
 * Looks up an audio CD on a CDDB server and imports the answer into the songs collection,
 * reporting progress as rows of List1. Command1_Click drives the run: settings and drive go to
 * WS1, the answer goes to ImportaCDDB. The lookup can be restarted, or the window closed, while
 * that call is still running. So m_inCorso counts the lookups on the stack, m_scaricato marks a
 * window already closed, and whichever of Scarica and the last returning lookup comes later
 * schedules the deletion.
 */
#include "music/ui/frmcddb.h"

#include "core/collezioni.h"
#include "core/impostazioni.h"
#include "core/valore.h"
#include "entry/ui/frminserimento.h"
#include "entry/ui/visualizzarecord.h"
#include "mainwin/ui/frm1.h"
#include "music/cddb.h"
#include "music/cddbdialogo.h"
#include "music/cddbimporta.h"
#include "platform/cdrom.h"
#include "platform/comandi.h"
#include "platform/dialogs.h"
#include "platform/widgets/vista.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

using namespace dialogs;

namespace {

// Becomes null by itself when the window is destroyed. Scarica also clears it earlier, so a closed
// window still waiting for its deletion is not handed out again.
QPointer<frmCDDB> g_caricato;

const QString TitoloInterruzione = QStringLiteral("Interrompere il trasferimento?");

} // namespace

frmCDDB::frmCDDB(QWidget* parent)
    : QWidget(parent, Qt::Window),
      Label1(new QLabel(QStringLiteral("Seleziona il Drive CD Rom contenente il CD Audio"))),
      ComboDrive(new QComboBox), Command2(new QPushButton(QStringLiteral("Esci"))),
      Command1(new QPushButton(QStringLiteral("IMPORTA"))), List1(new QListWidget),
      CheckCDDB(new QCheckBox(QStringLiteral(
          "Chiudi Automaticamente la Finestra una volta terminato Correttamente il Download"))),
      WS1(new ClientCDDB(this)) {
    setWindowTitle(QStringLiteral("Importa da database CDDB"));
    ComboDrive->setEditable(false);
    ComboDrive->setMinimumContentsLength(12);
    ComboDrive->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Command1->setToolTip(
        QStringLiteral("Importa i dati relativi al Cd dal database in internet \"CDDB\""));
    Label1->setWordWrap(true);
    auto* griglia = new QGridLayout(this);
    // The widgets were created without a parent; adding them to a layout already installed on this
    // window makes them its children, and so ties their lifetime to it.
    griglia->addWidget(Label1, 0, 0);
    griglia->addWidget(ComboDrive, 0, 1);
    griglia->addWidget(Command2, 0, 2);
    griglia->addWidget(Command1, 0, 3);
    griglia->addWidget(List1, 1, 0, 1, 4);
    griglia->addWidget(CheckCDDB, 2, 0, 1, 4);
    griglia->setColumnStretch(0, 1);
    resize(560, 330);

    connect(Command1, &QPushButton::clicked, this, &frmCDDB::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmCDDB::Command2_Click);
    // Bound to clicked, which setChecked does not emit, so loading the stored choice in Form_Load
    // does not write it back.
    connect(CheckCDDB, &QCheckBox::clicked, this, &frmCDDB::CheckCDDB_Click);
}

frmCDDB::~frmCDDB() = default;

frmCDDB* frmCDDB::Caricato() {
    return g_caricato;
}

// Form_Load runs once per window: calling this again while it is loaded only brings it forward,
// with its drive list and status rows as they were.
frmCDDB* frmCDDB::Mostra() {
    if (!g_caricato) {
        g_caricato = new frmCDDB;
        g_caricato->Form_Load();
        // When the main window announces its closing, this one unloads with false, so that
        // Form_Unload does not open the entry window at that moment.
        if (frm1* principale = frm1::Istanza())
            connect(principale, &frm1::Chiuso, g_caricato.data(),
                    [w = g_caricato.data()] { w->Scarica(false); });
        PosizionaSopra(g_caricato, frm1::Istanza());
    }
    g_caricato->show();
    g_caricato->raise();
    g_caricato->activateWindow();
    return g_caricato;
}

void frmCDDB::Form_Load() {
    ComboDrive->addItems(cdrom::CaricaDriveCD());
    if (ComboDrive->count() > 0)
        ComboDrive->setCurrentIndex(0);
    CheckCDDB->setChecked(ValoreNumerico(LeggiImpostazione(ChiaveChiudiCddbWindow)) == 1);
    // Must come before the window is shown, as Mostra does: changing a window flag on a visible
    // widget hides it.
    if (ValoreNumerico(LeggiImpostazione(ChiavePrimoPiano)) != 0)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void frmCDDB::CheckCDDB_Click() {
    ScriviImpostazione(ChiaveChiudiCddbWindow,
                       CheckCDDB->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

// Returns true without asking when there is no connection to break. No and Cancel both count as a
// refusal.
bool frmCDDB::confermaInterruzione(const QString& testo) {
    if (!WS1->Connesso())
        return true;
    return MsgBox(testo, vbYesNoCancel | vbQuestion, TitoloInterruzione) == vbYes;
}

void frmCDDB::aggiungiStato(const QString& riga) {
    List1->addItem(riga);
    List1->setCurrentRow(List1->count() - 1);
}

void frmCDDB::Command1_Click() {
    if (!confermaInterruzione(
            QStringLiteral("Recupero dati in corso.\r\nSicuro di voler riavviare la procedura?")))
        return;
    WS1->Chiudi();
    const QString server = ServerCDDB(LeggiImpostazione(ChiaveCddbServer));
    qint16 timeout = TimeOutCDDB(LeggiImpostazione(ChiaveCddbTimeOut));
    const QString drive = ComboDrive->currentText();
    if (!cdrom::DriveCDPronto(drive)) {
        MsgBox(QStringLiteral("Cd audio non trovato nel drive ") + drive, vbOKOnly);
        return;
    }
    List1->clear();
    const MittenteCDDB mittente = MittenteDaEmail(LeggiImpostazione(ChiaveCddbEmail, QString()));
    qint32 porta = PortaCDDB;
    // InterrogaCDDB can outlast this window, so the progress callback and the code after the call
    // go through this pointer before touching any member.
    QPointer<frmCDDB> io(this);
    // A restart makes this 2. The inner lookup takes it back to 1 and the outer one to 0, and only
    // at 0 may a closed window be deleted, since until then a frame below still uses it.
    ++m_inCorso;
    const QString risposta =
        WS1->InterrogaCDDB(mittente.Utente, mittente.Host, server, porta, QStringLiteral("Velmora"),
                           QStringLiteral("3.5"), timeout, drive, [io](const QString& riga) {
                               if (io && !io->m_scaricato)
                                   io->aggiungiStato(riga);
                           });
    if (!io)
        return;
    // Scarica left the deletion to this point because a lookup was running. The count must drop
    // even when the answer is empty, so this comes before the test on risposta.
    if (--m_inCorso == 0 && m_scaricato) {
        deleteLater();
        return;
    }
    if (risposta.isEmpty() || m_scaricato)
        return;
    const QString id = GetDiscId(drive);
    if (!id.isEmpty()) {
        aggiungiStato(QString());
        aggiungiStato(QStringLiteral("Inizio Importazione Dati in Velmora"));
        try {
            // A failed import is shown and returns before CheckCDDB is looked at, so the window
            // stays open with its rows even when automatic closing is ticked.
            ImportaCDDB(risposta, id, drive);
        } catch (const std::exception& e) {
            MsgBox(QString::fromUtf8(e.what()), vbCritical);
            return;
        }
        // The songs page, when on show, counts the new tracks at once.
        PassaOltre([] { AggiornaConteggio(colCanzoni); });
        aggiungiStato(QStringLiteral("Inserimento completato."));
    }
    if (CheckCDDB->isChecked())
        Scarica();
}

void frmCDDB::ImportaCDDB(const QString& risposta, const QString& id, const QString& drive) {
    ImportaVoceCDDB(risposta, id, drive, [this](const QString& riga) { aggiungiStato(riga); });
}

void frmCDDB::Command2_Click() {
    if (!confermaInterruzione(
            QStringLiteral("Sicuro di voler chiudere mentre sei connesso al database CDDB?")))
        return;
    Scarica();
}

void frmCDDB::Scarica(bool mostraSchede) {
    // A lookup still waiting ends silently: nothing of a closed window shows any more.
    WS1->Abbandona();
    // Makes a second call harmless: the entry window is not shown again and no second deletion is
    // planned.
    if (m_scaricato)
        return;
    m_scaricato = true;
    // Cleared before Form_Unload, so a call to Mostra from here on builds a new window instead of
    // reviving this one.
    if (g_caricato == this)
        g_caricato = nullptr;
    Form_Unload(mostraSchede);
    hide();
    // A lookup still on the stack unwinds first; it deletes the window when it returns.
    if (m_inCorso == 0)
        deleteLater();
}

// An empty List1 means no status row was ever written, so there is nothing to show on the songs
// page. Exceptions stop here so that Scarica still goes on to hide and delete the window.
void frmCDDB::Form_Unload(bool mostraSchede) {
    if (!mostraSchede || List1->count() == 0)
        return;
    try {
        if (frm1* principale = frm1::Istanza())
            principale->mnuInserimento_Click();
        frmInserimento::Istanza().setTab(colCanzoni);
    } catch (const std::exception&) {
    }
}

void frmCDDB::closeEvent(QCloseEvent* e) {
    // Only a close coming from the window system asks. A close() made in code is not spontaneous
    // and goes straight on to Scarica, as does one after unloading.
    if (!m_scaricato && e->spontaneous() &&
        !confermaInterruzione(
            QStringLiteral("Sicuro di voler chiudere mentre sei connesso al database CDDB?"))) {
        e->ignore();
        return;
    }
    e->accept();
    Scarica();
}
