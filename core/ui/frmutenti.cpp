/*
 * Logs a user in: picks or creates a profile, opens its database and hands over to the main
 * window, or ends the program. Form_Load fills the list from the .dat files in PercorsoProgramma,
 * and LabelOK_Click turns the chosen entry into FileUtenteCorrente and DatabaseCorrente before it
 * closes the window. closeEvent then decides by FileUtenteCorrente: a name means a completed login
 * and leads to the main window, an empty one means the user is leaving. A login attempt that fails
 * but leaves the window open must therefore clear that name.
 */
#include "core/ui/frmutenti.h"

#include "core/databaseutente.h"
#include "core/statologin.h"
#include "core/utilita.h"
#include "platform/dialogs.h"
#include "platform/instance.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <memory>
#include <utility>

using namespace dialogs;

namespace {

// Held from the login window's load until the process ends.
std::unique_ptr<instance::SingleInstance>& istanza() {
    static std::unique_ptr<instance::SingleInstance> s;
    return s;
}

const QColor bianco(255, 255, 255);
const QColor evidenziato(192, 64, 0);

} // namespace

const QString frmUtenti::TestoAiuto = QStringLiteral(
    "Velmora è un programma multi-utente, perciò prima di iniziare a lavorarci è necessario "
    "dire al programma il nome dell'utente che intende utilizzarlo!\r\n\r\nSe il vostro nome "
    "non compare nella lista è possibile aggiungerlo cliccando sul pulsante NUOVO");

// Acts on release and only with the pointer still inside the label, so a press can be abandoned by
// dragging away before letting go.
void EtichettaPulsante::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit Click();
}

// Accepting the event keeps it from travelling on to frmUtenti, whose mouseMoveEvent would paint
// the frame white again and undo the highlight just set.
void EtichettaPulsante::mouseMoveEvent(QMouseEvent* e) {
    emit MouseMove();
    e->accept();
}

frmUtenti::frmUtenti(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint) {
    setFixedSize(300, 210);
    // Without tracking, moves arrive only while a button is held, and the highlight would not
    // clear when the pointer merely leaves a label.
    setMouseTracking(true);
    setAutoFillBackground(true);

    auto etichetta = [this](const QString& testo, QRect r) {
        auto* l = new QLabel(testo, this);
        l->setGeometry(r);
        // Clicks pass through the captions, and through the frames made below, to the window
        // itself, so it can be dragged by them too.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        return l;
    };
    auto forma = [this](QRect r) {
        auto* f = new QFrame(this);
        f->setGeometry(r);
        f->setFrameShape(QFrame::Box);
        f->setAutoFillBackground(true);
        f->setAttribute(Qt::WA_TransparentForMouseEvents);
        return f;
    };
    auto pulsante = [this](const QString& testo, QRect r, const QString& tip) {
        auto* l = new EtichettaPulsante(testo, this);
        l->setGeometry(r);
        l->setAlignment(Qt::AlignCenter);
        l->setMouseTracking(true);
        l->setCursor(Qt::PointingHandCursor);
        l->setToolTip(tip);
        return l;
    };

    // Six nested outlines, each one pixel further in, form a thick border: the first is 292 by 202
    // at (4, 4), the last 282 by 192 at (9, 9).
    for (int i = 0; i < 6; ++i)
        Shape4[static_cast<size_t>(i)] = forma(QRect(4 + i, 4 + i, 292 - 2 * i, 202 - 2 * i));
    QFont titolo("Arial Black", 16);
    // The title is drawn twice, the second copy one pixel down and to the right.
    for (int i = 0; i < 2; ++i) {
        Label3[i] = etichetta(QStringLiteral("LOGIN"), QRect(20 + i, 14 + i, 120, 30));
        Label3[i]->setFont(titolo);
    }
    Label1 = etichetta(QStringLiteral("Utente"), QRect(20, 52, 120, 18));
    Combo1 = new QComboBox(this);
    Combo1->setGeometry(20, 70, 180, 24);
    Combo1->setEditable(false);
    Combo1->setToolTip(QStringLiteral("Seleziona il profilo Utente a cui accedere"));
    Label2 = etichetta(QStringLiteral("Password (opzionale)"), QRect(20, 102, 180, 18));
    txtPass = new QLineEdit(this);
    txtPass->setGeometry(20, 120, 180, 24);
    txtPass->setEchoMode(QLineEdit::Password);
    txtPass->setToolTip(
        QStringLiteral("Inserire l'eventuale password di protezione per i propri dati!"));

    // These frames are created before their labels so that the labels lie on top. Each label is 66
    // by 22 inside a frame of 70 by 26, which leaves a margin of two pixels on every side where
    // the highlight colour shows.
    Shape1 = forma(QRect(214, 68, 70, 26));
    Shape2 = forma(QRect(214, 102, 70, 26));
    Shape3 = forma(QRect(214, 136, 70, 26));
    LabelOK = pulsante(QStringLiteral("OK"), QRect(216, 70, 66, 22),
                       QStringLiteral("Accedi al programma!"));
    LabelNEW = pulsante(QStringLiteral("NUOVO"), QRect(216, 104, 66, 22),
                        QStringLiteral("Aggiunge un Utente alla Lista"));
    LabelDEL = pulsante(QStringLiteral("RIMUOVI"), QRect(216, 138, 66, 22),
                        QStringLiteral("Rimuove l'utente selezionato ed il suo intero archivio!"));
    LabelESC = pulsante(QStringLiteral("X"), QRect(270, 10, 20, 20), {});
    FrameHelp = new QFrame(this);
    FrameHelp->setGeometry(20, 160, 30, 30);
    LabelHELP = new EtichettaPulsante(QStringLiteral("&?"), FrameHelp);
    LabelHELP->setGeometry(0, 0, 30, 30);
    LabelHELP->setAlignment(Qt::AlignCenter);
    LabelHELP->setTextFormat(Qt::PlainText);
    LabelHELP->setText(QStringLiteral("?"));
    CancelButton = new QPushButton(this);
    CancelButton->setGeometry(-100, -100, 10, 10); // out of sight: it only carries Esc
    // The shortcut works only while the button counts as visible, so it is placed outside the
    // window and not hidden.
    CancelButton->setShortcut(Qt::Key_Escape);
    for (QFrame* s : {Shape1, Shape2, Shape3})
        ColoraForma(s, bianco);

    connect(LabelOK, &EtichettaPulsante::Click, this, &frmUtenti::LabelOK_Click);
    connect(LabelNEW, &EtichettaPulsante::Click, this, &frmUtenti::LabelNEW_Click);
    connect(LabelDEL, &EtichettaPulsante::Click, this, &frmUtenti::LabelDEL_Click);
    connect(LabelESC, &EtichettaPulsante::Click, this, &frmUtenti::LabelESC_Click);
    connect(LabelHELP, &EtichettaPulsante::Click, this, &frmUtenti::LabelHELP_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmUtenti::CancelButton_Click);
    connect(txtPass, &QLineEdit::textChanged, this, &frmUtenti::txtPass_Change);
    connect(LabelOK, &EtichettaPulsante::MouseMove, this,
            [this] { ColoraForma(Shape1, evidenziato); });
    connect(LabelNEW, &EtichettaPulsante::MouseMove, this,
            [this] { ColoraForma(Shape2, evidenziato); });
    connect(LabelDEL, &EtichettaPulsante::MouseMove, this,
            [this] { ColoraForma(Shape3, evidenziato); });

    // Enter works whichever control has the focus.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

frmUtenti::~frmUtenti() = default;

// Returns false, before any path or profile is touched, when another copy of the program is
// running; the caller must then not go on with the login.
bool frmUtenti::Form_Load() {
    // Created once per process and then reused, so loading this window again does not mistake its
    // own guard for another copy.
    if (!istanza())
        istanza() = std::make_unique<instance::SingleInstance>(QStringLiteral("velmora"));
    if (istanza()->AnotherRunning())
        return false;

    Tooltip.Create(this);
    Tooltip.MaxTipWidth(240);
    Tooltip.DelayTime(2, 20000);
    Tooltip.AddTool(FrameHelp, TestoAiuto);

    InizializzaPercorsi();
    // A catalogue an interrupted restore left is never lost: the user learns where it is.
    if (const QString conservati = MessaggioCataloghiConservati(
            RecuperaRipristiniInterrotti(PercorsoProgramma), PercorsoProgramma);
        !conservati.isEmpty())
        MsgBox(conservati, vbInformation, QStringLiteral("Attenzione..."));
    // The folder is listed after the recovery above, so the list shows the files as the recovery
    // left them.
    QDir cartella(PercorsoProgramma);
    // Hidden and system files are included, or such a profile would be missing here although
    // FileProfilo finds it. The name filter ignores case, so "ANNA.DAT" is listed as well.
    const QStringList files =
        cartella.entryList({QStringLiteral("*.dat")}, QDir::Files | QDir::Hidden | QDir::System,
                           QDir::Name | QDir::IgnoreCase);
    for (const QString& f : files)
        Combo1->addItem(f.chopped(4)); // appending ".dat" again finds the same file
    // Decides what Enter does in eventFilter: log in when profiles were found, ask for a new name
    // when there were none.
    m_invioAccede = Combo1->count() > 0;
    if (m_invioAccede)
        Combo1->setCurrentIndex(0);
    return true;
}

// Returns the file name as it is spelled on disk, or an empty string when the profile has no file.
// LabelOK_Click takes the empty result as a profile still to be created.
QString frmUtenti::FileProfilo(const QString& nome) const {
    // A file spelled exactly as asked wins over its case twins ("Anna.dat", "anna.dat").
    QString cercato = nome + QStringLiteral(".dat");
    const QStringList files =
        QDir(PercorsoProgramma).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    if (files.contains(cercato))
        return cercato;
    // The second pass ignores case and takes the first match in name order: "MARIO" finds
    // "Mario.dat". The spelling on disk is returned because a case-sensitive file system would not
    // open the other one.
    for (const QString& f : files)
        if (f.compare(cercato, Qt::CaseInsensitive) == 0)
            return f;
    return {};
}

// Judged by the files on disk, not by the entries of the list.
bool frmUtenti::UtenteEsistente(const QString& nome) const {
    const QString f = FileProfilo(nome);
    return !f.isEmpty() && FileEsiste(PercorsoProgramma + f);
}

// Runs on every change of the box, also when code clears it. LabelOK_Click creates a database with
// the text of the box but opens it with PasswordUtenteCorrente, so the two have to stay equal.
void frmUtenti::txtPass_Change() {
    PasswordUtenteCorrente = txtPass->text();
}

void frmUtenti::LabelHELP_Click() {
    MsgBox(TestoAiuto, vbInformation, QStringLiteral("Help - LOGIN Utenti"));
}

void frmUtenti::LabelESC_Click() {
    close();
}

// Clearing the name first sends closeEvent into its leaving branch, which asks for confirmation;
// after a No the window stays open with no profile chosen.
void frmUtenti::CancelButton_Click() {
    FileUtenteCorrente.clear();
    close();
}

// Only adds an entry to the list. The database is created when LabelOK_Click runs, with the
// password that is in the box by then.
void frmUtenti::LabelNEW_Click() {
    const QString nome = InputBox(QStringLiteral("Digitare il proprio Nome o il proprio Nick:"),
                                  QStringLiteral("Nuovo Utente"), {})
                             .trimmed();
    // The answer has been trimmed, so one made only of blanks ends here too, and " Anna " goes on
    // as "Anna".
    if (nome.isEmpty())
        return;
    if (UtenteEsistente(nome)) {
        MsgBox(QStringLiteral("Utente già esistente\nSpecifica un altro nome."), vbOKOnly,
               QStringLiteral("Attenzione..."));
        return;
    }
    if (!NomeFileValido(nome)) {
        MsgBox(QStringLiteral("Nome o Nick non valido.\nSi Prega di non utilizzare i seguenti "
                              "caratteri:  \\ / : ? | < > * \""),
               vbInformation, QStringLiteral("Informazione..."));
        return;
    }
    Combo1->addItem(nome);
    // Selects the new entry so that the next OK acts on it.
    Combo1->setCurrentIndex(Combo1->count() - 1);
}

void frmUtenti::LabelOK_Click() {
    const QString voce = Combo1->currentIndex() >= 0 ? Combo1->currentText() : QString();
    // With nothing to log into, OK behaves like the new user button; the user confirms again once
    // a name is in the list.
    if (voce.trimmed().isEmpty()) {
        LabelNEW_Click();
        return;
    }
    // An existing profile keeps the spelling of its file, so "mario" logs into Mario.dat.
    const QString esistente = FileProfilo(voce);
    FileUtenteCorrente = esistente.isEmpty() ? voce + QStringLiteral(".dat") : esistente;
    const QString percorso = PercorsoProgramma + FileUtenteCorrente;
    try {
        // Creation is tried only when the file does not exist, so an existing profile is opened
        // and not overwritten. After a failed creation the window stays open for another attempt.
        if (!FileEsiste(percorso) && !CreaDatabaseUtente(percorso, txtPass->text())) {
            MsgBox(QStringLiteral("Errore nella creazione database del nuovo Utente\nControlla che "
                                  "nel nome non vi sia uno dei seguenti caratteri:\n"
                                  "\\ / : . * ? | \""),
                   vbOKOnly, QStringLiteral("Attenzione..."));
            FileUtenteCorrente.clear();
            return;
        }
        // The database must be open before close(): that call runs closeEvent and Form_Unload at
        // once, and they start the main window.
        DatabaseCorrente = ApriDatabaseUtente(percorso, PasswordUtenteCorrente);
        close();
    } catch (const dao::DaoError& e) {
        if (e.Number() == dao::err::NotValidPassword) {
            Beep();
            // Cleared before returning, or a later close would pass for a completed login and show
            // the main window without an open database.
            FileUtenteCorrente.clear();
            MsgBox(QStringLiteral("Password Errata!"), vbExclamation,
                   QStringLiteral("Attenzione..."));
            return;
        }
        if (e.Number() == dao::err::NotAValidDatabase) {
            // Junk or an empty file: no password would open it, and it is never used without.
            FileUtenteCorrente.clear();
            MsgBox(QStringLiteral("Il file del profilo è danneggiato o non è un database:\n") +
                       percorso,
                   vbCritical, QStringLiteral("Attenzione..."));
            return;
        }
        // The remaining database errors offer no retry: the user is told and the program ends. The
        // profile name may stay set here, because closeEvent tests m_terminato before it looks at
        // the name.
        MsgBox(QStringLiteral("Errore Inatteso nell'accesso al Database.\nIl programma verrà "
                              "terminato."),
               vbCritical, QStringLiteral("Errore..."));
        TerminaProgramma();
    } catch (const std::exception&) {
        MsgBox(QStringLiteral("Errore Inatteso nell'accesso al Database.\nIl programma verrà "
                              "terminato."),
               vbCritical, QStringLiteral("Errore..."));
        TerminaProgramma();
    }
}

void frmUtenti::LabelDEL_Click() {
    Beep();
    const int risposta =
        MsgBox(QStringLiteral("Procedere con l'eliminazione dell'utente: ") +
                   Combo1->currentText() + QStringLiteral("?"),
               vbYesNoCancel | vbQuestion | vbDefaultButton2, QStringLiteral("Attenzione..."));
    // The question is asked before the selection is checked, so a Yes with an empty list simply
    // does nothing.
    if (risposta != vbYes || Combo1->count() == 0 || Combo1->currentIndex() < 0)
        return;
    const QString nome = Combo1->currentText();
    try {
        const QString file = FileProfilo(nome);
        const QString percorso =
            PercorsoProgramma + (file.isEmpty() ? nome + QStringLiteral(".dat") : file);
        // A name added to the list but not yet used has no file; the throw takes it to the error
        // message below, and its entry stays.
        if (!QFile::exists(percorso))
            throw dao::DaoError(dao::err::FileNotFound,
                                QStringLiteral("Impossibile trovare il file '%1'.").arg(percorso));
        {
            // Opening the file with the typed password is the test of the right to delete it. The
            // inner block makes sure the database is closed and destroyed before the removal,
            // since Windows does not normally delete a file that is still open.
            dao::Database prova = ApriDatabaseUtente(percorso, txtPass->text());
            prova.Close();
        }
        if (!QFile::remove(percorso))
            throw dao::DaoError(75, QStringLiteral("Errore di accesso al percorso/file"));
        // The entry goes only after its file is gone, so a failure above leaves the list
        // unchanged.
        Combo1->removeItem(Combo1->currentIndex());
        if (Combo1->count() > 0)
            Combo1->setCurrentIndex(0);
        // This also empties PasswordUtenteCorrente through txtPass_Change, so the deleted user's
        // password is not tried on the profile selected next.
        txtPass->clear();
    } catch (const dao::DaoError& e) {
        Beep();
        if (e.Number() == dao::err::NotValidPassword) {
            // Redraws the window at once, before the message box covers it.
            repaint();
            MsgBox(QStringLiteral("E' necessario digitare la Password corretta\nper eliminare il "
                                  "profilo dell'utente: ") +
                       nome,
                   vbOKOnly, QStringLiteral("Password Errata..."));
        } else {
            MsgBox(QStringLiteral("Errore Sconosciuto n° %1\n%2\nSe il problema persiste "
                                  "contattare il fornitore.")
                       .arg(e.Number())
                       .arg(e.Description()),
                   vbOKOnly);
        }
    }
}

void frmUtenti::TerminaProgramma() {
    // Set first, so that a close arriving from now on is accepted without the question and without
    // starting the main window. Nothing here quits the application: that is left to whoever
    // receives FineProgramma.
    m_terminato = true;
    hide();
    emit FineProgramma();
}

void frmUtenti::closeEvent(QCloseEvent* e) {
    if (m_terminato) {
        e->accept();
        return;
    }
    if (FileUtenteCorrente.isEmpty()) {
        Beep();
        // The second button, No, is the default, so a stray Enter keeps the program open.
        if (MsgBox(QStringLiteral("Sicuro di voler chiudere il Programma?"),
                   vbYesNo | vbQuestion | vbDefaultButton2, QStringLiteral("Uscire?")) != vbYes) {
            e->ignore();
            return;
        }
        e->accept();
        TerminaProgramma();
        return;
    }
    e->accept();
    // Reached only with a profile name set, that is, after LabelOK_Click has opened the database.
    Form_Unload();
}

void frmUtenti::Form_Unload() {
    // MostraFinestraPrincipale may be unset; the login then ends without opening another window.
    if (FileUtenteCorrente.isEmpty() || !MostraFinestraPrincipale)
        return;
    // The main window loads inside the login action, so its failures end the same way.
    MostraFinestraPrincipale();
}

void frmUtenti::mousePressEvent(QMouseEvent* e) {
    // Kept in window coordinates; mouseMoveEvent measures the drag from this point.
    m_ancora = e->position().toPoint();
}

void frmUtenti::mouseMoveEvent(QMouseEvent* e) {
    // A move that reaches the window itself means the pointer is over none of the button labels,
    // so all three highlights go.
    for (QFrame* s : {Shape1, Shape2, Shape3})
        ColoraForma(s, bianco);
    const QPoint p = e->position().toPoint();
    // The anchor needs no update while dragging: pressed at (50, 20) and now at (58, 25), the
    // window moves by (8, 5), which puts the pointer back over (50, 20). Only the left button
    // alone drags.
    if (e->buttons() == Qt::LeftButton && p != m_ancora)
        move(pos() + (p - m_ancora));
}

bool frmUtenti::eventFilter(QObject* o, QEvent* e) {
    // The type is tested first because the casts to QKeyEvent are valid only for key events.
    const bool invio = (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) &&
                       (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return ||
                        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Enter);
    // The press only arms the flag and still reaches the control; the action waits for the
    // release.
    if (invio && e->type() == QEvent::KeyPress)
        m_invioPremuto = true;
    // Only an Enter pressed here counts: the release of the Enter that closed a box shown
    // by this window must not run the action again.
    if (invio && e->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(e)->isAutoRepeat() &&
        std::exchange(m_invioPremuto, false)) {
        // The flag is already cleared here, so an action that opens a message box starts with no
        // pending Enter. Returning true afterwards keeps the release from the control that had the
        // focus.
        if (m_invioAccede)
            LabelOK_Click();
        else
            LabelNEW_Click();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

// Changes a copy of the palette and sets it back. The colour shows because the frames fill their
// own background, as set up in the constructor.
void frmUtenti::ColoraForma(QFrame* forma, const QColor& colore) {
    QPalette p = forma->palette();
    p.setColor(QPalette::Window, colore);
    forma->setPalette(p);
}
