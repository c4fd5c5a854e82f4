/*
 * Lists the *.wzd files of the template folder and lets the user choose, import or delete one.
 * Each entry keeps the path of its file under Qt::UserRole; a click or double click copies that
 * path to FileModelloDaImportare, which is the dialog's result. An import first copies the file
 * into the folder and then adds the copy with the same function that fills the list at opening.
 */
#include "plus/ui/frmmodelli.h"

#include "platform/dialogs.h"
#include "plus/ambiente.h"
#include "plus/modelli.h"
#include "plus/ui/comando.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

frmModelli::frmModelli(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Modelli disponibili..."));
    Lv1 = new QListWidget;
    Lv1->setViewMode(QListView::IconMode);
    Lv1->setResizeMode(QListView::Adjust);
    Lv1->setAccessibleName(QStringLiteral("Modelli disponibili"));
    lblDescrizione = new QLabel;
    lblDescrizione->setWordWrap(true);
    cmdImporta = new QPushButton(QStringLiteral("Importa"));
    cmdImporta->setToolTip(
        QStringLiteral("Hai scaricato un Modello da Internet? Clicca Qui per Importarlo"));
    OKButton = new QPushButton(QStringLiteral("OK"));
    CancelButton = new QPushButton(QStringLiteral("Annulla"));
    OKButton->setDefault(true);
    auto* bottoni = new QHBoxLayout;
    bottoni->addWidget(cmdImporta);
    bottoni->addStretch();
    bottoni->addWidget(OKButton);
    bottoni->addWidget(CancelButton);
    auto* v = new QVBoxLayout(this);
    v->addWidget(Lv1, 1);
    v->addWidget(lblDescrizione);
    v->addLayout(bottoni);
    connect(Lv1, &QListWidget::itemClicked, this, [this] { Lv1_Click(); });
    connect(Lv1, &QListWidget::itemDoubleClicked, this, [this] { Lv1_DblClick(); });
    connect(cmdImporta, &QPushButton::clicked, this,
            [this] { EseguiComando([this] { cmdImporta_Click(); }); });
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    // A click may already have set a path, so Annulla empties it before closing.
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        FileModelloDaImportare.clear();
        reject();
    });
    // Key releases in the list reach eventFilter this way, without a subclass of the list.
    Lv1->installEventFilter(this);

    const QDir cartella(CartellaModelli());
    // The order is that of the file names, which can differ from the order of the names shown.
    for (const QString& f : cartella.entryList({QStringLiteral("*.wzd")}, QDir::Files, QDir::Name))
        aggiungi(cartella.filePath(f));
    lblDescrizione->setText(
        QStringLiteral("Altri modelli li puoi trovare liberamente scaricabili da Internet\n"));
    resize(520, 360);
}

// The text shown is the "nome" value of the "tabella" section. A file without one is still listed,
// under its file name and with no icon of its own.
void frmModelli::aggiungi(const QString& percorso) {
    const QString nome =
        LeggiValoreIni(QStringLiteral("tabella"), QStringLiteral("nome"), percorso);
    // Passing the list to the constructor appends the entry at once and makes the list its owner.
    auto* voce = new QListWidgetItem(Lv1);
    if (!nome.isEmpty()) {
        voce->setText(nome);
        voce->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    } else {
        voce->setText(QFileInfo(percorso).fileName());
    }
    // Two templates may show the same name, so the path is what tells the entries apart.
    voce->setData(Qt::UserRole, percorso);
}

// The release is acted on and then passed to the base class, so the list still handles the key as
// usual.
bool frmModelli::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == Lv1 && evento->type() == QEvent::KeyRelease)
        Lv1_KeyUp(static_cast<QKeyEvent*>(evento)->key());
    return QDialog::eventFilter(oggetto, evento);
}

// A single click already makes the choice besides showing the description, so OK has only to
// accept.
void frmModelli::Lv1_Click() {
    QListWidgetItem* voce = Lv1->currentItem();
    if (!voce)
        return;
    FileModelloDaImportare = voce->data(Qt::UserRole).toString();
    lblDescrizione->setText(LeggiValoreIni(QStringLiteral("tabella"), QStringLiteral("descrizione"),
                                           FileModelloDaImportare));
}

void frmModelli::Lv1_DblClick() {
    if (!Lv1->currentItem())
        return;
    FileModelloDaImportare = Lv1->currentItem()->data(Qt::UserRole).toString();
    accept();
}

// Keys other than Delete, and a list with no current entry, do nothing. The second button, No, is
// the default, so pressing Enter by habit keeps the file.
void frmModelli::Lv1_KeyUp(int tasto) {
    QListWidgetItem* voce = Lv1->currentItem();
    if (tasto != Qt::Key_Delete || !voce)
        return;
    if (dialogs::MsgBox(QStringLiteral("Eliminare definitivamente il Modello Corrente?"),
                        dialogs::vbYesNo | dialogs::vbQuestion | dialogs::vbDefaultButton2,
                        TitoloPlus) != dialogs::vbYes)
        return;
    const QString percorso = voce->data(Qt::UserRole).toString();
    QFile::remove(percorso);
    // A deleted template can no longer be the choice.
    if (FileModelloDaImportare == percorso)
        FileModelloDaImportare.clear();
    // Deleting an item also takes it out of its list.
    delete voce;
}

void frmModelli::cmdImporta_Click() {
    dialogs::FileRequest r;
    r.Title = QStringLiteral("Importa Modello...");
    r.Filters = {{QStringLiteral("File Modello"), QStringLiteral("*.wzd")}};
    r.InitialFolder = QDir::currentPath();
    r.DefaultExtension = QStringLiteral("wzd");
    const QString file = dialogs::FileDialog(r);
    if (file.isEmpty())
        return;
    // The name is the one thing checked here, and before the copy, so a refused file never reaches
    // the template folder.
    if (LeggiValoreIni(QStringLiteral("tabella"), QStringLiteral("nome"), file).isEmpty()) {
        dialogs::MsgBox(QStringLiteral("Modello non valido! Nome collezione non specificato"),
                        dialogs::vbOKOnly, TitoloPlus);
        return;
    }
    // The chooser starts from the current folder, so the next import opens where this file was
    // found.
    QDir::setCurrent(QFileInfo(file).absolutePath());
    // An empty result means there is no copy to list, and the list stays as it was.
    const QString copia = CopiaModelloNellaCartella(file);
    if (!copia.isEmpty())
        aggiungi(copia);
}
