/*
 * Builds the three windows that gather the answers of a delimited-file import: the separator, the
 * target collection and the column pairs. All share the frame made by cornice() and the button row
 * made by pulsanti(), and are meant to be shown through MostraModale(). The answers are read from
 * the controls after a window has closed, so cancelling first empties them: no option chosen, no
 * collection in the box, no pairs. The first two windows fill themselves when built, while the
 * third has to be given its columns with Riempi() before it is shown.
 */
#include "exchange/ui/frmimporta.h"

#include "core/collezioni.h"
#include "platform/widgets/vista.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

// The window is placed over the top-level window of its parent, not over the parent widget itself,
// which may be just a small part of it; without a parent the placing gets nullptr. A replacement
// display, when set, runs in place of the event loop, after the placing.
void MostraModale(QDialog& finestra) {
    const QWidget* padre = finestra.parentWidget();
    PosizionaSopra(&finestra, padre ? padre->window() : nullptr);
    if (MostraFinestraImport)
        MostraFinestraImport(finestra);
    else
        finestra.exec();
}

namespace {

// The step number in large type beside the window's picture, as every step shows it.
QLabel* numeroPasso(QWidget* finestra, QBoxLayout* colonna, const QString& numero) {
    auto* figura = new QLabel(finestra);
    figura->setPixmap(
        finestra->style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(48, 48));
    auto* passo = new QLabel(numero, finestra);
    QFont f(QStringLiteral("Arial Black"));
    f.setPointSize(36);
    f.setBold(true);
    passo->setFont(f);
    passo->setAlignment(Qt::AlignCenter);
    colonna->addWidget(passo);
    colonna->addWidget(figura, 0, Qt::AlignHCenter);
    colonna->addStretch();
    return passo;
}

QLabel* nota(QWidget* finestra, const QString& testo) {
    auto* l = new QLabel(testo, finestra);
    l->setWordWrap(true);
    return l;
}

// The frame every step shares: the step number and picture on the left, and on the right
// the column returned, for the step's own controls.
QVBoxLayout* cornice(QDialog* finestra, const QString& titolo, const QString& numero,
                     QLabel*& passo) {
    // The horizontal layout is installed as the window's own layout, so this runs once per window,
    // before its controls are added. The step label is handed back through `passo`, and the right
    // column takes the spare width.
    finestra->setWindowTitle(titolo);
    auto* principale = new QHBoxLayout(finestra);
    auto* sinistra = new QVBoxLayout;
    passo = numeroPasso(finestra, sinistra, numero);
    principale->addLayout(sinistra);
    auto* destra = new QVBoxLayout;
    principale->addLayout(destra, 1);
    return destra;
}

// The confirm and cancel buttons at the bottom right of the column.
void pulsanti(QVBoxLayout* colonna, QWidget* finestra, QPushButton*& ok, const QString& testoOk,
              QPushButton*& annulla, const QString& testoAnnulla) {
    ok = new QPushButton(testoOk, finestra);
    annulla = new QPushButton(testoAnnulla, finestra);
    // Return confirms the step from wherever the focus is, unless the focused control uses the key
    // itself.
    ok->setDefault(true);
    auto* riga = new QHBoxLayout;
    riga->addStretch();
    riga->addWidget(ok);
    riga->addWidget(annulla);
    colonna->addLayout(riga);
}

} // namespace

// ---------------------------------------------------------------------------------------

frmImporta1::frmImporta1(QWidget* parent) : QDialog(parent) {
    QVBoxLayout* destra =
        cornice(this, QStringLiteral("Che tipo di file si intende importare?"), "1", Label3);
    Option1 = new QRadioButton(QStringLiteral("Record separati da  ;  (punto e virgola)"), this);
    Option2 = new QRadioButton(QStringLiteral("Record separati da  ,  (virgola)"), this);
    Option3 = new QRadioButton(QStringLiteral("Record separati da  TAB  (tabulatore)"), this);
    // The three buttons have the same parent, which is what makes Qt treat them as one exclusive
    // group; no button group is needed.
    for (QRadioButton* o : {Option1, Option2, Option3})
        destra->addWidget(o);
    Label1 = nota(
        this, QStringLiteral("Se intendi importare record presenti in tabelle EXCEL o ACCESS "
                             "ricorda che dai suddetti programmi puoi tranquillamente esportare "
                             "le tabelle che ti interessano in almeno uno dei 3 tipi di file "
                             "supportati da VELMORA"));
    destra->addWidget(Label1);
    destra->addStretch();
    pulsanti(destra, this, OKButton, QStringLiteral("OK"), CancelButton, QStringLiteral("Annulla"));
    connect(OKButton, &QPushButton::clicked, this, &frmImporta1::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmImporta1::CancelButton_Click);
    resize(460, 260);
    // Called last because it works on controls that must already exist.
    Form_Load();
}

// The semicolon is the choice offered at the start, so confirming at once gives ';'.
void frmImporta1::Form_Load() {
    Option1->setChecked(true);
}

void frmImporta1::OKButton_Click() {
    accept();
}

void frmImporta1::CancelButton_Click() {
    // Exclusive buttons cannot all be off while they are exclusive.
    for (QRadioButton* o : {Option1, Option2, Option3}) {
        // After this loop no option is on, and Separatore() gives the null character: that is how
        // a cancelled step shows itself to whoever reads the answer.
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
    }
    // The base class is named on purpose: this class's own reject() calls this method, and a plain
    // reject() here would recurse without end.
    QDialog::reject();
}

QChar frmImporta1::Separatore() const {
    if (Option1->isChecked())
        return u';';
    if (Option2->isChecked())
        return u',';
    if (Option3->isChecked())
        return u'\t';
    // Reached after a cancel, when all three options are off; test the result with isNull().
    return {};
}

// ---------------------------------------------------------------------------------------

frmImporta2::frmImporta2(QWidget* parent) : QDialog(parent) {
    QVBoxLayout* destra =
        cornice(this, QStringLiteral("In che tabella desideri importare i dati?"), "2", Label3);
    Label1 =
        nota(this, QStringLiteral("Scegli il nome della tabella di Velmora nella quale intendi "
                                  "importare i dati"));
    Combo1 = new QComboBox(this);
    destra->addWidget(Label1);
    destra->addWidget(Combo1);
    destra->addStretch();
    pulsanti(destra, this, OKButton, QStringLiteral("OK"), CancelButton, QStringLiteral("Annulla"));
    connect(OKButton, &QPushButton::clicked, this, &frmImporta2::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmImporta2::CancelButton_Click);
    resize(420, 220);
    Form_Load();
}

// Collections are numbered from 1 but the rows of the box from 0, so row r stands for collection r
// + 1: row 0 is collection 1, and the last row is collection NumeroCollezioni.
void frmImporta2::Form_Load() {
    for (int i = 1; i <= NumeroCollezioni; ++i)
        Combo1->addItem(NomeCollezione(i));
    Combo1->setCurrentIndex(0);
}

void frmImporta2::OKButton_Click() {
    accept();
}

void frmImporta2::CancelButton_Click() {
    // An emptied box has current index -1, which sets a cancelled step apart from the choice of
    // the first collection, index 0.
    Combo1->clear();
    QDialog::reject();
}

// ---------------------------------------------------------------------------------------

frmImporta3::frmImporta3(QWidget* parent) : QDialog(parent) {
    // Nothing is loaded here: both lists and the table of pairs stay empty until Riempi() is
    // called.
    QVBoxLayout* destra =
        cornice(this, QStringLiteral("Imposta Corrispondenze tra i campi..."), "3", Label3);

    auto* griglia = new QGridLayout;
    Label1 = new QLabel(QStringLiteral("Campi da Importare"), this);
    lbl1 = new QLabel(QStringLiteral("Campi disponibili:"), this);
    lbl1->setToolTip(QStringLiteral("Campi disponibili trovati nel file da Importare"));
    List1 = new QListWidget(this);
    Label2 = new QLabel(QStringLiteral("Campo VELMORA corrispondente"), this);
    Combo1 = new QComboBox(this);
    cmdAdd = new QPushButton(QStringLiteral(">"), this);
    cmdRemove1 = new QPushButton(QStringLiteral("<"), this);
    cmdRemoveAll = new QPushButton(QStringLiteral("<<"), this);
    LV1 = new QTreeWidget(this);
    LV1->setColumnCount(2);
    LV1->setHeaderLabels(
        {QStringLiteral("Campo Importato"), QStringLiteral("Campo Corrispente in Merlisco")});
    // Each pair is a plain top-level row without children, so the space for expansion arrows is
    // dropped.
    LV1->setRootIsDecorated(false);
    LV1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    LV1->header()->setStretchLastSection(true);

    auto* campi = new QVBoxLayout;
    campi->addWidget(Label1);
    campi->addWidget(lbl1);
    campi->addWidget(List1, 1);
    campi->addWidget(Label2);
    campi->addWidget(Combo1);
    auto* frecce = new QVBoxLayout;
    frecce->addStretch();
    for (QPushButton* b : {cmdAdd, cmdRemove1, cmdRemoveAll}) {
        b->setFixedWidth(40);
        frecce->addWidget(b);
    }
    frecce->addStretch();
    griglia->addLayout(campi, 0, 0);
    griglia->addLayout(frecce, 0, 1);
    griglia->addWidget(LV1, 0, 2);
    griglia->setColumnStretch(0, 1);
    griglia->setColumnStretch(2, 2);

    destra->addLayout(griglia, 1);
    pulsanti(destra, this, Command4, QStringLiteral("I M P O R T A"), Command2,
             QStringLiteral("ANNULLA"));

    connect(cmdAdd, &QPushButton::clicked, this, &frmImporta3::cmdAdd_Click);
    connect(cmdRemove1, &QPushButton::clicked, this, &frmImporta3::cmdRemove1_Click);
    connect(cmdRemoveAll, &QPushButton::clicked, this, &frmImporta3::cmdRemoveAll_Click);
    connect(Command4, &QPushButton::clicked, this, &frmImporta3::Command4_Click);
    connect(Command2, &QPushButton::clicked, this, &frmImporta3::Command2_Click);
    resize(760, 360);
}

// The column's position in the file travels with the item, because rows shift as columns are
// paired and put back. With columns A, B, C, pairing A moves B to row 0, yet its stored position
// is still 1. Building the item with List1 as parent appends it and gives the list its ownership.
void frmImporta3::aggiungiSorgente(const QString& nome, qint16 indice) {
    auto* voce = new QListWidgetItem(nome, List1);
    voce->setData(Qt::UserRole, indice);
}

void frmImporta3::Riempi(const QStringList& colonneFile, const QStringList& campi) {
    // Positions are kept as qint16, whose largest value is 32767: columns beyond that position are
    // not offered, which keeps the cast from wrapping to a negative position.
    for (int i = 0; i < colonneFile.size() && i <= 32767; ++i)
        aggiungiSorgente(colonneFile[i], static_cast<qint16>(i));
    // No column is chosen at the start, so cmdAdd_Click() does nothing until the user picks one.
    List1->setCurrentRow(-1);
    List1->clearSelection();
    Combo1->addItems(campi);
    // With no fields to offer the index is -1, which cmdAdd_Click() also refuses.
    Combo1->setCurrentIndex(campi.isEmpty() ? -1 : 0);
}

// The position is stored as text under the first cell, so readers must convert it back through a
// string: 7 is kept as "7" and read as 7. The three places that read it all do so.
void frmImporta3::aggiungiLVItem(const QString& sorgente, const QString& campo, qint16 indice) {
    auto* voce = new QTreeWidgetItem(LV1, {sorgente, campo});
    voce->setData(0, Qt::UserRole, QString::number(indice));
}

void frmImporta3::cmdAdd_Click() {
    QListWidgetItem* sorgente = List1->currentItem();
    // An item can be current without being selected, so both are asked for; otherwise a column the
    // user sees as not chosen could be paired.
    if (List1->count() == 0 || Combo1->count() == 0 || !sorgente || !sorgente->isSelected() ||
        Combo1->currentIndex() < 0)
        return;
    // The pair is made before anything is removed, since the next lines destroy the source item
    // and change the box's current text.
    aggiungiLVItem(sorgente->text(), Combo1->currentText(),
                   static_cast<qint16>(sorgente->data(Qt::UserRole).toInt()));
    // takeItem() only detaches the item and passes its ownership to the caller, hence the delete.
    // Removing both sides keeps a column or field from being offered again while it is paired.
    delete List1->takeItem(List1->row(sorgente));
    Combo1->removeItem(Combo1->currentIndex());
    // The first remaining column and field are chosen for the next pair, so repeated presses pair
    // the lists from the top: with columns A, B and fields X, Y, choosing A and pressing twice
    // gives A-X and B-Y.
    if (List1->count() > 0)
        List1->setCurrentRow(0);
    if (Combo1->count() > 0)
        Combo1->setCurrentIndex(0);
}

void frmImporta3::cmdRemove1_Click() {
    QTreeWidgetItem* coppia = LV1->currentItem();
    if (LV1->topLevelItemCount() == 0 || !coppia)
        return;
    // Both halves go to the end of their lists, not back to their former places; the stored
    // position still ties the column to its place in the file. They are read before the row is
    // deleted, and deleting it also takes it out of the table.
    Combo1->addItem(coppia->text(1));
    aggiungiSorgente(coppia->text(0),
                     static_cast<qint16>(coppia->data(0, Qt::UserRole).toString().toInt()));
    delete coppia;
}

// The rows are copied back in table order and destroyed together at the end, so the indexes of the
// loop stay valid while it runs.
void frmImporta3::cmdRemoveAll_Click() {
    for (int i = 0; i < LV1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* coppia = LV1->topLevelItem(i);
        aggiungiSorgente(coppia->text(0),
                         static_cast<qint16>(coppia->data(0, Qt::UserRole).toString().toInt()));
        Combo1->addItem(coppia->text(1));
    }
    LV1->clear();
}

// The pairs stay in the table, where Coppie() reads them after the window has closed. Confirming
// without any pair is accepted too, and gives an empty list.
void frmImporta3::Command4_Click() {
    accept();
}

void frmImporta3::Command2_Click() {
    // Emptying the table makes Coppie() return nothing after a cancel. The halves are not put back
    // in the two lists, unlike in cmdRemoveAll_Click().
    LV1->clear();
    QDialog::reject();
}

// Each entry holds the file column's name, the field's name and the column's position in the file,
// which still tells two file columns of the same name apart.
std::vector<CoppiaImport> frmImporta3::Coppie() const {
    std::vector<CoppiaImport> coppie;
    for (int i = 0; i < LV1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* c = LV1->topLevelItem(i);
        coppie.push_back({c->text(0), c->text(1),
                          static_cast<qint16>(c->data(0, Qt::UserRole).toString().toInt())});
    }
    return coppie;
}
