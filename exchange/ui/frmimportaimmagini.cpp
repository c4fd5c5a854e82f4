/*
 * Lets the user choose a folder, through a list of mounted volumes and a folder tree, with a file
 * type and a subfolder option. The chosen path is kept in m_cartella, which both a click in the
 * tree and setCartella() update, and the status bar shows it. Choosing a volume moves the tree to
 * its root, or back to the system root when it cannot be read. The buttons only record the answer
 * in Tag, empty for confirm and "no" for cancel, and close the window; no picture is imported
 * here.
 */
#include "exchange/ui/frmimportaimmagini.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString RadiceSistema = QStringLiteral("/");

// The mounted volume that holds the path (the longest root that begins it).
QString volumeDi(const QString& percorso, const QStringList& volumi) {
    // The system root holds any absolute path, so it is the answer until a longer root fits. The
    // slash added to a root makes it match whole folder names only: "/media/usb" does not hold
    // "/media/usb2/foto". With "/", "/home" and "/home/dati" mounted, "/home/dati/foto" gives
    // "/home/dati".
    QString scelto = RadiceSistema;
    for (const QString& v : volumi)
        if ((percorso == v || percorso.startsWith(v.endsWith('/') ? v : v + '/')) &&
            v.size() > scelto.size())
            scelto = v;
    return scelto;
}

} // namespace

frmImportaImmagini::frmImportaImmagini(QWidget* parent)
    : QDialog(parent), m_cartelle(new QFileSystemModel(this)) {
    setWindowTitle(QStringLiteral("Importa Immagini..."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);

    Drive1 = new QComboBox(this);
    Drive1->setAccessibleName(QStringLiteral("Unità"));
    Dir1 = new QTreeView(this);
    Dir1->setToolTip(QStringLiteral(" Scegli la directory dalla quale Importare le Immagini! "));
    Dir1->setAccessibleName(Dir1->toolTip());
    // Only folders are listed, without the "." and ".." entries.
    m_cartelle->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_cartelle->setRootPath(RadiceSistema);
    Dir1->setModel(m_cartelle);
    // Column 0 is the name; the model's other columns are details the tree leaves out.
    for (int c = 1; c < m_cartelle->columnCount(); ++c)
        Dir1->hideColumn(c);
    Dir1->setHeaderHidden(true);
    Check1 = new QCheckBox(QStringLiteral("Cerca nelle Sottodirectory"), this);
    Combo1 = new QComboBox(this);
    Combo1->setAccessibleName(QStringLiteral("Tipo di File"));
    List1 = new QListWidget(this);
    List1->setVisible(false); // it only collects the paths found
    cmdOK = new QPushButton(QStringLiteral("IMPORTA"), this);
    cmdCancel = new QPushButton(QStringLiteral("Annulla"), this);
    cmdOK->setDefault(true);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    PBar = new QProgressBar(this);
    PBar->setValue(0);

    auto* principale = new QVBoxLayout(this);
    principale->addWidget(Drive1);
    principale->addWidget(Dir1, 1);
    principale->addWidget(Check1);
    principale->addWidget(Combo1);
    principale->addWidget(List1);
    auto* riga = new QHBoxLayout;
    riga->addStretch();
    riga->addWidget(cmdOK);
    riga->addWidget(cmdCancel);
    principale->addLayout(riga);
    principale->addWidget(PBar);
    principale->addWidget(StatusBar1);

    connect(Drive1, &QComboBox::currentIndexChanged, this, [this] { Drive1_Change(); });
    // The selection model is created by setModel(), so this connection has to come after it. The
    // signal fires for the user's choice and for setCurrentIndex() alike, keeping m_cartella in
    // step with the tree.
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& i) {
                m_cartella = m_cartelle->filePath(i);
                Dir1_Change();
            });
    // The folder tree fills in the background: each folder read above the chosen one, and
    // each re-sorting, moves it, so it is brought back into view until the user picks another.
    const auto mostraScelta = [this] {
        const QModelIndex i = m_cartelle->index(m_cartella);
        if (i.isValid() && Dir1->currentIndex() == i)
            Dir1->scrollTo(i, QAbstractItemView::PositionAtCenter);
    };
    connect(m_cartelle, &QFileSystemModel::directoryLoaded, this, mostraScelta);
    connect(m_cartelle, &QFileSystemModel::layoutChanged, this, mostraScelta);
    connect(cmdOK, &QPushButton::clicked, this, &frmImportaImmagini::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmImportaImmagini::cmdCancel_Click);
    resize(380, 460);
    setFixedSize(size());
    Form_Load();
}

void frmImportaImmagini::Form_Load() {
    // Row 0 is a heading; the choices run from row 1, every format, to row 5, WMF.
    Combo1->addItems({QStringLiteral("Tipo di File"), QStringLiteral("Tutti i formati (*.*)"),
                      QStringLiteral("File BMP (*.bmp)"), QStringLiteral("File JPG (*.jpg)"),
                      QStringLiteral("File GIF (*.gif)"), QStringLiteral("File WMF (*.wmf)")});
    Combo1->setCurrentIndex(0);
    QStringList volumi;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady() && !volumi.contains(v.rootPath()))
            volumi << v.rootPath();
    // The system root must be in the list even if the system did not report it: volumeDi() and
    // Drive1_Change() both fall back on it, and setCurrentText() can only choose an entry that is
    // there.
    if (!volumi.contains(RadiceSistema))
        volumi.prepend(RadiceSistema);
    volumi.sort();
    const QString corrente = QDir::currentPath();
    {
        // Without the block, filling the box and choosing the volume would run Drive1_Change() and
        // move the tree to a volume's root. The window has to open on the current folder: for
        // "/home/dati/foto" with "/home" mounted, the box shows "/home" and the tree "foto".
        const QSignalBlocker blocco(Drive1);
        Drive1->addItems(volumi);
        Drive1->setCurrentText(volumeDi(corrente, volumi));
    }
    setCartella(corrente);
}

void frmImportaImmagini::setCartella(const QString& cartella) {
    QString c = QDir::cleanPath(cartella);
    const QModelIndex i = m_cartelle->index(c);
    // The path is kept even when the model has no index for it.
    m_cartella = c;
    if (i.isValid()) {
        Dir1->setCurrentIndex(i);
        Dir1->scrollTo(i, QAbstractItemView::PositionAtCenter);
    }
    // Called directly because the tree's signal does not come when the index is invalid or was
    // already the current one.
    Dir1_Change();
}

void frmImportaImmagini::Drive1_Change() {
    const QString unita = Drive1->currentText();
    const QFileInfo info(unita);
    if (!info.isDir() || !info.isReadable() || !QDir(unita).isReadable()) {
        StatusBar1->showMessage(QStringLiteral("Percorso ") + unita +
                                QStringLiteral(" non accessibile!"));
        // Putting the box back on the system root must not run this method again from inside
        // itself.
        const QSignalBlocker blocco(Drive1);
        Drive1->setCurrentText(RadiceSistema);
        setCartella(RadiceSistema);
        // Shown again because setCartella() has just replaced the message with the folder's path.
        // The name comes from the copy taken at the start, as the box now holds the system root.
        StatusBar1->showMessage(QStringLiteral("Percorso ") + unita +
                                QStringLiteral(" non accessibile!"));
        return;
    }
    setCartella(unita);
}

void frmImportaImmagini::Dir1_Change() {
    StatusBar1->showMessage(m_cartella);
}

void frmImportaImmagini::cmdOK_Click() {
    // Tag is set before the window is hidden, so the answer is ready for whoever was waiting on
    // the window. An empty Tag means confirmed.
    Tag.clear();
    hide();
    QDialog::accept();
}

void frmImportaImmagini::cmdCancel_Click() {
    Tag = QStringLiteral("no");
    hide();
    QDialog::reject();
}
