/*
 * Shows tooltips for registered controls in one window of its own; cTooltip is a front that has no
 * effect until Create has made that window. FinestraTooltip filters the events of its controls:
 * Enter starts m_timerMostra through Programma, then Mostra sizes, places and shows the tip and
 * starts m_timerScomparsa. Leaving, clicking, the wheel, a key or hiding the control ends it
 * through Nascondi. m_inAttesa is the control whose tip is due and m_mostrato the one it is shown
 * for; Nascondi clears both.
 */
#include "core/ui/ctooltip.h"

#include "core/utilita.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyleHints>
#include <QToolTip>

#include <algorithm>

namespace {

// Space between the border and the text, besides the margins the caller sets.
constexpr int BordoOrizzontale = 4;
constexpr int BordoVerticale = 2;

int IntervalloDoppioClic() {
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

QString TestoDaMostrare(QString testo) {
    // Pairs go first; otherwise the CR of a CR LF would become a second line break.
    testo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    testo.replace('\r', '\n');
    return testo;
}

// Used by both sizeHint and paintEvent, so a negative margin counts as 0 in measuring and drawing
// alike.
QMargins NonNegativi(const QMargins& m) {
    return {std::max(0, m.left()), std::max(0, m.top()), std::max(0, m.right()),
            std::max(0, m.bottom())};
}

} // namespace

// The delays derive from the double-click interval: at 500 ms a tip appears after 500, reappears
// after 100 and stays for 5000. The window takes neither activation nor mouse events, so the
// control under it goes on receiving them.
FinestraTooltip::FinestraTooltip(QWidget* proprietaria)
    : QWidget(proprietaria, Qt::ToolTip | Qt::FramelessWindowHint),
      m_sfondo(QToolTip::palette().color(QPalette::ToolTipBase)),
      m_testo(QToolTip::palette().color(QPalette::ToolTipText)), m_iniziale(IntervalloDoppioClic()),
      m_riapertura(IntervalloDoppioClic() / 5), m_scomparsa(IntervalloDoppioClic() * 10) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(QToolTip::font());
    m_timerMostra.setSingleShot(true);
    m_timerScomparsa.setSingleShot(true);
    connect(&m_timerMostra, &QTimer::timeout, this, &FinestraTooltip::Mostra);
    connect(&m_timerScomparsa, &QTimer::timeout, this, &FinestraTooltip::Nascondi);
}

FinestraTooltip::~FinestraTooltip() {
    for (const Strumento& s : m_strumenti)
        if (s.Controllo)
            s.Controllo->removeEventFilter(this);
}

const FinestraTooltip::Strumento* FinestraTooltip::Trova(const QObject* controllo) const {
    for (const Strumento& s : m_strumenti)
        if (s.Id == controllo)
            return &s;
    return nullptr;
}

bool FinestraTooltip::AggiungiStrumento(QWidget* controllo, const QString& testo) {
    if (!controllo || Trova(controllo))
        return false;
    // Trova has ruled out a second entry for the control, which lets the searches stop at the
    // first match.
    m_strumenti.push_back({controllo, controllo, TroncaAlNull(testo)});
    controllo->installEventFilter(this);
    // A control that goes away takes its tool with it.
    connect(controllo, &QObject::destroyed, this, [this](QObject* andato) {
        if (m_inAttesa.data() == andato || m_mostrato.data() == andato)
            Nascondi();
        // Matched on Id, an address that is compared and not followed, since the control is
        // already being destroyed.
        std::erase_if(m_strumenti, [andato](const Strumento& s) { return s.Id == andato; });
    });
    return true;
}

bool FinestraTooltip::RimuoviStrumento(const QWidget* controllo) {
    const auto it = std::find_if(m_strumenti.begin(), m_strumenti.end(),
                                 [controllo](const Strumento& s) { return s.Id == controllo; });
    if (it == m_strumenti.end())
        return false;
    if (it->Controllo) {
        it->Controllo->removeEventFilter(this);
        // Drops the connection made by AggiungiStrumento; a control removed and added again would
        // otherwise gather one more each time.
        disconnect(it->Controllo, &QObject::destroyed, this, nullptr);
    }
    if (m_inAttesa.data() == controllo || m_mostrato.data() == controllo)
        Nascondi();
    m_strumenti.erase(it);
    return true;
}

// The pointer leads into the list itself, so it must not be kept across adding or removing a tool.
const FinestraTooltip::Strumento* FinestraTooltip::EnumeraStrumento(int posizione) const {
    if (posizione < 0 || posizione >= NumeroStrumenti())
        return nullptr;
    return &m_strumenti[static_cast<size_t>(posizione)];
}

void FinestraTooltip::AggiornaTesto(const QWidget* controllo, const QString& testo) {
    for (Strumento& s : m_strumenti) {
        if (s.Id != controllo)
            continue;
        s.Testo = TroncaAlNull(testo);
        // A tip still waiting needs nothing here, because Mostra reads the text when its timer
        // fires.
        if (ControlloMostrato() == controllo) {
            if (s.Testo.isEmpty()) {
                Nascondi();
            } else {
                // Set before adjustSize, whose sizeHint measures m_testoMostrato. Position and
                // timers stay as they are.
                m_testoMostrato = s.Testo;
                adjustSize();
                update();
            }
        }
        return;
    }
}

void FinestraTooltip::ImpostaColoreSfondo(const QColor& colore) {
    m_sfondo = colore;
    update();
}

void FinestraTooltip::ImpostaColoreTesto(const QColor& colore) {
    m_testo = colore;
    update();
}

// RitardoAutomatico has no value of its own and reads back as the initial delay, as does an
// unknown number.
int FinestraTooltip::Ritardo(int quale) const {
    switch (quale) {
    case RitardoRiapertura:
        return m_riapertura;
    case RitardoScomparsa:
        return m_scomparsa;
    default:
        return m_iniziale;
    }
}

// A negative time restores the default taken from the current double-click interval.
// RitardoAutomatico sets all three: 300 gives 300 initial, 60 for reshowing and 3000 of display.
void FinestraTooltip::ImpostaRitardo(int quale, int millisecondi) {
    const int base = IntervalloDoppioClic();
    switch (quale) {
    case RitardoAutomatico: {
        const int t = millisecondi < 0 ? base : millisecondi;
        m_iniziale = t;
        m_riapertura = t / 5;
        m_scomparsa = t * 10;
        break;
    }
    case RitardoRiapertura:
        m_riapertura = millisecondi < 0 ? base / 5 : millisecondi;
        break;
    case RitardoScomparsa:
        m_scomparsa = millisecondi < 0 ? base * 10 : millisecondi;
        break;
    case RitardoIniziale:
        m_iniziale = millisecondi < 0 ? base : millisecondi;
        break;
    default:
        break;
    }
}

int FinestraTooltip::TestoFlags() const {
    int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;
    if (m_larghezzaMassima > 0)
        flags |= Qt::TextWordWrap;
    return flags;
}

QRect FinestraTooltip::RettangoloTesto(const QString& testo) const {
    // Without a maximum width the box is so wide that in practice only the text's own breaks start
    // a new line. Flags and text match those of paintEvent, so what is measured is what gets
    // drawn.
    const int larghezza = m_larghezzaMassima > 0 ? m_larghezzaMassima : QWIDGETSIZE_MAX / 2;
    return QFontMetrics(font()).boundingRect(QRect(0, 0, larghezza, QWIDGETSIZE_MAX / 2),
                                             TestoFlags(), TestoDaMostrare(testo));
}

bool FinestraTooltip::eventFilter(QObject* oggetto, QEvent* evento) {
    switch (evento->type()) {
    case QEvent::Enter:
        if (auto* w = qobject_cast<QWidget*>(oggetto); w && Trova(w))
            Programma(w);
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::Hide:
        // Only the control whose tip is due or shown can end it; a key or wheel event on another
        // registered control does not.
        if (m_inAttesa.data() == oggetto || m_mostrato.data() == oggetto)
            Nascondi();
        break;
    default:
        break;
    }
    // The filter just watches: false lets the control handle its event as usual.
    return false;
}

void FinestraTooltip::Programma(QWidget* controllo) {
    // Moving straight from one tip to the next uses the shorter reshow delay.
    const bool subito =
        isVisible() || (m_ultimaChiusura.isValid() && m_ultimaChiusura.elapsed() < m_iniziale);
    // A tip still visible must not time out now, since Nascondi would also cancel the one being
    // scheduled.
    m_timerScomparsa.stop();
    m_inAttesa = controllo;
    // Starting a running timer restarts it, so only the last control entered gets its tip. With
    // 500 ms initial and 100 ms reshow delay, entering a control 300 ms after a tip closed waits
    // 100 ms.
    m_timerMostra.start(std::max(0, subito ? m_riapertura : m_iniziale));
}

void FinestraTooltip::Mostra() {
    // Looked up again because the control may have been removed, destroyed or left without text
    // during the delay.
    const Strumento* s = Trova(m_inAttesa.data());
    if (!m_inAttesa || !s || s->Testo.isEmpty()) {
        Nascondi();
        return;
    }
    m_mostrato = m_inAttesa;
    // Must precede sizeHint, which measures this text.
    m_testoMostrato = s->Testo;
    const QSize dimensione = sizeHint();
    resize(dimensione);
    QPoint posizione = QCursor::pos() + QPoint(0, 20);
    if (const QScreen* schermo = QGuiApplication::screenAt(QCursor::pos())) {
        const QRect area = schermo->availableGeometry();
        // The inner max keeps the upper limit from falling below the lower one, which std::clamp
        // does not allow, when the tip is wider than the screen. For an area from 0 to 1919 and a
        // width of 200, x stays within 0..1719.
        posizione.setX(std::clamp(posizione.x(), area.left(),
                                  std::max(area.left(), area.right() - dimensione.width())));
        // With the cursor at 1050, a height of 40 and the area ending at 1079, the tip would reach
        // 1110, so it goes above the cursor, to 1008.
        if (posizione.y() + dimensione.height() > area.bottom())
            posizione.setY(QCursor::pos().y() - dimensione.height() - 2);
    }
    move(posizione);
    show();
    raise();
    // With a time of 0 the tip stays until an event ends it.
    if (m_scomparsa > 0)
        m_timerScomparsa.start(m_scomparsa);
}

void FinestraTooltip::Nascondi() {
    m_timerMostra.stop();
    m_timerScomparsa.stop();
    m_inAttesa = nullptr;
    // Noted before hide() and only for a visible tip: cancelling one that was still waiting does
    // not make the next one quicker.
    if (isVisible())
        m_ultimaChiusura.start();
    m_mostrato = nullptr;
    hide();
}

void FinestraTooltip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_sfondo);
    p.setPen(m_testo);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, hence the -1 to
    // keep it inside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // Takes off exactly what sizeHint adds; the two must change together.
    const QRect interno = rect()
                              .adjusted(1 + BordoOrizzontale, 1 + BordoVerticale,
                                        -1 - BordoOrizzontale, -1 - BordoVerticale)
                              .marginsRemoved(NonNegativi(m_margini));
    p.drawText(interno, TestoFlags(), TestoDaMostrare(m_testoMostrato));
}

// Text, outline, padding and margins: a text of 100 x 16 without margins gives 110 x 22.
QSize FinestraTooltip::sizeHint() const {
    const QMargins m = NonNegativi(m_margini);
    return RettangoloTesto(m_testoMostrato).size() +
           QSize(2 + 2 * BordoOrizzontale + m.left() + m.right(),
                 2 + 2 * BordoVerticale + m.top() + m.bottom());
}

cTooltip::~cTooltip() {
    // The pointer reads null if the parent has already destroyed the window, and deleting null
    // does nothing.
    delete m_hWnd.data();
}

bool cTooltip::Create(QWidget* finestra) {
    // A second call keeps the existing window and ignores the new parent; if the window went away
    // with its parent, a new one starts with no tools.
    if (!m_hWnd)
        m_hWnd = new FinestraTooltip(finestra);
    return !m_hWnd.isNull();
}

// Leaves strumento untouched when nothing is found. Without conTesto its text comes back empty
// even if the tool has one.
bool cTooltip::FindToolByHwnd(const QWidget* controllo, FinestraTooltip::Strumento& strumento,
                              bool conTesto) const {
    if (!m_hWnd || !controllo)
        return false;
    for (int i = 0; i < ToolCount(); ++i) {
        const FinestraTooltip::Strumento* s = m_hWnd->EnumeraStrumento(i);
        if (s && s->Id == controllo) {
            strumento.Id = s->Id;
            strumento.Controllo = s->Controllo;
            strumento.Testo = conTesto ? s->Testo : QString();
            return true;
        }
    }
    return false;
}

bool cTooltip::AddTool(QWidget* controllo, const QString& testo) {
    FinestraTooltip::Strumento trovato;
    if (!m_hWnd || !controllo || FindToolByHwnd(controllo, trovato, false))
        return false;
    // Mostra never shows an empty text, so a name stands in: the third tool gets "Tool3".
    const QString t = testo.isEmpty() ? QStringLiteral("Tool%1").arg(ToolCount() + 1) : testo;
    return m_hWnd->AggiungiStrumento(controllo, t);
}

bool cTooltip::RemoveTool(QWidget* controllo) {
    FinestraTooltip::Strumento trovato;
    if (!FindToolByHwnd(controllo, trovato, false))
        return false;
    return m_hWnd->RimuoviStrumento(controllo);
}

QColor cTooltip::BackColor() const {
    return m_hWnd ? m_hWnd->ColoreSfondo() : QColor();
}

void cTooltip::BackColor(const QColor& colore) {
    if (m_hWnd)
        m_hWnd->ImpostaColoreSfondo(colore);
}

int cTooltip::DelayTime(int quale) const {
    // Only the two low bits count, here and in the setter: 5 means the same delay as 1.
    return m_hWnd ? m_hWnd->Ritardo(quale & 3) : 0;
}

void cTooltip::DelayTime(int quale, int millisecondi) {
    if (m_hWnd)
        m_hWnd->ImpostaRitardo(quale & 3, millisecondi);
}

QColor cTooltip::ForeColor() const {
    return m_hWnd ? m_hWnd->ColoreTesto() : QColor();
}

void cTooltip::ForeColor(const QColor& colore) {
    if (m_hWnd)
        m_hWnd->ImpostaColoreTesto(colore);
}

int cTooltip::Margin(int lato) const {
    if (!m_hWnd)
        return 0;
    const QMargins m = m_hWnd->Margini();
    switch (lato) {
    case 0:
        return m.left();
    case 1:
        return m.top();
    case 2:
        return m.right();
    case 3:
        return m.bottom();
    default:
        return 0;
    }
}

void cTooltip::Margin(int lato, int pixel) {
    if (!m_hWnd)
        return;
    // The margins are read and written back whole, so the other three sides keep their values; an
    // unknown side changes nothing.
    QMargins m = m_hWnd->Margini();
    switch (lato) {
    case 0:
        m.setLeft(pixel);
        break;
    case 1:
        m.setTop(pixel);
        break;
    case 2:
        m.setRight(pixel);
        break;
    case 3:
        m.setBottom(pixel);
        break;
    default:
        break;
    }
    m_hWnd->ImpostaMargini(m);
}

qint16 cTooltip::MaxTipWidth() const {
    return m_hWnd ? ParolaBassa(m_hWnd->LarghezzaMassima()) : qint16(0);
}

void cTooltip::MaxTipWidth(qint16 pixel) {
    // Anything below 1 becomes -1, which TestoFlags and RettangoloTesto take as no limit, so lines
    // are not wrapped.
    if (m_hWnd)
        m_hWnd->ImpostaLarghezzaMassima(pixel < 1 ? -1 : pixel);
}

int cTooltip::ToolCount() const {
    return m_hWnd ? m_hWnd->NumeroStrumenti() : 0;
}

QString cTooltip::ToolText(QWidget* controllo) const {
    FinestraTooltip::Strumento trovato;
    return FindToolByHwnd(controllo, trovato, true) ? TroncaAlNull(trovato.Testo) : QString();
}

void cTooltip::ToolText(QWidget* controllo, const QString& testo) {
    FinestraTooltip::Strumento trovato;
    // An unregistered control is not added. Unlike in AddTool, an empty text is passed on as it
    // is: it hides the tip and keeps it from showing.
    if (FindToolByHwnd(controllo, trovato, false))
        m_hWnd->AggiornaTesto(controllo, testo);
}
