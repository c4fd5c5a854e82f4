#include "platform/widgets/vista.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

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
