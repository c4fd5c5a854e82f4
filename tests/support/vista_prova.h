#pragma once
// Checks that a window and every button on it lie where the user can see them: an MDI child
// inside its area's visible part, a separate window inside its frame's visible area when it
// fits there, else inside the screen's work area; each button wholly shown in its window.

#include "platform/widgets/vista.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace vistaprova {

inline QString testo(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

inline QRect globale(const QWidget* w) {
    return {w->mapToGlobal(QPoint(0, 0)), w->size()};
}

// The part of a widget the user sees, in global coordinates: its rectangle clipped by each
// of its ancestors up to its window (a scroll area's viewport too) and by the screen.
inline QRect ParteVisibile(const QWidget* w) {
    QRect r = globale(w);
    for (const QWidget* a = w; !a->isWindow() && a->parentWidget(); a = a->parentWidget())
        r &= globale(a->parentWidget());
    return r & AreaSchermo(w);
}

inline QString nome(const QAbstractButton* b) {
    if (!b->text().isEmpty())
        return b->text();
    return b->toolTip().isEmpty() ? b->objectName() : b->toolTip();
}

// What lies out of view, one line per widget ("" when all is in view): the window outside
// the part of its frame or screen it must lie in, a button not wholly shown there (cut or
// scrolled away in its own window counts). `cornice` is the frame a separate window was
// opened from (nullptr for MDI children).
inline QStringList FuoriVista(const QWidget* finestra, const QWidget* cornice = nullptr) {
    QStringList fuori;
    QRect limite;
    QRect esterna = globale(finestra);
    if (const auto* s = qobject_cast<const QMdiSubWindow*>(finestra); s && s->mdiArea()) {
        limite = globale(s->mdiArea()->viewport()).intersected(AreaSchermo(finestra));
    } else {
        esterna = finestra->frameGeometry();
        const QRect area = AreaVisibile(cornice);
        limite = cornice && area.width() >= esterna.width() && area.height() >= esterna.height()
                     ? area
                     : AreaSchermo(finestra);
    }
    if (!limite.contains(esterna))
        fuori << QStringLiteral("window %1 outside %2").arg(testo(esterna), testo(limite));
    for (const QAbstractButton* b : finestra->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(finestra) || b->window() != finestra->window())
            continue;
        const QRect visto = ParteVisibile(b) & limite;
        if (visto != globale(b))
            fuori << QStringLiteral("button \"%1\" %2 shows %3 (limit %4)")
                         .arg(nome(b), testo(globale(b)), testo(visto), testo(limite));
    }
    return fuori;
}

// A plain click at the middle of a control (or at a point of it), given to whatever the user
// sees there: a control cut, covered or scrolled away does not get it.
inline void Clicca(const QWidget* controllo, QPoint dove = {}) {
    const QPoint p = controllo->mapToGlobal(dove.isNull() ? controllo->rect().center() : dove);
    QWidget* bersaglio = QApplication::widgetAt(p);
    ASSERT_NE(bersaglio, nullptr) << "nothing at " << p.x() << "," << p.y();
    QTest::mouseClick(bersaglio, Qt::LeftButton, {}, bersaglio->mapFromGlobal(p));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The screen of that size (the test run's 1280 x 1024 or 1024 x 768), or nullptr.
inline QScreen* SchermoDi(QSize dimensione) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->size() == dimensione)
            return s;
    return nullptr;
}

// With VELMORA_SCHERMATE naming a folder, saves the whole screen there as <nome>.png, so a
// run under a real X server shows what a user would see.
inline void Schermata(const QString& nome) {
    const QString cartella = qEnvironmentVariable("VELMORA_SCHERMATE");
    if (cartella.isEmpty() || !QGuiApplication::primaryScreen())
        return;
    QDir().mkpath(cartella);
    QString file = nome;
    file.replace(' ', '_');
    QGuiApplication::primaryScreen()->grabWindow(0).save(cartella + "/" + file + ".png");
}

} // namespace vistaprova
