/*
 * Shows the user's songs as a tree in a modal dialog and brings the double-clicked title up in the
 * entry window. Mostra keeps the dialog on the stack and fills it before showing it, so the tree
 * is built once per showing. GeneraTree stores a song id on title items, and Tv1_DblClick reads
 * that id back to move the songs collection to the record.
 */
#include "music/ui/frmtreemp3.h"

#include "core/collezioni.h"
#include "core/recordsetcollezione.h"
#include "core/statologin.h"
#include "entry/archivio.h"
#include "entry/ui/frminserimento.h"
#include "entry/ui/visualizzarecord.h"
#include "mainwin/ui/frm1.h"
#include "music/mp3albero.h"

#include <QHash>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

frmTreeMp3::frmTreeMp3(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Riepilogo Musica"));
    Tv1 = new QTreeWidget(this);
    Tv1->setHeaderHidden(true);
    Tv1->setIconSize(QSize(16, 16));
    // Esc closes the window through its cancel button, kept out of sight.
    Command1 = new QPushButton(this);
    Command1->setAutoDefault(false);
    Command1->setFixedSize(0, 0);
    Command1->setAccessibleName(QStringLiteral("Chiudi"));
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(Tv1);
    l->addWidget(Command1);
    connect(Tv1, &QTreeWidget::itemDoubleClicked, this,
            [this] { EseguiEvento([this] { Tv1_DblClick(); }); });
    resize(4800 / 15, 6000 / 15);
}

void frmTreeMp3::Mostra() {
    frmTreeMp3 w;
    w.GeneraTree(w.Tv1);
    if (MostraModale)
        MostraModale(w);
    else
        w.exec();
}

void frmTreeMp3::GeneraTree(QTreeWidget* albero) {
    const std::vector<NodoAlbero> nodi = NodiAlbero(RigheAlbero(DatabaseCorrente));
    const QIcon icone[] = {style()->standardIcon(QStyle::SP_DirHomeIcon),
                           style()->standardIcon(QStyle::SP_DriveCDIcon),
                           style()->standardIcon(QStyle::SP_MediaVolume)};
    QHash<QString, QTreeWidgetItem*> perChiave;
    // Parents must come before their children in nodi: the lookup finds only keys already
    // inserted, and a node whose parent key is not found becomes a top-level item.
    for (const NodoAlbero& n : nodi) {
        QTreeWidgetItem* padre = perChiave.value(n.chiavePadre);
        auto* item = padre ? new QTreeWidgetItem(padre) : new QTreeWidgetItem(albero);
        item->setText(0, n.testo);
        // The level indexes the icon array directly, so it must stay within 0 to 2.
        item->setIcon(0, icone[n.livello]);
        if (n.livello == 2)
            item->setData(0, RuoloId, n.id);
        perChiave.insert(n.chiave, item);
    }
}

void frmTreeMp3::Tv1_DblClick() {
    QTreeWidgetItem* item = Tv1->currentItem();
    // Items above the title level carry no id, so their data converts to 0 and the double click
    // does nothing, as with no current item.
    const int id = item ? item->data(0, RuoloId).toInt() : 0;
    if (id <= 0)
        return;
    frmInserimento& entry = frmInserimento::Istanza();
    if (!entry.setTab(colCanzoni) || (SalvataggioDifferito() && !entry.SalvaRecord(colCanzoni)))
        return; // the user stayed on another page, or a refused save keeps the song on show
    if (!RecordsetCollezione(colCanzoni))
        VisualizzaRecord(colCanzoni);
    // The move comes after the page change and any pending save, because it changes the current
    // record.
    MuoviRecordbyId(colCanzoni, id);
    VisualizzaRecord(colCanzoni);
    if (frm1* principale = frm1::Istanza()) {
        principale->Arrange(2);
        QMdiSubWindow* s = principale->Ospita(&entry);
        s->raise();
        principale->Mdi()->setActiveSubWindow(s);
    }
    raise();
}
