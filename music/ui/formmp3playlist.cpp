/*
 * Shows the rows of one lookup in a modal list and turns them back into text for a playlist or the
 * clipboard. MostraDatiSimili builds the window, fills LV1 and waits until it is closed; meanwhile
 * the button and double-click signals reach their handlers through EseguiEvento. The handlers keep
 * no copy of the data: Righe reads the cells from LV1 at each use and hands them to ScriviPLS or
 * TestoRigaAppunti.
 */
#include "music/ui/formmp3playlist.h"

#include "core/statologin.h"
#include "core/ui/commdlgs.h"
#include "entry/ui/frminserimento.h"
#include "music/playlist.h"
#include "platform/dialogs.h"

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// The window built last, not owned here: the constructor sets it and the destructor clears it.
FormMP3Playlist* s_caricato = nullptr;

} // namespace

FormMP3Playlist::FormMP3Playlist(QWidget* parent) : QDialog(parent) {
    s_caricato = this;
    setObjectName(QStringLiteral("FormMP3Playlist"));
    setWindowTitle(QStringLiteral("Visualizzazione rapida record inerenti..."));

    auto* v = new QVBoxLayout(this);
    LV1 = new QTreeWidget(this);
    LV1->setRootIsDecorated(false);
    LV1->setUniformRowHeights(true);
    LV1->setSelectionMode(QAbstractItemView::SingleSelection);
    LV1->setAllColumnsShowFocus(true);
    LV1->setColumnCount(0);
    v->addWidget(LV1, 1);

    auto* frame = new QGroupBox(this);
    auto* h = new QHBoxLayout(frame);
    cmdTagID3 = new QPushButton(QStringLiteral("TAG ID3"), frame);
    cmgGeneraPLS = new QPushButton(QStringLiteral("Genera Playlist"), frame);
    cmdAscoltaPLS = new QPushButton(QStringLiteral("Riproduci con lettore predefinito"), frame);
    cmdAscoltaPLS->setToolTip(QStringLiteral("Genera la Playlist e la manda in esecuzione"));
    h->addWidget(cmdTagID3);
    h->addWidget(cmgGeneraPLS);
    h->addWidget(cmdAscoltaPLS);
    h->addStretch();
    // Hidden until MostraDatiSimili asks for it by its position in Frame, which is 0.
    frame->hide();
    Frame.push_back(frame);
    v->addWidget(frame);
    // The hook is looked at once, here; setting it later does not enable the button of a window
    // already built.
    cmdTagID3->setEnabled(static_cast<bool>(ApriEditorTag));

    resize(LarghezzaProgetto, AltezzaProgetto);

    connect(cmgGeneraPLS, &QPushButton::clicked, this,
            [this] { EseguiEvento([this] { cmgGeneraPLS_Click(); }); });
    connect(cmdAscoltaPLS, &QPushButton::clicked, this,
            [this] { EseguiEvento([this] { cmdAscoltaPLS_Click(); }); });
    connect(cmdTagID3, &QPushButton::clicked, this,
            [this] { EseguiEvento([this] { cmdTagID3_Click(); }); });
    connect(LV1, &QTreeWidget::itemDoubleClicked, this,
            [this] { EseguiEvento([this] { LV1_DblClick(); }); });
}

FormMP3Playlist::~FormMP3Playlist() {
    // If a newer window has registered itself meanwhile, destroying the older one must leave that
    // pointer alone.
    if (s_caricato == this)
        s_caricato = nullptr;
}

FormMP3Playlist* FormMP3Playlist::Caricato() {
    return s_caricato;
}

void FormMP3Playlist::MostraDatiSimili(const DatiSimili& dati) {
    // Owned by this call, so the window is destroyed on return, even through an exception; a hook
    // must not keep the reference it gets.
    auto w = std::make_unique<FormMP3Playlist>();
    w->LV1->setColumnCount(static_cast<int>(dati.colonne.size()));
    w->LV1->setHeaderLabels(dati.colonne);
    // A number outside Frame, such as a negative one, shows no buttons and leaves the size alone.
    // For 0 the height grows by 500 / 15 = 33 pixels, from 300 to 333.
    if (dati.frame >= 0 && dati.frame < static_cast<int>(w->Frame.size())) {
        w->Frame[static_cast<size_t>(dati.frame)]->setVisible(true);
        w->resize(w->width(), w->height() + AltezzaFrame);
    }
    QList<QTreeWidgetItem*> righe;
    for (const QStringList& r : dati.righe)
        righe << new QTreeWidgetItem(r);
    // The items were created without a parent; the tree takes ownership of them here.
    w->LV1->addTopLevelItems(righe);
    // Gives the tag button a row to work on from the start, as its handler does nothing without a
    // current item.
    if (w->LV1->topLevelItemCount() > 0)
        w->LV1->setCurrentItem(w->LV1->topLevelItem(0));
    if (MostraModale)
        MostraModale(*w);
    else
        w->exec();
}

std::vector<QStringList> FormMP3Playlist::Righe() const {
    std::vector<QStringList> out;
    for (int i = 0; i < LV1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = LV1->topLevelItem(i);
        QStringList r;
        // Goes by the column count, so a row filled with fewer cells comes back padded with empty
        // ones.
        for (int j = 0; j < LV1->columnCount(); ++j)
            r << item->text(j);
        out.push_back(r);
    }
    return out;
}

QStringList FormMP3Playlist::Intestazioni() const {
    QStringList out;
    for (int j = 0; j < LV1->columnCount(); ++j)
        out << LV1->headerItem()->text(j);
    return out;
}

bool FormMP3Playlist::GeneraPLS(const QString& file) {
    return ScriviPLS(file, Righe());
}

QString FormMP3Playlist::salvaPlaylist() {
    // Pairs of description and pattern, each ended by a NUL character, as the Windows file dialogs
    // take them.
    const QString filtro =
        QStringLiteral("Playlist File (*.pls)") + QChar(0) + QStringLiteral("*.pls") + QChar(0);
    QString file = DialogoFile(this, 2, QStringLiteral("Salva Playlist con nome..."), {}, filtro,
                               PercorsoProgramma, QStringLiteral("pls"))
                       .trimmed();
    if (file.isEmpty())
        return {};
    // The failure is reported here, and the empty result then keeps cmdAscoltaPLS_Click from
    // opening a playlist that was not written.
    if (!GeneraPLS(file)) {
        dialogs::MsgBox(QStringLiteral("Impossibile scrivere la Playlist:\r\n") + file,
                        dialogs::vbOKOnly | dialogs::vbCritical, QStringLiteral("Errore..."));
        return {};
    }
    return file;
}

void FormMP3Playlist::cmgGeneraPLS_Click() {
    if (LV1->topLevelItemCount() > 0)
        salvaPlaylist();
}

void FormMP3Playlist::cmdAscoltaPLS_Click() {
    if (LV1->topLevelItemCount() == 0)
        return;
    const QString file = salvaPlaylist();
    if (!file.isEmpty())
        dialogs::ShellOpen(file);
}

void FormMP3Playlist::cmdTagID3_Click() {
    QTreeWidgetItem* item = LV1->currentItem();
    if (!ApriEditorTag || !item)
        return;
    // The tree counts from 0 and the hook from 1: the third row has index 2 and is passed as 3.
    ApriEditorTag(*this, LV1->indexOfTopLevelItem(item) + 1);
}

void FormMP3Playlist::LV1_DblClick() {
    QTreeWidgetItem* item = LV1->currentItem();
    if (!item)
        return;
    // The index fits Righe() because that walks the same top-level items in the same order.
    const int i = LV1->indexOfTopLevelItem(item);
    QGuiApplication::clipboard()->setText(
        TestoRigaAppunti(Intestazioni(), Righe()[static_cast<size_t>(i)]));
    dialogs::MsgBox(QStringLiteral("Dati Copiati negli Appunti."), dialogs::vbOKOnly);
}
