/*
 * Builds and drives the data entry window: page 0 offers the collections and a summary, and pages
 * 1 to 12 each edit the records of one collection. The constructor creates the controls, fills the
 * lookup tables by index and by name, connects the events and finally shows the pages whose tables
 * exist in the database; that order matters because each step reads what the previous ones stored.
 * One number serves as tab index, collection index and slot in definizioni() and m_caselle, so the
 * page order must agree everywhere. A tab change first passes the checks on the page being left,
 * then STAB_Click() displays the record or refreshes the summary.
 */
#include "entry/ui/frminserimento.h"
#include "entry/modifica.h"

#include "core/collezioni.h"
#include "core/statologin.h"
#include "entry/archivio.h"
#include "entry/ui/visualizzarecord.h"
#include "platform/comandi.h"
#include "platform/dao.h"
#include "platform/dialogs.h"
#include "platform/widgets/vista.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The window that Istanza() and Caricato() hand out. The constructor records the first window
// built and the destructor clears the pointer, so it is null whenever that window does not exist.
frmInserimento* s_istanza = nullptr;

const QString testoTooltipID = QStringLiteral(
    "Questa Codice (simile ma non uguale al Numero di Record visualizzato invece qui di sopra) è "
    "un numero identificativo univoco che viene assegnato automaticamente ad ogni oggetto membro "
    "di una Collezione.\r\n\r\nE' perciò ad es. possibile etichettare ed organizzare la propria "
    "raccolta di CD servendosi di questo apposito codice.");

// One row of a page's form. The label is UTF-8 text for u(), with "&" before its shortcut letter;
// max and righe go unchanged to the CasellaTesto constructor.
struct DefCasella {
    const char* etichetta;
    int max;
    CasellaTesto::Righe righe = CasellaTesto::UnaRiga;
};

constexpr auto Piu = CasellaTesto::PiuRighe;

// The text boxes of each collection page: label, maximum length (0: none), lines.
const std::vector<DefCasella>& definizioni(int indice) {
    // Built once, on the first call. Slot 0 is empty because page 0 has no record boxes, which
    // lets the collection number index the array directly. A row's position is the k handed to the
    // _Change handlers, and costruisciPagine() also singles out rows by number (6 for songs, 7 to
    // 9 for the address book, 0 and 7 for comics), so inserting or moving a row means updating
    // those places.
    static const std::array<std::vector<DefCasella>, 13> d = {{
        {},
        {{"&Titolo:", 255},
         {"&Artista:", 255},
         {"Al&bum:", 255},
         {"Au&tore:", 255},
         {"A&nno:", 4},
         {"&Note:", 255, Piu},
         {"Percorso &File MP3:", 255},
         {"&Durata (secondi)", 6}},
        {{"&Titolo:", 255},
         {"&Attori (separati da punto e virgola)", 255},
         {"&Regista:", 255},
         {"&Durata (minuti):", 4},
         {"&Anno:", 4},
         {"Immagine della &Locandina/Copertina", 255},
         {"&Trama:", 0, Piu},
         {"&Nazione d'origine:", 255},
         {"&Note:", 0, Piu}},
        {{"&Titolo:", 255},
         {"&Produttore:", 255},
         {"&Descrizione:", 0, Piu},
         {"&Note:", 255},
         {"&Anno:", 4},
         {"Immagine &Copertina", 255}},
        {{"&Paese:", 255},
         {"&Data:", 10},
         {"&Stato:", 255},
         {"&Note:", 0, Piu},
         {"&Immagine:", 255}},
        {{"&Paese emittente:", 255},
         {"&Valore legale:", 255},
         {"Valore &stimato:", 255},
         {"&Anno di emissione:", 4},
         {"&Materiale costituente:", 255},
         {"&Note:", 0, Piu},
         {"&Nome Valuta:", 255}},
        {{"&Nazione emittente:", 255},
         {"&Anno di emissione:", 255},
         {"&Valore legale:", 255},
         {"Valore &stimato:", 255},
         {"&Note:", 255},
         {"I&mmagine:", 255}},
        {{"&Tiratura (n° copie emesse)", 255},
         {"&Descrizione:", 0, Piu},
         {"&Nazione emittente:", 255},
         {"&Data scadenza:", 10},
         {"Im&magine:", 255}},
        {{"&Nome:", 255},
         {"&Cogome:", 255},
         {"&Età:", 3},
         {"&Indirizzo:", 255},
         {"Ci&ttà:", 255},
         {"&Provincia:", 2},
         {"C&AP:", 10},
         {"Ca&sa", 255},
         {"&Lavoro", 255},
         {"Cel&lulare", 255},
         {"&Email:", 255},
         {"&Note:", 0, Piu},
         {"&Web:", 255}},
        {{"Nome Collezione:", 255}, {"Immagine inerente la collezione selezionata:", 255}},
        {{"Titolo:", 255},
         {"Autore/i  (separati da punto e virgola)", 255},
         {"Editore:", 255},
         {"Anno:", 4},
         {"ISBN:", 50},
         {"Collana:", 255},
         {"Riassunto:", 0, Piu},
         {"Immagine Copertina:", 255}},
        {{"Titolo", 255},
         {"Luogo", 255},
         {"Data", 255},
         {"Immagine", 255},
         {"Descrizione", 0, CasellaTesto::PiuRigheSenzaBarra}},
        {{"Personaggio:", 0},
         {"Titolo:", 0},
         {"Genere:", 0},
         {"Data di Uscita:", 0},
         {"Numero:", 0},
         {"Casa Editrice:", 0},
         {"Disegnatore:", 0},
         {"Sceneggiatore:", 0},
         {"Prezzo Acquisto", 0},
         {"Prezzo di Mercato:", 0},
         {"Copertina:", 0},
         {"N° Pagine:", 0},
         {"N° Copie possedute", 0},
         {"Note", 0, Piu},
         {"Immagine:", 0}},
    }};
    // The index is not checked: it must lie between 0 and 12.
    return d[static_cast<size_t>(indice)];
}

QString u(const char* s) {
    // Captions such as "Età" and "N° Pagine" hold characters outside ASCII, so the conversion
    // names its encoding.
    return QString::fromUtf8(s);
}

// Layout positions are in twips; these are pixels.
int px(int twips) {
    // There are 1440 twips to the inch, so at 96 pixels to the inch a pixel is 15 twips: 1095
    // gives 73 and 3615 gives 241. The division drops any remainder.
    return twips / 15;
}

QIcon icona(QWidget* w, QStyle::StandardPixmap sp) {
    return w->style()->standardIcon(sp);
}

QToolButton* bottoneBarra(QWidget* parent, QStyle::StandardPixmap sp, const char* tooltip) {
    auto* b = new QToolButton(parent);
    b->setIcon(icona(parent, sp));
    b->setToolTip(u(tooltip));
    b->setAutoRaise(false);
    return b;
}

QPushButton* bottone(QWidget* parent, const char* caption, const char* tooltip = nullptr) {
    auto* b = new QPushButton(u(caption), parent);
    if (tooltip)
        b->setToolTip(u(tooltip));
    return b;
}

// Takes its width and height in twips, as in the layout, and converts them with px(). The box
// keeps that size whatever picture it gets, and scaled contents stretch the picture to fill it.
Immagine* figura(QWidget* parent, int larghezza, int altezza, const char* tooltip) {
    auto* i = new Immagine(parent);
    i->setFixedSize(px(larghezza), px(altezza));
    i->setScaledContents(true);
    i->setFrameShape(QFrame::Box);
    if (tooltip)
        i->setToolTip(u(tooltip));
    return i;
}

Immagine* trova(QWidget* parent, const char* tooltip) {
    auto* i = new Immagine(parent);
    i->setPixmap(icona(parent, QStyle::SP_FileDialogContentsView).pixmap(20, 20));
    i->setCursor(Qt::PointingHandCursor);
    if (tooltip)
        i->setToolTip(u(tooltip));
    return i;
}

// One option group in a frame; the buttons go into `out` by index.
QGroupBox* gruppo(QWidget* parent, const QString& titolo, const QStringList& captions,
                  std::vector<QRadioButton*>& out, int colonne = 1) {
    auto* frame = new QGroupBox(titolo, parent);
    auto* g = new QGridLayout(frame);
    // Rounded up so that the last column may be shorter: 11 captions in 2 columns give (11 + 2 -
    // 1) / 2 = 6 rows, and caption 7 lands in row 1 of column 1. With no captions the loop below
    // does not run, so the zero is never used as a divisor.
    const int perColonna = static_cast<int>((captions.size() + colonne - 1) / colonne);
    for (int i = 0; i < captions.size(); ++i) {
        auto* r = new QRadioButton(captions[i], frame);
        // Appended, so `out` must arrive empty for a button's index to equal its caption's
        // position. The buttons share the frame as parent, which is what makes them exclude one
        // another.
        out.push_back(r);
        g->addWidget(r, i % perColonna, i / perColonna);
    }
    return frame;
}

// Carries the parts of one rating control back to the page code: riquadro goes into the layout,
// while slider and valore are kept in members. The widgets belong to their Qt parents, so copying
// or dropping this struct frees nothing.
struct Valutazione {
    QSlider* slider;
    QLabel* valore;
    QWidget* riquadro;
};

Valutazione cursore(QWidget* parent, const char* caption) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    auto* titolo = new QLabel(u(caption), box);
    auto* riga = new QHBoxLayout;
    auto* s = new QSlider(Qt::Horizontal, box);
    s->setRange(0, 10);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(1);
    // The default page step of 10 would jump across the whole range in one go.
    s->setPageStep(1);
    titolo->setBuddy(s);
    // Starts at the slider's own initial value, so the two agree before any signal has been sent.
    // Nothing here links them afterwards: whoever changes or watches the slider has to update this
    // label.
    auto* lbl = new QLabel(QStringLiteral("0"), box);
    lbl->setMinimumWidth(20);
    auto* stella = new QLabel(box);
    stella->setPixmap(icona(box, QStyle::SP_DialogYesButton).pixmap(16, 16));
    riga->addWidget(s);
    riga->addWidget(lbl);
    riga->addWidget(stella);
    v->addWidget(titolo);
    v->addLayout(riga);
    return {s, lbl, box};
}

// A collection page: the text boxes on the left, the other controls on the right.
struct Pagina {
    QWidget* widget;
    QGridLayout* form;
    QVBoxLayout* lato;
    // The next free row of form. Code that places a widget without aggiungiRiga() must advance it
    // too, or the next row would land on the same cells.
    int riga = 0;
};

// The new tab takes the next free index, so the calls must follow the numbering of the
// collections, after page 0 has been added. addTab() gives the parentless widget to the tab
// control, and the two inner layouts belong to the outer one, which shares the width 3 to 2
// between them.
Pagina nuovaPagina(QTabWidget* stab, const QString& caption) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    auto* form = new QGridLayout;
    auto* lato = new QVBoxLayout;
    h->addLayout(form, 3);
    h->addLayout(lato, 2);
    stab->addTab(w, caption);
    return {w, form, lato};
}

// Creates a box and its label without placing them, so the caller decides where they go. The buddy
// link makes the label's shortcut letter move the focus to the editor. The CasellaTesto and its
// editor are separate children of `parent`: moving the editor into another frame later does not
// move the CasellaTesto.
CasellaTesto* casella(QWidget* parent, const DefCasella& d, QLabel** etichetta = nullptr) {
    auto* c = new CasellaTesto(d.max, d.righe, parent);
    auto* l = new QLabel(u(d.etichetta), parent);
    l->setBuddy(c->widget());
    if (etichetta)
        *etichetta = l;
    return c;
}

// The page is taken by reference because the row counter has to advance for the next call. Top
// alignment keeps the label beside the first line of a multi-line box.
void aggiungiRiga(Pagina& p, QLabel* etichetta, QWidget* w) {
    p.form->addWidget(etichetta, p.riga, 0, Qt::AlignTop);
    p.form->addWidget(w, p.riga, 1);
    ++p.riga;
}

} // namespace

// The common entry for handlers started by Qt signals or by the event filter in this window. A new
// connection should go through it as well, so that its failures are treated like those of the
// others.
void EseguiEvento(const std::function<void()>& gestore) {
    EseguiComando(gestore);
}

frmInserimento::frmInserimento(QWidget* parent) : QWidget(parent) {
    // Recorded before anything else runs: if code called during construction asked for Istanza()
    // while this was still null, a second window would be built.
    if (!s_istanza)
        s_istanza = this;
    setObjectName(QStringLiteral("frmInserimento"));
    setWindowTitle(QStringLiteral("Inserimento Dati"));
    // Closing destroys the window, and the destructor then clears s_istanza, so the next Istanza()
    // builds a fresh one. It also means a window must be created with new, not on the stack.
    setAttribute(Qt::WA_DeleteOnClose);

    // A window made smaller than its pages (tiled beside others, or in a small main window)
    // scrolls them; the record bar below them stays in view, never scrolled away.
    auto* v = new QVBoxLayout(PannelloScorrevole(this));
    STAB = new QTabWidget(this);
    STAB->tabBar()->setExpanding(false);
    v->addWidget(STAB, 1);

    // Must be the first tab: the pages added after it then get indexes 1 to 12, equal to their
    // collection numbers.
    auto* pagina0 = new QWidget;
    STAB->addTab(pagina0, NomeCollezione(0));
    costruisciPagina0(pagina0);
    costruisciPagine();
    costruisciBarraRecord();
    // The record bar sits outside the scrolling area, so it copies the side and bottom margins of
    // the pages' layout to line up with them. The top margin stays 0 because the window's layout
    // already puts its spacing there.
    const QMargins m = v->contentsMargins();
    m_sotto = new QVBoxLayout;
    m_sotto->setContentsMargins(m.left(), 0, m.right(), m.bottom());
    m_sotto->addWidget(FrameCollezioni);
    // The cast is not checked. It relies on PannelloScorrevole(this) having given the window a box
    // layout, and minimumSizeHint() relies on the same thing.
    static_cast<QBoxLayout*>(layout())->addLayout(m_sotto);

    // Off-page: the picture box the prints load pictures through.
    Pic1 = new QLabel(this);
    // It is in no layout, so if shown it would lie over the window's top left corner.
    Pic1->hide();

    // Holds the addresses of the members, indexed by collection number, so Caselle() sees whatever
    // the vectors contain at the time of the call. Slot 0 is null and Caselle() refuses index 0
    // before reaching it.
    m_caselle = {nullptr,    &txtCanzoni,  &txtFilm,     &txtGiochi,  &txtCartoline,
                 &txtMonete, &txtBolli,    &txtTelefono, &txtRubrica, &txtKinder,
                 &txtLibri,  &txtImmagini, &txtFumetti};
    // These tables by name copy the pointers as they are now, so the pages must already be built.
    // m_gruppi is different: it stores the addresses of the vectors and follows later changes to
    // them.
    m_spunte = {{"CheckFilm", CheckFilm},           {"CheckBiancoNero", CheckBiancoNero},
                {"CheckCartoline", CheckCartoline}, {"CheckBolli", CheckBolli},
                {"CheckBolli2", CheckBolli2},       {"CheckTelefono", CheckTelefono}};
    m_gruppi = {{"Option1", &Option1},
                {"OptionGenereCanzone", &OptionGenereCanzone},
                {"Option2", &Option2},
                {"OptionGenereFilm", &OptionGenereFilm},
                {"Option5", &Option5},
                {"OptionGenereGame", &OptionGenereGame},
                {"Option6", &Option6},
                {"OptionSex", &OptionSex},
                {"OptionFumetto", &OptionFumetto}};
    m_cursori = {{"sliderCanz", sliderCanz},
                 {"SliderFilm", SliderFilm},
                 {"SliderGiochi", SliderGiochi},
                 {"SliderLibri", SliderLibri}};
    m_etichette = {{"lblGiudizioCanzone", lblGiudizioCanzone},
                   {"lblGiudizioFilm", lblGiudizioFilm},
                   {"lblGiudizioGiochi", lblGiudizioGiochi},
                   {"lblGiudizioLibri", lblGiudizioLibri}};

    // The window as designed opens on the films page.
    STAB->setCurrentIndex(colFilm);
    // Set by hand because the tab signal is not connected yet. Moving collegaEventi() above this
    // point would run the page change logic in a half-prepared window.
    m_tabPrecedente = colFilm;

    collegaEventi();
    collegaEventiMedia();
    // Key preview: the window sees every key released in any of its controls.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // findChildren() leaves out the window itself, so it needs its own call. Controls created
    // after this point are not watched and would need the filter installed separately.
    installEventFilter(this);

    // A failure while loading is shown; the window itself still loads.
    EseguiEvento([&] { Form_Load(); });
}

frmInserimento::~frmInserimento() {
    // Only the recorded window clears the pointer; destroying another one must not make the
    // recorded window unreachable.
    if (s_istanza == this)
        s_istanza = nullptr;
}

frmInserimento& frmInserimento::Istanza() {
    // The result of new is dropped on purpose: the constructor stores itself in s_istanza. The
    // window is created without a parent and is not shown here, so the caller has to show it.
    if (!s_istanza)
        new frmInserimento;
    return *s_istanza;
}

frmInserimento* frmInserimento::Caricato() {
    // Null when no window exists. Use this instead of Istanza() to ask about the window without
    // creating it.
    return s_istanza;
}

void frmInserimento::Scarica() {
    // Destroys the window at once, without the close event that close() would send. With no window
    // this deletes a null pointer, which does nothing; afterwards Caricato() returns null, since
    // the destructor resets the pointer.
    delete s_istanza;
}

void frmInserimento::costruisciPagina0(QWidget* pagina) {
    auto* h = new QHBoxLayout(pagina);

    Frame8 = new QGroupBox(QStringLiteral("Categorie"), pagina);
    auto* f8 = new QVBoxLayout(Frame8);
    auto* titolo = new QWidget(Frame8);
    // The two labels inside are placed with move() and belong to no layout, so they give this
    // container no height of its own.
    titolo->setFixedHeight(26);
    // The group's title, drawn twice in two colours, the copies slightly offset.
    Label13 = new QLabel(QStringLiteral("Collezioni Disponibili"), titolo);
    Label13->setStyleSheet(QStringLiteral("color: #404040; font-weight: bold;"));
    Label13->move(2, 2);
    // Created second so that it is drawn over Label13: siblings stack in order of creation.
    // Swapping the two would put the grey copy on top of the coloured one.
    Label14 = new QLabel(QStringLiteral("Collezioni Disponibili"), titolo);
    Label14->setStyleSheet(QStringLiteral("color: #ff8080; font-weight: bold;"));
    Label14->move(0, 0);
    f8->addWidget(titolo);
    // The order is that of the collection numbers less one: ImageOK_Click() opens page i + 1 for
    // button i. A choice inserted here needs its page at the matching position.
    const QStringList scelte = {u("&Canzoni (cd, mc, mp3)"),
                                u("&Films (vhs, dvd)"),
                                u("Video&games (pc, consolle)"),
                                u("Car&toline"),
                                u("&Monete"),
                                u("Franco&bolli"),
                                u("Tessere &Telefoniche"),
                                u("Rubrica"),
                                u("Ovini &Kinder"),
                                u("&Libri"),
                                u("&Immagini"),
                                u("&Fumetti")};
    auto* griglia = new QGridLayout;
    for (int i = 0; i < scelte.size(); ++i) {
        auto* r = new QRadioButton(scelte[i], Frame8);
        Option1.push_back(r);
        // Two columns of six: button 7 goes to row 1 of column 1.
        griglia->addWidget(r, i % 6, i / 6);
    }
    // Button 7 is "Rubrica", which corresponds to page 8. One button is checked from the start, so
    // the OK picture has a choice to act on.
    Option1[7]->setChecked(true);
    f8->addLayout(griglia);
    ImageOK = new Immagine(Frame8);
    ImageOK->setPixmap(icona(this, QStyle::SP_DialogOkButton).pixmap(32, 32));
    ImageOK->setCursor(Qt::PointingHandCursor);
    f8->addWidget(ImageOK, 0, Qt::AlignRight);

    auto* destra = new QVBoxLayout;
    auto* alto = new QHBoxLayout;
    Image3 = new QLabel(pagina);
    Image3->setPixmap(icona(this, QStyle::SP_DirHomeIcon).pixmap(48, 48));
    Command7 = bottone(pagina, "RUBRICA", "Crea Rubrica");
    alto->addWidget(Image3);
    alto->addStretch();
    alto->addWidget(Command7);
    destra->addLayout(alto);
    // Created with no limit and read-only for the user; AggiornaTxtRecap() still writes to it from
    // code.
    txtRecap = new CasellaTesto(0, CasellaTesto::PiuRighe, pagina);
    txtRecap->setReadOnly(true);
    destra->addWidget(txtRecap->widget(), 1);
    Command2 = bottone(pagina, "ESCI");
    destra->addWidget(Command2, 0, Qt::AlignRight);

    h->addWidget(Frame8);
    h->addLayout(destra, 1);
}

void frmInserimento::costruisciBarraRecord() {
    FrameCollezioni = new QGroupBox(QStringLiteral("Gestione Dati"), this);
    auto* h = new QHBoxLayout(FrameCollezioni);
    cmdNewRecord = bottoneBarra(FrameCollezioni, QStyle::SP_FileIcon, "Aggiunge un Record");
    cmdDelRecord =
        bottoneBarra(FrameCollezioni, QStyle::SP_TrashIcon, "Elimina il Record Corrente");
    cmdInizio = bottoneBarra(FrameCollezioni, QStyle::SP_MediaSkipBackward, "Va al 1° Record");
    cmdPrevRecord =
        bottoneBarra(FrameCollezioni, QStyle::SP_MediaSeekBackward, "Va al Record precedente");
    txtRecord = new QLineEdit(QStringLiteral("0"), FrameCollezioni);
    txtRecord->setReadOnly(true);
    txtRecord->setToolTip(QStringLiteral("Numero di Record"));
    txtRecord->setAlignment(Qt::AlignCenter);
    // Gets no tooltip here, unlike the other controls of the bar: Form_Load() attaches the long
    // explanation through Tooltip.
    txtID = new QLineEdit(QStringLiteral("0"), FrameCollezioni);
    txtID->setReadOnly(true);
    txtID->setAlignment(Qt::AlignCenter);
    auto* numeri = new QVBoxLayout;
    numeri->addWidget(txtRecord);
    numeri->addWidget(txtID);
    cmdNextRecord =
        bottoneBarra(FrameCollezioni, QStyle::SP_MediaSeekForward, "Va al Record successivo");
    cmdFine = bottoneBarra(FrameCollezioni, QStyle::SP_MediaSkipForward, "Va all'ultimo Record");
    cmdRimuoviScheda = bottoneBarra(FrameCollezioni, QStyle::SP_DialogDiscardButton,
                                    "Elimina La Scheda Corrente ed i relativi Dati!");
    h->addWidget(cmdNewRecord);
    h->addWidget(cmdDelRecord);
    h->addWidget(cmdInizio);
    h->addWidget(cmdPrevRecord);
    h->addLayout(numeri);
    h->addWidget(cmdNextRecord);
    h->addWidget(cmdFine);
    h->addStretch();
    h->addWidget(cmdRimuoviScheda);
    // An explicit hide() survives the showing of the parent window, so the bar stays out of sight
    // until STAB_Click() shows it for a collection page. minimumSizeHint() tests this same state.
    FrameCollezioni->hide();
}

void frmInserimento::costruisciPagine() {
    const auto caselle = [&](Pagina& p, int indice, std::vector<CasellaTesto*>& out,
                             const std::function<bool(int, CasellaTesto*, QLabel*)>& altrove =
                                 nullptr) {
        // Creates the boxes of one page in table order. `altrove` may place a box itself and
        // return true; when it returns false, or is not given, the box gets an ordinary row of the
        // form.
        const auto& defs = definizioni(indice);
        for (int k = 0; k < static_cast<int>(defs.size()); ++k) {
            QLabel* l = nullptr;
            CasellaTesto* c = casella(p.widget, defs[static_cast<size_t>(k)], &l);
            // Stored before it is placed, so out[k] matches row k of the table even for boxes that
            // end up in another frame.
            out.push_back(c);
            if (!altrove || !altrove(k, c, l))
                aggiungiRiga(p, l, c->widget());
        }
    };

    // 1 Canzoni.
    {
        Pagina p = nuovaPagina(STAB, NomeCollezione(colCanzoni));
        // The MP3 file's path and buttons sit in a frame the medium buttons show or hide.
        Frame3 = new QGroupBox(p.widget);
        auto* f3 = new QGridLayout(Frame3);
        cmdBrowseCanzoni = bottone(Frame3, "...", "Cerca il File...");
        cmdEditTagID3 = bottoneBarra(Frame3, QStyle::SP_FileDialogDetailedView,
                                     "Modifica le Infomazioni contenute nei TAG ID3");
        cmdPlaySong = bottoneBarra(Frame3, QStyle::SP_MediaPlay, "Ascolta il Brano");
        cmdStopSuona =
            bottoneBarra(Frame3, QStyle::SP_MediaStop, "Arresta la riproduzione del Brano");
        // The buttons take row 2 of the frame because rows 0 and 1 are kept for the path's label
        // and box, which are added only when the boxes are created below.
        f3->addWidget(cmdBrowseCanzoni, 2, 0);
        f3->addWidget(cmdEditTagID3, 2, 1);
        f3->addWidget(cmdPlaySong, 2, 2);
        f3->addWidget(cmdStopSuona, 2, 3);
        caselle(p, colCanzoni, txtCanzoni, [&](int k, CasellaTesto* c, QLabel* l) {
            if (k != 6)
                return false;
            // Row 6 is the MP3 path. Label and editor become children of Frame3 so that hiding or
            // showing the frame takes them along with the buttons.
            l->setParent(Frame3);
            c->widget()->setParent(Frame3);
            f3->addWidget(l, 0, 0, 1, 4);
            f3->addWidget(c->widget(), 1, 0, 1, 4);
            // The frame takes the row the path would have had, across both columns. The counter is
            // advanced here because returning true skips aggiungiRiga().
            p.form->addWidget(Frame3, p.riga++, 0, 1, 2);
            return true;
        });

        // In "&R&&B" the doubled ampersand is a literal one: the button reads R&B and its shortcut
        // letter is R. The position in this list is the button's index in OptionGenereCanzone, so
        // 7 is "Other".
        auto* genere = gruppo(p.widget, QStringLiteral("Genere"),
                              {u("&Pop"), u("&Rock"), u("&Dance"), u("&Classica"), u("Blues"),
                               u("Rap"), u("&R&&B"), u("&Other")},
                              OptionGenereCanzone, 2);
        OptionGenereCanzone[7]->setToolTip(QStringLiteral("Genere non specificato"));
        auto* supp = gruppo(p.widget, QStringLiteral("Tipo Supporto"),
                            {u("&Mp3"), u("&CD"), u("M&C"), u("&Vinile")}, Option2, 2);
        const Valutazione c = cursore(p.widget, "&Giudizio (da 0 a 10)");
        sliderCanz = c.slider;
        lblGiudizioCanzone = c.valore;
        ImagePLAYlist = {trova(p.widget, "Trova Altra Musica dello stesso Artista"),
                         trova(p.widget, "Trova Altre Canzoni dello stesso Album")};
        cmdTreeviewMp3 = bottoneBarra(p.widget, QStyle::SP_DirOpenIcon,
                                      "Visualizza Riepilogo Collezione Musicale");
        auto* trovaRiga = new QHBoxLayout;
        trovaRiga->addWidget(ImagePLAYlist[0]);
        trovaRiga->addWidget(ImagePLAYlist[1]);
        trovaRiga->addStretch();
        trovaRiga->addWidget(cmdTreeviewMp3);
        p.lato->addWidget(genere);
        p.lato->addWidget(supp);
        p.lato->addWidget(c.riquadro);
        p.lato->addLayout(trovaRiga);
        p.lato->addStretch();
    }

    // 2 Film.
    {
        Pagina p = nuovaPagina(STAB, NomeCollezione(colFilm));
        caselle(p, colFilm, txtFilm);
        auto* genere = gruppo(p.widget, QStringLiteral("Genere"),
                              {u("&Thriller"), u("&Commedia"), u("&Sentimentale"), u("&Drammatico"),
                               u("&Storico"), u("&Avventura"), u("Se&xy"), u("&Horror"),
                               u("&Fantascienza"), u("&Guerra"), u("&Documentario")},
                              OptionGenereFilm, 2);
        auto* supp =
            gruppo(p.widget, QStringLiteral("Tipo Supporto"), {u("&VHS"), u("&DVD")}, Option5, 2);
        CheckFilm = new QCheckBox(QStringLiteral("Riscrivibile"), p.widget);
        CheckBiancoNero = new QCheckBox(QStringLiteral("&Bianco e Nero"), p.widget);
        const Valutazione c = cursore(p.widget, "Giudizio (da 0 a 10)");
        SliderFilm = c.slider;
        lblGiudizioFilm = c.valore;
        // 1095 twips each way make a preview 73 pixels square.
        ImageFilm = figura(p.widget, 1095, 1095, "Preview");
        ImageFilm->setFrameShape(QFrame::Box);
        ImageFilmPLS = trova(p.widget, "Trova altri Film dello stesso Regista");
        cmdBroweFilm = bottone(p.widget, "...");
        cmdScanFilm = bottone(p.widget, "scan", "Acquisisci da Scanner");
        auto* riga = new QHBoxLayout;
        riga->addWidget(ImageFilm);
        riga->addWidget(ImageFilmPLS);
        riga->addWidget(cmdBroweFilm);
        riga->addWidget(cmdScanFilm);
        riga->addStretch();
        p.lato->addWidget(genere);
        p.lato->addWidget(supp);
        p.lato->addWidget(CheckFilm);
        p.lato->addWidget(CheckBiancoNero);
        p.lato->addWidget(c.riquadro);
        p.lato->addLayout(riga);
        p.lato->addStretch();
    }

    // 3 VideoGiochi.
    {
        Pagina p = nuovaPagina(STAB, NomeCollezione(colVideoGiochi));
        caselle(p, colVideoGiochi, txtGiochi);
        auto* genere = gruppo(p.widget, QStringLiteral("Genere"),
                              {u("&Sparatutto"), u("Simula&zione"), u("&Arcade"), u("&Avventura"),
                               u("Strate&gico"), u("Spor&t"), u("&Other")},
                              OptionGenereGame, 2);
        // No column count is given, so both captions stay in a single column.
        auto* supp = gruppo(p.widget, QStringLiteral("Tipo Supporto"),
                            {u("&Consolle (Psx, Dreamcast....)"), u("&PC")}, Option6);
        const Valutazione c = cursore(p.widget, "&Giudizio (da 0 a 10)");
        SliderGiochi = c.slider;
        lblGiudizioGiochi = c.valore;
        ImageGiochi = figura(p.widget, 1095, 1215, "Preview");
        ImageGiochiPLS = trova(p.widget, "Trova altri Videogiochi dello stesso produttore");
        Command3 = bottone(p.widget, "...");
        cmdScanGame = bottone(p.widget, "scan", "Acquisisci da Scanner");
        auto* riga = new QHBoxLayout;
        riga->addWidget(ImageGiochi);
        riga->addWidget(ImageGiochiPLS);
        riga->addWidget(Command3);
        riga->addWidget(cmdScanGame);
        riga->addStretch();
        p.lato->addWidget(genere);
        p.lato->addWidget(supp);
        p.lato->addWidget(c.riquadro);
        p.lato->addLayout(riga);
        p.lato->addStretch();
    }

    // Pages whose other controls are a picture with its buttons and a find-similar picture.
    const auto figuraConBottoni = [&](Pagina& p, Immagine*& img, int l, int a, Immagine*& pls,
                                      const char* tooltipPls, QPushButton*& sfoglia,
                                      QPushButton*& scan) {
        // The results go out through references to the window's members, which collegaEventi() and
        // the lookup by name later depend on. l and a are width and height in twips: 3615 by 1935
        // becomes 241 by 129 pixels. The picture stands alone above the row of buttons instead of
        // sharing the row as on the film page.
        img = figura(p.widget, l, a, "Preview");
        pls = trova(p.widget, tooltipPls);
        sfoglia = bottone(p.widget, "...");
        scan = bottone(p.widget, "scan", "Acquisisci da Scanner");
        auto* riga = new QHBoxLayout;
        riga->addWidget(pls);
        riga->addWidget(sfoglia);
        riga->addWidget(scan);
        riga->addStretch();
        p.lato->addWidget(img);
        p.lato->addLayout(riga);
    };

    // 4 Cartoline.
    {
        Pagina p = nuovaPagina(STAB, NomeCollezione(colCartoline));
        caselle(p, colCartoline, txtCartoline);
        CheckCartoline = new QCheckBox(QStringLiteral("&Visitato di persona"), p.widget);
        p.lato->addWidget(CheckCartoline);
        figuraConBottoni(p, ImageCartoline, 3615, 1935, ImageCartolinePLS,
                         "Trova altre Cartoline dello stesso Stato", Command4, cmdScanCartoline);
        p.lato->addStretch();
    }

    // 5 Monete.
    {
        Pagina p = nuovaPagina(STAB, NomeCollezione(colMonete));
        caselle(p, colMonete, txtMonete);
        ImageMonetePLS = trova(p.widget, "Trova altre Monete dello stesso Paese");
        p.lato->addWidget(ImageMonetePLS);
        p.lato->addStretch();
    }

    // 6 Francobolli.
    {
        Pagina p = nuovaPagina(STAB, NomeCollezione(colFrancobolli));
        caselle(p, colFrancobolli, txtBolli);
        CheckBolli = new QCheckBox(QStringLiteral("Non &timbrato"), p.widget);
        CheckBolli2 = new QCheckBox(QStringLiteral("Completamente &integro"), p.widget);
        p.lato->addWidget(CheckBolli);
        p.lato->addWidget(CheckBolli2);
        figuraConBottoni(p, ImageBolli, 3615, 2175, ImageBolliPLS,
                         "Trova altri Francobolli della stessa Nazione", Command5, cmdScanBolli);
        p.lato->addStretch();
    }

    // 7 Schede Telefoniche.
    {
        Pagina p = nuovaPagina(STAB, NomeCollezione(colSchedeTelefoniche));
        caselle(p, colSchedeTelefoniche, txtTelefono);
        CheckTelefono = new QCheckBox(QStringLiteral("Solo per &Collezione"), p.widget);
        p.lato->addWidget(CheckTelefono);
        figuraConBottoni(p, ImageTelefono, 3255, 1935, ImageTelefonoPLS,
                         "Trova altre schede telefoniche della stessa Nazione", Command6,
                         cmdScanTelef);
        p.lato->addStretch();
    }

    // 8 Rubrica: the three telephone numbers sit in a frame of their own.
    {
        Pagina p = nuovaPagina(STAB, NomeCollezione(colRubrica));
        auto* telefoni = new QGroupBox(QString(15, QLatin1Char(' ')), p.widget);
        auto* ft = new QGridLayout(telefoni);
        auto* tel = new QLabel(telefoni);
        tel->setPixmap(icona(this, QStyle::SP_DriveNetIcon).pixmap(16, 16));
        // Spans the three rows the telephone numbers occupy, in the column to the right of their
        // boxes.
        ft->addWidget(tel, 0, 2, 3, 1, Qt::AlignTop);
        caselle(p, colRubrica, txtRubrica, [&](int k, CasellaTesto* c, QLabel* l) {
            // Rows 7 to 9 are the home, work and mobile numbers, and k - 7 turns them into rows 0
            // to 2 of the frame. The frame itself enters the form once, with the last of them:
            // boxes 0 to 6 have used form rows 0 to 6, so it takes row 7 and the email box follows
            // in row 8.
            if (k < 7 || k > 9)
                return false;
            l->setParent(telefoni);
            c->widget()->setParent(telefoni);
            ft->addWidget(l, k - 7, 0);
            ft->addWidget(c->widget(), k - 7, 1);
            if (k == 9)
                p.form->addWidget(telefoni, p.riga++, 0, 1, 2);
            return true;
        });
        auto* sesso = new QGroupBox(p.widget);
        auto* fs = new QHBoxLayout(sesso);
        // Index 0 is M and index 1 is F. The shared parent makes the two exclusive.
        OptionSex = {new QRadioButton(QStringLiteral("&M"), sesso),
                     new QRadioButton(QStringLiteral("&F"), sesso)};
        fs->addWidget(OptionSex[0]);
        fs->addWidget(OptionSex[1]);
        ImageRubricaPLS = trova(p.widget, "Trova altre Persone della stessa Provincia");
        LabelMail = new QLabel(QStringLiteral("SEND"), p.widget);
        lblWeb = new QLabel(QStringLiteral("VISITA"), p.widget);
        for (QLabel* link : {LabelMail, lblWeb}) {
            link->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
            link->setCursor(Qt::PointingHandCursor);
        }
        p.lato->addWidget(sesso);
        p.lato->addWidget(ImageRubricaPLS);
        p.lato->addWidget(LabelMail);
        p.lato->addWidget(lblWeb);
        p.lato->addStretch();
    }

    // 9 Ovini Kinder.
    {
        Pagina p = nuovaPagina(STAB, NomeCollezione(colOviniKinder));
        caselle(p, colOviniKinder, txtKinder);
        auto* titolo = new QLabel(QStringLiteral("Personaggi della Collezione:"), p.widget);
        ListKinder = new QListWidget(p.widget);
        // At most one character can be selected, since the rename acts on the selected item. The
        // ticks are independent of this: any number of items can be ticked.
        ListKinder->setSelectionMode(QAbstractItemView::SingleSelection);
        titolo->setBuddy(ListKinder);
        cmdKinder = bottone(p.widget, "Rinomina");
        ImageKinder = figura(p.widget, 6735, 1095, "Preview");
        cmdBrowseKinder = bottone(p.widget, "...");
        cmdScanOvini = bottone(p.widget, "scan", "Acquisisci da Scanner");
        // The page's two text boxes hold rows 0 and 1, so the title, the list and the picture take
        // rows 2, 3 and 4 across both columns.
        p.form->addWidget(titolo, p.riga++, 0, 1, 2);
        p.form->addWidget(ListKinder, p.riga++, 0, 1, 2);
        p.form->addWidget(ImageKinder, p.riga++, 0, 1, 2);
        auto* riga = new QHBoxLayout;
        riga->addWidget(cmdBrowseKinder);
        riga->addWidget(cmdScanOvini);
        riga->addStretch();
        p.lato->addWidget(cmdKinder);
        p.lato->addLayout(riga);
        p.lato->addStretch();
    }

    // 10 Libri.
    {
        Pagina p = nuovaPagina(STAB, NomeCollezione(colLibri));
        caselle(p, colLibri, txtLibri);
        const Valutazione c = cursore(p.widget, "Giudizio (da 0 a 10)");
        SliderLibri = c.slider;
        lblGiudizioLibri = c.valore;
        ImageLibri = figura(p.widget, 1335, 1695, "Preview");
        // Index 0 looks for the same author and index 1 for the same series; code using this
        // vector depends on that order.
        ImageLibriPLS = {trova(p.widget, "Trova altri Libri dello stesso Autore"),
                         trova(p.widget, "Trova altri Libri della stessa Collana")};
        cmdBrowseLibri = bottone(p.widget, "...");
        cmdScanLibri = bottone(p.widget, "scan", "Acquisisci da Scanner");
        auto* riga = new QHBoxLayout;
        riga->addWidget(ImageLibriPLS[0]);
        riga->addWidget(ImageLibriPLS[1]);
        riga->addWidget(cmdBrowseLibri);
        riga->addWidget(cmdScanLibri);
        riga->addStretch();
        p.lato->addWidget(c.riquadro);
        p.lato->addWidget(ImageLibri);
        p.lato->addLayout(riga);
        p.lato->addStretch();
    }

    // 11 Immagini.
    {
        Pagina p = nuovaPagina(STAB, NomeCollezione(colImmagini));
        caselle(p, colImmagini, txtImmagini);
        figuraConBottoni(p, ImageImmagini, 4095, 2415, ImageImmaginiPLS,
                         "Trova altre Immagini dello stesso Luogo", cmdBrowseImmagini,
                         cmdScanImmagini);
        // Replaces the "Preview" tooltip that figura() has just set.
        ImageImmagini->setToolTip(QStringLiteral("Click per AutoSize on/off"));
        p.lato->addStretch();
    }

    // 12 Fumetti.
    {
        Pagina p = nuovaPagina(STAB, NomeCollezione(colFumetti));
        caselle(p, colFumetti, txtFumetti);
        txtFumetti[0]->setToolTipText(
            QStringLiteral("Trova altri Fumetti dello stesso Personaggio"));
        txtFumetti[7]->setToolTipText(
            QStringLiteral("Trova altri Fumetti dello stesso Sceneggiatore"));
        auto* edizione = gruppo(p.widget, QStringLiteral("&Edizione"),
                                {u("&Originale"), u("&Ristampa")}, OptionFumetto, 2);
        ImageFumetti = figura(p.widget, 2055, 2415, "Preview");
        // The first and last get no tooltip: trova() skips a null one. The middle one is the
        // artist's.
        ImageFumettiPLS = {trova(p.widget, nullptr),
                           trova(p.widget, "Trova altri Fumetti dello stesso Disegnatore"),
                           trova(p.widget, nullptr)};
        cmdBrowseFumetti = bottone(p.widget, "...");
        cmdScanFumetti = bottone(p.widget, "scan", "Acquisisci da Scanner");
        auto* riga = new QHBoxLayout;
        for (Immagine* i : ImageFumettiPLS)
            riga->addWidget(i);
        riga->addWidget(cmdBrowseFumetti);
        riga->addWidget(cmdScanFumetti);
        riga->addStretch();
        p.lato->addWidget(edizione);
        p.lato->addWidget(ImageFumetti);
        p.lato->addLayout(riga);
        p.lato->addStretch();
    }
}

void frmInserimento::collegaEventi() {
    // By now the controls exist and m_caselle is filled, which the loop over Caselle() below
    // requires.
    CollegaSchede();
    connect(STAB, &QTabWidget::currentChanged, this, [this](int tab) {
        const int precedente = m_tabPrecedente;
        // Updated even when the handler stops just below, so that the next change knows which page
        // it came from. While the pages are being loaded, hiding tabs changes the current one by
        // itself, and that must start neither questions nor record display. A negative index means
        // that no tab is current.
        m_tabPrecedente = tab;
        if (m_caricamento || tab < 0)
            return;
        EseguiEvento([&] {
            // A page that has just been hidden cannot be returned to, so it is not checked. The
            // address page is checked at each departure, the others only when they hold unsaved
            // edits.
            if (precedente != tab && TabVisible(precedente) &&
                (precedente == colRubrica || ModificheInSospeso(precedente))) {
                // The page being left comes back while the address page's pending check and
                // the question about an unsaved edit run; either can keep it.
                const QSignalBlocker blocco(STAB);
                // The blocker keeps the two index changes in this block from calling this slot
                // again; the pages still switch on screen, since only the tab control's own
                // signals are held back.
                STAB->setCurrentIndex(precedente);
                m_tabPrecedente = precedente;
                // The second question is asked only if the first check passes. When either says
                // no, the tab and m_tabPrecedente both already stand at the old page, so returning
                // is enough to cancel the change.
                if (!VerificaInSospeso() || !LasciaPagina(precedente))
                    return;
                STAB->setCurrentIndex(tab);
                m_tabPrecedente = tab;
            }
            // Runs after the blocker has gone and with the new page current, because STAB_Click()
            // reads the page from Tab() and ignores its argument.
            STAB_Click(precedente);
        });
    });
    for (int indice = 1; indice <= NumeroCollezioni; ++indice) {
        // Each connection captures the collection and the position by value, since both loop
        // variables change afterwards. Change() also fires for texts set from code, so the _Change
        // handlers run then as well, not only while the user types.
        const auto& caselle = Caselle(indice);
        for (int k = 0; k < static_cast<int>(caselle.size()); ++k)
            connect(caselle[static_cast<size_t>(k)], &CasellaTesto::Change, this,
                    [this, indice, k] { EseguiEvento([&] { casellaCambiata(indice, k); }); });
    }
    // Ties a button to a member function without arguments. Taking QAbstractButton lets the same
    // helper serve the tool buttons of the record bar and the push buttons of the pages.
    const auto clic = [this](QAbstractButton* b, void (frmInserimento::*gestore)()) {
        connect(b, &QAbstractButton::clicked, this,
                [this, gestore] { EseguiEvento([&] { (this->*gestore)(); }); });
    };
    clic(cmdInizio, &frmInserimento::cmdInizio_Click);
    clic(cmdPrevRecord, &frmInserimento::cmdPrevRecord_Click);
    clic(cmdNextRecord, &frmInserimento::cmdNextRecord_Click);
    clic(cmdFine, &frmInserimento::cmdFine_Click);
    clic(cmdNewRecord, &frmInserimento::cmdNewRecord_Click);
    clic(cmdDelRecord, &frmInserimento::cmdDelRecord_Click);
    clic(cmdKinder, &frmInserimento::cmdKinder_Click);
    collegaScelte();
    connect(ImageOK, &Immagine::Click, this, [this] { EseguiEvento([&] { ImageOK_Click(); }); });
    connect(Command7, &QPushButton::clicked, this,
            [this] { EseguiEvento([&] { Command7_Click(); }); });
    connect(Command2, &QPushButton::clicked, this,
            [this] { EseguiEvento([&] { Command2_Click(); }); });
    collegaCaselle(); // the text boxes' focus, keys, mouse and checks
}

void frmInserimento::casellaCambiata(int indice, int k) {
    // Sends a text change to the handler of its page, with k as the box's row in definizioni(). A
    // new collection needs its own case: without one its changes would fall into the default and
    // be ignored.
    switch (indice) {
    case colCanzoni:
        return txtCanzoni_Change(k);
    case colFilm:
        return txtFilm_Change(k);
    case colVideoGiochi:
        return txtGiochi_Change(k);
    case colCartoline:
        return txtCartoline_Change(k);
    case colMonete:
        return txtMonete_Change(k);
    case colFrancobolli:
        return txtBolli_Change(k);
    case colSchedeTelefoniche:
        return txtTelefono_Change(k);
    case colRubrica:
        return txtRubrica_Change(k);
    case colOviniKinder:
        return txtKinder_Change(k);
    case colLibri:
        return txtLibri_Change(k);
    case colImmagini:
        return txtImmagini_Change(k);
    case colFumetti:
        return txtFumetti_Change(k);
    default:
        return;
    }
}

bool frmInserimento::eventFilter(QObject* watched, QEvent* event) {
    // The mouse events of an item view go to its viewport, not to the list widget, so this is the
    // object to compare with.
    if (ListKinder && watched == ListKinder->viewport() &&
        (event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonRelease)) {
        auto* m = static_cast<QMouseEvent*>(event);
        // A right click leaves the selection alone: the rename acts on the selected item.
        if (event->type() == QEvent::MouseButtonPress) {
            // Returning true keeps the press from the list, which would otherwise select the item
            // under the pointer.
            if (m->button() == Qt::RightButton)
                return true;
            // Cleared before the list handles this press, so if it is true at the matching release
            // it was set in between.
            m_kinderSceltoOra = false;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            // ListKinder_MouseUp() receives 1 for left, 2 for right and 4 for middle; other
            // buttons count as left. The modifier argument is passed as 0 whatever keys are held.
            const int bottone = m->button() == Qt::RightButton    ? 2
                                : m->button() == Qt::MiddleButton ? 4
                                                                  : 1;
            const QPointF p = m->position();
            EseguiEvento([&] {
                ListKinder_MouseUp(bottone, 0, static_cast<float>(p.x()),
                                   static_cast<float>(p.y()));
            });
            // The right release is withheld like its press, so the list never sees half a click.
            // The other releases go on to the list.
            return bottone == 2;
        }
    }
    if (event->type() == QEvent::KeyRelease && watched->isWidgetType()) {
        // A release not taken by a control travels up through its parents; handle it once,
        // where it arrived first.
        auto* ricevente = static_cast<QWidget*>(watched);
        // Qt passes the same event object from parent to parent, so an equal address together with
        // an ancestor of the last receiver means the same release travelling up. The address alone
        // would not do: a later event can reuse it. That is also why a repeat on the same widget
        // is taken as a new release.
        if (event == m_ultimoTasto && m_ultimoRicevente && ricevente != m_ultimoRicevente &&
            ricevente->isAncestorOf(m_ultimoRicevente))
            return QWidget::eventFilter(watched, event);
        m_ultimoTasto = event;
        m_ultimoRicevente = ricevente;
        auto* k = static_cast<QKeyEvent*>(event);
        // Holding a key down produces repeated releases; skipping them means that a held Page Down
        // moves by one record, when the key is finally let go.
        if (!k->isAutoRepeat()) {
            int codice = 0;
            switch (k->key()) {
            case Qt::Key_PageUp:
                codice = vbKeyPageUp;
                break;
            case Qt::Key_PageDown:
                codice = vbKeyPageDown;
                break;
            default:
                // Below 0x100 Qt's key codes are plain character codes, so A arrives as 65. Other
                // keys, such as the arrows and function keys, become 0, which Form_KeyUp()
                // ignores.
                codice = k->key() < 0x100 ? k->key() : 0;
            }
            const int shift = StatoModificatori(k->modifiers());
            EseguiEvento([&] { Form_KeyUp(codice, shift); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

QSize frmInserimento::minimumSizeHint() const {
    // Reserves room for the record bar while it is hidden, so that the minimum size already allows
    // for it when a collection page shows it. Once the bar is shown the layout counts it by
    // itself, and adding it again would count it twice.
    QSize m = QWidget::minimumSizeHint();
    if (!FrameCollezioni || !FrameCollezioni->isHidden() || !m_sotto)
        return m;
    // What the window's layout adds below the pages when the bar shows.
    const QSize barra =
        FrameCollezioni->minimumSizeHint().expandedTo(FrameCollezioni->minimumSize());
    const QMargins bordi = m_sotto->contentsMargins();
    // The bar goes below the pages, so widths are compared and heights added. With pages of 400 by
    // 300, a bar of 500 by 60, margins of 9 except 0 on top and a spacing of 6, the result is 518
    // by 375.
    m.setWidth(std::max(m.width(), barra.width() + bordi.left() + bordi.right()));
    m.rheight() += static_cast<const QBoxLayout*>(layout())->spacing() + bordi.top() +
                   barra.height() + bordi.bottom();
    return m;
}

// ---- tab control ----

int frmInserimento::Tab() const {
    return STAB->currentIndex();
}

bool frmInserimento::setTab(int tab) {
    // The handler for the tab change runs inside this call and may put the old page back, so the
    // caller learns from the result whether the page was really reached.
    STAB->setCurrentIndex(tab);
    return Tab() == tab;
}

int frmInserimento::Tabs() const {
    // Counts hidden pages too, so loops from 1 to Tabs() - 1 pass over all the collections, shown
    // or not.
    return STAB->count();
}

bool frmInserimento::TabVisible(int tab) const {
    return STAB->isTabVisible(tab);
}

void frmInserimento::setTabVisible(int tab, bool visible) {
    // Read before the change, since afterwards the two values would agree. During loading the
    // summary is left alone: Form_Load() writes it once after all the pages have been set.
    const bool cambia = STAB->isTabVisible(tab) != visible;
    STAB->setTabVisible(tab, visible);
    // The summary page counts the pages shown: a collection created by an import shows there.
    if (cambia && !m_caricamento && tab != 0)
        AggiornaTxtRecap();
}

QString frmInserimento::TabCaption(int tab) const {
    // The caption doubles as the name of the collection's table: loading matches it against the
    // database and apriCollezione() creates the table with it. Changing a caption therefore
    // changes which table the page stands for.
    return STAB->tabText(tab);
}

// ---- controls by name ----

CasellaTesto* frmInserimento::Casella(int indice, int k) const {
    // Gives null for an unknown collection as well as for a position out of range, because
    // Caselle() answers an unknown collection with an empty vector.
    const auto& c = Caselle(indice);
    return k >= 0 && k < static_cast<int>(c.size()) ? c[static_cast<size_t>(k)] : nullptr;
}

const std::vector<CasellaTesto*>& frmInserimento::Caselle(int indice) const {
    // Static so that there is an object to refer to after the function returns.
    static const std::vector<CasellaTesto*> vuoto;
    return indice >= 1 && indice <= NumeroCollezioni ? *m_caselle[static_cast<size_t>(indice)]
                                                     : vuoto;
}

QCheckBox* frmInserimento::Spunta(const QString& nome) const {
    // An unknown name gives null, as in Cursore() and Etichetta(), so callers using names from
    // elsewhere must test the result.
    return m_spunte.value(nome);
}

const std::vector<QRadioButton*>& frmInserimento::Gruppo(const QString& nome) const {
    static const std::vector<QRadioButton*> vuoto;
    // The table holds pointers to vectors, so an unknown name yields null here and becomes an
    // empty group for the caller.
    const auto* g = m_gruppi.value(nome);
    return g ? *g : vuoto;
}

QSlider* frmInserimento::Cursore(const QString& nome) const {
    return m_cursori.value(nome);
}

QLabel* frmInserimento::Etichetta(const QString& nome) const {
    return m_etichette.value(nome);
}

void frmInserimento::ImpostaOpzione(QRadioButton* bottone, bool valore) {
    // Checking a button, or clearing one that is already clear, works directly. Only clearing the
    // chosen one needs the detour below, which leaves the group with no choice at all.
    if (valore || !bottone->isChecked()) {
        bottone->setChecked(valore);
        return;
    }
    // A group's chosen button cannot be cleared directly.
    bottone->setAutoExclusive(false);
    bottone->setChecked(false);
    // Restored at once; otherwise choosing another button would no longer clear this one.
    bottone->setAutoExclusive(true);
}

// ---- Kinder list ----

namespace {
constexpr int ruoloSpunta = Qt::UserRole + 1; // the tick as last reported
}

void frmInserimento::ListKinderClear() {
    ListKinder->clear();
}

int frmInserimento::ListKinderAddItem(const QString& testo) {
    auto* item = new QListWidgetItem(testo);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    // Matches the unchecked state just set, so a new item starts with no tick change left to
    // report.
    item->setData(ruoloSpunta, false);
    // Added last: while the item belongs to no list, setting its state and data sends no
    // itemChanged signal. It goes to the end, so its index is the new count less one.
    ListKinder->addItem(item);
    return ListKinder->count() - 1;
}

void frmInserimento::ListKinderSetSelected(int indice, bool spuntato) {
    // "Selected" means the tick here, not the highlighted row. An index outside the list finds no
    // item and is ignored. The value under ruoloSpunta is not touched.
    if (QListWidgetItem* item = ListKinder->item(indice))
        item->setCheckState(spuntato ? Qt::Checked : Qt::Unchecked);
}

int frmInserimento::ListKinderListCount() const {
    return ListKinder->count();
}

QString frmInserimento::ListKinderList(int indice) const {
    // Out of range the item is null and the text comes back empty; ListKinderSelected() answers
    // false in the same case.
    const QListWidgetItem* item = ListKinder->item(indice);
    return item ? item->text() : QString();
}

bool frmInserimento::ListKinderSelected(int indice) const {
    const QListWidgetItem* item = ListKinder->item(indice);
    return item && item->checkState() == Qt::Checked;
}

// ---- loading, pages and summary ----

void frmInserimento::Form_Load() {
    // The pages come first because the summary counts only the visible ones.
    CaricaSchedeDaDatabase();
    AggiornaTxtRecap();
    Tooltip.Create(this);
    Tooltip.MaxTipWidth(240);
    Tooltip.DelayTime(FinestraTooltip::RitardoScomparsa, 20000);
    Tooltip.AddTool(txtID, testoTooltipID);
}

short frmInserimento::CaricaSchedeDaDatabase() {
    // While this is set, the tab handler starts no checks or record display and setTabVisible()
    // does not refresh the summary.
    m_caricamento = true;
    short n = 0;
    // All the collection pages are hidden first, so a page whose table is gone does not stay from
    // an earlier load. Page 0 is left out and remains visible.
    for (int i = 1; i < Tabs(); ++i)
        setTabVisible(i, false);
    PassaOltre<dao::DaoError>([&] {
        for (const dao::TableDef& td : DatabaseCorrente.TableDefs())
            for (int i = 1; i < Tabs(); ++i)
                if (td.Name == TabCaption(i)) {
                    setTabVisible(i, true);
                    ++n;
                }
    });
    m_caricamento = false;
    // Hiding the current page makes the tab control choose another, so the page to be left next is
    // taken from where it ended up.
    m_tabPrecedente = Tab();
    return n;
}

void frmInserimento::STAB_Click(int) {
    // The argument, the page left, is not used: the current page decides. Page 0 has no records,
    // so it gets a fresh summary and no record bar.
    const int t = Tab();
    if (t >= 1) {
        FrameCollezioni->show();
        VisualizzaRecord(t);
        setWindowTitle(QStringLiteral("Inserimento Dati - ") + TabCaption(t));
        cmdRimuoviScheda->setToolTip(QStringLiteral("Rimuove la Collezione ") + TabCaption(t));
    } else {
        AggiornaTxtRecap();
        FrameCollezioni->hide();
    }
}

void frmInserimento::AggiornaTxtRecap() {
    QString lista;
    int n = 0;
    for (int i = 1; i < Tabs(); ++i) {
        if (!TabVisible(i))
            continue;
        // Lines are numbered by visible page, not by collection: if only pages 2 and 8 are shown
        // they appear as 1 and 2. Each line brings its own break in front, because the heading
        // with the final count is put before the list afterwards.
        lista += QStringLiteral("\r\nRecord presenti nella Collezione %1 [%2] = %3")
                     .arg(n + 1)
                     .arg(TabCaption(i))
                     .arg(ContaRecordCollezione(i));
        ++n;
    }
    // CasellaTesto::setText() leaves a multi-line box alone when the text is unchanged. Emptying
    // it first forces the text to be set again, which also resets the cursor position.
    txtRecap->setText(QString());
    txtRecap->setText(QStringLiteral("Collezioni create = %1").arg(n) + lista);
}

namespace {

// Shows a collection's page, creating its table first when it does not exist; a table
// the engine refuses is reported and its page stays hidden.
bool apriCollezione(frmInserimento& f, int k) {
    if (!f.TabVisible(k)) {
        const QString nome = f.TabCaption(k);
        try {
            CreaTabellaCollezione(k, nome);
        } catch (const dao::DaoError& e) {
            dialogs::MsgBox(QStringLiteral("Impossibile creare la Collezione %1:\r\n%2")
                                .arg(nome, e.Description()),
                            dialogs::vbCritical, QStringLiteral("Errore..."));
            // Returns before the page is made visible, so a visible page has its table behind it.
            return false;
        }
        f.setTabVisible(k, true);
    }
    // The result is ignored, since the user may choose to stay on a page with pending edits.
    // Returning true therefore means that the collection exists and its page is visible, not that
    // it is the current one.
    f.setTab(k);
    return true;
}

} // namespace

void frmInserimento::ImageOK_Click() {
    // Looks for the checked button; if there is none the index reaches the size and nothing
    // happens. The starting choice, 7, opens page 8, the address book.
    int i = 0;
    while (i < static_cast<int>(Option1.size()) && !Option1[static_cast<size_t>(i)]->isChecked())
        ++i;
    if (i >= static_cast<int>(Option1.size()))
        return;
    apriCollezione(*this, i + 1);
}

void frmInserimento::Command7_Click() {
    // When the table cannot be created the message has already been shown, and the window is not
    // brought to the front.
    if (!apriCollezione(*this, colRubrica))
        return;
    show();
    raise();
    activateWindow();
}

void frmInserimento::Command2_Click() {
    // With WA_DeleteOnClose, Qt schedules the deletion for later, so the click handler still
    // finishes on a living window.
    close();
}

void frmInserimento::Form_KeyUp(int KeyCode, int) {
    // Page 0 has no records to move through. The second argument, the modifier state, is ignored,
    // so Page Up and Page Down act the same with Shift or Ctrl held. The caller already runs this
    // inside EseguiEvento(), so the handlers are called directly.
    if (Tab() == 0)
        return;
    if (KeyCode == vbKeyPageUp)
        cmdPrevRecord_Click();
    else if (KeyCode == vbKeyPageDown)
        cmdNextRecord_Click();
}
