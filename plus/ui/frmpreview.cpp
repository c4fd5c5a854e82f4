/*
 * Draws a collection on a sheet on screen and prints it through the same layout functions, which
 * are handed a different surface. The sheet is an image: a redraw clears it, draws on it through a
 * SuperficieDisegno and leaves it for the next paint event. The check boxes are read again at each
 * redraw and each print, and the printer is a member, so its setup carries over to the print
 * command. CurrTabella must be set before the first redraw or print.
 */
#include "plus/ui/frmpreview.h"

#include "platform/dialogs.h"
#include "plus/stampa.h"
#include "plus/ui/comando.h"
#include "plus/ui/stampasuperficie.h"

#include <QAbstractPrintDialog>
#include <QCheckBox>
#include <QGridLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPushButton>
#include <QVBoxLayout>

FoglioAnteprima::FoglioAnteprima(QWidget* parent) : QWidget(parent) {
    // paintEvent covers the whole area itself, so Qt need not erase it first, which would flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The image is made anew rather than just filled, so it follows the widget's size. The update only
// schedules a paint, so a drawing done right afterwards appears together with the clearing.
void FoglioAnteprima::Cls() {
    m_foglio = QImage(size(), QImage::Format_RGB32);
    m_foglio.fill(Qt::white);
    update();
}

std::unique_ptr<SuperficieDisegno> FoglioAnteprima::Superficie() {
    // A sheet never cleared, or older than a resize, is replaced by a blank one; otherwise the
    // earlier drawing stays and the new one goes over it.
    if (m_foglio.size() != size())
        Cls();
    update();
    return std::make_unique<SuperficieDisegno>(m_foglio, font());
}

void FoglioAnteprima::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Before the first Cls the image is null and draws nothing; the white fill keeps the promise
    // that every pixel is painted.
    p.fillRect(rect(), Qt::white);
    p.drawImage(0, 0, m_foglio);
}

frmPreview::frmPreview(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_stampante(QPrinter::HighResolution) {
    setWindowTitle(QStringLiteral("Anteprima di Stampa..."));
    Pic1 = new FoglioAnteprima(this);
    Pic1->setFixedSize(560, 620);
    Pic1->setAccessibleName(windowTitle());
    Tabulare = new QCheckBox(QStringLiteral("Stampa Tabulare"), this);
    Immagini = new QCheckBox(QStringLiteral("Stampa Immagini"), this);
    Immagini->setChecked(true);
    NumeroRecord = new QCheckBox(QStringLiteral("Stampa Numero Record"), this);
    NumeroRecord->setChecked(true);
    cmdStampa = new QPushButton(QStringLiteral("STAMPA"), this);
    cmdStampa->setDefault(true);
    cmdAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    cmdImpostaStampante = new QPushButton(QStringLiteral("Imposta Stampante"), this);

    auto* comandi = new QVBoxLayout;
    comandi->addWidget(Tabulare);
    comandi->addWidget(Immagini);
    comandi->addWidget(NumeroRecord);
    comandi->addStretch();
    comandi->addWidget(cmdImpostaStampante);
    comandi->addWidget(cmdStampa);
    comandi->addWidget(cmdAnnulla);
    auto* griglia = new QGridLayout(this);
    griglia->addWidget(Pic1, 0, 0);
    griglia->addLayout(comandi, 0, 1);
    // The dialog takes exactly the size its layout asks for and cannot be stretched.
    griglia->setSizeConstraint(QLayout::SetFixedSize);

    // Uses clicked, which the user's action sends but setChecked does not, so setting a box from
    // code draws nothing by itself.
    auto comando = [this](QAbstractButton* b, void (frmPreview::*f)()) {
        connect(b, &QAbstractButton::clicked, this,
                [this, f] { EseguiComando([this, f] { (this->*f)(); }); });
    };
    comando(Tabulare, &frmPreview::Tabulare_Click);
    comando(Immagini, &frmPreview::Ridisegna);
    comando(NumeroRecord, &frmPreview::Ridisegna);
    comando(cmdStampa, &frmPreview::cmdStampa_Click);
    comando(cmdImpostaStampante, &frmPreview::cmdImpostaStampante_Click);
    // Esc and the close box close the window as "Annulla" does.
    connect(cmdAnnulla, &QPushButton::clicked, this, &QDialog::reject);
}

frmPreview::~frmPreview() = default;

// The picture and record number options go to the record layout alone, which is why Tabulare_Click
// disables their boxes for the table.
void frmPreview::Ridisegna() {
    Pic1->Cls();
    auto foglio = Pic1->Superficie();
    if (Tabulare->isChecked())
        StampaCollezioneTabulare(*foglio, CurrTabella);
    else
        StampaCollezioneSchede(*foglio, CurrTabella, Immagini->isChecked(),
                               NumeroRecord->isChecked());
}

// Disabled boxes keep their ticks, so going back to the record layout finds the options as they
// were.
void frmPreview::Tabulare_Click() {
    const bool tabella = Tabulare->isChecked();
    Immagini->setEnabled(!tabella);
    NumeroRecord->setEnabled(!tabella);
    Ridisegna();
}

void frmPreview::cmdStampa_Click() {
    EsitoStampa esito = EsitoStampa::Ok;
    {
        // The inner block destroys the surface before the outcome is reported, so the printer is
        // no longer being drawn on while a message is up.
        SuperficieDisegno stampante(m_stampante);
        esito = Tabulare->isChecked()
                    ? StampaCollezioneTabulare(stampante, CurrTabella)
                    : StampaCollezioneSchede(stampante, CurrTabella, Immagini->isChecked(),
                                             NumeroRecord->isChecked());
    }
    SegnalaEsitoStampa(esito);
}

void frmPreview::cmdImpostaStampante_Click() {
    QPrintDialog impostazione(&m_stampante, this);
    // Printing to a PDF file stays offered: on a system without printers it is the only way.
    impostazione.setOptions(QAbstractPrintDialog::PrintToFile |
                            QAbstractPrintDialog::PrintShowPageSize);
    // The dialog works on m_stampante itself, so what is confirmed here holds for the prints that
    // follow from this window.
    impostazione.exec();
}
