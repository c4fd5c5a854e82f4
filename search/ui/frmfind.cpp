/*
 * Drives a search from the choice of a table to the record opened for editing. Choosing a table
 * fills the column lists and makes one text box per searchable column; cmdTrova_Click turns the
 * controls into a stored query, and CmdAggiorna_Click runs it and hands the rows to
 * RisultatiRicerca. RStoListView then puts a ModelloRisultati over those rows into the grid, whose
 * clicks sort, preview a picture or open the entry window. The window has two heights, grid hidden
 * and grid shown, and its controls stand on a scrolling panel.
 */
#include "search/ui/frmfind.h"

#include "core/collezioni.h"
#include "core/recordsetcollezione.h"
#include "core/statologin.h"
#include "core/ui/utilitafinestre.h"
#include "entry/archivio.h"
#include "entry/ui/frminserimento.h"
#include "entry/ui/visualizzarecord.h"
#include "platform/dialogs.h"
#include "platform/widgets/vista.h"
#include "search/modellorisultati.h"
#include "search/risultatiricerca.h"
#include "search/ui/frmimage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTextEdit>
#include <QTreeView>

using namespace dialogs;

namespace {

// The pointer clears itself when the window is destroyed, so Caricato() then gives nullptr and
// Mostra() builds a new window.
QPointer<frmFind>& istanza() {
    static QPointer<frmFind> s;
    return s;
}

// At 15 twips to the pixel and less kTitolo, the inner height is 4920 / 15 - 28 = 300 pixels with
// the grid hidden and 7500 / 15 - 28 = 472 with it shown.
constexpr int kAltezzaRaccolta = 4920; // twips: the grid hidden
constexpr int kAltezzaAperta = 7500;   // twips: the grid shown
constexpr int kTitolo = 28;            // pixels of a frame's title bar and borders
constexpr int kLarghezza = 600;
constexpr int kCimaGriglia = 248;
constexpr int kFondoCampi = 240; // bottom of the two frames
constexpr int kAltezzaStato = 24;
constexpr int kRigheMinime = 100; // pixels of the grid kept in sight, when it shows

} // namespace

// The order matters. The panel must exist before costruisci() puts controls on it; its event
// filter comes after, because eventFilter() reads ListView1 and SpostaStato() reads txtStatus. The
// signals are connected before Form_Load(), whose choice of the first table relies on them to fill
// the column lists.
frmFind::frmFind(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Trova..."));
    setAttribute(Qt::WA_DeleteOnClose);
    // Only the first window registers itself; one built while another is registered does not
    // replace it.
    if (!istanza())
        istanza() = this;
    // Its controls stand at fixed places: a window narrower or lower than they need
    // scrolls them instead of cutting them.
    m_pannello = PannelloScorrevole(this);
    m_pannello->setMinimumWidth(kLarghezza);
    costruisci();
    m_pannello->installEventFilter(this);
    collega();
    EseguiEvento([this] { Form_Load(); });
}

frmFind::~frmFind() {
    Form_Unload();
}

frmFind* frmFind::Caricato() {
    return istanza().data();
}

frmFind* frmFind::Mostra(QMdiArea* area, std::function<QMdiSubWindow*(QWidget*)> ospita,
                         std::function<void(int)> disponi) {
    frmFind* f = istanza();
    if (!f) {
        f = new frmFind(area);
        if (area) {
            QMdiSubWindow* sotto = area->addSubWindow(f);
            sotto->setAttribute(Qt::WA_DeleteOnClose);
            TieniInVista(sotto);
            sotto->show();
            // Form_Load() set the height before the window had its MDI frame, so it is set again
            // now that the frame can be resized. isVisibleTo tells whether the grid itself is
            // hidden, whatever the state of the windows around it.
            f->ImpostaAltezza(f->ListView1->isVisibleTo(f) ? kAltezzaAperta : kAltezzaRaccolta);
        }
    }
    // Both callbacks are replaced on each call, also for a window already loaded, so a call that
    // leaves them out clears the earlier ones.
    f->m_ospita = std::move(ospita);
    f->m_disponi = std::move(disponi);
    PortaDavanti(f);
    return f;
}

QSize frmFind::DimensioneAperta() {
    return {kLarghezza, kAltezzaAperta / 15 - kTitolo};
}

void frmFind::costruisci() {
    auto etichetta = [this](const QString& testo, int x, int y, int w, QWidget* padre = nullptr) {
        auto* l = new QLabel(testo, padre ? padre : m_pannello);
        l->setGeometry(x, y, w, 18);
        return l;
    };
    Label1 = etichetta(QStringLiteral("Collezione:"), 8, 4, 150);
    ListTabelle = new QListWidget(m_pannello);
    ListTabelle->setGeometry(8, 24, 150, 118);
    ListTabelle->setToolTip(QStringLiteral("Lista delle Collezioni presenti"));
    Label2 = etichetta(QStringLiteral("Dove Cercare:"), 166, 4, 150);
    ListCampi = new QListWidget(m_pannello);
    ListCampi->setGeometry(166, 24, 150, 118);
    ListCampi->setToolTip(QStringLiteral("Lista dei campi presenti nella Collezione selezionata"));
    lblCampo = etichetta(QStringLiteral("Cosa Cercare:"), 324, 4, 268);
    Label1->setBuddy(ListTabelle);
    Label2->setBuddy(ListCampi);

    // The first search box is the model for the others: CaricaTxtFind() copies its place, length
    // limit and texts, and ScaricaTxtFind() never deletes it.
    auto* box = new QLineEdit(m_pannello);
    box->setGeometry(324, 24, 268, 24);
    box->setMaxLength(250);
    box->setToolTip(QStringLiteral("Immettere i criteri di ricerca (per dettagli vedi la Guida)"));
    box->setAccessibleName(QStringLiteral("Cosa Cercare"));
    txtFind.push_back(box);

    auto pulsante = [this](const QString& testo, int x, int y) {
        auto* b = new QPushButton(testo, m_pannello);
        b->setGeometry(x, y, 130, 28);
        return b;
    };
    cmdTrova = pulsante(QStringLiteral("&Trova"), 324, 56);
    cmdTrova->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    cmdPulisci = pulsante(QStringLiteral("Pulisci"), 462, 56);
    cmdPulisci->setToolTip(QStringLiteral("Prepara una nuova ricerca"));
    CmdAggiorna = pulsante(QStringLiteral("Aggiorna"), 324, 90);
    Command1 = pulsante(QStringLiteral("Chiudi"), 462, 90);

    Frame1 = new QGroupBox(QStringLiteral("Ordinamento"), m_pannello);
    Frame1->setGeometry(8, 148, 308, 92);
    OptionUp = new QRadioButton(QStringLiteral("Crescente"), Frame1);
    OptionUp->setGeometry(10, 22, 120, 22);
    OptionUp->setChecked(true);
    OptionDown = new QRadioButton(QStringLiteral("Derescente"), Frame1);
    OptionDown->setGeometry(140, 22, 120, 22);
    Label3 = etichetta(QStringLiteral("Ordina secondo la colonna:"), 10, 56, 172, Frame1);
    ComboOrdina = new QComboBox(Frame1);
    ComboOrdina->setGeometry(184, 52, 116, 26);
    ComboOrdina->setAccessibleName(QStringLiteral("Ordina secondo la colonna"));
    Label3->setBuddy(ComboOrdina);

    Frame2 = new QGroupBox(QStringLiteral("Cosa Restituire"), m_pannello);
    Frame2->setGeometry(324, 148, 268, 92);
    Check1 = new QCheckBox(QStringLiteral("Tutti i risultati trovati"), Frame2);
    Check1->setGeometry(10, 22, 240, 22);
    Check1->setChecked(true);
    Label4 = etichetta(QStringLiteral("I primi"), 10, 56, 56, Frame2);
    Combo1 = new QComboBox(Frame2);
    Combo1->setGeometry(70, 52, 70, 26);
    // Set by hand to match the ticked Check1: its handler hangs on clicked, which setChecked does
    // not emit.
    Combo1->setEnabled(false);
    Combo1->setAccessibleName(QStringLiteral("I primi"));
    Label4->setBuddy(Combo1);
    Label5 = etichetta(QStringLiteral("Risultati"), 148, 56, 100, Frame2);

    ListView1 = new QTreeView(m_pannello);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setItemsExpandable(false);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->header()->setSectionsClickable(true);
    ListView1->header()->setStretchLastSection(false);
    // Without tracking, the viewport would report moves only while a button is held, and the hint
    // of ListView1_MouseMove() would not appear on a plain hover.
    ListView1->viewport()->setMouseTracking(true);
    ListView1->viewport()->installEventFilter(this);
    ListView1->setAccessibleName(QStringLiteral("Risultati"));
    ListView1->hide();

    txtStatus = new QLineEdit(m_pannello);
    txtStatus->setReadOnly(true);
    txtStatus->setFocusPolicy(Qt::NoFocus);
    txtStatus->setAccessibleName(QStringLiteral("Stato"));
    QPalette p = txtStatus->palette();
    // The read-only box takes the button colour as its background, so that it reads as a status
    // bar and not as a field to fill in.
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    txtStatus->setPalette(p);

    Rich1 = new QTextEdit(m_pannello);
    Rich1->hide();
    Pic1 = new QLabel(m_pannello);
    Pic1->hide();
}

void frmFind::collega() {
    // The member pointer is captured by value in the connected lambda, which outlives this call.
    auto clic = [this](QPushButton* b, void (frmFind::*gestore)()) {
        connect(b, &QPushButton::clicked, this,
                [this, gestore] { EseguiEvento([&] { (this->*gestore)(); }); });
    };
    clic(cmdTrova, &frmFind::cmdTrova_Click);
    clic(CmdAggiorna, &frmFind::CmdAggiorna_Click);
    clic(cmdPulisci, &frmFind::cmdPulisci_Click);
    clic(Command1, &frmFind::Command1_Click);
    connect(Check1, &QCheckBox::clicked, this, [this] { EseguiEvento([&] { Check1_Click(); }); });
    // currentRowChanged also follows the keyboard and setCurrentRow(), not just the mouse. It can
    // report that no row is current, which is why both list handlers test for that first.
    connect(ListTabelle, &QListWidget::currentRowChanged, this,
            [this] { EseguiEvento([&] { ListTabelle_Click(); }); });
    connect(ListCampi, &QListWidget::currentRowChanged, this,
            [this] { EseguiEvento([&] { ListCampi_Click(); }); });
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int c) { EseguiEvento([&] { ListView1_ColumnClick(c); }); });
    connect(ListView1, &QTreeView::doubleClicked, this,
            [this] { EseguiEvento([&] { ListView1_DblClick(); }); });
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // The shortcut acts only while the focus is in this window or one of its children, so F5 in
    // another window of the main window does not run a search here. Escape below is limited in the
    // same way.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this,
            [this] { EseguiEvento([&] { Form_KeyUp(vbKeyF5, 0); }); });
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, Command1, &QPushButton::click);
}

void frmFind::Form_Load() {
    ImpostaAltezza(kAltezzaRaccolta);
    caricaTabelle();
    SpostaStato();
    // Selecting the row fires ListTabelle_Click(), which fills the column lists and the search
    // boxes.
    if (ListTabelle->count() > 0)
        ListTabelle->setCurrentRow(0);
    for (int i = 1; i <= 100; ++i)
        Combo1->addItem(QString::number(i));
    Combo1->setCurrentIndex(0);
}

// Runs on close and again from the destructor, which also covers a window deleted without being
// closed. The second run finds no preview and does nothing.
void frmFind::Form_Unload() {
    frmImage::Scarica();
}

void frmFind::closeEvent(QCloseEvent* e) {
    Form_Unload();
    QWidget::closeEvent(e);
}

// Gives the window one of its two heights and the panel the least height it may shrink to: 240 + 4
// + 24 + 1 = 269 pixels, or 369 with the grid. Below that the panel scrolls.
void frmFind::ImpostaAltezza(int twips) {
    const int interna = twips / 15 - kTitolo;
    // The grid, when it shows, keeps a few rows in sight before the window scrolls.
    const int minima =
        kFondoCampi + 4 + kAltezzaStato + 1 + (twips == kAltezzaAperta ? kRigheMinime : 0);
    // A window that grows does so before its panel asks for more: a panel briefly taller than
    // the window would leave a needless scroll bar over its buttons.
    if (minima <= m_pannello->minimumHeight())
        m_pannello->setMinimumHeight(minima);
    if (auto* sotto = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        const QMargins m = sotto->contentsMargins();
        const int cornice = m.top() + m.bottom();
        // Only the height follows the state; a width the user or an arrangement chose stays.
        sotto->resize(sotto->width(), interna + cornice);
        PortaInVista(sotto);
    } else {
        resize(std::max(width(), kLarghezza), interna);
    }
    m_pannello->setMinimumHeight(minima);
    SpostaStato();
}

// Lays the status line along the panel's bottom and gives the grid what is left above it. In a
// panel 472 high the status line is at 472 - 24 - 1 = 447 and the grid gets 447 - 4 - 248 = 195
// pixels. At the collapsed minimum of 269 the difference is -8, so the height is held at 0.
void frmFind::SpostaStato() {
    const int h = kAltezzaStato;
    const int larghezza = m_pannello->width();
    txtStatus->setGeometry(0, m_pannello->height() - h - 1, larghezza, h);
    ListView1->setGeometry(0, kCimaGriglia, larghezza,
                           std::max(0, txtStatus->y() - 4 - kCimaGriglia));
}

void frmFind::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    SpostaStato();
}

void frmFind::Status(const QString& testo) {
    txtStatus->setText(testo);
}

void frmFind::caricaTabelle() {
    ListTabelle->clear();
    if (!DatabaseCorrente.IsOpen())
        return;
    for (const dao::TableDef& td : DatabaseCorrente.TableDefs())
        if (td.Attributes == 0)
            ListTabelle->addItem(td.Name);
}

// Leaves just the first box. Each pointer leaves the vector together with its box, so no entry
// points to a deleted widget.
void frmFind::ScaricaTxtFind() {
    while (txtFind.size() > 1) {
        delete txtFind.back();
        txtFind.pop_back();
    }
}

// Adds n hidden boxes, all lying exactly over the first; VisualizzatxtFind() decides which one is
// seen.
void frmFind::CaricaTxtFind(int n) {
    QLineEdit* modello = txtFind.front();
    for (int i = 1; i <= n; ++i) {
        auto* box = new QLineEdit(m_pannello);
        box->setGeometry(modello->geometry());
        box->setMaxLength(modello->maxLength());
        box->setToolTip(modello->toolTip());
        box->setAccessibleName(modello->accessibleName());
        box->hide();
        txtFind.push_back(box);
    }
}

// The index is a row of ListCampi. One outside the boxes, such as -1, leaves them all hidden.
void frmFind::VisualizzatxtFind(int i) {
    for (QLineEdit* box : txtFind)
        box->hide();
    if (i >= 0 && i < static_cast<int>(txtFind.size()))
        txtFind[size_t(i)]->show();
}

// Rebuilds the column lists and search boxes for the chosen table, discarding the texts typed for
// the previous one. Column 0, which ListView1_DblClick() reads as the record's id, is left out, so
// row i of the lists and txtFind[i] both stand for Fields[i + 1].
void frmFind::ListTabelle_Click() {
    QListWidgetItem* voce = ListTabelle->currentItem();
    const QString tabella = voce ? voce->text() : QString();
    if (tabella.isEmpty())
        return;
    dao::TableDef def;
    for (const dao::TableDef& td : DatabaseCorrente.TableDefs())
        if (td.Name == tabella)
            def = td;
    const int colonne = static_cast<int>(def.Fields.size());
    ScaricaTxtFind();
    txtFind.front()->clear();
    // One box already exists and column 0 needs none, hence the 2: a table of 6 columns gets 4
    // more boxes, 5 in all for columns 1 to 5. The max covers a table that was not found, where
    // def is empty and the difference is -2.
    CaricaTxtFind(std::max(0, colonne - 2));
    lblCampo->clear();
    ListCampi->clear();
    ComboOrdina->clear();
    for (int i = 1; i < colonne; ++i) {
        ListCampi->addItem(def.Fields[size_t(i)].Name);
        ComboOrdina->addItem(def.Fields[size_t(i)].Name);
    }
    if (ComboOrdina->count() > 0)
        ComboOrdina->setCurrentIndex(0);
}

void frmFind::ListCampi_Click() {
    const int i = ListCampi->currentRow();
    if (i < 0)
        return;
    VisualizzatxtFind(i);
    lblCampo->setText(ListCampi->item(i)->text() + QStringLiteral(":"));
}

void frmFind::Check1_Click() {
    Combo1->setEnabled(!Check1->isChecked());
}

// Collects the controls into a request and passes it on with the table's definition. Column names
// and texts are paired by row, and empty texts go along too. The row limit is filled in even when
// all results are wanted, with r.tutti telling which applies.
SqlParametrico frmFind::ElaboraSql(const QString& tabella) const {
    dao::TableDef def;
    for (const dao::TableDef& td : DatabaseCorrente.TableDefs())
        if (td.Name == tabella)
            def = td;
    RichiestaRicerca r;
    for (int i = 0; i < ListCampi->count(); ++i)
        if (i < static_cast<int>(txtFind.size()))
            r.criteri.emplace_back(ListCampi->item(i)->text(), txtFind[size_t(i)]->text());
    r.tutti = Check1->isChecked();
    r.primi = Combo1->currentText().toInt();
    r.ordina = ComboOrdina->currentText();
    r.discendente = OptionDown->isChecked();
    // The :: is needed: without it the name would find this member function and not the free one.
    return ::ElaboraSql(def, r);
}

void frmFind::cmdTrova_Click() {
    QListWidgetItem* voce = ListTabelle->currentItem();
    if (!voce)
        return;
    // The query is stored and not just run, so Aggiorna and F5 repeat the last search as it was,
    // whatever has since been changed in the controls.
    SqlRicerca = ElaboraSql(voce->text());
    TabellaRicerca = voce->text();
    CmdAggiorna_Click();
}

// Runs the stored query and shows its rows. A query that fails returns before Imposta(), so the
// previous result stays in place for its other readers although the grid is hidden.
void frmFind::CmdAggiorna_Click() {
    ListView1->hide();
    Status(QStringLiteral("Ricerca in corso..."));
    std::unique_ptr<dao::Recordset> rs;
    try {
        rs = EseguiRicerca(DatabaseCorrente, SqlRicerca);
    } catch (const dao::DaoError&) {
        Status(QStringLiteral("Impossibile effettuare la ricerca con i parametri specificati."));
        return;
    }
    // Taken before the pointer is moved away: the move passes on ownership but leaves the object
    // where it is, so the reference stays good while RisultatiRicerca keeps the result.
    dao::Recordset& risultati = *rs;
    RisultatiRicerca::Imposta(std::move(rs), TabellaRicerca);
    Status(QStringLiteral("Ricerca effettuata"));
    if (risultati.RecordCount() == 0) {
        ListView1->hide();
        ImpostaAltezza(kAltezzaRaccolta);
        MsgBox(QStringLiteral("Nessun Risultato trovato."), vbOKOnly | vbInformation,
               QStringLiteral("Ricerca Completata..."));
        return;
    }
    // Must come before RStoListView(), which passes m_tag to the model as the collection number.
    AggiornaTAG();
    // A DAO recordset may count only the rows visited so far. That is enough for the test for zero
    // above, but the number shown needs a visit to the last row.
    risultati.MoveLast();
    risultati.MoveFirst();
    const QString n = QString::number(risultati.RecordCount());
    Status(n + QStringLiteral(" Risultati trovati. Generazione Griglia Risultati in corso..."));
    RStoListView();
    for (int c = 0; m_modello && c < m_modello->columnCount(); ++c)
        ListView1->resizeColumnToContents(c);
    ImpostaAltezza(kAltezzaAperta);
    ListView1->show();
    // Leaves the shared result on its first row for whoever reads it next.
    risultati.MoveFirst();
    Status(n + QStringLiteral(" Risultati trovati."));
}

// A table outside the collections gives "" and not "0"; toInt() turns it back into 0 where a
// number is needed.
void frmFind::AggiornaTAG() {
    const int indice = IndiceCollezioneDaTabella(TabellaRicerca);
    m_tag = indice > 0 ? QString::number(indice) : QString();
}

void frmFind::RStoListView() {
    dao::Recordset* rs = RisultatiRicerca::Recordset();
    auto* modello = rs ? new ModelloRisultati(*rs, m_tag.toInt(), this) : nullptr;
    // The view gets its new model, or none, before the old one is deleted, so it never holds a
    // pointer to a deleted model.
    ListView1->setModel(modello);
    delete m_modello;
    m_modello = modello;
    if (!m_modello)
        return;
    // The grid keeps its last sort for every later search.
    if (m_colonnaOrdine >= 0)
        m_modello->Ordina(m_colonnaOrdine, OrdineColonna);
    for (int c = 0; c < m_modello->columnCount(); ++c)
        ListView1->setColumnWidth(c, ListView1->width() / 4);
    ListView1->setToolTip(
        m_modello->ColonnaImmagine() >= 0
            ? QStringLiteral("Clicca col tasto destro del Mouse per l'anteprima dell'Immagine!")
            : QString());
}

// Removing the indicator from a column that does not carry it changes nothing, so the mark on
// another column stays.
void frmFind::ShowHeaderIcon(int colonna, bool discendente, bool mostra) {
    QHeaderView* h = ListView1->header();
    if (!mostra) {
        if (h->sortIndicatorSection() == colonna)
            h->setSortIndicatorShown(false);
        return;
    }
    h->setSortIndicatorShown(true);
    h->setSortIndicator(colonna, discendente ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// One direction serves all the columns and flips on each click. It starts as false, so the first
// click sorts descending and the second ascending, even on a different column. Both values are
// kept for RStoListView() to apply to later results.
void frmFind::ListView1_ColumnClick(int colonna) {
    OrdineColonna = !OrdineColonna;
    m_colonnaOrdine = colonna;
    if (m_modello)
        m_modello->Ordina(colonna, OrdineColonna);
    ShowHeaderIcon(colonna, OrdineColonna, true);
}

void frmFind::ListView1_DblClick() {
    const QModelIndex corrente = ListView1->currentIndex();
    if (!m_modello || !corrente.isValid() ||
        !ListView1->selectionModel()->isRowSelected(corrente.row()))
        return;
    // Testo() takes a grid row and follows the current sort, so this is the id of the row on show
    // and not of the same position in the result.
    const int id = m_modello->Testo(corrente.row(), 0).toInt();
    const int collezione = m_tag.toInt();
    frmInserimento& entry = frmInserimento::Istanza();
    if (m_ospita)
        m_ospita(&entry);
    // Kept on its page (an unsaved edit the user stays with), or a refused save: no move.
    if (!entry.setTab(collezione) || (SalvataggioDifferito() && !entry.SalvaRecord(entry.Tab())))
        return;
    MuoviRecordbyId(collezione, id);
    VisualizzaRecord(collezione);
    if (m_disponi)
        m_disponi(2);
    PortaDavanti(&entry);
}

void frmFind::ListView1_MouseMove() {
    Status(QStringLiteral("Doppio Click per Modificare il record corrente!"));
}

// A right click on a row whose picture file can be loaded shows the preview; another click on a
// selected row closes it. Without a selected row or a picture column the method returns early and
// leaves an open preview alone.
void frmFind::ListView1_MouseUp(Qt::MouseButton pulsante) {
    const QModelIndex corrente = ListView1->currentIndex();
    if (!m_modello || !corrente.isValid() ||
        !ListView1->selectionModel()->isRowSelected(corrente.row()))
        return;
    const int colonna = m_modello->ColonnaImmagine();
    if (colonna < 0)
        return;
    const QString percorso = m_modello->Testo(corrente.row(), colonna);
    QPixmap immagine;
    // The tests run from cheap to costly: the file is read only for a right click on a path that
    // names an existing file.
    if (pulsante == Qt::RightButton && !percorso.isEmpty() && QFileInfo(percorso).isFile() &&
        immagine.load(percorso)) {
        frmImage& anteprima = frmImage::Carica();
        anteprima.Image1->setPixmap(immagine);
        const QScreen* schermo = screen() ? screen() : QGuiApplication::primaryScreen();
        const int larghezza = schermo ? schermo->geometry().width() : anteprima.width();
        // Places the preview against the right edge: on a screen 1920 pixels wide, x is 1920 - 162
        // = 1758.
        anteprima.move(larghezza - anteprima.width(), 0);
        anteprima.show();
        return;
    }
    frmImage::Scarica();
}

void frmFind::Form_KeyUp(int KeyCode, int) {
    if (KeyCode == vbKeyF5)
        CmdAggiorna_Click();
}

// Empties the texts and the stored query but leaves the chosen table, the sort and the result held
// by RisultatiRicerca as they are.
void frmFind::cmdPulisci_Click() {
    for (QLineEdit* box : txtFind)
        box->clear();
    ListView1->hide();
    ImpostaAltezza(kAltezzaRaccolta);
    Status(QString());
    SqlRicerca = {};
    TabellaRicerca.clear();
}

void frmFind::Command1_Click() {
    // Inside the main window it is the MDI frame that is closed; Mostra() made it delete itself on
    // close, and this window goes with it as its child.
    if (auto* sotto = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sotto->close();
    else
        close();
}

// Only watches: the events still go on to their widgets. The panel is watched as well as the
// window because its size can change on its own, for instance when its minimum height does.
bool frmFind::eventFilter(QObject* o, QEvent* e) {
    if (o == m_pannello && e->type() == QEvent::Resize)
        SpostaStato();
    if (o == ListView1->viewport()) {
        if (e->type() == QEvent::MouseMove) {
            ListView1_MouseMove();
        } else if (e->type() == QEvent::MouseButtonRelease) {
            const auto pulsante = static_cast<QMouseEvent*>(e)->button();
            // The view made the clicked row current on the press, so by the release
            // ListView1_MouseUp() can rely on currentIndex().
            EseguiEvento([&] { ListView1_MouseUp(pulsante); });
        }
    }
    return QWidget::eventFilter(o, e);
}
