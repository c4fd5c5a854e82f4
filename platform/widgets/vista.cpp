#include "platform/widgets/vista.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <numeric>

namespace {

// The start of a span of the given length inside [inizio, inizio + spazio): kept where it
// is when it fits, pushed back inside when it sticks out, at the start when it is longer.
int dentro(int posizione, int lunghezza, int inizio, int spazio) {
    if (lunghezza >= spazio)
        return inizio;
    return std::clamp(posizione, inizio, inizio + spazio - lunghezza);
}

class Custode : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        const bool mostrata = e->type() == QEvent::Show;
        // A size the user drags is left alone; a size the window's own code sets is not.
        const bool cresciuta =
            e->type() == QEvent::Resize && QApplication::mouseButtons() == Qt::NoButton;
        if (mostrata || cresciuta) {
            QPointer<QMdiSubWindow> s = qobject_cast<QMdiSubWindow*>(o);
            if (s) {
                if (mostrata)
                    PortaInVista(s);
                // Layouts settle after the event: look again once they have.
                QTimer::singleShot(0, s, [s] {
                    if (s)
                        PortaInVista(s);
                });
            }
        }
        return QObject::eventFilter(o, e);
    }
};

Custode* custode() {
    static QPointer<Custode> c;
    if (!c)
        c = new Custode(QCoreApplication::instance());
    return c;
}

// The scroll area between a child window and its controls: as large as the controls when it
// can be, as small as MinimaFiglia when it must.
class AreaScorrevole : public QScrollArea {
public:
    explicit AreaScorrevole(QWidget* padre) : QScrollArea(padre) {
        setObjectName(QStringLiteral("AreaScorrevole"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        // Not a stop of the Tab key: the order of the window's own controls stays as it was.
        setFocusPolicy(Qt::NoFocus);
    }

    QSize sizeHint() const override {
        const QWidget* w = widget();
        return w ? w->sizeHint().expandedTo(w->minimumSizeHint()).expandedTo(w->minimumSize())
                 : QScrollArea::sizeHint();
    }

    QSize minimumSizeHint() const override {
        const QWidget* w = widget();
        return w ? w->minimumSizeHint().expandedTo(w->minimumSize()).boundedTo(MinimaFiglia)
                 : QScrollArea::minimumSizeHint();
    }

protected:
    // Page keys and arrows left over by a control belong to the window (record navigation),
    // not to the scrolling.
    void keyPressEvent(QKeyEvent* e) override { e->ignore(); }

    // Controls shown or added on the panel change what the window needs: the layouts above
    // (and the frame that grows the window) learn it too.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == widget() && e->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(o, e);
    }
};

// Lengths along one line for windows of the given minimum and own lengths, summing to the
// space: own lengths and an equal share of what is left when they fit; else the longest
// are cut back alike, never below a minimum. Minimums that overflow the space come back
// as they are.
std::vector<int> ripartisci(int spazio, const std::vector<int>& minime,
                            const std::vector<int>& proprie) {
    const size_t n = minime.size();
    std::vector<int> proprio(n);
    for (size_t i = 0; i < n; ++i)
        proprio[i] = std::max(proprie[i], minime[i]);
    const long sommaMinime = std::accumulate(minime.begin(), minime.end(), 0L);
    const long sommaProprie = std::accumulate(proprio.begin(), proprio.end(), 0L);
    if (n == 0 || sommaMinime >= spazio)
        return minime;
    std::vector<int> l(n);
    if (sommaProprie <= spazio) {
        const long resto = spazio - sommaProprie;
        for (size_t i = 0; i < n; ++i)
            l[i] = proprio[i] + static_cast<int>(resto / static_cast<long>(n)) +
                   (static_cast<long>(i) < resto % static_cast<long>(n) ? 1 : 0);
        return l;
    }
    const auto lunghezza = [&](size_t i, int tetto) {
        return std::max(minime[i], std::min(proprio[i], tetto));
    };
    const auto somma = [&](int tetto) {
        long s = 0;
        for (size_t i = 0; i < n; ++i)
            s += lunghezza(i, tetto);
        return s;
    };
    // The highest cap whose lengths still fit.
    int basso = 0;
    int alto = *std::max_element(proprio.begin(), proprio.end());
    while (basso < alto) {
        const int mezzo = basso + (alto - basso + 1) / 2;
        if (somma(mezzo) <= spazio)
            basso = mezzo;
        else
            alto = mezzo - 1;
    }
    long resto = spazio;
    for (size_t i = 0; i < n; ++i) {
        l[i] = lunghezza(i, basso);
        resto -= l[i];
    }
    for (size_t i = 0; i < n && resto > 0; ++i)
        if (l[i] < proprio[i]) {
            ++l[i];
            --resto;
        }
    return l;
}

// The windows an arrangement places: shown and not reduced to an icon.
QList<QMdiSubWindow*> daDisporre(QMdiArea* area, QMdiArea::WindowOrder ordine) {
    QList<QMdiSubWindow*> finestre;
    for (QMdiSubWindow* s : area->subWindowList(ordine))
        if (s->isVisible() && !s->isMinimized())
            finestre << s;
    return finestre;
}

IngombroFinestra ingombro(const QMdiSubWindow* s) {
    const QSize minima = s->minimumSizeHint().expandedTo(s->minimumSize());
    return {minima, s->sizeHint().expandedTo(minima)};
}

// Makes the windows ordinary ones again and takes the area back to its origin, so that the
// rectangles given are where they show.
QRect preparaArea(QMdiArea* area, const QList<QMdiSubWindow*>& finestre) {
    for (QMdiSubWindow* s : finestre)
        if (s->isMaximized() || s->isShaded())
            s->showNormal();
    area->horizontalScrollBar()->setValue(0);
    area->verticalScrollBar()->setValue(0);
    // Once every window lies inside, the scroll bars go and the whole area is free.
    return {QPoint(0, 0), area->maximumViewportSize()};
}

QSize margini(const QWidget* finestra) {
    if (!finestra->isVisible())
        return {};
    return finestra->frameGeometry().size() - finestra->size();
}

} // namespace

void PortaInVista(QMdiSubWindow* finestra) {
    if (!finestra || finestra->isMaximized() || finestra->isMinimized())
        return;
    QMdiArea* area = finestra->mdiArea();
    if (!area)
        return;
    const QRect vista = area->viewport()->rect();
    const QRect g = finestra->geometry();
    const QPoint p(dentro(g.x(), g.width(), vista.left(), vista.width()),
                   dentro(g.y(), g.height(), vista.top(), vista.height()));
    if (p != g.topLeft())
        finestra->move(p);
}

void TieniInVista(QMdiSubWindow* finestra) {
    if (!finestra)
        return;
    finestra->removeEventFilter(custode());
    finestra->installEventFilter(custode());
    if (finestra->isVisible())
        PortaInVista(finestra);
}

QRect AreaSchermo(const QWidget* finestra) {
    const QScreen* schermo = finestra ? finestra->screen() : nullptr;
    if (!schermo)
        schermo = QGuiApplication::primaryScreen();
    return schermo ? schermo->availableGeometry() : QRect(0, 0, 1280, 1024);
}

QRect AreaVisibile(const QWidget* cornice) {
    const QRect schermo = AreaSchermo(cornice);
    if (!cornice)
        return schermo;
    const QWidget* interno = cornice;
    if (const auto* principale = qobject_cast<const QMainWindow*>(cornice);
        principale && principale->centralWidget())
        interno = principale->centralWidget();
    if (const auto* scorre = qobject_cast<const QAbstractScrollArea*>(interno))
        interno = scorre->viewport();
    const QRect r(interno->mapToGlobal(QPoint(0, 0)), interno->size());
    const QRect visibile = r.intersected(schermo);
    return visibile.isEmpty() ? schermo : visibile;
}

void PosizionaSopra(QWidget* finestra, const QWidget* cornice) {
    if (!finestra)
        return;
    const QSize interna =
        finestra->testAttribute(Qt::WA_Resized) ? finestra->size() : finestra->sizeHint();
    const QSize esterna = interna + margini(finestra);
    const QRect area = AreaVisibile(cornice);
    const QRect schermo = AreaSchermo(cornice);
    QPoint p;
    if (esterna.width() <= area.width())
        p.setX(area.left() + (area.width() - esterna.width()) / 2);
    else
        p.setX(dentro(area.left(), esterna.width(), schermo.left(), schermo.width()));
    if (esterna.height() <= area.height())
        p.setY(area.top() + (area.height() - esterna.height()) / 2);
    else
        p.setY(dentro(area.top(), esterna.height(), schermo.top(), schermo.height()));
    finestra->move(p);
}

QSize DimensionePerFiglia(QWidget* cornice, QMdiArea* area, QSize figlia) {
    // Read from the bars' own sizes: before the frame is first shown its layout has not
    // placed the area yet.
    int barre = 0;
    if (const auto* principale = qobject_cast<const QMainWindow*>(cornice)) {
        if (const QWidget* menu = principale->menuWidget(); menu && !menu->isHidden())
            barre += menu->sizeHint().height();
        for (const QToolBar* t : principale->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
            if (!t->isHidden() &&
                (principale->toolBarArea(t) & (Qt::TopToolBarArea | Qt::BottomToolBarArea)))
                barre += t->sizeHint().height();
        if (const auto* stato =
                principale->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
            stato && !stato->isHidden())
            barre += stato->sizeHint().height();
    }
    const int bordo = 2 * area->frameWidth() + 4;
    const QSize spesa(bordo, barre + bordo);
    const QSize schermo = AreaSchermo(cornice).size() - margini(cornice);
    return (figlia + spesa).boundedTo(schermo);
}

void DentroLoSchermo(QWidget* finestra) {
    if (!finestra)
        return;
    const QRect schermo = AreaSchermo(finestra);
    const QRect g = finestra->frameGeometry();
    const QPoint p(dentro(g.x(), g.width(), schermo.left(), schermo.width()),
                   dentro(g.y(), g.height(), schermo.top(), schermo.height()));
    if (p != g.topLeft())
        finestra->move(p);
}

void AdattaAlloSchermo(QWidget* finestra) {
    if (!finestra || finestra->isMaximized() || finestra->isFullScreen())
        return;
    const QSize schermo = AreaSchermo(finestra).size();
    const QSize eccesso = finestra->frameGeometry().size() - schermo;
    if (eccesso.width() > 0 || eccesso.height() > 0)
        finestra->resize(finestra->size() -
                         QSize(std::max(0, eccesso.width()), std::max(0, eccesso.height())));
    DentroLoSchermo(finestra);
}

QWidget* PannelloScorrevole(QWidget* finestra) {
    auto* area = new AreaScorrevole(finestra);
    auto* pannello = new QWidget;
    pannello->setObjectName(QStringLiteral("PannelloScorrevole"));
    area->setWidget(pannello);
    auto* l = new QVBoxLayout(finestra);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(area);
    return pannello;
}

std::vector<QRect> DisposizioneAffiancata(const QRect& area,
                                          const std::vector<IngombroFinestra>& finestre,
                                          bool fiancoAFianco) {
    // Worked out as rows of windows side by side; one above the other is the same turned
    // a quarter round.
    const auto gira = [fiancoAFianco](QSize s) { return fiancoAFianco ? s : s.transposed(); };
    const int n = static_cast<int>(finestre.size());
    const QSize spazio = gira(area.size());
    const auto riga = [n](int righe, int r) { // first window and count of row r
        const int base = n / righe;
        const int extra = n % righe;
        return std::pair{r * base + std::min(r, extra), base + (r < extra ? 1 : 0)};
    };
    const auto eccesso = [&](int righe) {
        long troppo = 0;
        long altezze = 0;
        for (int r = 0; r < righe; ++r) {
            const auto [primo, quante] = riga(righe, r);
            long larghezza = 0;
            int altezza = 0;
            for (int i = primo; i < primo + quante; ++i) {
                const QSize m = gira(finestre[size_t(i)].minima);
                larghezza += m.width();
                altezza = std::max(altezza, m.height());
            }
            troppo += std::max(0L, larghezza - spazio.width());
            altezze += altezza;
        }
        return troppo + std::max(0L, altezze - spazio.height());
    };
    // The fewest rows that hold every window at its minimum; failing that, the grid that
    // comes nearest.
    int righe = 1;
    long migliore = LONG_MAX;
    for (int k = 1; k <= n; ++k) {
        const long e = eccesso(k);
        if (e < migliore) {
            migliore = e;
            righe = k;
        }
        if (e == 0)
            break;
    }
    std::vector<int> minimeRighe(size_t(righe), 0);
    std::vector<int> proprieRighe(size_t(righe), 0);
    for (int r = 0; r < righe; ++r) {
        const auto [primo, quante] = riga(righe, r);
        for (int i = primo; i < primo + quante; ++i) {
            minimeRighe[size_t(r)] =
                std::max(minimeRighe[size_t(r)], gira(finestre[size_t(i)].minima).height());
            proprieRighe[size_t(r)] =
                std::max(proprieRighe[size_t(r)], gira(finestre[size_t(i)].propria).height());
        }
    }
    const std::vector<int> altezze = ripartisci(spazio.height(), minimeRighe, proprieRighe);
    std::vector<QRect> rettangoli;
    int y = 0;
    for (int r = 0; r < righe; ++r) {
        const auto [primo, quante] = riga(righe, r);
        std::vector<int> minime;
        std::vector<int> proprie;
        for (int i = primo; i < primo + quante; ++i) {
            minime.push_back(gira(finestre[size_t(i)].minima).width());
            proprie.push_back(gira(finestre[size_t(i)].propria).width());
        }
        const std::vector<int> larghezze = ripartisci(spazio.width(), minime, proprie);
        int x = 0;
        for (int w : larghezze) {
            // Where the area is too small for any grid, the window stays inside it anyway.
            const int h = altezze[size_t(r)];
            const QRect girato(dentro(x, w, 0, spazio.width()), dentro(y, h, 0, spazio.height()), w,
                               h);
            const QRect g = fiancoAFianco
                                ? girato
                                : QRect(girato.y(), girato.x(), girato.height(), girato.width());
            rettangoli.push_back(g.translated(area.topLeft()));
            x += w;
        }
        y += altezze[size_t(r)];
    }
    return rettangoli;
}

std::vector<QRect> DisposizioneSovrapposta(const QRect& area,
                                           const std::vector<IngombroFinestra>& finestre,
                                           int passo) {
    const int n = static_cast<int>(finestre.size());
    QSize minima;
    for (const IngombroFinestra& f : finestre)
        minima = minima.expandedTo(f.minima);
    // A step so long that the last window would not fit at its minimum is shortened.
    int px = passo;
    int py = passo;
    if (n > 1) {
        px = std::clamp((area.width() - minima.width()) / (n - 1), 0, passo);
        py = std::clamp((area.height() - minima.height()) / (n - 1), 0, passo);
    }
    std::vector<QRect> rettangoli;
    for (int i = 0; i < n; ++i) {
        const QPoint scarto(i * px, i * py);
        const QSize resta = area.size() - QSize(scarto.x(), scarto.y());
        const QSize d =
            finestre[size_t(i)].propria.boundedTo(resta).expandedTo(finestre[size_t(i)].minima);
        const QPoint p(dentro(area.left() + scarto.x(), d.width(), area.left(), area.width()),
                       dentro(area.top() + scarto.y(), d.height(), area.top(), area.height()));
        rettangoli.emplace_back(p, d);
    }
    return rettangoli;
}

void AffiancaFinestre(QMdiArea* area, bool fiancoAFianco) {
    if (!area)
        return;
    const QList<QMdiSubWindow*> finestre = daDisporre(area, QMdiArea::CreationOrder);
    const QRect spazio = preparaArea(area, finestre);
    std::vector<IngombroFinestra> ingombri;
    for (const QMdiSubWindow* s : finestre)
        ingombri.push_back(ingombro(s));
    const std::vector<QRect> r = DisposizioneAffiancata(spazio, ingombri, fiancoAFianco);
    for (qsizetype i = 0; i < finestre.size(); ++i)
        finestre[i]->setGeometry(r[size_t(i)]);
}

void SovrapponiFinestre(QMdiArea* area) {
    if (!area)
        return;
    // Bottom first, so the window on top (the active one) stays on top.
    QList<QMdiSubWindow*> finestre = daDisporre(area, QMdiArea::StackingOrder);
    QMdiSubWindow* attiva = area->activeSubWindow();
    if (attiva && finestre.removeOne(attiva))
        finestre << attiva;
    const QRect spazio = preparaArea(area, finestre);
    std::vector<IngombroFinestra> ingombri;
    int passo = 0;
    for (const QMdiSubWindow* s : finestre) {
        IngombroFinestra g = ingombro(s);
        // Large enough for its controls again after a tiling, larger where the user made it
        // so; a size too small to be used is dropped.
        if (s->width() >= g.minima.width() && s->height() >= g.minima.height())
            g.propria = g.propria.expandedTo(s->size());
        ingombri.push_back(g);
        // One title bar further on each time, so that every title stays in sight.
        passo = std::max(passo, s->widget() ? s->widget()->geometry().top() : 0);
    }
    const std::vector<QRect> r = DisposizioneSovrapposta(spazio, ingombri, std::max(passo, 20));
    for (qsizetype i = 0; i < finestre.size(); ++i) {
        finestre[i]->setGeometry(r[size_t(i)]);
        finestre[i]->raise();
    }
    if (attiva)
        area->setActiveSubWindow(attiva);
}

void RendiUsabile(QMdiSubWindow* finestra) {
    if (!finestra)
        return;
    if (finestra->isMinimized() || finestra->isShaded())
        finestra->showNormal();
    if (!finestra->isMaximized()) {
        const IngombroFinestra g = ingombro(finestra);
        if (finestra->width() < g.minima.width() || finestra->height() < g.minima.height()) {
            const QSize spazio =
                finestra->mdiArea() ? finestra->mdiArea()->viewport()->size() : g.propria;
            finestra->resize(g.propria.boundedTo(spazio).expandedTo(g.minima));
        }
    }
    PortaInVista(finestra);
}
