/*
 * Builds the add-on's frame around an MDI area and routes its menu commands through EseguiComando
 * to member functions. Loading sets the caption, starts a beacon with that caption and hosts the
 * manager as a child; unloading drops the beacon and closes the database, once, whether it starts
 * from the close event or from the destructor. Children are hosted through Ospita, which ties a
 * subwindow to the life of its child. When the active subwindow changes, the menus of the child
 * now active take their place in the frame's bar.
 */
#include "plus/ui/frmmain.h"

#include "core/statologin.h"
#include "core/ui/frmabout.h"
#include "core/ui/utilitafinestre.h"
#include "platform/dialogs.h"
#include "platform/instance.h"
#include "platform/widgets/vista.h"
#include "plus/ambiente.h"
#include "plus/ui/comando.h"
#include "plus/ui/form1.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

namespace {
// Off unless asked for (QT_LOGGING_RULES), so another process can see the frame raised.
Q_LOGGING_CATEGORY(lcPlus, "velmora.plus", QtWarningMsg)
} // namespace

frmAbout::Profilo ProfiloAboutPlus() {
    frmAbout::Profilo p;
    p.Titolo = TitoloPlus;
    p.Maggiore = PlusMaggiore;
    p.Minore = PlusMinore;
    p.Revisione = PlusRevisione;
    p.OggettoMail = QStringLiteral("Plus_Velmora");
    p.Descrizione = [] {
        const QStringList righe{
            QStringLiteral("PLUS per Velmora"),
            QString(),
            QStringLiteral("Questo prodotto ti consente di creare collezioni personalizzate per "
                           "mezzo delle quali ti sarà possibile catalogare in maniere semplice ed "
                           "intuitiva praticamente qualsiasi cosa."),
            QStringLiteral("Ad es. ti sarà possibile archiviare Musica, Film, Sottobicchieri, "
                           "Figurine, Farfalle, Minerali, ecc."),
            QString(),
            QStringLiteral("Per prima cosa dovrai scegliere i campi della tua Collezione (es. "
                           "Titolo CD, Attori del Film...), fatto ciò potrai incominciare ad "
                           "inserire i singoli record (es. film) da catalogare."),
        };
        // The lines are joined with CR LF and one more closes the text, so the two empty entries
        // show as blank lines between paragraphs.
        return righe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    };
    return p;
}

frmMAIN::frmMAIN(QWidget* parent) : QMainWindow(parent), m_mdi(new QMdiArea(this)) {
    setCentralWidget(m_mdi);
    // A record window larger than the frame is reached by scrolling.
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Adds an entry whose trigger runs a member function inside EseguiComando. The lambdas capture
    // the member pointer by value, since the parameters of voce are gone by the time the entry is
    // chosen.
    auto voce = [this](QMenu* menu, const QString& testo, void (frmMAIN::*slot)()) {
        QAction* a = menu->addAction(testo);
        connect(a, &QAction::triggered, this,
                [this, slot] { EseguiComando([this, slot] { (this->*slot)(); }); });
        return a;
    };
    mnuFIle = menuBar()->addMenu(QStringLiteral("&File"));
    mnuApriGestioneCollezioni = voce(mnuFIle, QStringLiteral("Gestione Collezioni"),
                                     &frmMAIN::mnuApriGestioneCollezioni_Click);
    mnuFIle->addSeparator();
    mnuEsci = voce(mnuFIle, QStringLiteral("Esci"), &frmMAIN::mnuEsci_Click);
    mnuWindow = menuBar()->addMenu(QStringLiteral("Finestra"));
    mnuTileV = voce(mnuWindow, QStringLiteral("Affianca in Verticale"), &frmMAIN::mnuTileV_Click);
    mnuTileH = voce(mnuWindow, QStringLiteral("Affianca in Orizzontale"), &frmMAIN::mnuTileH_Click);
    connect(mnuWindow, &QMenu::aboutToShow, this, &frmMAIN::aggiornaElencoFinestre);
    mnuH = menuBar()->addMenu(QStringLiteral("&?"));
    mnuHelp = voce(mnuH, QStringLiteral("Help"), &frmMAIN::mnuHelp_Click);
    mnuAbout = voce(mnuH, QStringLiteral("Informazioni su..."), &frmMAIN::mnuAbout_Click);
    Sbar1 = statusBar();
    // Connected once the menus exist: mostraMenuFiglia inserts before mnuWindow and shows or hides
    // the frame's three menus.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &frmMAIN::mostraMenuFiglia);
    resize(960, 640);
}

frmMAIN::~frmMAIN() {
    // Destroying the children can still make the area signal an activation; with the link cut,
    // mostraMenuFiglia cannot run on a frame half taken apart.
    disconnect(m_mdi, nullptr, this, nullptr);
    // A child's menus live with it: take them off the bar before the children go.
    for (const QPointer<QMenu>& m : std::as_const(m_menuFiglia))
        if (m)
            menuBar()->removeAction(m->menuAction());
    // Does nothing when closeEvent has already unloaded; it serves a frame destroyed without being
    // closed.
    MDIForm_Unload();
}

Form1* frmMAIN::Manager() const {
    return m_form1;
}

QString frmMAIN::Didascalia() {
    return TitoloPlus + QStringLiteral(" - versione %1.%2.%3 BETA")
                            .arg(PlusMaggiore)
                            .arg(PlusMinore)
                            .arg(PlusRevisione);
}

// Can be run again: the beacon and the manager are made only when missing, and Ospita gives back
// the subwindow the manager already has.
void frmMAIN::MDIForm_Load() {
    setWindowTitle(Didascalia());
    if (!m_faro)
        m_faro = std::make_unique<instance::WindowBeacon>(windowTitle(), [this] { Attiva(); });
    if (!m_form1)
        m_form1 = new Form1;
    QMdiSubWindow* s = Ospita(m_form1);
    s->resize(820, 460);
    s->show();
    m_mdi->setActiveSubWindow(s);
}

// The flag is set before the work, so a close followed by the destructor releases the beacon and
// closes the database a single time.
void frmMAIN::MDIForm_Unload() {
    if (m_scaricata)
        return;
    m_scaricata = true;
    m_faro.reset();
    ChiudiDatabase();
}

// Closing is accepted without a question. The unloading is done here because closing a window does
// not by itself destroy it.
void frmMAIN::closeEvent(QCloseEvent* evento) {
    MDIForm_Unload();
    evento->accept();
}

// Gives back the subwindow that already holds the widget, or wraps it in a new one. Sizing,
// showing and activating are left to the caller.
QMdiSubWindow* frmMAIN::Ospita(QWidget* figlia) {
    for (QMdiSubWindow* s : m_mdi->subWindowList())
        if (s->widget() == figlia)
            return s;
    QMdiSubWindow* s = m_mdi->addSubWindow(figlia);
    // Closing then only hides the subwindow, so a manager closed by the user can be shown again
    // with its state.
    s->setAttribute(Qt::WA_DeleteOnClose, false);
    TieniInVista(s);
    // A child that deletes itself on close, as the record window does, takes its empty subwindow
    // along. The deletion is deferred because the signal comes from inside the child's
    // destruction, while the subwindow may still be handling the close.
    connect(figlia, &QObject::destroyed, s, &QObject::deleteLater);
    return s;
}

void frmMAIN::mostraMenuFiglia() {
    // The active child's own menus (its direct QMenu children) stand in the frame's bar.
    QMdiSubWindow* attiva = m_mdi->activeSubWindow();
    QList<QMenu*> menu;
    if (attiva && attiva->widget())
        menu = attiva->widget()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    // Entries whose menu died with its child read null and are skipped. Menus that belong to the
    // active child too stay where they are.
    for (const QPointer<QMenu>& m : std::as_const(m_menuFiglia))
        if (m && !menu.contains(m.data()))
            menuBar()->removeAction(m->menuAction());
    m_menuFiglia.clear();
    for (QMenu* m : menu) {
        if (!menuBar()->actions().contains(m->menuAction()))
            menuBar()->insertAction(mnuWindow->menuAction(), m->menuAction());
        m_menuFiglia.append(m);
    }
    // A child's menu stands in for the frame's menu of the same caption, so the bar never
    // shows two menus named alike (the record window has its own "File").
    const auto didascalia = [](const QMenu* m) { return m->title().remove('&').toLower(); };
    // With the record window active, "File" and "&File" both reduce to "file", so mnuFIle is
    // hidden while the other two stay. With no active child the list is empty and all three show
    // again.
    for (QMenu* proprio : {mnuFIle, mnuWindow, mnuH}) {
        bool sostituito = false;
        for (const QMenu* m : std::as_const(menu))
            sostituito = sostituito || didascalia(m) == didascalia(proprio);
        proprio->menuAction()->setVisible(!sostituito);
    }
}

void frmMAIN::aggiornaElencoFinestre() {
    ElencoFinestreNelMenu(mnuWindow, m_mdi, m_voceFinestre);
}

// The list is reloaded before it is shown, so a manager hidden for a while shows the collections
// as they are now. If it was destroyed meanwhile, m_form1 reads null and a new one is made and
// hosted.
void frmMAIN::mnuApriGestioneCollezioni_Click() {
    if (!m_form1)
        m_form1 = new Form1;
    CaricaListaCollezioni(m_form1->List1);
    QMdiSubWindow* s = Ospita(m_form1);
    s->show();
    m_mdi->setActiveSubWindow(s);
}

void frmMAIN::mnuTileV_Click() {
    AffiancaFinestre(m_mdi, true);
}

void frmMAIN::mnuTileH_Click() {
    AffiancaFinestre(m_mdi, false);
}

void frmMAIN::mnuHelp_Click() {
    // The guide ships in the program folder as an HTML page, opened by the desktop.
    const QString guida = QDir(PercorsoProgramma).filePath(QStringLiteral("guidaplus.html"));
    if (QFileInfo(guida).isFile()) {
        dialogs::ShellOpen(guida);
        return;
    }
    dialogs::MsgBox(QStringLiteral("File della guida non trovato."), dialogs::vbCritical,
                    QStringLiteral("Errore..."));
}

void frmMAIN::mnuAbout_Click() {
    frmAbout box(this, ProfiloAboutPlus());
    box.lblDisclaimer->clear(); // the add-on's box carries no notice
    box.exec();
}

// Goes through closeEvent, so leaving by the menu unloads just as the close box does.
void frmMAIN::mnuEsci_Click() {
    close();
}

void frmMAIN::Attiva() {
    // Raising alone would leave a minimized window minimized, so it is restored first.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    qCInfo(lcPlus) << "finestra principale in primo piano";
}
