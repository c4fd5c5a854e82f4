/*
 * Lets the user arrange a collection's form by hand and stores the result. An event filter on the
 * built controls, their viewports, Area and the window turns mouse, focus and key events into
 * selecting, dragging and resizing; the menu reaches the same resizing methods and the alignment
 * ones. The selection is a list of control keys kept apart from the circles drawn around the
 * controls, so clearing the circles leaves it usable. Geometry changes drop m_salvata, which
 * reject() reads on closing, and positions reach the fields only through SalvaDisposizione.
 */
#include "plus/ui/frmanteprima.h"

#include "platform/dao.h"
#include "platform/dialogs.h"
#include "platform/widgets/vista.h"
#include "plus/ambiente.h"
#include "plus/modello.h"
#include "plus/ui/comando.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Dynamic property of a drop-down list that has been selected through the focus: while it is true,
// a left press on the list starts a drag at once.
const char* const DragAutomatico = "dragAutomatico";

// A drop-down list keeps the height the platform gives it.
bool altezzaFissa(const QWidget* c) {
    return qobject_cast<const QComboBox*>(c) != nullptr;
}

} // namespace

AreaAnteprima::AreaAnteprima(QWidget* parent)
    : FinestraCampi(QStringLiteral("frmAnteprima"), parent) {
    // The surface must be able to take the focus, because the code sends it here when a
    // single-line box or a drop-down list may not keep it.
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);
}

// Children paint over their parent, so the circles stand just above and just below the control.
// One at 100,50 sized 80 by 20 gets centres at 105,75 and 175,75 below it, and at 105,45 and
// 175,45 above it.
void AreaAnteprima::DisegnaSegni(const QRect& c) {
    const int r = RaggioSegno;
    const int destra = c.x() + c.width(), basso = c.y() + c.height();
    m_segni.insert(m_segni.end(), {QPoint(c.x() + r, basso + r), QPoint(destra - r, basso + r),
                                   QPoint(c.x() + r, c.y() - r), QPoint(destra - r, c.y() - r)});
    update();
}

void AreaAnteprima::Refresh() {
    m_segni.clear();
    update();
}

void AreaAnteprima::MostraSagoma(const QRect& dove) {
    m_sagoma = dove;
    update();
}

void AreaAnteprima::paintEvent(QPaintEvent* evento) {
    FinestraCampi::paintEvent(evento);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    for (const QPoint& c : m_segni)
        p.drawEllipse(c, RaggioSegno, RaggioSegno);
    if (!m_sagoma.isEmpty()) {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        // A one-pixel pen draws a rectangle one pixel wider and taller than the one given, so this
        // keeps the outline to the control's size.
        p.drawRect(m_sagoma.adjusted(0, 0, -1, -1));
    }
}

frmAnteprima::frmAnteprima(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Anteprima Aspetto Controlli"));
    Area = new AreaAnteprima;
    m_scorre = new QScrollArea(this);
    m_scorre->setFrameShape(QFrame::NoFrame);
    // The area follows the size of the view but never goes below its own minimum, so the minimum
    // set by adattaArea is what brings up the scroll bars.
    m_scorre->setWidgetResizable(true);
    m_scorre->setFocusPolicy(Qt::NoFocus);
    m_scorre->setWidget(Area);
    BarraMenu = new QMenuBar(this);
    auto* disposizione = new QVBoxLayout(this);
    disposizione->setContentsMargins(0, 0, 0, 0);
    disposizione->setMenuBar(BarraMenu);
    disposizione->addWidget(m_scorre);

    auto voce = [this](QMenu* menu, const QString& testo, void (frmAnteprima::*comando)()) {
        QAction* a = menu->addAction(testo);
        connect(a, &QAction::triggered, this,
                [this, comando] { EseguiComando([this, comando] { (this->*comando)(); }); });
        return a;
    };
    auto misura = [this](QMenu* menu, const QString& testo, void (frmAnteprima::*comando)(int),
                         int quanto) {
        QAction* a = menu->addAction(testo);
        connect(a, &QAction::triggered, this, [this, comando, quanto] {
            EseguiComando([this, comando, quanto] { (this->*comando)(quanto); });
        });
        return a;
    };
    mnuControlli = BarraMenu->addMenu(QStringLiteral("&Controlli"));
    mnuAllinea = mnuControlli->addMenu(QStringLiteral("Allinea"));
    mnuAllineaDestra =
        voce(mnuAllinea, QStringLiteral("Allinea a Destra"), &frmAnteprima::mnuAllineaDestra_Click);
    mnuAllineaSinistra = voce(mnuAllinea, QStringLiteral("Allinea a Sinistra"),
                              &frmAnteprima::mnuAllineaSinistra_Click);
    mnuAllineaBasso =
        voce(mnuAllinea, QStringLiteral("Allinea in Basso"), &frmAnteprima::mnuAllineaBasso_Click);
    mnuAllineaAlto =
        voce(mnuAllinea, QStringLiteral("Allinea in Alto"), &frmAnteprima::mnuAllineaAlto_Click);
    mnuUguale = mnuControlli->addMenu(QStringLiteral("Rendi Uguale"));
    mnuUgualeAltezza =
        voce(mnuUguale, QStringLiteral("Uguale Altezza"), &frmAnteprima::mnuUgualeAltezza_Click);
    mnuUgualeLarghezza = voce(mnuUguale, QStringLiteral("Uguale Larghezza"),
                              &frmAnteprima::mnuUgualeLarghezza_Click);
    mnuUgualeEntrambe =
        voce(mnuUguale, QStringLiteral("Entrambe"), &frmAnteprima::mnuUgualeEntrambe_Click);
    mnudimensioni = mnuControlli->addMenu(QStringLiteral("Dimensioni"));
    mnularghezza = mnudimensioni->addMenu(QStringLiteral("Larghezza"));
    // The keys named in these captions are not menu shortcuts: tasto handles them, and only from
    // the keypad.
    mnuAumentaLarghezza10 =
        misura(mnularghezza, QStringLiteral("Aumenta Larghezza di 10 px  (CTRL + )"),
               &frmAnteprima::CambiaLarghezza, 10);
    mnuAumentaLarghezza50 = misura(mnularghezza, QStringLiteral("Aumenta Larghezza di 50 px"),
                                   &frmAnteprima::CambiaLarghezza, 50);
    mnularghezza->addSeparator();
    mnuDiminuisciLarghezza10 =
        misura(mnularghezza, QStringLiteral("Diminuisci Larghezza di 10 px  (CTRL - )"),
               &frmAnteprima::CambiaLarghezza, -10);
    mnuDiminuisciLarghezza50 = misura(mnularghezza, QStringLiteral("Diminuisci Larghezza di 50 px"),
                                      &frmAnteprima::CambiaLarghezza, -50);
    mnualtezza = mnudimensioni->addMenu(QStringLiteral("Altezza"));
    mnuAUmentaAltezza10 = misura(mnualtezza, QStringLiteral("Aumenta Altezza di 10 px  (ALT + )"),
                                 &frmAnteprima::CambiaAltezza, 10);
    mnuAUmentaAltezza50 = misura(mnualtezza, QStringLiteral("Aumenta Altezza di 50 px"),
                                 &frmAnteprima::CambiaAltezza, 50);
    mnualtezza->addSeparator();
    mnuDiminuisciAltezza10 =
        misura(mnualtezza, QStringLiteral("Diminuisci Altezza di 10 px  (ALT - )"),
               &frmAnteprima::CambiaAltezza, -10);
    mnuDiminuisciAltezza50 = misura(mnualtezza, QStringLiteral("Diminuisci Altezza di 50 px"),
                                    &frmAnteprima::CambiaAltezza, -50);
    mnuControlli->addSeparator();
    mnuSalva =
        voce(mnuControlli, QStringLiteral("Salva Disposizione"), &frmAnteprima::mnuSalva_Click);
    mnuSalva->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuControlli->addSeparator();
    mnuEsci = voce(mnuControlli, QStringLiteral("&Esci"), &frmAnteprima::mnuEsci_Click);

    // Key releases that the focused control leaves unhandled climb to the window, so it filters
    // its own events too. The built controls are hooked later, in showEvent.
    installEventFilter(this);
    Area->installEventFilter(this);
    resize(640, 480);
}

QWidget* frmAnteprima::controlloDi(QObject* oggetto) const {
    auto* w = qobject_cast<QWidget*>(oggetto);
    if (!w || w == Area)
        return nullptr;
    if (!FinestraCampi::Chiave(w).isEmpty())
        return w;
    // The viewport of a memo or a list: its scroll area is the control.
    auto* su = w->parentWidget();
    if (qobject_cast<QAbstractScrollArea*>(su) && !FinestraCampi::Chiave(su).isEmpty())
        return su;
    return nullptr;
}

// Gives the controls in the order of the built form, not in the order of the clicks. A selected
// key whose control is hidden is passed over.
std::vector<QWidget*> frmAnteprima::selezionati() const {
    std::vector<QWidget*> out;
    for (QWidget* c : Area->ControlliDati())
        if (!c->isHidden() && isControlloSelezionato(FinestraCampi::Chiave(c)))
            out.push_back(c);
    return out;
}

void frmAnteprima::SelezionaControllo(QWidget* controllo) {
    const QString chiave = FinestraCampi::Chiave(controllo);
    // A key enters the list once, so Ctrl-clicking a selected control neither doubles it nor draws
    // its circles again.
    if (m_selezione.contains(chiave))
        return;
    m_selezione << chiave;
    Area->DisegnaSegni(controllo->geometry());
}

void frmAnteprima::EliminaTutteSelezioni() {
    Area->Refresh();
    m_selezione.clear();
}

bool frmAnteprima::isControlloSelezionato(const QString& chiave) const {
    return m_selezione.contains(chiave, Qt::CaseSensitive);
}

// The caption is found through its tag, which holds the same key as the control. The first match
// is moved; without a match nothing happens.
void frmAnteprima::SpostaEtichettaControllo(QWidget* controllo) {
    const QString chiave = FinestraCampi::Chiave(controllo);
    for (const QPointer<QLabel>& l : Area->Label1)
        if (l && l->property(FinestraCampi::ProprietaTag).toString() == chiave) {
            l->move(controllo->x(), controllo->y() - 20);
            return;
        }
}

void frmAnteprima::allinea(const std::function<int(const QRect&)>& misura, bool minimo,
                           const std::function<QRect(const QRect&, int)>& applica) {
    m_salvata = false;
    constexpr int Inizio = 9999999;
    // The start value also shows that there is nothing to do: a minimum still at Inizio, or a
    // maximum that never rose above 0, ends the command before a control is touched.
    int riferimento = minimo ? Inizio : 0;
    const std::vector<QWidget*> scelti = selezionati();
    // The reference is settled over the whole selection before the first control moves. Left edges
    // at 40, 25 and 60 give 25; right edges at 120 and 150 give 150, and a control 50 wide then
    // goes to x 100.
    for (QWidget* c : scelti)
        riferimento = minimo ? std::min(riferimento, misura(c->geometry()))
                             : std::max(riferimento, misura(c->geometry()));
    if (minimo ? riferimento == Inizio : riferimento <= 0)
        return;
    for (QWidget* c : scelti) {
        QRect g = applica(c->geometry(), riferimento);
        // A drop-down list keeps its own height whatever was worked out, though that height still
        // counts in the search for the smallest.
        if (altezzaFissa(c))
            g.setHeight(c->height());
        c->setGeometry(g);
        SpostaEtichettaControllo(c);
    }
    adattaArea();
    // The circles were drawn around the old geometry, so they go, while the selection stays for
    // the next command.
    Area->Refresh();
}

void frmAnteprima::mnuAllineaSinistra_Click() {
    allinea([](const QRect& g) { return g.x(); }, true,
            [](const QRect& g, int r) { return QRect(r, g.y(), g.width(), g.height()); });
}

void frmAnteprima::mnuAllineaDestra_Click() {
    allinea(
        [](const QRect& g) { return g.x() + g.width(); }, false,
        [](const QRect& g, int r) { return QRect(r - g.width(), g.y(), g.width(), g.height()); });
}

void frmAnteprima::mnuAllineaAlto_Click() {
    allinea([](const QRect& g) { return g.y(); }, true,
            [](const QRect& g, int r) { return QRect(g.x(), r, g.width(), g.height()); });
}

void frmAnteprima::mnuAllineaBasso_Click() {
    allinea(
        [](const QRect& g) { return g.y() + g.height(); }, false,
        [](const QRect& g, int r) { return QRect(g.x(), r - g.height(), g.width(), g.height()); });
}

// The smallest width is the reference, so controls are narrowed to it and never widened.
void frmAnteprima::mnuUgualeLarghezza_Click() {
    allinea([](const QRect& g) { return g.width(); }, true,
            [](const QRect& g, int r) { return QRect(g.x(), g.y(), r, g.height()); });
}

void frmAnteprima::mnuUgualeAltezza_Click() {
    allinea([](const QRect& g) { return g.height(); }, true,
            [](const QRect& g, int r) { return QRect(g.x(), g.y(), g.width(), r); });
}

// The two passes may take their references from different controls: 100 by 30 and 60 by 50 both
// end at 60 by 30. The second pass relies on the first leaving the selection in place.
void frmAnteprima::mnuUgualeEntrambe_Click() {
    mnuUgualeLarghezza_Click();
    mnuUgualeAltezza_Click();
}

// Each control changes from its own size, with its top left corner fixed. The floor of 1 keeps it
// from vanishing: a width of 8 reduced by 10 becomes 1.
void frmAnteprima::ridimensiona(int larghezza, int altezza) {
    m_salvata = false;
    for (QWidget* c : selezionati()) {
        const int h = altezzaFissa(c) ? c->height() : std::max(1, c->height() + altezza);
        c->resize(std::max(1, c->width() + larghezza), h);
        SpostaEtichettaControllo(c);
    }
    adattaArea();
    Area->Refresh();
}

void frmAnteprima::CambiaLarghezza(int quanto) {
    ridimensiona(quanto, 0);
}

void frmAnteprima::CambiaAltezza(int quanto) {
    ridimensiona(0, quanto);
}

void frmAnteprima::SalvaDisposizione() {
    // Commit comes after the last update, so an exception on the way leaves the method before the
    // changes are made final.
    dao::Transaction t(DatabaseCollezioni);
    for (QWidget* c : Area->ControlliDati()) {
        // isHidden is true for a control hidden explicitly, not for one whose window is merely not
        // on show. The geometry stored for a hidden control is left as it was.
        if (c->isHidden())
            continue;
        const qint32 campo = FinestraCampi::IdCampo(c);
        if (campo <= 0)
            continue;
        // The values follow the order of the columns, with height before width. The collection is
        // part of the condition, so a field of another collection is not touched.
        DatabaseCollezioni.Execute(
            QStringLiteral("update campi set [left]=?, [top]=?, [height]=?, [width]=? where "
                           "id=? and id_collezione=?"),
            {c->x(), c->y(), c->height(), c->width(), campo, currentTab});
    }
    t.Commit();
}

void frmAnteprima::mnuSalva_Click() {
    SalvaDisposizione();
    // Reached only when the save raised nothing, so a failed save still counts as unsaved.
    m_salvata = true;
}

void frmAnteprima::mnuEsci_Click() {
    // QDialog turns a close request into reject(), so this entry, the title bar and Esc all pass
    // through the question asked there.
    close();
}

void frmAnteprima::reject() {
    // Any answer but yes closes without writing, and the fields keep what was last saved.
    if (!m_salvata) {
        const int risposta = dialogs::MsgBox(
            QStringLiteral("La disposizione dei Controlli è stata cambiata.\r\nSi desidera salvare "
                           "le modifiche prima di chiudere?"),
            dialogs::vbYesNo, QStringLiteral("Salvare le modifiche?"));
        if (risposta == dialogs::vbYes) {
            // A layout that could not be written keeps the window open, so it is not lost.
            bool salvato = false;
            EseguiComando([this, &salvato] {
                mnuSalva_Click();
                salvato = true;
            });
            if (!salvato)
                return;
        }
    }
    QDialog::reject();
}

// A memo or a list gets its mouse events on the viewport, so that needs the filter as well.
// Repeating this at a later show does not double the calls, since Qt keeps a filter once per
// object.
void frmAnteprima::collegaControlli() {
    for (QWidget* c : Area->ControlliDati()) {
        c->installEventFilter(this);
        if (auto* s = qobject_cast<QAbstractScrollArea*>(c))
            s->viewport()->installEventFilter(this);
    }
}

// The size is counted from the origin and is at least 640 by 480. Controls spanning 30,40 to
// 730,340 give 750 by 480: the 20-pixel margin widens the area, while 360 stays below the minimum
// height. The 1 is added because QRect's right and bottom are the last pixels inside.
void frmAnteprima::adattaArea() {
    QRect tutto(0, 0, 640, 480);
    if (const QRect controlli = Area->EstensioneControlli(); !controlli.isEmpty())
        tutto |= controlli.adjusted(0, 0, 20, 20);
    Area->setMinimumSize(tutto.right() + 1, tutto.bottom() + 1);
}

void frmAnteprima::DimensionaPerControlli() {
    m_dimensionata = true;
    adattaArea();
    QSize dim = Area->minimumSize() + QSize(0, BarraMenu->sizeHint().height());
    // The frame is not known before the first show: the opener's stands in for it.
    const QWidget* apritore = parentWidget() ? parentWidget()->window() : nullptr;
    const QSize cornice = apritore && apritore->isVisible()
                              ? apritore->frameGeometry().size() - apritore->size()
                              : QSize();
    const QSize spazio = AreaSchermo(this).size() - cornice;
    // A scroll bar needed one way takes its room from the other.
    const int barra = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Height comes first because its scroll bar may push the width over the limit. With a 17-pixel
    // bar and 1000 by 700 available, 990 by 800 becomes 1007 wide, which in turn adds 17 to the
    // height; the window is then cut to 1000 by 700.
    if (dim.height() > spazio.height())
        dim.rwidth() += barra;
    if (dim.width() > spazio.width())
        dim.rheight() += barra;
    resize(dim.boundedTo(spazio));
}

void frmAnteprima::showEvent(QShowEvent* evento) {
    // The filters go on here and not in the constructor, because Area is filled in between.
    collegaControlli();
    if (!m_dimensionata)
        DimensionaPerControlli();
    QDialog::showEvent(evento);
    // Once its frame is known the window keeps wholly on the screen.
    QTimer::singleShot(0, this, [this] { AdattaAlloSchermo(this); });
}

// Returning true withholds the event from the widget it was meant for; what is not settled here
// goes on to QDialog.
bool frmAnteprima::eventFilter(QObject* oggetto, QEvent* evento) {
    switch (evento->type()) {
    case QEvent::KeyRelease:
        return tasto(evento);
    case QEvent::FocusIn:
        if (auto* c = controlloDi(oggetto)) {
            if (qobject_cast<QComboBox*>(c)) {
                EseguiComando([&] { comboAttivata(c); });
                return true;
            }
            if (qobject_cast<QLineEdit*>(c)) {
                Area->setFocus(); // nothing is typed into single-line boxes here
                return true;
            }
        }
        break;
    case QEvent::FocusOut:
        if (auto* c = qobject_cast<QComboBox*>(controlloDi(oggetto)))
            c->setProperty(DragAutomatico, false);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        // The event may have reached a viewport inside the control. Mouse positions are relative
        // to that widget, so it is passed along with the control.
        auto* sorgente = qobject_cast<QWidget*>(oggetto);
        if (oggetto == Area) {
            if (evento->type() == QEvent::MouseButtonRelease) {
                const QPointF dove = static_cast<QMouseEvent*>(evento)->position();
                // A click on a caption label is no click on the free surface.
                if (!qobject_cast<QLabel*>(Area->childAt(dove.toPoint())))
                    EseguiComando([this] { EliminaTutteSelezioni(); });
            }
            break;
        }
        if (QWidget* c = controlloDi(oggetto)) {
            // Stays false when the command breaks off before answering.
            bool fatto = false;
            EseguiComando([&] { fatto = mouse(c, sorgente, evento); });
            return fatto;
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(oggetto, evento);
}

// Releases produced by key repeat are dropped, so holding a key counts once. Returning true also
// stops the event from climbing to a parent, where the filter would meet it again and resize
// twice.
bool frmAnteprima::tasto(QEvent* evento) {
    auto* k = static_cast<QKeyEvent*>(evento);
    if (k->isAutoRepeat() || !(k->modifiers() & Qt::KeypadModifier))
        return false;
    // With the keypad flag removed the rest can be compared exactly: Ctrl with keypad minus
    // changes the width by -10, while Ctrl and Shift together match neither branch.
    const Qt::KeyboardModifiers tenuti = k->modifiers() & ~Qt::KeypadModifier;
    const int segno = k->key() == Qt::Key_Plus ? 1 : k->key() == Qt::Key_Minus ? -1 : 0;
    if (segno == 0)
        return false;
    if (tenuti == Qt::ControlModifier)
        EseguiComando([&] { CambiaLarghezza(10 * segno); });
    else if (tenuti == Qt::AltModifier)
        EseguiComando([&] { CambiaAltezza(10 * segno); });
    else
        return false;
    return true;
}

// A drop-down list is selected when it gets the focus, not on release like the other controls, and
// it joins the selection without clearing it.
void frmAnteprima::comboAttivata(QWidget* combo) {
    SelezionaControllo(combo);
    // Hand the focus on, so the list never opens; the drag then starts at the next press.
    for (QWidget* c : Area->ControlliDati()) {
        if (!combo->hasFocus())
            break;
        if (c != combo && c->isEnabled() && !c->isHidden() && c->focusPolicy() != Qt::NoFocus)
            c->setFocus(Qt::OtherFocusReason);
    }
    if (combo->hasFocus())
        Area->setFocus(Qt::OtherFocusReason);
    // Must come last: giving up the focus sends the list a FocusOut, and the filter clears the
    // property on that event.
    combo->setProperty(DragAutomatico, true);
}

// Follows one control through press, move and release. m_trascinato holds the dragged control
// until its release, and the result tells eventFilter whether to withhold the event.
bool frmAnteprima::mouse(QWidget* c, QWidget* sorgente, QEvent* evento) {
    auto* m = static_cast<QMouseEvent*>(evento);
    const bool combo = qobject_cast<QComboBox*>(c) != nullptr;
    switch (evento->type()) {
    case QEvent::MouseButtonPress:
        if (combo) {
            // An earlier press gave the list the focus, which selected it and set the property; a
            // left press that finds the property set begins the drag.
            if (c->property(DragAutomatico).toBool() && m->button() == Qt::LeftButton)
                m_trascinato = c;
            else
                c->setFocus(Qt::MouseFocusReason);
            return true; // its list never opens in the designer
        }
        return qobject_cast<QLabel*>(c) != nullptr; // a picture keeps the mouse
    case QEvent::MouseMove:
        // Other controls start dragging at the first move with the left button alone, so a press
        // without movement arrives at the release as a click.
        if (!m_trascinato && !combo && m->buttons() == Qt::LeftButton)
            m_trascinato = c;
        if (m_trascinato == c) {
            const QPoint p = sorgente->mapTo(Area, m->position().toPoint());
            QRect sagoma(QPoint(), c->size());
            sagoma.moveCenter(p);
            Area->MostraSagoma(sagoma);
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease:
        if (m_trascinato == c) {
            // The drag is closed before the drop is worked out, so it ends even when the drop is
            // refused.
            m_trascinato = nullptr;
            Area->MostraSagoma({});
            rilascia(c, sorgente->mapTo(Area, m->position()));
            return true;
        }
        if (combo)
            return true;
        // A click replaces the selection unless Ctrl, and no other modifier, is held; then the
        // control is added to it.
        if (m->modifiers() != Qt::ControlModifier)
            EliminaTutteSelezioni();
        SelezionaControllo(c);
        // A label does not take the focus by itself, so the surface does, and keypad commands then
        // reach the filter.
        if (qobject_cast<QLabel*>(c))
            Area->setFocus(Qt::MouseFocusReason);
        return false;
    default:
        return false;
    }
}

// The dragged control is itself an obstacle, so a short drag that ends over its old place changes
// nothing, not even the selection.
void frmAnteprima::rilascia(QWidget* controllo, const QPointF& dove) {
    // Only the free surface takes a drop; over a control or a label nothing moves.
    if (!Area->rect().contains(dove.toPoint()) || Area->childAt(dove.toPoint()))
        return;
    // The control is centred on the pointer, as its outline was. One of 81 by 21 dropped at
    // 200,100 gives 159.5 and 89.5, cut to 159 and 89.
    const double x = dove.x() - controllo->width() / 2.0;
    const double y = dove.y() - controllo->height() / 2.0;
    controllo->move(int(std::trunc(x)), int(std::trunc(y)));
    SpostaEtichettaControllo(controllo);
    adattaArea();
    // Follows the move, so the circles are drawn around the final position. The dropped control
    // ends as the only one selected.
    EliminaTutteSelezioni();
    SelezionaControllo(controllo);
    m_salvata = false;
}
