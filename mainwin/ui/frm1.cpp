/*
 * Runs the main window: it builds the menus and the toolbar, hosts the child windows in an MDI
 * area and hands each command to the import, export, print, backup or restore code. Commands
 * arrive from menu items, shortcuts and buttons through one error handler and end in the
 * mnu..._Click methods. These share the index of the current collection, which recordsetPagina and
 * the imports set, and the file and filter last chosen for an export. MDIForm_Load needs the
 * user's settings section and file name to be known already. On closing, the windows that use the
 * data go first, then the recordsets, then the database.
 */
#include "mainwin/ui/frm1.h"

#include "core/collezioni.h"
#include "core/databaseutente.h"
#include "core/impostazioni.h"
#include "core/recordsetcollezione.h"
#include "core/statologin.h"
#include "core/ui/frmabout.h"
#include "core/ui/frmopzioni.h"
#include "core/ui/frmupdate.h"
#include "core/ui/utilitafinestre.h"
#include "core/utilita.h"
#include "core/versione.h"
#include "entry/archivio.h"
#include "entry/conversioni.h"
#include "entry/ui/frminserimento.h"
#include "entry/ui/visualizzarecord.h"
#include "exchange/esportazione.h"
#include "exchange/pubblicazione.h"
#include "exchange/sitohtml.h"
#include "exchange/ui/formftp.h"
#include "exchange/ui/importazioni.h"
#include "mainwin/backup.h"
#include "platform/audio.h"
#include "platform/comandi.h"
#include "platform/dialogs.h"
#include "platform/instance.h"
#include "platform/widgets/vista.h"
#include "search/risultatiricerca.h"
#include "search/ui/frmfind.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <cmath>
#include <type_traits>

using namespace dialogs;

namespace {

// The window that the callbacks without an object reach. The constructor sets it and the
// destructor clears it, so it is null while no main window exists.
frm1* g_istanza = nullptr;

constexpr double Twip = 15.0; // twips per pixel

// Whole pixels times 15 divide back exactly in pixelDaTwip, so a saved size is read back
// unchanged: 67 pixels become "1005" and then 67 again.
QString testoTwip(int pixel) {
    return QString::number(pixel * static_cast<int>(Twip));
}

// Rounds to the nearest pixel: "1000" is 66.67 and gives 67. Text that is not a number takes the
// default, which is in twips too.
int pixelDaTwip(const QString& testo, double predefinito) {
    bool ok = false;
    const float v = testo.trimmed().toFloat(&ok);
    return static_cast<int>(std::lround((ok ? v : predefinito) / Twip));
}

// Started programs live in the program folder; an installation whose program folder is
// the user's data folder keeps them beside this executable.
QString percorsoEseguibile(const QString& nome) {
    QString nelProgramma = PercorsoProgramma + nome;
    if (QFileInfo(nelProgramma).isExecutable())
        return nelProgramma;
    // This path is returned without a test, so a program missing from both folders shows up as a
    // start that fails.
    return QCoreApplication::applicationDirPath() + "/" + nome;
}

// The switch names every format, so that a new one stands out here. SitoHtml shares the HTML case,
// although esporta writes the site itself before it gets this far.
FormatoEsportazione formatoFile(FormatoComando formato) {
    switch (formato) {
    case FormatoComando::Html:
    case FormatoComando::SitoHtml:
        return FormatoEsportazione::Html;
    case FormatoComando::Rtf:
        return FormatoEsportazione::Rtf;
    case FormatoComando::Xls:
        return FormatoEsportazione::Xls;
    case FormatoComando::Testo:
        break;
    }
    return FormatoEsportazione::Testo;
}

AmbitoEsportazione ambitoFile(AmbitoComando ambito) {
    return ambito == AmbitoComando::Collezione ? AmbitoEsportazione::Collezione
           : ambito == AmbitoComando::Record   ? AmbitoEsportazione::Record
                                               : AmbitoEsportazione::Ricerca;
}

// The size a child window was last given to follow its controls. Where its size differs
// from it, the user or an arrangement chose that size, which is left alone.
constexpr const char* DimensioneData = "velmoraDimensioneData";

// A child window whose controls ask for more grows to its natural size as far as the
// area's visible part allows (a side cut by the area keeps room for the scroll bar that
// reaches the rest); it is never left smaller than its minimum.
void seguiContenuto(QMdiSubWindow* s, const QMdiArea* area) {
    QSize d = s->size();
    // A hidden child is only held to its minimum size; growing to its natural size waits for a
    // layout request that arrives while it is visible.
    if (s->isVisible()) {
        const QSize propria = s->sizeHint().expandedTo(s->minimumSizeHint());
        const QSize spazio = area->viewport()->size();
        // On the first call nothing has been recorded yet, so the present size stands in for it
        // and both sides are free to grow.
        const QVariant data = s->property(DimensioneData);
        const QSize prima = data.isValid() ? data.toSize() : d;
        const int barra = s->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, s);
        QSize voluta = propria;
        // A side cut by the area makes a scroll bar appear across the other side, which must widen
        // by as much. With a natural size of 700x900, an area of 800x600 and a bar of 16, the
        // result is 716x900, cut to 716x600 below.
        if (propria.height() > spazio.height())
            voluta.rwidth() += barra;
        if (propria.width() > spazio.width())
            voluta.rheight() += barra;
        voluta = voluta.boundedTo(spazio);
        QSize nuova = prima;
        // Each side is judged by itself: a user who changed the width still gets a height that
        // follows the controls. A side only grows here, as the larger of present and wanted size
        // is taken.
        if (d.width() == prima.width()) {
            d.setWidth(std::max(d.width(), voluta.width()));
            nuova.setWidth(d.width());
        }
        if (d.height() == prima.height()) {
            d.setHeight(std::max(d.height(), voluta.height()));
            nuova.setHeight(d.height());
        }
        // For a side left alone this keeps the earlier recorded value, not the present one, so the
        // side goes on counting as the user's choice at the next call.
        s->setProperty(DimensioneData, nuova);
    }
    d = d.expandedTo(s->minimumSizeHint());
    if (d != s->size())
        s->resize(d);
}

// The AvviaProgramma hook, when set, takes the place of the real start. Otherwise the program runs
// detached, with the program folder as its working directory. `pid` may be null for a caller that
// does not need the process number.
bool avvia(const QString& programma, qint64* pid) {
    if (frm1::AvviaProgramma)
        return frm1::AvviaProgramma(programma, pid);
    return QProcess::startDetached(programma, {}, PercorsoProgramma, pid);
}

} // namespace

frm1::frm1(QWidget* parent)
    : QMainWindow(parent), m_mdi(new QMdiArea(this)),
      m_stampa(std::make_unique<ImpostazioneStampa>()) {
    g_istanza = this;
    // Closing must not destroy the object: closeEvent still emits Chiuso after the unload, and its
    // receivers may look at the window.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCentralWidget(m_mdi);
    // Children larger than the frame scroll instead of growing it.
    m_mdi->setMinimumSize(1, 1);
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The menu must exist before the toolbar, which copies the enabled state of mnuCddb.
    costruisciMenu();
    costruisciToolbar();
    // Back to the entry window on its summary page (after an import, say): the counts are
    // read again.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* s) {
        // Activation also reports a null frame when no child is active. The counts are read again
        // only when the entry window stands on page 0, its summary.
        frmInserimento* entry = frmInserimento::Caricato();
        if (s && entry && s->widget() == entry && entry->Tab() == 0)
            EseguiEvento([entry] { entry->AggiornaTxtRecap(); });
    });
    // Panels are numbered from 1 outside this class, so m_pannelli[0] is panel 1, the one that
    // takes the free width.
    for (int i = 0; i < 2; ++i) {
        m_pannelli[i] = new QLabel(this);
        m_pannelli[i]->setMinimumWidth(i == 0 ? 160 : 100);
        // A QLabel has no click signal; eventFilter picks the mouse release up instead.
        m_pannelli[i]->installEventFilter(this);
        statusBar()->addWidget(m_pannelli[i], i == 0 ? 1 : 0);
    }
    // The entry window reaches the status bar through this callback. It looks g_istanza up at each
    // call instead of holding `this`, so a text sent when there is no main window is dropped.
    frmInserimento::SBAR = [](int pannello, const QString& testo) {
        if (g_istanza)
            g_istanza->SBAR(pannello, testo);
    };
    // Without a main window the acquisition counts as cancelled and gives back an empty string.
    frmInserimento::ACQUISISCI = [](bool& annullato, QString& errore) {
        annullato = !g_istanza;
        return g_istanza ? g_istanza->ACQUISISCI(annullato, &errore) : QString();
    };
}

frm1::~frm1() {
    // The test matters when a newer window has taken over: destroying the older one must not cut
    // off the callbacks the newer one installed.
    if (g_istanza == this) {
        g_istanza = nullptr;
        frmInserimento::SBAR = nullptr;
        frmInserimento::ACQUISISCI = nullptr;
    }
}

frm1* frm1::Istanza() {
    return g_istanza;
}

void frm1::costruisciMenu() {
    // Every command, from its menu item or its shortcut, runs under the handler that reports
    // an error in a box.
    auto voce = [this](QMenu* menu, const QString& testo, auto slot,
                       const QKeySequence& tasto = {}) {
        QAction* a = menu->addAction(testo);
        if (!tasto.isEmpty())
            a->setShortcut(tasto);
        // Both kinds of slot, a method of this class or a lambda, become one std::function. The
        // connection keeps its own copy, as the local one ends with this call.
        std::function<void()> comando;
        // The choice has to be made at compile time: the ->* call would not compile for a lambda.
        if constexpr (std::is_member_function_pointer_v<decltype(slot)>)
            comando = [this, slot] { (this->*slot)(); };
        else
            comando = slot;
        connect(a, &QAction::triggered, this, [comando] { EseguiComando(comando); });
        return a;
    };
    // No handler is connected, and Qt does not fire the shortcut of a disabled action, so neither
    // the item nor its key does anything.
    auto spenta = [](QMenu* menu, const QString& testo, const QKeySequence& tasto = {}) {
        QAction* a = menu->addAction(testo);
        a->setShortcut(tasto);
        a->setEnabled(false); // its window is not available in this version
        return a;
    };

    mnuEsegui = menuBar()->addMenu(QStringLiteral("&Esegui"));
    // The search window gets two callbacks, one that puts a widget into an MDI frame and one that
    // arranges the children, in place of a reference to this class.
    mnuTrova = voce(
        mnuEsegui, QStringLiteral("Ricerca Avanzata"),
        [this] {
            frmFind::Mostra(
                m_mdi, [this](QWidget* w) { return Ospita(w); }, [this](int c) { Arrange(c); });
        },
        Qt::Key_F3);
    mnuInserimento = voce(mnuEsegui, QStringLiteral("Inserimento Dati"),
                          &frm1::mnuInserimento_Click, QKeySequence(Qt::CTRL | Qt::Key_D));
    mnuPLUS =
        voce(mnuEsegui, QStringLiteral("PLUS - Collezioni Personalizzate"), &frm1::mnuPLUS_Click);
    mnuEsegui->addSeparator();
    mnuInserimentoDatiRubrica =
        voce(mnuEsegui, QStringLiteral("Rubrica"), &frm1::mnuInserimentoDatiRubrica_Click);
    mnuStampa = mnuEsegui->addMenu(QStringLiteral("&Stampa"));
    mnuStampaRecord =
        voce(mnuStampa, QStringLiteral("Stampa Record"), &frm1::mnuStampaRecord_Click);
    mnuStampaRicerca =
        voce(mnuStampa, QStringLiteral("Stampa Ricerca"), &frm1::mnuStampaRicerca_Click);
    mnuStampaCollezione =
        voce(mnuStampa, QStringLiteral("Stampa Collezione"), &frm1::mnuStampaCollezione_Click);
    mnuEsporta = mnuEsegui->addMenu(QStringLiteral("&Esporta"));
    mnuEsportaCollezione =
        voce(mnuEsporta, QStringLiteral("Esporta Collezione"), &frm1::mnuEsportaCollezione_Click);
    mnuEsportaRicerca =
        voce(mnuEsporta, QStringLiteral("Esporta Ricerca"), &frm1::mnuEsportaRicerca_Click);
    mnuEsportaRecord =
        voce(mnuEsporta, QStringLiteral("Esporta Record"), &frm1::mnuEsportaRecord_Click);
    for (QAction* a : {mnuStampaRecord, mnuStampaRicerca, mnuStampaCollezione, mnuEsportaCollezione,
                       mnuEsportaRicerca, mnuEsportaRecord})
        a->setEnabled(false); // until their submenu opens over a window they act on
    // The states are worked out each time a submenu opens, from the child window current at that
    // moment, so no change of window or page has to update them.
    connect(mnuStampa, &QMenu::aboutToShow, this, &frm1::mnuStampa_Click);
    connect(mnuEsporta, &QMenu::aboutToShow, this, &frm1::mnuEsporta_Click);
    mnuEsegui->addSeparator();
    mnuBackup = voce(mnuEsegui, QStringLiteral("&Backup"), &frm1::mnuBackup_Click);
    mnuRestore = voce(mnuEsegui, QStringLiteral("&Restore"), &frm1::mnuRestore_Click);
    mnuEuroConvertitore =
        voce(mnuEsegui, QStringLiteral("&Euro Convertitore"), &frm1::mnuEuroConvertitore_Click);
    mnuEsegui->addSeparator();
    mnuUploadFTP =
        voce(mnuEsegui, QStringLiteral("&Pubblica su Internet"), &frm1::mnuUploadFTP_Click);

    mnuImport = menuBar()->addMenu(QStringLiteral("&Importa"));
    mnuImportaCanzoni = mnuImport->addMenu(QStringLiteral("Importa Canzoni"));
    mnuImportaCDPlayer = voce(mnuImportaCanzoni, QStringLiteral("Importa da CDPlayer.ini"),
                              &frm1::mnuImportaCDPlayer_Click);
    // FinestraCDDB is tested once, while the menu is built. It must be set before the window is
    // constructed, or this item is made without a handler.
    mnuCddb = FinestraCDDB
                  ? voce(mnuImportaCanzoni, QStringLiteral("Importa CD Audio mediante Cddb"),
                         &frm1::mnuCddb_Click)
                  : spenta(mnuImportaCanzoni, QStringLiteral("Importa CD Audio mediante Cddb"));
    // The same holds for ApriImportazioneMp3: set later, it would not connect this item. The
    // shortcut is shown in both cases.
    mnuImportaMp3 =
        ApriImportazioneMp3
            ? voce(mnuImportaCanzoni, QStringLiteral("Importazione Automatica file MP3"),
                   &frm1::mnuImportaMp3_Click, QKeySequence(Qt::CTRL | Qt::Key_M))
            : spenta(mnuImportaCanzoni, QStringLiteral("Importazione Automatica file MP3"),
                     QKeySequence(Qt::CTRL | Qt::Key_M));
    mnuImportaImmaginiALL = mnuImport->addMenu(QStringLiteral("Importa Immagini"));
    mnuImportaImmagini = voce(mnuImportaImmaginiALL, QStringLiteral("Importa Immagini da Disco"),
                              &frm1::mnuImportaImmagini_Click);
    mnuImportaImmaginiALL->addSeparator();
    mnuAcquisisciImmaginiAll =
        mnuImportaImmaginiALL->addMenu(QStringLiteral("Acquisisci da Scanner o Cam"));
    mnuAcquisisciImmaginiSRC = voce(mnuAcquisisciImmaginiAll, QStringLiteral("Seleziona Sorgente"),
                                    &frm1::mnuAcquisisciImmaginiSRC_Click);
    mnuAcquisisciImmagini =
        voce(mnuAcquisisciImmaginiAll, QStringLiteral("Procedi con l'acquisizione"),
             &frm1::mnuAcquisisciImmagini_Click);
    mnuImportaRubricaWin = voce(mnuImport, QStringLiteral("Importa Rubrica di Windows"),
                                &frm1::mnuImportaRubricaWin_Click);
    mnuImport->addSeparator();
    mnuImportaArchiviodaFile = voce(mnuImport, QStringLiteral("Importa Archivio da File"),
                                    &frm1::mnuImportaArchiviodaFile_Click);

    mnuWindow = menuBar()->addMenu(QStringLiteral("&Finestra"));
    mnuOpzioni = voce(mnuWindow, QStringLiteral("&Opzioni"), &frm1::mnuOpzioni_Click);
    mnuWindow->addSeparator();
    mnuWindowArrangeIcons =
        voce(mnuWindow, QStringLiteral("Disponi Icone"), [this] { Arrange(3); });
    mnuWindowTileVertical =
        voce(mnuWindow, QStringLiteral("Disponi verticalmente"), [this] { Arrange(2); });
    mnuWindowTileHorizontal =
        voce(mnuWindow, QStringLiteral("Diponi orizzontalmente"), [this] { Arrange(1); });
    mnuWindowCascade = voce(mnuWindow, QStringLiteral("Sovrapponi"), [this] { Arrange(0); });
    // The list of open windows is rebuilt when the menu opens, so opening or closing a child needs
    // no update here.
    connect(mnuWindow, &QMenu::aboutToShow, this, &frm1::aggiornaElencoFinestre);

    mnuhelp = menuBar()->addMenu(QStringLiteral("&?"));
    mnuAbout = voce(mnuhelp, QStringLiteral("About"), &frm1::mnuAbout_Click);
    mnuGuida = voce(mnuhelp, QStringLiteral("Help"), &frm1::mnuGuida_Click, Qt::Key_F1);
    mnuhelp->addSeparator();
    mnuAggiornaVelmora =
        voce(mnuhelp, QStringLiteral("Ricerca nuove Versioni"), &frm1::mnuAggiornaVelmora_Click);
}

void frm1::costruisciToolbar() {
    Toolbar1 = addToolBar(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    // `chiave` ties a row to its command: it is the action's object name, its key in
    // PulsantiToolbar and the word that Toolbar1_ButtonClick compares. A key changed here must
    // change there too.
    struct Pulsante {
        const char* chiave;
        const char* tip;
        QStyle::StandardPixmap icona;
    };
    const Pulsante pulsanti[] = {
        {"importa", " Importa un archivio da File... ", QStyle::SP_DialogOpenButton},
        {"esporta", "Esporta Database", QStyle::SP_DialogSaveButton},
        {"importacd", " Importa i titoli dei brani del tuo CD audio ", QStyle::SP_DriveCDIcon},
        {"importamp3", " Importa gli MP3 presenti sul tuo Hard disk.... ", QStyle::SP_MediaVolume},
        {"importaimmagini", " Importa Immagini da Hard disk... ", QStyle::SP_DirIcon},
        {"inserimentodati", " Apre la finestra Principale del programma! ", QStyle::SP_FileIcon},
        {"trova", " Ricerca tra le tue Collezioni... ", QStyle::SP_FileDialogContentsView},
        {"rubrica", " Apre la Rubrica ", QStyle::SP_FileDialogInfoView},
        {"backup", "Esegui Backup", QStyle::SP_DriveHDIcon},
        {"restore", "Ripristina Backup", QStyle::SP_BrowserReload},
        {"opzioni", " Opzioni... ", QStyle::SP_FileDialogDetailedView},
        {"help", " Help! ", QStyle::SP_DialogHelpButton},
    };
    int n = 0;
    for (const Pulsante& p : pulsanti) {
        const QString chiave = QString::fromLatin1(p.chiave);
        QAction* a = Toolbar1->addAction(style()->standardIcon(p.icona), QString());
        a->setToolTip(QString::fromUtf8(p.tip));
        a->setObjectName(chiave);
        // The connected lambda holds its own copy of the key, since the loop's variable is gone by
        // the time the button is pressed.
        connect(a, &QAction::triggered, this,
                [this, chiave] { EseguiComando([&] { Toolbar1_ButtonClick(chiave); }); });
        PulsantiToolbar[chiave] = a;
        // Separators follow the 5th, 8th and 10th button, giving groups of 5, 3, 2 and 2. A button
        // added in the table shifts these positions. The increment is done before the later
        // comparisons, as || evaluates from left to right.
        if (++n == 5 || n == 8 || n == 10)
            Toolbar1->addSeparator();
    }
    // Buttons whose commands are not available in this version.
    for (const char* k : {"importacd", "importamp3"})
        PulsantiToolbar[QString::fromLatin1(k)]->setEnabled(false);
    PulsantiToolbar[QStringLiteral("importacd")]->setEnabled(mnuCddb->isEnabled());
    PulsantiToolbar[QStringLiteral("importamp3")]->setEnabled(
        static_cast<bool>(ApriImportazioneMp3));
}

// Calls the menu's methods directly, because the button's connection already runs under the error
// handler. The search goes through its action instead, as its command is a lambda and not a
// method. An unknown key does nothing, and "esporta" means the whole collection on show.
void frm1::Toolbar1_ButtonClick(const QString& chiave) {
    const QString k = chiave.toLower();
    if (k == QLatin1String("inserimentodati"))
        mnuInserimento_Click();
    else if (k == QLatin1String("rubrica"))
        mnuInserimentoDatiRubrica_Click();
    else if (k == QLatin1String("opzioni"))
        mnuOpzioni_Click();
    else if (k == QLatin1String("help"))
        mnuGuida_Click();
    else if (k == QLatin1String("trova"))
        mnuTrova->trigger();
    else if (k == QLatin1String("importacd") && FinestraCDDB)
        mnuCddb_Click();
    else if (k == QLatin1String("importa"))
        mnuImportaArchiviodaFile_Click();
    else if (k == QLatin1String("importaimmagini"))
        mnuImportaImmagini_Click();
    else if (k == QLatin1String("importamp3"))
        mnuImportaMp3_Click();
    else if (k == QLatin1String("esporta"))
        esporta(AmbitoComando::Collezione, paginaCorrente());
    else if (k == QLatin1String("backup"))
        mnuBackup_Click();
    else if (k == QLatin1String("restore"))
        mnuRestore_Click();
}

void frm1::MDIForm_Load() {
    ScriviImpostazione(SezioneSettings, QStringLiteral("versione"),
                       QString::number(::VersioneMaggiore));
    ScriviImpostazione(SezioneSettings, QStringLiteral("subversione"),
                       QString::number(::VersioneMinore));
    // The folder is stored without its final slash, but the root "/" stays as it is, or it would
    // become an empty path.
    QString cartella = PercorsoProgramma;
    if (cartella.size() > 1 && cartella.endsWith('/'))
        cartella.chop(1);
    ScriviImpostazione(SezioneSettings, QStringLiteral("installpath"), cartella);

    const QString sezione = SezioneUtente();
    // Done before the window is first shown, so ImpostaPrimoPiano has no visible window to show
    // again.
    if (ValoreNumerico(LeggiImpostazione(sezione, QStringLiteral("PrimoPiano"), "0")) != 0)
        ImpostaPrimoPiano(true);
    const int x = pixelDaTwip(LeggiImpostazione(sezione, QStringLiteral("MainLeft"), "1000"), 1000);
    const int y = pixelDaTwip(LeggiImpostazione(sezione, QStringLiteral("MainTop"), "1000"), 1000);
    // A mark that cannot be read as a number serves twice: pixelDaTwip falls back to its default,
    // 633 by 433 pixels here, and the test further down recognises a start without a saved size.
    const QString assente = QStringLiteral("-");
    const QString larghezza = LeggiImpostazione(sezione, QStringLiteral("MainWidth"), assente);
    const QString altezza = LeggiImpostazione(sezione, QStringLiteral("MainHeight"), assente);
    const int w = pixelDaTwip(larghezza, 9500);
    const int h = pixelDaTwip(altezza, 6500);
    // A damaged or tiny saved size still leaves a window of at least 100 by 100 pixels to take
    // hold of.
    setGeometry(x, y, std::max(w, 100), std::max(h, 100));
    setWindowTitle(QStringLiteral("Velmora ;-)"));
    SBAR(2, QStringLiteral("utente: ") + NomeUtenteDaFile(FileUtenteCorrente).toUpper());
    SorgenteSelezionata = false;

    frmInserimento& entry = frmInserimento::Istanza();
    entry.AbilitaPulsantiMedia();
    // The entry window must have its frame before DimensioneFiglie runs, which searches the frames
    // for it to measure their border.
    QMdiSubWindow* s = Ospita(&entry);
    s->move(0, 0);
    // The first start (no size left by the user) opens large enough for the largest child.
    if (larghezza == assente || altezza == assente) {
        resize(DimensionePerFiglia(this, m_mdi, DimensioneFiglie(true)));
        DentroLoSchermo(this);
        // showEvent finishes the sizing, once the window manager has added its frame.
        m_primoAvvio = true;
    }
    s->show();
}

// Gives the space the children need: the larger of the entry and search windows on each side, and
// of the MP3 import where there is one. With `affiancate` the width holds entry and search next to
// each other. Without an entry window its size stays at -1 by -1 and does not affect the result.
QSize frm1::DimensioneFiglie(bool affiancate) const {
    QSize entrata;
    QSize cornice;
    if (frmInserimento* entry = frmInserimento::Caricato()) {
        for (QMdiSubWindow* s : m_mdi->subWindowList())
            if (s->widget() == entry) {
                const QSize interna = entry->sizeHint().expandedTo(entry->minimumSizeHint());
                entrata = s->sizeHint().expandedTo(s->minimumSizeHint());
                // The border and title bar are what the frame asks for beyond its content; the
                // same measure is then added to the windows that have no frame to measure yet.
                cornice = entrata - interna;
                // Every collection page, also those not created yet, not only the one shown.
                QSize pagine;
                for (int i = 0; i < entry->STAB->count(); ++i) {
                    const QWidget* p = entry->STAB->widget(i);
                    pagine = pagine.expandedTo(p->sizeHint().expandedTo(p->minimumSizeHint()));
                }
                const QWidget* mostrata = entry->STAB->currentWidget();
                // Only the excess of the largest page over the shown one is added, as the frame's
                // hint already covers the shown one. With 500x300 shown and another page of
                // 550x280, the largest is 550x300, so a frame of 600x400 becomes 650x400.
                if (mostrata)
                    entrata +=
                        (pagine - mostrata->sizeHint().expandedTo(mostrata->minimumSizeHint()))
                            .expandedTo(QSize(0, 0));
            }
    }
    // A border that could not be measured, as when the entry window is not loaded, is replaced by
    // an assumed one.
    if (cornice.isEmpty())
        cornice = QSize(8, 32);
    const QSize ricerca = frmFind::DimensioneAperta() + cornice;
    QSize massima = entrata.expandedTo(ricerca);
    if (DimensioneImportazioneMp3)
        massima = massima.expandedTo(DimensioneImportazioneMp3() + cornice);
    if (affiancate)
        massima.setWidth(std::max(massima.width(), entrata.width() + ricerca.width()));
    return massima;
}

// Returns the frame of a child and creates it on first use, so callers may ask again for a child
// already hosted. The frame is returned without being shown.
QMdiSubWindow* frm1::Ospita(QWidget* figlia) {
    for (QMdiSubWindow* s : m_mdi->subWindowList())
        if (s->widget() == figlia)
            return s;
    QMdiSubWindow* s = m_mdi->addSubWindow(figlia);
    // addSubWindow sets this attribute on the frames it makes. Without the reset, closing the
    // entry window would destroy it, where mnuInserimento_Click expects to show it again.
    s->setAttribute(Qt::WA_DeleteOnClose, false);
    TieniInVista(s);
    // It grows with its child (a page with more controls), never squeezing it.
    s->installEventFilter(this);
    // A child unloaded by its own code takes its frame with it.
    connect(figlia, &QObject::destroyed, s, &QObject::deleteLater);
    return s;
}

// Panels are 1 and 2. Writing to another number throws, while TestoPannello answers an empty text
// for it.
void frm1::SBAR(int pannello, const QString& testo) {
    if (pannello < 1 || pannello > 2)
        throw std::out_of_range("pannello della barra di stato inesistente");
    m_pannelli[pannello - 1]->setText(testo);
}

QString frm1::TestoPannello(int pannello) const {
    return pannello >= 1 && pannello <= 2 ? m_pannelli[pannello - 1]->text() : QString();
}

// Despite its name it returns nothing: it makes a collection the current one. An index outside 1
// to NumeroCollezioni, such as the summary page's 0, keeps the previous choice.
void frm1::GetCurrentRSbyTab(int indice) {
    if (indice >= 1 && indice <= NumeroCollezioni)
        m_indiceCorrente = indice;
}

// Looked up from the index at each call and not stored, so a recordset closed and opened again is
// not reached through an old pointer. The result may be null.
dao::Recordset* frm1::RecordsetCorrente() const {
    return RecordsetCollezione(m_indiceCorrente);
}

// `posizione` counts from 0. Negative positions and those past the end are ignored, and the record
// stays where it is.
void frm1::MuoviRecordbyAbsNumber(int indice, qint32 posizione) {
    if (posizione < 0 || indice < 1 || indice > NumeroCollezioni)
        return;
    dao::Recordset* rs = RecordsetCollezione(indice);
    // An empty recordset is turned away here too, since position 0 is not below a count of 0, so
    // MoveLast is not called without records.
    if (!rs || posizione >= rs->RecordCount())
        return;
    rs->MoveLast();
    rs->MoveFirst();
    rs->setAbsolutePosition(posizione);
}

// Asks for a record number and goes there. An edit is saved first where saving is deferred, then
// the record moves, then the page is drawn again.
void frm1::StatusBar1_PanelClick(int pannello) {
    if (pannello != 1)
        return;
    const QString risposta =
        InputBox(QStringLiteral("Vai al Record numero:"), QStringLiteral("Vai a..."), {});
    bool numero = false;
    // The program's own locale (the one dates and numbers are shown in), not the system's.
    QLocale().toDouble(risposta.trimmed(), &numero);
    // The program's locale is tried first, then the plain C notation. Both attempts only decide
    // whether the answer is a number; the value itself comes from ValoreNumerico below.
    if (!numero)
        QLocale::c().toDouble(risposta.trimmed(), &numero);
    if (!numero)
        return;
    frmInserimento* entry = frmInserimento::Caricato();
    if (!entry)
        return;
    try {
        // The save must come before the move, which would leave the edited record. The SalvaPagina
        // hook, where set, replaces the entry window's own save.
        if (SalvataggioDifferito() &&
            !(SalvaPagina ? SalvaPagina(entry->Tab()) : entry->SalvaRecord(entry->Tab())))
            return; // a refused save keeps the record where it is
        // The user counts from 1 and the recordset from 0: "12" gives position 11, and "0" gives
        // -1, which is then ignored.
        const double posizione = ArrotondaPari(ValoreNumerico(risposta) - 1);
        // The range is tested before the cast, because converting a double that does not fit in a
        // qint32 is undefined behaviour.
        if (posizione >= -2147483648.0 && posizione <= 2147483647.0)
            MuoviRecordbyAbsNumber(entry->Tab(), static_cast<qint32>(posizione));
        VisualizzaRecord(entry->Tab());
    } catch (const std::exception&) {
    }
}

// The codes are those the window menu passes: 0 cascades, 1 and 2 tile, with 2 for the vertical
// arrangement, and 3 lines up the minimized children. Other codes do nothing.
void frm1::Arrange(int codice) {
    switch (codice) {
    case 0:
        SovrapponiFinestre(m_mdi);
        break;
    case 1:
    case 2:
        AffiancaFinestre(m_mdi, codice == 2);
        break;
    case 3: {
        const QRect area = m_mdi->viewport()->rect();
        int x = 0;
        // Minimized children go along the bottom edge from left to right: with widths of 160 they
        // stand at 0, 160 and 320. The row does not wrap, so a long one runs past the right side.
        for (QMdiSubWindow* s : m_mdi->subWindowList()) {
            if (!s->isMinimized())
                continue;
            const QSize dim = s->size();
            s->move(x, area.height() - dim.height());
            x += dim.width();
        }
        break;
    }
    default:
        break;
    }
}

void frm1::aggiornaElencoFinestre() {
    ElencoFinestreNelMenu(mnuWindow, m_mdi, m_voceFinestre);
}

// Brings the entry window to the front, whether it is hidden, covered or was unloaded by a
// restore. Making it active also refreshes the summary through the constructor's connection.
void frm1::mnuInserimento_Click() {
    QMdiSubWindow* s = Ospita(&frmInserimento::Istanza());
    s->show();
    RendiUsabile(s);
    s->raise();
    m_mdi->setActiveSubWindow(s);
}

void frm1::mnuInserimentoDatiRubrica_Click() {
    frmInserimento& entry = frmInserimento::Istanza();
    // The table is created before the page appears, so that the page has something to display when
    // setTab goes to it.
    if (!entry.TabVisible(colRubrica)) {
        CreaTabellaCollezione(colRubrica, entry.TabCaption(colRubrica));
        entry.setTabVisible(colRubrica, true);
    }
    mnuInserimento_Click();
    entry.setTab(colRubrica);
}

// Makes sure the songs table exists before an import writes to it. Table names are compared
// without regard to case, and a table already there ends the method at once, so each import may
// call it. The database must be open.
void frm1::PreparaCanzoni() {
    for (const dao::TableDef& td : DatabaseCorrente.TableDefs())
        if (td.Name.toLower() == QLatin1String("canzoni"))
            return;
    frmInserimento& entry = frmInserimento::Istanza();
    CreaTabellaCollezione(colCanzoni, entry.TabCaption(colCanzoni));
    entry.setTabVisible(colCanzoni, true);
    VisualizzaRecord(colCanzoni);
    entry.AggiornaTxtRecap(); // the new page, with the record the display has just added
}

// FinestraCDDB is called without a test: the menu item is connected to this method only where the
// hook is set, and the toolbar checks it first.
void frm1::mnuCddb_Click() {
    try {
        PreparaCanzoni();
        FinestraCDDB();
    } catch (const std::exception& e) {
        MsgBox(QString::fromUtf8(e.what()), vbCritical);
    }
}

void frm1::mnuImportaArchiviodaFile_Click() {
    mostraImportate(::ImportaArchivioDaFile(this));
}

void frm1::mnuImportaRubricaWin_Click() {
    // With the address book page hidden, the entry window is brought up before the import starts.
    if (!frmInserimento::Istanza().TabVisible(colRubrica))
        mnuInserimento_Click();
    ImportaRubricaComando(this);
}

void frm1::ImportaRubricaWin(const QString& percorso) {
    ::ImportaRubricaWin(percorso);
}

// A songs table that cannot be created stops the import before it starts. Afterwards the window
// comes up first, then its songs page.
void frm1::mnuImportaCDPlayer_Click() {
    try {
        PreparaCanzoni();
    } catch (const std::exception& e) {
        MsgBox(QString::fromUtf8(e.what()), vbCritical);
        return;
    }
    ::ImportaCDPlayer();
    mnuInserimento_Click();
    frmInserimento::Istanza().setTab(colCanzoni);
}

void frm1::mnuImportaImmagini_Click() {
    mostraImportate(::ImportaImmagini(this));
}

void frm1::mostraImportate(int indice) {
    // The entry window shows the collection imported into, now the current recordset.
    if (indice > 0) {
        mnuInserimento_Click();
        GetCurrentRSbyTab(indice);
    }
}

void frm1::mnuImportaMp3_Click() {
    // The toolbar calls this without looking at the hook, so the test has to be made here.
    if (!ApriImportazioneMp3)
        return;
    EseguiEvento([this] {
        PreparaCanzoni();
        ApriImportazioneMp3(*this);
    });
}

// Starts the companion program unless a window with its title is found. One started from here,
// known by its IdTaskPlus, is brought forward; another one is left where it is, but still prevents
// a second start.
void frm1::mnuPLUS_Click() {
    const QString titolo = QStringLiteral("PLUS for Velmora");
    if (TrovaFinestra(titolo, false)) {
        if (IdTaskPlus > 0)
            instance::ActivateWindowTitle(titolo, false);
        return;
    }
    qint64 pid = 0;
    // The process number is kept only when the start succeeded and gave a real one, so IdTaskPlus
    // above 0 goes on meaning a program started here.
    if (avvia(percorsoEseguibile(QStringLiteral("VelmoraPlus")), &pid) && pid > 0)
        IdTaskPlus = static_cast<double>(pid);
}

void frm1::mnuEuroConvertitore_Click() {
    avvia(percorsoEseguibile(QStringLiteral("calculator")), nullptr);
}

void frm1::mnuGuida_Click() {
    QString cartella = PercorsoProgramma;
    if (cartella.endsWith('/'))
        cartella.chop(1);
    // The user guide ships in the program folder as an HTML page, opened by the desktop.
    const QString guida = cartella + QStringLiteral("/guida.html");
    const QFileInfo fi(guida);
    if (fi.isFile() && !fi.isHidden()) {
        ShellOpen(guida);
        return;
    }
    MsgBox(QStringLiteral("File della guida non trovato."), vbCritical,
           QStringLiteral("Errore..."));
}

void frm1::mnuOpzioni_Click() {
    frmOpzioni::Mostra(m_mdi, this);
}

void frm1::mnuAbout_Click() {
    // Held in a member because exec() runs its own event loop: should the main window close
    // meanwhile, MDIForm_Unload can reach the dialog and reject it.
    m_about = new frmAbout(this);
    m_about->exec();
    delete m_about;
}

void frm1::mnuAggiornaVelmora_Click() {
    frmUpdate::Mostra();
}

void frm1::ImpostaPrimoPiano(bool sopra) {
    // Changing a window flag makes Qt hide the window, so its visibility is read before and
    // restored after. A window not shown yet stays hidden.
    const bool visibile = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, sopra);
    if (visibile)
        show();
}

bool frm1::PrimoPiano() const {
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void frm1::MDIForm_Unload() {
    // The recordsets read from the database, so they are closed before it.
    ChiudiRecordsetCollezione(0);
    DatabaseCorrente.Close();
    // A minimized window's place and size are not worth restoring: the values saved earlier are
    // kept.
    if (!isMinimized()) {
        // geometry() leaves the window manager's frame out, as does setGeometry() in MDIForm_Load.
        // Mixing in frame coordinates would shift the window at each start.
        const QRect r = geometry();
        const QString sezione = SezioneUtente();
        ScriviImpostazione(sezione, QStringLiteral("MainLeft"), testoTwip(r.x()));
        ScriviImpostazione(sezione, QStringLiteral("MainTop"), testoTwip(r.y()));
        ScriviImpostazione(sezione, QStringLiteral("MainWidth"), testoTwip(r.width()));
        ScriviImpostazione(sezione, QStringLiteral("MainHeight"), testoTwip(r.height()));
    }
    SuonaFile(QString(), true);
    if (m_about)
        m_about->reject();
    frmUpdate::ChiudiDaCodice();
}

void frm1::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // The window manager's frame is known only now: the first size keeps it on the screen.
    if (m_primoAvvio) {
        // Cleared first, so that a show caused by the adjustment itself, or any later one, does
        // not repeat it.
        m_primoAvvio = false;
        AdattaAlloSchermo(this);
        // A second pass runs when the event loop is next idle, for a frame reported only after
        // this event. With `this` as context, the timer is dropped if the window is destroyed
        // first.
        QTimer::singleShot(0, this, [this] { AdattaAlloSchermo(this); });
    }
}

void frm1::closeEvent(QCloseEvent* e) {
    // An edit of the record on show not saved yet is asked about first; staying keeps the
    // program open.
    if (frmInserimento* entry = frmInserimento::Caricato();
        entry && !entry->LasciaPaginaInVista()) {
        e->ignore();
        return;
    }
    // Publishing, its window and the entry window end here, before MDIForm_Unload closes the
    // recordsets and the database under them.
    AnnullaPubblicazione();
    FormFTP::Scarica();
    frmInserimento::Scarica();
    MDIForm_Unload();
    e->accept();
    // Emitted last: whoever receives it finds the data closed and the geometry already saved.
    emit Chiuso();
}

// Serves two kinds of watched object: the children's frames, whose layout requests make them
// follow their content, and the two status bar labels, whose clicks it takes.
bool frm1::eventFilter(QObject* o, QEvent* e) {
    // The event is not consumed, so the frame still lays itself out. Maximized and minimized
    // children are skipped, as their state decides their size.
    if (e->type() == QEvent::LayoutRequest)
        if (auto* s = qobject_cast<QMdiSubWindow*>(o); s && !s->isMaximized() && !s->isMinimized())
            seguiContenuto(s, m_mdi);
    if (e->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 2; ++i)
            if (o == m_pannelli[i] && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
                StatusBar1_PanelClick(i + 1);
                return true;
            }
    }
    return QMainWindow::eventFilter(o, e);
}

// 0 stands both for the summary page and for no entry window; neither has a collection to export
// or print.
int frm1::paginaCorrente() const {
    frmInserimento* entry = frmInserimento::Caricato();
    return entry ? entry->Tab() : 0;
}

void frm1::aggiornaVoci(QAction* collezione, QAction* record, QAction* ricerca) {
    // currentSubWindow() still gives an answer while the application is not the active one, where
    // activeSubWindow() can be null.
    QMdiSubWindow* corrente = m_mdi->currentSubWindow();
    QWidget* attiva = corrente ? corrente->widget() : nullptr;
    // The class name is what StatoVociMenu compares, in lower case. Renaming the entry or search
    // window class would therefore leave these items unchanged when that window is in front.
    const QString nome =
        attiva ? QString::fromLatin1(attiva->metaObject()->className()) : QString();
    if (const auto stato = StatoVociMenu(nome, paginaCorrente())) {
        collezione->setEnabled(stato->Collezione);
        record->setEnabled(stato->Record);
        ricerca->setEnabled(stato->Ricerca);
    }
}

void frm1::mnuEsporta_Click() {
    aggiornaVoci(mnuEsportaCollezione, mnuEsportaRecord, mnuEsportaRicerca);
}

void frm1::mnuStampa_Click() {
    aggiornaVoci(mnuStampaCollezione, mnuStampaRecord, mnuStampaRicerca);
}

// Besides finding the page's recordset, it makes that collection the current one. Page 0 gives
// null, which printing reports as no record.
dao::Recordset* frm1::recordsetPagina(int pagina) {
    if (pagina < 1 || pagina > NumeroCollezioni)
        return nullptr;
    GetCurrentRSbyTab(pagina);
    return RecordsetCorrente();
}

QString frm1::cartellaEsportazione() const {
    // Where the last export went; at first the user's documents. Never the program folder:
    // a site written there would make the profiles part of the folder to publish.
    if (!m_fileDialogo.trimmed().isEmpty()) {
        // The folder may have been removed since, or its medium taken out; then the documents
        // folder is offered again.
        const QFileInfo ultimo(m_fileDialogo.trimmed());
        if (ultimo.absoluteDir().exists())
            return ultimo.absolutePath();
    }
    QString documenti = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt may name a documents folder that does not exist, hence the test and the home folder as
    // last resort.
    if (documenti.isEmpty() || !QFileInfo(documenti).isDir())
        documenti = QDir::homePath();
    return documenti;
}

void frm1::esporta(AmbitoComando ambito, int pagina) {
    // An export that fails says what failed and leaves no "in progress" text behind.
    PassaOltre([&] {
        // A search does not depend on the page, and its command passes 0; the other two scopes
        // need a collection page.
        if (ambito != AmbitoComando::Ricerca && (pagina < 1 || pagina > NumeroCollezioni))
            return;
        const bool ricerca = ambito == AmbitoComando::Ricerca;
        // The loop repeats only when the site's index would take the name of one of its pages;
        // every other outcome returns.
        for (;;) {
            FileRequest richiesta;
            richiesta.Save = true;
            richiesta.InitialFolder = cartellaEsportazione();
            richiesta.Filters = FiltriEsportazione(ambito);
            richiesta.FileName = m_fileDialogo;
            richiesta.FilterIndex = m_filtroDialogo;
            // The dialog writes to a local copy, so cancelling leaves the remembered filter as it
            // was.
            int filtro = m_filtroDialogo;
            richiesta.ChosenFilter = &filtro;
            const QString scelto = FileDialog(richiesta);
            const QString file = scelto.trimmed();
            if (file.isEmpty())
                return;
            // Remembered before anything is written, so a refused name or a failed export is
            // offered again when the dialog next opens.
            m_fileDialogo = scelto;
            m_filtroDialogo = filtro;
            const FormatoComando formato =
                ScegliFormato(ambito, filtro, file, LeggiImpostazione(ChiaveEsportaHtml));
            // For a search, the collection and the recordset both come from its results, not from
            // the page on show, which may be another one.
            const int indice = ricerca ? RisultatiRicerca::Collezione() : pagina;
            dao::Recordset* rs = ricerca ? RisultatiRicerca::Recordset() : recordsetPagina(pagina);
            if (formato == FormatoComando::SitoHtml) {
                // The index may not take a page's name: the user chooses another one.
                if (rs && IndiceComePagina(file, rs->RecordCount())) {
                    MsgBox(MessaggioEsportazione(EsitoEsportazione::NomeIndiceOccupato, file),
                           vbExclamation, QStringLiteral("Attenzione..."));
                    continue;
                }
                if (ricerca)
                    EsportaRicercaHtmlPlus(indice, file);
                else
                    EsportaCollezioneHtmlPlus(indice, file);
                return;
            }
            // This value stands when there is no recordset, so that case is reported like any
            // other failure.
            EsitoEsportazione esito = EsitoEsportazione::NessunRecord;
            QStringList omesse;
            if (rs) {
                // A large export (an RTF with many photographs) takes a while.
                QApplication::setOverrideCursor(Qt::WaitCursor);
                // The guard gives the cursor back even if Esporta throws, and it ends with this
                // block, before a message box can appear under the wait cursor.
                const auto ripristina = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
                esito =
                    Esporta(formatoFile(formato), ambitoFile(ambito), *rs, indice, file, &omesse);
            }
            segnalaEsportazione(esito, file, omesse);
            return;
        }
    });
}

void frm1::segnalaEsportazione(EsitoEsportazione esito, const QString& file,
                               const QStringList& immaginiOmesse) {
    // A file written without some pictures is not the whole document: the user is told
    // which were left out.
    if (esito == EsitoEsportazione::Ok) {
        if (!immaginiOmesse.isEmpty())
            MsgBox(MessaggioImmaginiOmesse(immaginiOmesse), vbExclamation);
        return;
    }
    // Panel 1 may still hold the export's progress text, which would be untrue next to the error.
    SBAR(1, QString());
    MsgBox(MessaggioEsportazione(esito, file), vbCritical, QStringLiteral("Errore..."));
}

void frm1::mnuEsportaCollezione_Click() {
    esporta(AmbitoComando::Collezione, paginaCorrente());
}

void frm1::mnuEsportaRecord_Click() {
    esporta(AmbitoComando::Record, paginaCorrente());
}

void frm1::mnuEsportaRicerca_Click() {
    esporta(AmbitoComando::Ricerca, 0);
}

// Shared path of the three print commands: the print dialog first, where cancelling ends it, then
// the job, then a message if there is something to tell. `f` draws on the surface it is given and
// gets the number of copies from m_stampa.
void frm1::stampa(const std::function<RisultatoStampa(printer::Superficie&, int copie)>& f) {
    try {
        if (!m_stampa->ImpostaStampa(this))
            return;
        // A failed job, or one that went through without some pictures, says so.
        if (const QString messaggio = MessaggioStampa(m_stampa->Stampa(f)); !messaggio.isEmpty())
            MsgBox(messaggio, vbExclamation);
    } catch (const std::exception& e) {
        MsgBox(QString::fromUtf8(e.what()), vbCritical);
    }
}

void frm1::mnuStampaCollezione_Click() {
    // Page and recordset are looked up inside the lambda, so they are read when the job runs,
    // after the dialog. The same goes for the fonts in m_stampa.
    stampa([this](printer::Superficie& s, int copie) -> RisultatoStampa {
        const int pagina = paginaCorrente();
        dao::Recordset* rs = recordsetPagina(pagina);
        return rs ? StampaCollezione(s, *rs, pagina, copie, m_stampa->Caratteri)
                  : RisultatoStampa{EsitoStampa::NessunRecord, {}, {}};
    });
}

void frm1::mnuStampaRecord_Click() {
    stampa([this](printer::Superficie& s, int copie) -> RisultatoStampa {
        const int pagina = paginaCorrente();
        dao::Recordset* rs = recordsetPagina(pagina);
        return rs ? StampaRecord(s, *rs, pagina, copie, m_stampa->Caratteri)
                  : RisultatoStampa{EsitoStampa::NessunRecord, {}, {}};
    });
}

// Prints the results held by RisultatiRicerca, whatever page the entry window shows.
void frm1::mnuStampaRicerca_Click() {
    stampa([this](printer::Superficie& s, int copie) {
        return StampaRicerca(s, RisultatiRicerca::Recordset(), RisultatiRicerca::Collezione(),
                             copie, m_stampa->Caratteri);
    });
}

void frm1::mnuBackup_Click() {
    QString cartella = FolderDialog(QStringLiteral("Seleziona la cartella di destinazione:"));
    if (cartella.isEmpty())
        return;
    // BackupUtente joins folder and file name as they are: without the slash, "/copie" and
    // "mario.dat" would become "/copiemario.dat.bak".
    if (!cartella.endsWith('/'))
        cartella += '/';
    const RisultatoBackup r =
        BackupUtente(DatabaseCorrente, cartella, FileUtenteCorrente, PasswordUtenteCorrente);
    if (!r.Ok)
        MsgBox(MessaggioBackup(r), vbCritical);
}

void frm1::mnuRestore_Click() {
    FileRequest richiesta;
    richiesta.Title = QStringLiteral("Apri File...");
    // Also the numbered copies ("mario.dat.bak.1") in which the start-up keeps a catalogue.
    richiesta.Filters = {{QStringLiteral("Backup File"), QStringLiteral("*.bak;*.bak.[0-9]*")}};
    richiesta.InitialFolder = PercorsoProgramma;
    richiesta.DefaultExtension = QStringLiteral("bak");
    const QString scelto = FileDialog(richiesta);
    if (scelto.isEmpty())
        return;
    // The restore unloads the entry window: an edit on show is asked about before.
    if (frmInserimento* entry = frmInserimento::Caricato(); entry && !entry->LasciaPaginaInVista())
        return;
    // Tells whether the restore went as far as closing the profile. RipristinaBackup calls
    // `chiudi` only to replace the current user's file, after the copy has passed its checks, so
    // an early refusal or a new profile leaves the windows open.
    bool chiuso = false;
    // The order matters: the windows that use the recordsets go first, then the recordsets, then
    // the search results that refer to them. RipristinaBackup closes the database itself right
    // after.
    const auto chiudi = [&chiuso] {
        chiuso = true;
        frmInserimento::Scarica();
        ScaricaFinestra(frmFind::Caricato());
        if (ScaricaMP3)
            ScaricaMP3();
        ChiudiRecordsetCollezione(0);
        RisultatiRicerca::Invalida();
    };
    const RisultatoRipristino r =
        RipristinaBackup(scelto, PercorsoProgramma, FileUtenteCorrente, PasswordUtenteCorrente,
                         DatabaseCorrente, chiudi);
    // Panel 1 told of the last export or import: after a restore it tells of the restore.
    const bool ripristinato =
        r.Esito == EsitoRipristino::NuovoProfilo || r.Esito == EsitoRipristino::UtenteCorrente;
    // A restore that failed after closing the profile empties the panel, while one refused earlier
    // leaves its text alone, since nothing has changed.
    if (ripristinato)
        SBAR(1, QStringLiteral("Ripristino Backup Completato"));
    else if (chiuso)
        SBAR(1, QString());
    // A successful restore can have a message too: a catalogue kept by the start-up comes back
    // without settings, which is shown as information and not as an error.
    if (const QString messaggio = MessaggioRipristino(r); !messaggio.isEmpty())
        MsgBox(messaggio, ripristinato                              ? vbInformation
                          : r.Esito == EsitoRipristino::AltroUtente ? vbOKOnly
                                                                    : vbCritical);
    // The entry window comes back on whichever database is open now.
    if (chiuso && DatabaseCorrente.IsOpen())
        mnuInserimento_Click();
}
