/*
 * Gathers MP3 paths in ListMP3, from a folder search, the file dialog or files dropped on the
 * list, and imports them into the songs collection in one run. The list is the queue: cmdOK_Click
 * passes each row to a single ImportazioneMp3, writes the outcome to the log and refreshes the
 * count at the end. The log text in m_log also decides whether closing the window leads to the
 * songs page. One window is kept at a time through g_caricato, and the buttons and menu entries
 * reach their methods through EseguiEvento.
 */
#include "music/ui/frmmp3.h"

#include "core/collezioni.h"
#include "core/impostazioni.h"
#include "core/statologin.h"
#include "core/ui/commdlgs.h"
#include "core/utilita.h"
#include "entry/ui/frminserimento.h"
#include "entry/ui/visualizzarecord.h"
#include "mainwin/ui/frm1.h"
#include "music/mp3import.h"
#include "platform/audio.h"
#include "platform/comandi.h"
#include "platform/dialogs.h"
#include "platform/widgets/vista.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <QPointer>

namespace {

// Becomes null when the window is deleted on closing, so Apri then builds a new one.
QPointer<frmMP3> g_caricato;

const QString CRLF = QStringLiteral("\r\n");

QString testoSiNo(bool si) {
    return si ? QStringLiteral("yes") : QStringLiteral("no");
}

// Restores the window's idle state however the import ends.
struct FineImportazione {
    frmMP3* w;
    // Undoes what cmdOK_Click changes before its loop: the bar shown, the log resized and the
    // button disabled.
    ~FineImportazione() {
        w->ProgressBar1->hide();
        w->Text3->setFixedHeight(frmMP3::AltezzaLog);
        w->cmdOK->setEnabled(true);
    }
};

} // namespace

frmMP3::frmMP3(QWidget* parent) : QWidget(parent) {
    // Set in the constructor, so Caricato finds the window whether or not it was made through
    // Apri.
    g_caricato = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Importazione automatica file MP3..."));

    Frame2 = new QGroupBox(QStringLiteral("Ricerca Automatica degli MP3 da archiviare"), this);
    Label4 = new QLabel(QStringLiteral("Imposta la Directory dove risiedono i file MP3"), Frame2);
    ComboPath = new QComboBox(Frame2);
    ComboPath->setEditable(true);
    ComboPath->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Command3 = new QPushButton(QStringLiteral("..."), Frame2);
    Command3->setToolTip(QStringLiteral("Sfoglia Cartelle"));
    Command3->setAccessibleName(Command3->toolTip());
    Command3->setFixedWidth(32);
    checkSubdir = new QCheckBox(QStringLiteral("Ricerca nelle sottodirectory"), Frame2);
    Command1 = new QPushButton(QStringLiteral("RICERCA AUTOMATICA"), Frame2);
    Command1->setToolTip(QStringLiteral(
        "Riempe la lista sottostante dei file trovati e che saranno in seguito archiviati"));
    auto* l2 = new QVBoxLayout(Frame2);
    l2->addWidget(Label4);
    auto* riga = new QHBoxLayout;
    riga->addWidget(ComboPath);
    riga->addWidget(Command3);
    l2->addLayout(riga);
    auto* riga2 = new QHBoxLayout;
    riga2->addWidget(checkSubdir);
    riga2->addStretch();
    riga2->addWidget(Command1);
    l2->addLayout(riga2);

    ListMP3 = new QListWidget(this);
    ListMP3->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListMP3->setAcceptDrops(true);
    ListMP3->viewport()->setAcceptDrops(true);
    // Drag, drop and mouse events of a list reach its viewport, not the list itself, so the filter
    // sits there and sees them first.
    ListMP3->viewport()->installEventFilter(this);

    Command4 = new QPushButton(QStringLiteral("Aggiungi FILE"), this);
    Command5 = new QPushButton(QStringLiteral("Rimuovi FILE"), this);
    Command6 = new QPushButton(QStringLiteral("Pulisci LISTA"), this);
    auto* bottoniLista = new QHBoxLayout;
    bottoniLista->addWidget(Command4);
    bottoniLista->addWidget(Command5);
    bottoniLista->addWidget(Command6);
    bottoniLista->addStretch();

    Frame1 = new QGroupBox(QStringLiteral("Opzioni"), this);
    OptionTAG = new QRadioButton(
        QStringLiteral("Ottieni Titolo Canzone e nome Artista dal tag ID 3 presente nel file"),
        Frame1);
    OptionNoTAG = new QRadioButton(
        QStringLiteral("Ottieni Titolo Canzone e nome Artista dal nome del file"), Frame1);
    OptionTAG->setChecked(true);
    auto* l1 = new QVBoxLayout(Frame1);
    l1->addWidget(OptionTAG);
    l1->addWidget(OptionNoTAG);

    Text3 = new QPlainTextEdit(this);
    Text3->setReadOnly(true);
    Text3->setFixedHeight(AltezzaLog);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->hide();

    cmdOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                            QStringLiteral("ESEGUI INSERIMENTO"), this);
    cmdOK->setToolTip(
        QStringLiteral("Aggiunge i file presenti nella lista sovrastante alla Collezione CANZONI"));
    Command2 = new QPushButton(QStringLiteral("CHIUDI"), this);
    auto* bottoni = new QHBoxLayout;
    bottoni->addStretch();
    bottoni->addWidget(cmdOK);
    bottoni->addWidget(Command2);

    // The layout goes on the panel PannelloScorrevole returns and not on the window itself.
    auto* l = new QVBoxLayout(PannelloScorrevole(this));
    l->addWidget(Frame2);
    l->addWidget(ListMP3, 1);
    l->addLayout(bottoniLista);
    l->addWidget(Frame1);
    l->addWidget(Text3);
    l->addWidget(ProgressBar1);
    l->addLayout(bottoni);

    mnuEdit = new QMenu(QStringLiteral("Edit"), this);
    mnuAscolta = mnuEdit->addAction(QStringLiteral("Ascolta"));
    mnuRimuovi = mnuEdit->addAction(QStringLiteral("Rimuovi"));
    mnuStop = mnuEdit->addAction(QStringLiteral("Ferma Riproduzione"));
    // Nothing plays yet; mnuAscolta_Click enables it once a file has been started.
    mnuStop->setEnabled(false);

    // Connects any signal to a member without parameters. The inner lambda takes no arguments, so
    // the checked flag of clicked and triggered is dropped.
    auto evento = [this](auto* sorgente, auto segnale, void (frmMP3::*gestore)()) {
        connect(sorgente, segnale, this,
                [this, gestore] { EseguiEvento([&] { (this->*gestore)(); }); });
    };
    evento(Command1, &QPushButton::clicked, &frmMP3::Command1_Click);
    evento(Command3, &QPushButton::clicked, &frmMP3::Command3_Click);
    evento(Command4, &QPushButton::clicked, &frmMP3::Command4_Click);
    evento(Command5, &QPushButton::clicked, &frmMP3::Command5_Click);
    evento(Command6, &QPushButton::clicked, &frmMP3::Command6_Click);
    evento(cmdOK, &QPushButton::clicked, &frmMP3::cmdOK_Click);
    evento(mnuAscolta, &QAction::triggered, &frmMP3::mnuAscolta_Click);
    evento(mnuRimuovi, &QAction::triggered, &frmMP3::mnuRimuovi_Click);
    evento(mnuStop, &QAction::triggered, &frmMP3::mnuStop_Click);
    // Goes through closeEvent, so this button and the frame's own close end in the same
    // Form_Unload.
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);

    resize(DimensioneIniziale());
    EseguiEvento([this] { Form_Load(); });
}

frmMP3::~frmMP3() = default;

frmMP3* frmMP3::Caricato() {
    return g_caricato.data();
}

frmMP3& frmMP3::Apri(frm1& principale) {
    // A window already open is used again with its list and log; Ospita is asked for its frame in
    // both cases.
    frmMP3* w = g_caricato ? g_caricato.data() : new frmMP3;
    QMdiSubWindow* s = principale.Ospita(w);
    // The frame must go with its content: the inner window deletes itself on closing, and this
    // does the same for the sub-window around it.
    s->setAttribute(Qt::WA_DeleteOnClose);
    s->show();
    RendiUsabile(s);
    principale.Mdi()->setActiveSubWindow(s);
    return *w;
}

void frmMP3::Form_Load() {
    ComboPath->setEditText(
        LeggiImpostazione(SezioneUtente(), QStringLiteral("mp3path"), QString()));
}

// Compares the whole path, case included: "/a/Uno.mp3" and "/a/uno.mp3" count as two files.
bool frmMP3::Mp3Esistente(const QString& file) const {
    for (int i = 0; i < ListMP3->count(); ++i)
        if (ListMP3->item(i)->text() == file)
            return true;
    return false;
}

QStringList frmMP3::Elenco() const {
    QStringList l;
    for (int i = 0; i < ListMP3->count(); ++i)
        l << ListMP3->item(i)->text();
    return l;
}

// Imports a single file with an importer of its own, without touching the list or the log. True
// means a row was stored, even if tag or audio data could not be read; only NonInserito and
// PercorsoTroppoLungo give false.
bool frmMP3::AggiungiMP3(const QString& file) {
    ImportazioneMp3 importazione(OptionNoTAG->isChecked());
    const EsitoMp3 esito = importazione.AggiungiMP3(file);
    const bool ok = esito != EsitoMp3::NonInserito && esito != EsitoMp3::PercorsoTroppoLungo;
    importazione.Concludi();
    contaAggiornata();
    return ok;
}

void frmMP3::contaAggiornata() {
    // The rows are stored: a count that cannot be shown again now is shown at the next move.
    PassaOltre([] { AggiornaConteggio(colCanzoni); });
}

// m_log keeps the text with its CRLF, while the box gets plain line feeds. The copies are needed
// because replace changes the string it is called on.
void frmMP3::scriviLog(const QString& testo, bool aggiungi) {
    if (!aggiungi) {
        m_log = testo;
        Text3->setPlainText(QString(testo).replace(CRLF, QStringLiteral("\n")));
        return;
    }
    m_log += testo;
    // textCursor returns a copy, so it has to be set back. Moving it to the end first makes the
    // text land last even if the user has clicked elsewhere in the log.
    QTextCursor c = Text3->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(QString(testo).replace(CRLF, QStringLiteral("\n")));
    Text3->setTextCursor(c);
    Text3->ensureCursorVisible();
}

void frmMP3::Command1_Click() {
    const QString sezione = SezioneUtente();
    // The choices are stored before the search, so they are kept whatever it finds. Form_Load puts
    // the path back in the box next time.
    ScriviImpostazione(sezione, QStringLiteral("mp3path"), ComboPath->currentText());
    ScriviImpostazione(sezione, QStringLiteral("tag"), testoSiNo(OptionTAG->isChecked()));
    ScriviImpostazione(sezione, QStringLiteral("ricorsioneMP3"),
                       testoSiNo(checkSubdir->isChecked()));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString cartella = ComboPath->currentText();
    qint64 file = 0;
    qint64 cartelle = 0;
    qint64 byte = 0;
    QStringList trovati;
    // An empty box names no folder: it must not turn into a search of the whole disk.
    if (!cartella.trimmed().isEmpty())
        byte = CercaFileInCartella(cartella, QStringLiteral("*.mp3"), file, cartelle,
                                   checkSubdir->isChecked(), trovati);
    ListMP3->addItems(trovati);
    scriviLog(TestoRicercaMp3(file, cartelle, cartella, byte), false);
    // A search replaces the log, and its report is read from the top; an import instead keeps the
    // last line in view.
    Text3->moveCursor(QTextCursor::Start);
    QApplication::restoreOverrideCursor();
}

void frmMP3::Command3_Click() {
    QString cartella =
        SfogliaCartella(this, QStringLiteral("Seleziona la cartella desiderata:")).trimmed();
    if (cartella.isEmpty())
        return;
    // "/musica" becomes "/musica/", while a path that already ends with the slash, such as the
    // root, stays as it is.
    if (!cartella.endsWith(QLatin1Char('/')))
        cartella += QLatin1Char('/');
    ComboPath->addItem(cartella);
    ComboPath->setEditText(cartella);
}

void frmMP3::Command4_Click() {
    const QString file =
        DialogoFile(this, 1, QString(), QString(),
                    QStringLiteral("File Mp3") + QChar() + QStringLiteral("*.mp3") + QChar(),
                    PercorsoProgramma, QString());
    // A cancelled dialog gives an empty name and adds nothing; a path already listed is not added
    // twice.
    if (!file.isEmpty() && !Mp3Esistente(file))
        ListMP3->addItem(file);
}

void frmMP3::Command5_Click() {
    // Runs backwards because removing a row moves up those after it: going forwards with rows 1
    // and 2 selected, removing 1 would put the other in its place and skip it. takeItem hands over
    // the item, hence the delete.
    for (int i = ListMP3->count() - 1; i >= 0; --i)
        if (ListMP3->item(i)->isSelected())
            delete ListMP3->takeItem(i);
}

void frmMP3::Command6_Click() {
    ListMP3->clear();
}

void frmMP3::ListMP3_OLEDragDrop(const QStringList& file) {
    // Each path is added before the next one is tested, so a path repeated within the same drop is
    // caught as well.
    for (const QString& f : file)
        if (!Mp3Esistente(f))
            ListMP3->addItem(f);
}

void frmMP3::cmdOK_Click() {
    const int n = ListMP3->count();
    if (n == 0) {
        dialogs::Beep();
        dialogs::MsgBox(QStringLiteral("Nessun File MP3 è presente nella lista!"),
                        dialogs::vbOKOnly);
        return;
    }
    // Keeps a second run from starting while this one is going on; FineImportazione enables it
    // again.
    cmdOK->setEnabled(false);
    Text3->setFixedHeight(AltezzaLogImportazione);
    // The loop sets the bar to i, so the last of 5 files brings it to 4, its maximum. One file
    // would give the range 0 to 0, which Qt draws as a busy indicator, so it gets 0 to 1.
    ProgressBar1->setRange(0, n == 1 ? 1 : n - 1);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    // Declared before the importer, so it is destroyed after it: the button comes back only when
    // the importer is gone.
    FineImportazione fine{this};
    ImportazioneMp3 importazione(OptionNoTAG->isChecked());
    int mancati = 0;
    int inParte = 0;
    int senzaAudio = 0;
    for (int i = 0; i < n; ++i) {
        const QString file = ListMP3->item(i)->text();
        // Written before the import, so the log names the file being worked on while it runs.
        scriviLog(QStringLiteral("Inserimento :") + file + CRLF, true);
        ProgressBar1->setValue(i);
        // Paints at once; a plain update would wait for the event loop, which this loop does not
        // return to between files.
        repaint();
        switch (importazione.AggiungiMP3(file)) {
        case EsitoMp3::Inserito:
            scriviLog(QStringLiteral("Completato.") + CRLF, true);
            break;
        case EsitoMp3::InseritoInParte:
            ++inParte;
            scriviLog(QStringLiteral("Inserito senza i dati del tag che non è stato possibile "
                                     "leggere.") +
                          CRLF,
                      true);
            break;
        case EsitoMp3::InseritoSenzaAudio:
            ++senzaAudio;
            scriviLog(QStringLiteral("Inserito, ma il file non è un MP3 leggibile: durata e dati "
                                     "audio mancano.") +
                          CRLF,
                      true);
            break;
        case EsitoMp3::NonInserito:
            ++mancati;
            scriviLog(QStringLiteral("Non inserito: ") + file + CRLF, true);
            break;
        case EsitoMp3::PercorsoTroppoLungo:
            // A path that is too long counts with the other failures; only the log line tells them
            // apart.
            ++mancati;
            scriviLog(QStringLiteral("Non inserito: ") + file +
                          QStringLiteral(" (percorso troppo lungo)") + CRLF,
                      true);
            break;
        }
    }
    // Called once after the whole list, not per file, and before the count is refreshed.
    importazione.Concludi();
    contaAggiornata();
    // The log's last line says whether everything went in, and whole.
    if (mancati > 0 || inParte > 0 || senzaAudio > 0) {
        // Files stored with missing data are part of the inserted ones. With 10 files, 2 failed
        // and 1 without tag data, the line says 8 inserted and 2 not, then names the 1 among those
        // 8.
        QString riepilogo =
            QStringLiteral("Importazione terminata: %1 file inseriti, %2 non inseriti")
                .arg(n - mancati)
                .arg(mancati);
        if (inParte > 0)
            riepilogo += QStringLiteral("; %1 inseriti senza i dati del tag che non è stato "
                                        "possibile leggere")
                             .arg(inParte);
        if (senzaAudio > 0)
            riepilogo +=
                QStringLiteral("; %1 inseriti da file che non sono MP3 leggibili").arg(senzaAudio);
        scriviLog(riepilogo + QStringLiteral(".") + CRLF, true);
    }
}

void frmMP3::mnuAscolta_Click() {
    if (ListMP3->count() == 0)
        return;
    // The same call as mnuStop_Click, made first so that a file already playing ends even when no
    // row turns out to be selected.
    SuonaFile(QString(), true);
    QListWidgetItem* item = ListMP3->currentItem();
    // With extended selection the current row can be unselected, for instance after a click with
    // Ctrl; such a row is not played.
    if (!item || !item->isSelected())
        return;
    SuonaFile(item->text(), false);
    mnuStop->setEnabled(true);
}

void frmMP3::mnuRimuovi_Click() {
    QListWidgetItem* item = ListMP3->currentItem();
    // Deleting an item also takes it out of its list. Only the current row goes, whereas
    // Command5_Click removes the whole selection.
    if (ListMP3->count() > 0 && item && item->isSelected())
        delete item;
}

void frmMP3::mnuStop_Click() {
    SuonaFile(QString(), true);
}

void frmMP3::Form_Unload() {
    SuonaFile(QString(), true);
    // An empty log means that nothing was done here, so closing does not move the user to the
    // songs page. A search writes to m_log as well as an import.
    if (m_log.isEmpty())
        return;
    if (frm1* principale = frm1::Istanza())
        principale->mnuInserimento_Click();
    frmInserimento::Istanza().setTab(colCanzoni);
}

void frmMP3::closeEvent(QCloseEvent* e) {
    // Runs while the window and its controls still exist; the close is then accepted in every
    // case.
    EseguiEvento([this] { Form_Unload(); });
    e->accept();
}

bool frmMP3::eventFilter(QObject* o, QEvent* e) {
    if (o == ListMP3->viewport()) {
        switch (e->type()) {
        case QEvent::DragEnter:
        // Moves must be accepted like the entry, or the list's own handling would decide about
        // them and could refuse the files.
        case QEvent::DragMove: {
            auto* d = static_cast<QDropEvent*>(e);
            if (d->mimeData()->hasUrls()) {
                d->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            QStringList file;
            // Only local files are kept, so a web address dragged in is left out. If nothing
            // remains, the event goes on to the default handling.
            for (const QUrl& u : d->mimeData()->urls())
                if (u.isLocalFile())
                    file << u.toLocalFile();
            if (!file.isEmpty()) {
                EseguiEvento([&] { ListMP3_OLEDragDrop(file); });
                d->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
                // popup returns at once and the menu's actions arrive later as signals. Returning
                // true keeps the release from the list.
                mnuEdit->popup(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(o, e);
}
