/*
 * Shows the scanning devices in a modal list and turns the user's answer into an index. Rows are
 * added in the order of the vector passed in, so a row number is also an index into that vector.
 * Scegli() runs the dialog and reads Scelta() once it has closed.
 */
#include "mainwin/ui/sceltasorgente.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

SceltaSorgente::SceltaSorgente(const std::vector<scanner::Device>& dispositivi, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Seleziona Sorgente"));
    auto* etichetta = new QLabel(QStringLiteral("Periferiche di acquisizione:"), this);
    lstSorgenti = new QListWidget(this);
    lstSorgenti->setAccessibleName(QStringLiteral("Periferiche di acquisizione"));
    etichetta->setBuddy(lstSorgenti);
    for (const scanner::Device& d : dispositivi)
        lstSorgenti->addItem(d.label());
    if (!dispositivi.empty())
        lstSorgenti->setCurrentRow(0);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    // With no devices OK stays disabled, and a double click has no item to land on, so an empty
    // list can only be cancelled.
    cmdOK->setEnabled(!dispositivi.empty());
    cmdOK->setDefault(true);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(cmdOK);
    pulsanti->addWidget(cmdAnnulla);
    auto* colonna = new QVBoxLayout(this);
    colonna->addWidget(etichetta);
    colonna->addWidget(lstSorgenti, 1);
    colonna->addLayout(pulsanti);
    resize(360, 220);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstSorgenti, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

int SceltaSorgente::Scelta() const {
    // The result is tested first because row 0 is selected from the start: the row alone cannot
    // tell a cancel from a choice.
    return result() == QDialog::Accepted ? lstSorgenti->currentRow() : -1;
}

int SceltaSorgente::Scegli(const std::vector<scanner::Device>& dispositivi, QWidget* parent) {
    SceltaSorgente finestra(dispositivi, parent);
    finestra.exec();
    return finestra.Scelta();
}
