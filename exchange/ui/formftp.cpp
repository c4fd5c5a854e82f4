/*
 * Keeps at most one shared settings window, reached through the static functions, and moves the
 * FTP settings between its fields and the stored ones. Carica() builds the window on first use and
 * fills it from the settings; filling the local folder box also lists that folder's files through
 * its change signal. "Pubblica" stores what Parametri() reads from the fields and only hides the
 * window, so a caller can still read them afterwards. Each way of refusing goes through reject(),
 * which unloads the shared window, and the next Carica() then starts again from the stored
 * settings.
 */
#include "exchange/ui/formftp.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The guarded pointer goes back to null by itself when the window is destroyed by other means, so
// Caricato() never hands out a dead window.
QPointer<FormFTP>& istanza() {
    static QPointer<FormFTP> p;
    return p;
}

} // namespace

FormFTP::FormFTP(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Imposta Parametri FTP del server..."));
    setModal(true);
    auto* griglia = new QGridLayout;
    // Builds one label and box row; the two pointers come in by reference because this is where
    // the members get their widgets.
    const auto riga = [&](int r, QLabel*& etichetta, const QString& testo, QLineEdit*& casella) {
        etichetta = new QLabel(testo, this);
        casella = new QLineEdit(this);
        etichetta->setBuddy(casella);
        griglia->addWidget(etichetta, r, 0);
        griglia->addWidget(casella, r, 1);
    };
    riga(0, Label1, QStringLiteral("Indirizzo del Server (es. ftp.esempio.it)"), txtServer);
    riga(1, Label2, QStringLiteral("Nome Utente (username)"), txtUser);
    riga(2, Label3, QStringLiteral("Password"), txtPass);
    riga(3, Label4, QStringLiteral("Directory locale (da trasferire al server FTP)"), txtDirLocal);
    riga(4, Label5, QStringLiteral("Directory del server FTP (opzionale)"), txtDirRemote);
    txtPass->setEchoMode(QLineEdit::Password);
    txtPass->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // '*'
    txtDirLocal->setReadOnly(true);
    txtDirLocal->setStyleSheet(QStringLiteral("background-color: #C0C0C0;"));
    txtServer->setMinimumWidth(240);

    File1 = new QListWidget(this);
    File1->setAccessibleName(QStringLiteral("File da pubblicare"));
    File1->setMinimumHeight(120);
    cmdEsci = new QPushButton(QStringLiteral("Esci"), this);
    cmdOK = new QPushButton(QStringLiteral("Pubblica su Internet!!!"), this);
    // With automatic default off on both buttons, Return pressed in a text box neither publishes
    // nor closes the window.
    cmdOK->setAutoDefault(false);
    cmdEsci->setAutoDefault(false);

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(cmdEsci);
    pulsanti->addWidget(cmdOK);
    auto* colonna = new QVBoxLayout(this);
    colonna->addLayout(griglia);
    colonna->addWidget(File1, 1);
    colonna->addLayout(pulsanti);

    setTabOrder(txtServer, txtUser);
    setTabOrder(txtUser, txtPass);
    setTabOrder(txtPass, txtDirLocal);
    setTabOrder(txtDirLocal, txtDirRemote);
    setTabOrder(txtDirRemote, cmdEsci);
    setTabOrder(cmdEsci, cmdOK);

    connect(cmdOK, &QPushButton::clicked, this, &FormFTP::cmdOK_Click);
    connect(cmdEsci, &QPushButton::clicked, this, &FormFTP::cmdEsci_Click);
    // The box is read-only, but its signal also fires for text set by code. The connection is made
    // before Carica() calls caricaDati(), so the stored folder is listed as soon as the window is
    // loaded.
    connect(txtDirLocal, &QLineEdit::textChanged, this, &FormFTP::txtDirLocal_Change);
}

FormFTP::~FormFTP() = default;

FormFTP* FormFTP::Caricato() {
    return istanza().data();
}

FormFTP& FormFTP::Carica() {
    if (!istanza()) {
        istanza() = new FormFTP;
        istanza()->caricaDati();
    }
    return *istanza();
}

void FormFTP::Scarica() {
    if (FormFTP* f = istanza()) {
        // The shared pointer is cleared before anything else: the object lives on until the event
        // loop deletes it, and meanwhile Caricato() must already answer nullptr and Carica() must
        // build a new window. Hiding ends a modal display in progress.
        istanza() = nullptr;
        f->hide();
        f->deleteLater(); // it may be unloaded from inside its own modal display
    }
}

void FormFTP::MostraModale() {
    if (MostraModaleScript) {
        MostraModaleScript(*this);
        return;
    }
    exec();
}

void FormFTP::caricaDati() {
    const ImpostazioniFTP i = LeggiImpostazioniFTP();
    txtServer->setText(i.server);
    txtUser->setText(i.utente);
    txtPass->setText(i.password);
    txtDirLocal->setText(i.cartellaLocale);
    txtDirRemote->setText(i.cartellaRemota);
}

ImpostazioniFTP FormFTP::Parametri() const {
    // The values are matched by position, so their order here must follow that of the fields in
    // ImpostazioniFTP.
    return {txtServer->text(), txtUser->text(), txtPass->text(), txtDirLocal->text(),
            txtDirRemote->text()};
}

bool FormFTP::salvaDati() {
    return SalvaImpostazioniFTP(Parametri());
}

void FormFTP::cmdOK_Click() {
    salvaDati();
    accept(); // hides the window; it stays loaded
}

void FormFTP::cmdEsci_Click() {
    reject();
}

void FormFTP::reject() {
    // Escape and the window's close button unload it like "Esci".
    QDialog::reject();
    // Only the shared window is unloaded here. One built directly with the constructor stays with
    // its owner, and one already unloaded while the base class was rejecting is not unloaded
    // twice.
    if (istanza() == this)
        Scarica();
}

void FormFTP::MostraCartella(const QString& cartella) {
    File1->clear();
    File1->addItems(FileDaPubblicare(cartella));
}

void FormFTP::txtDirLocal_Change() {
    const QFileInfo fi(txtDirLocal->text());
    // An empty path, or one that is not a folder, leaves the list as it was.
    if (!txtDirLocal->text().isEmpty() && fi.isDir())
        MostraCartella(fi.absoluteFilePath());
}
