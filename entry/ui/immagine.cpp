/*
 * Turns a left-button release inside the label into a Click signal.
 */
#include "entry/ui/immagine.h"

#include <QMouseEvent>

void Immagine::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit Click();
}
