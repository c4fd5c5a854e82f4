/*
 * Shows one picture in a small frameless window, of which there is at most one through Carica().
 * The caller sets the pixmap on Image1 and shows the window. Mouse events on the margin reach the
 * window and drag it, while the event filter stops those on the picture. Closing deletes the
 * window, which clears the shared pointer, so the next Carica() builds a new one.
 */
#include "search/ui/frmimage.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace {

QPointer<frmImage>& istanza() {
    static QPointer<frmImage> s;
    return s;
}

} // namespace

frmImage::frmImage(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmImage"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(162, 115); // 2430 x 1725 twips
    setMouseTracking(true);

    Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFrameShape(QFrame::Box);
    Picture1->setGeometry(8, 8, 145, 97); // 2175 x 1455 twips
    Picture1->setToolTip(QStringLiteral("Preview"));
    Picture1->setMouseTracking(true);
    Image1 = new QLabel(Picture1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(Picture1->rect());
    // The picture is stretched to fill the label, whatever its own size and proportions.
    Image1->setScaledContents(true);
    Image1->setToolTip(QStringLiteral("Preview"));
    Image1->setAccessibleName(QStringLiteral("Preview"));
    Image1->setMouseTracking(true);
    for (QWidget* w : {static_cast<QWidget*>(Picture1), static_cast<QWidget*>(Image1)})
        w->installEventFilter(this);

    // The cancel button stays out of sight: only Escape reaches it.
    Command1 = new QPushButton(QStringLiteral("Command1"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->hide();
    connect(Command1, &QPushButton::clicked, this, &frmImage::Command1_Click);
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, Command1, &QPushButton::click);

    Timer1 = new QTimer(this);
    // Once a second Timer1_Timer() raises the window again.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &frmImage::Timer1_Timer);
    Timer1->start();
}

frmImage::~frmImage() = default;

frmImage* frmImage::Caricato() {
    return istanza().data();
}

frmImage& frmImage::Carica() {
    if (!istanza())
        istanza() = new frmImage;
    return *istanza();
}

void frmImage::Scarica() {
    // Deleting a null pointer does nothing, so this may be called with no window loaded.
    delete istanza().data();
}

void frmImage::Form_MouseDown(QPoint xy) {
    m_presa = xy;
}

void frmImage::Form_MouseMove(Qt::MouseButtons pulsanti, QPoint xy) {
    // The position is relative to the window, so m_presa stays valid while it moves: pressed at
    // (4, 4) and now at (10, 4), the window shifts 6 pixels right and the pointer is over (4, 4)
    // again. With a second button held there is no drag.
    if (pulsanti == Qt::LeftButton && xy != m_presa)
        move(pos() + (xy - m_presa));
    setCursor(Qt::SizeAllCursor);
}

void frmImage::Image1_MouseMove() {
    unsetCursor();
}

void frmImage::Command1_Click() {
    close();
}

void frmImage::Timer1_Timer() {
    raise();
}

void frmImage::mousePressEvent(QMouseEvent* e) {
    Form_MouseDown(e->position().toPoint());
}

void frmImage::mouseMoveEvent(QMouseEvent* e) {
    Form_MouseMove(e->buttons(), e->position().toPoint());
}

bool frmImage::eventFilter(QObject* o, QEvent* e) {
    // The picture is not a drag handle: over it the pointer is the plain one.
    if (o == Image1 || o == Picture1) {
        switch (e->type()) {
        case QEvent::MouseMove:
            Image1_MouseMove();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // Swallowed because a mouse event that a child ignores passes to its parent, where a
            // press on the picture would set m_presa and start a drag.
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(o, e);
}
