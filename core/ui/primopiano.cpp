#include "core/ui/primopiano.h"

#include <QWidget>

void ImpostaPrimoPiano(QWidget* finestra, bool sopra) {
    if (!finestra || InPrimoPiano(finestra) == sopra)
        return;
    // Changing a window flag hides the window; show it again where it was.
    const bool visibile = finestra->isVisible();
    const QRect dove = finestra->geometry();
    finestra->setWindowFlag(Qt::WindowStaysOnTopHint, sopra);
    if (visibile) {
        finestra->setGeometry(dove);
        finestra->show();
    }
}

bool InPrimoPiano(const QWidget* finestra) {
    return finestra && finestra->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}
