/*
 * Shows one record of a collection at a time, to browse, add, change, delete, copy or print it.
 * The controls are built from the collection's fields and then filled; m_nuovo and m_modifica hold
 * the mode, from which the states of buttons and controls are set. CurrTabella and CurrRecord say
 * what is shown, with ContaRecord taken as the last record number. The free functions keep one
 * record window at a time, rebuild or close it along with its collection, and host child windows
 * in the frame.
 */
#include "plus/ui/frmrecord.h"

#include "core/statologin.h"
#include "platform/dialogs.h"
#include "platform/widgets/vista.h"
#include "plus/ambiente.h"
#include "plus/aspetto.h"
#include "plus/campi.h"
#include "plus/modello.h"
#include "plus/stampa.h"
#include "plus/ui/comando.h"
#include "plus/ui/frmfind.h"
#include "plus/ui/frmmain.h"
#include "plus/ui/stampasuperficie.h"
#include "plus/ui/valorirecord.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {

// The pointer turns null by itself when the window is deleted, its own close included, so no
// caller has to reset it.
QPointer<frmRecord>& finestraCaricata() {
    static QPointer<frmRecord> f;
    return f;
}

const QString InserimentoDati = QStringLiteral("Inserimento Dati");

// Free space kept right of and below the fields.
constexpr int MargineCampi = 8;

// The picture chooser of picture fields and of the background.
dialogs::FileRequest richiestaImmagine() {
    dialogs::FileRequest r;
    r.Title = QStringLiteral("Scegli Immagine...");
    r.Filters = {{QStringLiteral("Immagini Supportate"), QStringLiteral("*.bmp;*.gif;*.jpg;*.wmf")},
                 {QStringLiteral("Tutti i files"), QStringLiteral("*.*")}};
    r.InitialFolder = PercorsoProgramma;
    return r;
}

} // namespace

// Null when no record window is loaded.
frmRecord* FinestraRecordCaricata() {
    return finestraCaricata();
}

// Builds the toolbar and the menus only; the fields come with Carica, which must follow before the
// window is of use.
frmRecord::frmRecord(QWidget* parent) : FinestraCampi(QStringLiteral("frmRecord"), parent) {
    ModoConsultazione = true;
    setWindowTitle(InserimentoDati);
    // Closing destroys the window, after which finestraCaricata reads null and the hosting
    // subwindow goes too.
    setAttribute(Qt::WA_DeleteOnClose);
    // The keys are those Toolbar1_ButtonClick compares, and ImpostaStatoBottoni singles out "ok"
    // and "no". A new key needs its own branch there, or its button does nothing.
    const struct {
        const char* chiave;
        const char* suggerimento;
        QStyle::StandardPixmap icona;
    } bottoni[] = {
        {"first", "Vai al Primo Record", QStyle::SP_MediaSkipBackward},
        {"prev", "Vai al Record Precedente", QStyle::SP_MediaSeekBackward},
        {"next", "Vai al Record Successivo", QStyle::SP_MediaSeekForward},
        {"last", "Vai all'Ultimo Record", QStyle::SP_MediaSkipForward},
        {"new", "Inserisci un Nuovo Record", QStyle::SP_FileIcon},
        {"del", "Elimina il Record Corrente", QStyle::SP_TrashIcon},
        {"edit", "Modifica il Record Corrente", QStyle::SP_FileDialogDetailedView},
        {"ok", "Conferma", QStyle::SP_DialogApplyButton},
        {"no", "Annulla", QStyle::SP_DialogCancelButton},
    };
    for (const auto& b : bottoni) {
        const QString chiave = QString::fromLatin1(b.chiave);
        QAction* a =
            Toolbar1->addAction(style()->standardIcon(b.icona), QString::fromUtf8(b.suggerimento));
        a->setToolTip(QString::fromUtf8(b.suggerimento));
        a->setObjectName(chiave);
        if (QWidget* w = Toolbar1->widgetForAction(a))
            w->setAccessibleName(a->toolTip());
        // The key is captured by value because the loop's variable is gone when the button is
        // pressed.
        connect(a, &QAction::triggered, this,
                [this, chiave] { EseguiComando([&] { Toolbar1_ButtonClick(chiave); }); });
        m_bottoni.insert(chiave, a);
    }

    auto voce = [this](QMenu* menu, const QString& testo, void (frmRecord::*slot)() = nullptr) {
        QAction* a = menu->addAction(testo);
        if (slot)
            connect(a, &QAction::triggered, this,
                    [this, slot] { EseguiComando([this, slot] { (this->*slot)(); }); });
        else
            a->setEnabled(false); // not available in this version yet
        return a;
    };
    // This menu and Opzioni are direct children of the window, which is how the frame finds them
    // for its bar. The submenus belong to Opzioni and so stay inside it.
    mnuFile = new QMenu(QStringLiteral("File"), this);
    mnuTrova = voce(mnuFile, QStringLiteral("Trova..."), &frmRecord::mnuTrova_Click);
    mnuClipBoard =
        voce(mnuFile, QStringLiteral("Copia negli Appunti"), &frmRecord::mnuClipBoard_Click);
    mnuStampa = voce(mnuFile, QStringLiteral("Stampa"), &frmRecord::mnuStampa_Click);
    mnuFile->addSeparator();
    mnuEsci = voce(mnuFile, QStringLiteral("Esci"), &frmRecord::mnuEsci_Click);
    mnuOpzioni = new QMenu(QStringLiteral("Opzioni"), this);
    mnuColori = mnuOpzioni->addMenu(QStringLiteral("Imposta Colori"));
    // The colour entries share one handler and differ only in the setting key they carry.
    auto colore = [this](const QString& testo, const QString& chiave) {
        QAction* a = mnuColori->addAction(testo);
        connect(a, &QAction::triggered, this,
                [this, chiave] { EseguiComando([&] { mnuColore_Click(chiave); }); });
        return a;
    };
    mnuColoreTestoEtichette =
        colore(QStringLiteral("Colore Testo Etichette"), ChiaveColoreTestoEtichette);
    mnuColoreSfondoEtichette =
        colore(QStringLiteral("Colore Sfondo Etichette"), ChiaveColoreSfondoEtichette);
    mnuColoreSfondo = colore(QStringLiteral("Colore Sfondo Finestra"), ChiaveColoreSfondo);
    mnuColoreTestoControlli =
        colore(QStringLiteral("Colore Testo Controlli"), ChiaveColoreTestoControlli);
    mnuImmagineSfondo = mnuOpzioni->addMenu(QStringLiteral("Immagine di Sfondo"));
    mnuScegliImmagine = voce(mnuImmagineSfondo, QStringLiteral("Imposta Immagine"),
                             &frmRecord::mnuScegliImmagine_Click);
    mnuRimuovi =
        voce(mnuImmagineSfondo, QStringLiteral("Rimuovi Immagine"), &frmRecord::mnuRimuovi_Click);

    // Both mode flags are off here, so the window starts with Conferma and Annulla hidden.
    ImpostaStatoBottoni();
    resize(640, 480);
}

// The order matters: the controls must exist before values, states and colours can be put on them.
// Loading also drops any adding or editing in progress.
void frmRecord::Carica(qint32 idCollezione, qint32 numeroRecord) {
    CaricaControlliCollezione(*this, idCollezione);
    // Clicks on the picture labels reach Image1_Click through eventFilter. The loops over the
    // control arrays start at 1 and leave element 0 alone, so an array of size 0 or 1 gives no
    // work.
    for (size_t i = 1; i < Image1.size(); ++i)
        Image1[i]->installEventFilter(this);
    m_nuovo = m_modifica = false;
    CurrRecord = numeroRecord;
    // Set before ApplicaAspetto, which reads the collection from this member.
    CurrTabella = idCollezione;
    CaricaValoriRecord(*this, CurrRecord, CurrTabella);
    ImpostaStatoControlli();
    ImpostaStatoBottoni();
    ApplicaAspetto();
    // The size hints are computed from the controls just built, so the parent has to be told they
    // may have changed.
    updateGeometry();
}

// Rebuilds the controls for the fields as they are now, in the same mode and on the same record.
// Typed values are collected by field before the old controls go, and put back after the new ones
// have been loaded.
void frmRecord::Ricostruisci() {
    // What the user changed in this window, by field (while adding, all of it: the record is
    // not stored yet). Only that is put back on the new controls, and only where the new
    // control holds a value the same way; everything else starts from the stored record.
    struct Modifica {
        QString valore;
        // Compared with the form of the new control at the end: if the field now holds its value
        // in another way, the typed one is dropped.
        FormaValore forma;
    };
    QHash<qint32, Modifica> modifiche;
    // Must finish before the rebuild, since it reads the old controls. While editing, if field 3
    // was changed and field 5 was not, only 3 is kept and 5 takes its stored value again. Controls
    // with no positive field number are passed over.
    for (QWidget* x : ControlliDati())
        if (const qint32 f = FinestraCampi::IdCampo(x); f > 0 && (m_nuovo || ValoreModificato(x)))
            modifiche.insert(f, {TestoValoreControllo(x), FormaValoreControllo(x)});
    CaricaControlliCollezione(*this, CurrTabella);
    for (size_t i = 1; i < Image1.size(); ++i)
        Image1[i]->installEventFilter(this);
    if (m_nuovo)
        PulisciControlli(*this);
    else
        CaricaValoriRecord(*this, CurrRecord, CurrTabella);
    // Goes by the new controls: a field since removed has none, so its value is dropped, and a
    // field just added has no entry and keeps what was loaded.
    for (QWidget* x : ControlliDati()) {
        const auto m = modifiche.constFind(FinestraCampi::IdCampo(x));
        if (m != modifiche.cend() && m->forma == FormaValoreControllo(x))
            ImpostaValoreControllo(x, m->valore);
    }
    // The mode flags were not touched, but the new controls do not know the mode until this call.
    ImpostaStatoControlli();
    ImpostaStatoBottoni();
    ApplicaAspetto();
    updateGeometry();
}

// The width the toolbar would need with all its buttons showing.
int frmRecord::larghezzaBarra() const {
    // The buttons of the other mode count too: editing must not push Conferma and Annulla
    // out of a window tiled while browsing.
    int larghezza = Toolbar1->sizeHint().width();
    const int spazio = Toolbar1->layout() ? Toolbar1->layout()->spacing() : 0;
    // Adds each hidden button with one spacing. With a hint of 250, a spacing of 2 and two hidden
    // buttons 24 wide, the result is 250 + 26 + 26 = 302.
    for (QAction* a : m_bottoni)
        if (!a->isVisible())
            if (const QWidget* b = Toolbar1->widgetForAction(a))
                larghezza += b->sizeHint().width() + spazio;
    return larghezza;
}

// Room for the toolbar and all the fields; without fields, for the toolbar alone.
QSize frmRecord::sizeHint() const {
    const QRect campi = EstensioneControlli();
    const QSize barra(larghezzaBarra(), Toolbar1->height());
    if (campi.isEmpty())
        return barra;
    // The right and bottom of a QRect are its last pixels, hence the 1: fields ending at x 399 ask
    // for 399 + 1 + 8 = 408. The larger of each dimension wins, so the toolbar's width is never
    // cut.
    return barra.expandedTo(
        QSize(campi.right() + 1 + MargineCampi, campi.bottom() + 1 + MargineCampi));
}

// Asks for the toolbar and one row of fields, less than sizeHint does, so that tiling can make the
// window small.
QSize frmRecord::minimumSizeHint() const {
    QSize minima(larghezzaBarra(), Toolbar1->height());
    // The first row: the topmost field and those beside it, with their captions.
    const QWidget* primo = nullptr;
    // Tests isHidden rather than isVisible, which would be false for every control until the
    // window itself is shown. Between fields at the same height the first one stays.
    for (const QWidget* c : ControlliDati())
        if (!c->isHidden() && (!primo || c->y() < primo->y()))
            primo = c;
    if (!primo)
        return minima;
    // A field is in the row if it starts no lower than the last pixel of the topmost one. With
    // that one at y 40 and 25 high, the bottom is 64: a field at y 64 counts, one at 65 does not.
    const auto inRiga = [primo](const QWidget* c) {
        return c && !c->isHidden() && c->y() <= primo->geometry().bottom();
    };
    QRect riga;
    for (const QWidget* c : ControlliDati())
        if (inRiga(c))
            riga |= c->geometry();
    // A caption is judged by the field it is buddy to, not by its own position, so one set above
    // or beside its field still counts. A label without a buddy is left out.
    for (size_t i = 1; i < Label1.size(); ++i)
        if (const QLabel* l = Label1[i]; l && !l->isHidden() && inRiga(l->buddy()))
            riga |= l->geometry();
    return minima.expandedTo(
        QSize(riga.right() + 1 + MargineCampi, riga.bottom() + 1 + MargineCampi));
}

// To be called once the change to the fields is stored, since both windows read them again.
// Windows on another collection are left alone.
void AggiornaFinestreCollezione(qint32 idCollezione) {
    if (frmRecord* r = FinestraRecordCaricata(); r && r->CurrTabella == idCollezione)
        r->Ricostruisci();
    if (frmFind* f = FinestraRicercaCaricata(); f && f->CurrTabella == idCollezione)
        f->AggiornaCampi();
}

// The search window is looked up only after the record window is gone, so the second pointer
// cannot be out of date.
void ChiudiFinestreCollezione(qint32 idCollezione) {
    if (frmRecord* r = FinestraRecordCaricata(); r && r->CurrTabella == idCollezione)
        ScaricaFiglia(r);
    if (frmFind* f = FinestraRicercaCaricata(); f && f->CurrTabella == idCollezione)
        ScaricaFiglia(f);
}

// The look is read again at each activation, so colours set elsewhere, or a picture back in its
// place, show as soon as the user returns. The event still goes on to the base class.
bool frmRecord::event(QEvent* evento) {
    if (evento->type() == QEvent::WindowActivate && CurrTabella >= 0)
        EseguiComando([this] { ApplicaAspetto(); });
    return FinestraCampi::event(evento);
}

// The picture goes over the background colour, from the top left and at its own size; the child
// controls are painted later, on top of it.
void frmRecord::paintEvent(QPaintEvent* evento) {
    FinestraCampi::paintEvent(evento);
    if (!m_sfondo.isNull())
        QPainter(this).drawPixmap(0, 0, m_sfondo);
}

namespace {

void coloraSfondo(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    // A child widget does not paint its palette's Window colour by itself; without this the new
    // colour would stay unseen.
    w->setAutoFillBackground(true);
}

// The role is left to the caller because captions and input controls take their text colour from
// different ones.
void coloraTesto(QWidget* w, const QColor& c, QPalette::ColorRole ruolo) {
    QPalette p = w->palette();
    p.setColor(ruolo, c);
    w->setPalette(p);
}

} // namespace

// Reads the stored look and puts it on the window and its controls. A colour that is not valid
// counts as not set and leaves the present palette alone.
void frmRecord::ApplicaAspetto() {
    const AspettoCollezione a = LeggiAspetto(CurrTabella);
    // A picture that is gone shows nothing; its setting stays for when it comes back.
    m_sfondo = a.immagineSfondo.isEmpty() ? QPixmap() : QPixmap(a.immagineSfondo);
    if (a.coloreSfondo.isValid())
        coloraSfondo(this, a.coloreSfondo);
    std::vector<QWidget*> etichette, controlli;
    for (size_t i = 1; i < Label1.size(); ++i)
        etichette.push_back(Label1[i]);
    // Check boxes are coloured with the captions, as the text they show names the field.
    for (size_t i = 1; i < Check1.size(); ++i)
        etichette.push_back(Check1[i]);
    for (size_t i = 1; i < Text1.size(); ++i)
        controlli.push_back(Text1[i]);
    for (size_t i = 1; i < Memo1.size(); ++i)
        controlli.push_back(Memo1[i]);
    for (size_t i = 1; i < Combo1.size(); ++i)
        controlli.push_back(Combo1[i]);
    for (size_t i = 1; i < List1.size(); ++i)
        controlli.push_back(List1[i]);
    for (QWidget* e : etichette) {
        if (a.coloreSfondoEtichette.isValid())
            coloraSfondo(e, a.coloreSfondoEtichette);
        if (a.coloreTestoEtichette.isValid())
            coloraTesto(e, a.coloreTestoEtichette, QPalette::WindowText);
    }
    if (a.coloreTestoControlli.isValid())
        for (QWidget* c : controlli) {
            // Text serves the edit boxes and lists; ButtonText is set too because some styles draw
            // a combo box like a button.
            coloraTesto(c, a.coloreTestoControlli, QPalette::Text);
            coloraTesto(c, a.coloreTestoControlli, QPalette::ButtonText);
        }
    // A change of picture alone alters no palette, so the repaint has to be asked for.
    update();
}

// Cancelling gives an invalid colour and changes nothing. The colour is stored before the look is
// applied, because ApplicaAspetto takes its values from the store.
void frmRecord::mnuColore_Click(const QString& chiave) {
    const QColor c = ScegliColore(this);
    if (!c.isValid())
        return;
    ScriviColore(CurrTabella, chiave, c);
    ApplicaAspetto();
}

void frmRecord::mnuScegliImmagine_Click() {
    const QString percorso = dialogs::FileDialog(richiestaImmagine());
    if (percorso.isEmpty())
        return;
    ScriviImmagineSfondo(CurrTabella, percorso);
    ApplicaAspetto();
}

// An empty path stands for no picture: ApplicaAspetto turns it into a null pixmap, which
// paintEvent skips.
void frmRecord::mnuRimuovi_Click() {
    ScriviImmagineSfondo(CurrTabella, QString());
    ApplicaAspetto();
}

QColor ScegliColore(QWidget* proprietario) {
    QColorDialog d(proprietario);
    if (MostraModale(d) != QDialog::Accepted)
        return {};
    // If the dialog was accepted without recording a selection, the colour it was showing is taken
    // instead.
    return d.selectedColor().isValid() ? d.selectedColor() : d.currentColor();
}

// A left click on an enabled picture label opens the chooser; a disabled label lets the click
// pass. The event is handed on to the base class in either case.
bool frmRecord::eventFilter(QObject* oggetto, QEvent* evento) {
    if (evento->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton)
        if (auto* w = qobject_cast<QLabel*>(oggetto); w && w->isEnabled())
            EseguiComando([&] { Image1_Click(w); });
    return FinestraCampi::eventFilter(oggetto, evento);
}

// Conferma and Annulla show only while adding or editing; the other buttons always show but are
// then disabled.
void frmRecord::ImpostaStatoBottoni() {
    const bool modo = m_nuovo || m_modifica;
    for (auto it = m_bottoni.cbegin(); it != m_bottoni.cend(); ++it) {
        const bool conferma = it.key() == QLatin1String("ok") || it.key() == QLatin1String("no");
        it.value()->setVisible(!conferma || modo);
        // While browsing modo is false, so "first" gives false == false and is enabled, while "ok"
        // gives true == false and is not. In the other mode both results turn round.
        it.value()->setEnabled(conferma == modo);
    }
}

// Text boxes are made read-only rather than disabled, so their text can still be selected and
// copied while browsing. The other kinds are enabled or disabled as a whole.
void frmRecord::ImpostaStatoControlli() {
    const bool modifica = m_nuovo || m_modifica;
    for (QWidget* x : ControlliDati()) {
        if (auto* t = qobject_cast<QLineEdit*>(x))
            t->setReadOnly(!modifica);
        else if (auto* m = qobject_cast<QPlainTextEdit*>(x))
            m->setReadOnly(!modifica);
        else
            x->setEnabled(modifica);
    }
}

void frmRecord::mostra() {
    CaricaValoriRecord(*this, CurrRecord, CurrTabella);
}

// Each branch changes the mode, the record or both, and the two calls at the end bring buttons and
// controls in line. A branch that returns early leaves everything as it was, so after a refused
// save the user is still editing what was typed.
void frmRecord::Toolbar1_ButtonClick(const QString& tasto) {
    const QString chiave = tasto.toLower();
    if (chiave == QLatin1String("new")) {
        // CurrRecord is not touched, so "no" can bring the previous record back.
        PulisciControlli(*this);
        m_nuovo = true;
    } else if (chiave == QLatin1String("edit")) {
        m_modifica = true;
    } else if (chiave == QLatin1String("ok")) {
        // Checked before either kind of save, so a missing required field stores nothing.
        if (!VerificaCampiObbligatori(*this, CurrTabella))
            return;
        if (m_modifica) {
            // A record deleted meanwhile (another window, a search) is not saved as done.
            if (!EsisteRecord(CurrTabella, CurrRecord)) {
                dialogs::MsgBox(QStringLiteral("Il record N. ") + QString::number(CurrRecord) +
                                    QStringLiteral(" non esiste più: modifiche non salvate!"),
                                dialogs::vbExclamation, TitoloPlus);
                return;
            }
            if (!SalvaModificheRecord(*this, CurrTabella, CurrRecord))
                return;
        } else {
            // The save hands the number of the new record back through this variable, and
            // CurrRecord takes it only when the save succeeded.
            qint32 numero = 0;
            if (!SalvaNuovoRecord(*this, CurrTabella, numero))
                return;
            CurrRecord = numero;
        }
        // Reached only after a successful save; both flags go down together, as only one kind of
        // save was made.
        m_nuovo = m_modifica = false;
    } else if (chiave == QLatin1String("no")) {
        m_nuovo = m_modifica = false;
        // The stored record comes back in place of what was typed.
        mostra();
    } else if (chiave == QLatin1String("del")) {
        if (dialogs::MsgBox(QStringLiteral("Sicuro di voler eliminare il record corrente?"),
                            dialogs::vbYesNoCancel | dialogs::vbQuestion |
                                dialogs::vbDefaultButton2,
                            QStringLiteral("Attenzione")) != dialogs::vbYes)
            return;
        EliminaRecord(CurrTabella, CurrRecord);
        // The same number stays on show if it is still in range, otherwise the last one does.
        // Deleting record 5 of 5 shows 4; deleting the only record gives 0 and the empty window.
        const qint32 ultimo = ContaRecord(CurrTabella);
        if (CurrRecord > ultimo)
            CurrRecord = ultimo;
        if (CurrRecord < 1) {
            // Nothing left to show: an empty window rather than the deleted values.
            PulisciControlli(*this);
            for (QWidget* x : ControlliDati())
                if (qobject_cast<QListWidget*>(x) || qobject_cast<QComboBox*>(x))
                    ImpostaValoreControllo(x, QStringLiteral("-1"));
            setWindowTitle(InserimentoDati);
        } else {
            mostra();
        }
    } else if (chiave == QLatin1String("first")) {
        CurrRecord = 1;
        mostra();
    } else if (chiave == QLatin1String("prev")) {
        CurrRecord = std::max(1, CurrRecord - 1);
        mostra();
    } else if (chiave == QLatin1String("next")) {
        // The count is read at each click, so records added or deleted in the meantime are taken
        // into account. On the last record the click does nothing.
        if (ContaRecord(CurrTabella) > CurrRecord) {
            ++CurrRecord;
            mostra();
        }
    } else if (chiave == QLatin1String("last")) {
        CurrRecord = ContaRecord(CurrTabella);
        mostra();
    } else {
        // A key with no branch changes nothing, so there is no state to set again.
        return;
    }
    ImpostaStatoControlli();
    ImpostaStatoBottoni();
}

// Only the control changes here; the new path is stored with the other values when the user
// confirms. Cancelling the chooser keeps the present picture.
void frmRecord::Image1_Click(QWidget* immagine) {
    const QString percorso = dialogs::FileDialog(richiestaImmagine());
    if (!percorso.isEmpty())
        ImpostaValoreControllo(immagine, percorso);
}

void frmRecord::mnuTrova_Click() {
    ApriRicerca(this, CurrTabella);
}

// The text is made from the collection and record numbers, not from the controls, so what is being
// typed is not part of it.
void frmRecord::mnuClipBoard_Click() {
    QApplication::clipboard()->setText(RecordComeTesto(CurrTabella, CurrRecord));
}

void frmRecord::mnuStampa_Click() {
    QPrinter stampante(QPrinter::HighResolution);
    // When StampaPdf is set it receives the printer before the surface is made, while its settings
    // can still be changed.
    if (StampaPdf)
        StampaPdf(stampante);
    EsitoStampa esito = EsitoStampa::Ok;
    {
        // Lives in a block of its own so that it is destroyed, and the printer let go, before the
        // outcome is reported.
        SuperficieDisegno superficie(stampante);
        esito = StampaTestoRecord(superficie, RecordComeTesto(CurrTabella, CurrRecord));
    }
    SegnalaEsitoStampa(esito);
}

void frmRecord::mnuEsci_Click() {
    close();
}

frmRecord* ApriFinestraRecord(QWidget* apertoDa, qint32 idCollezione, qint32 numeroRecord) {
    // Building for a collection always starts from a fresh window.
    ScaricaFiglia(finestraCaricata());
    auto* w = new frmRecord;
    // Registered before loading, so the window can be found while Carica runs. If that fails,
    // deleting the window clears the registration as well.
    finestraCaricata() = w;
    try {
        w->Carica(idCollezione, numeroRecord);
    } catch (...) {
        // A window only half loaded must not stay behind; the error then goes on to the caller.
        delete w;
        throw;
    }
    // Comes after the loading because the first size is worked out from the fields in place.
    MostraFiglia(apertoDa, w);
    return w;
}

// Climbs from the opener through its parents to the frame and hosts the child there. With no frame
// above the opener, the child is shown as a window of its own.
void MostraFiglia(QWidget* apertoDa, QWidget* figlia) {
    frmMAIN* frame = nullptr;
    for (QWidget* p = apertoDa; p && !frame; p = p->parentWidget())
        frame = qobject_cast<frmMAIN*>(p);
    if (!frame) {
        figlia->show();
        return;
    }
    // Large enough for every field the collection places, with its frame around it; one
    // larger than the frame's area lies at its top-left corner and the area scrolls.
    QRect campi;
    // The isWindow test leaves out children that are windows themselves, such as the menus, whose
    // geometry is not a place inside the child.
    for (const QWidget* c : figlia->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!c->isHidden() && !c->isWindow())
            campi |= c->geometry();
    // The 9 is one pixel to turn a last coordinate into a size plus a margin of 8. Controls ending
    // at x 699 ask for 708, so a child 640 wide grows and one 800 wide stays as it is.
    const QSize interna = figlia->size().expandedTo(QSize(campi.right() + 9, campi.bottom() + 9));
    QMdiSubWindow* s = frame->Ospita(figlia);
    s->resize(interna.grownBy(s->contentsMargins()));
    s->show();
    // Done again because the margins, or the size itself, may have changed on showing.
    s->resize(interna.grownBy(s->contentsMargins()));
    PortaInVista(s);
    frame->Mdi()->setActiveSubWindow(s);
}

// Deletes the child at once, with its subwindow if it has one, since deleting the subwindow
// deletes what it holds. On return the pointers kept to the child read null, so a new window can
// be registered straight away. A null argument does nothing.
void ScaricaFiglia(QWidget* figlia) {
    if (!figlia)
        return;
    QWidget* cornice = qobject_cast<QMdiSubWindow*>(figlia->parentWidget());
    delete (cornice ? cornice : figlia);
}
