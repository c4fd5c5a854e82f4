/*
 * Finds, raises, unloads and lists windows, both free ones and those framed in an MDI area. A
 * framed window has its QMdiSubWindow as parent, so raising and unloading look for that parent
 * first and act on the frame.
 */
#include "core/ui/utilitafinestre.h"

#include "core/utilita.h"
#include "platform/instance.h"
#include "platform/widgets/vista.h"

#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <algorithm>

bool FormCaricato(const QWidget* finestra) {
    if (!finestra)
        return false;
    // Compares addresses without following the pointer. A new widget may take the address of a
    // deleted one, which is why callers keep a QPointer.
    const QWidgetList tutte = QApplication::allWidgets();
    return std::find(tutte.cbegin(), tutte.cend(), finestra) != tutte.cend();
}

bool TrovaFinestra(const QString& testo, bool esatto) {
    // processEvents below may close and delete windows, so the list is held in QPointers, which
    // turn null when their window goes.
    QList<QPointer<QWidget>> finestre;
    for (QWidget* w : QApplication::topLevelWidgets())
        finestre.append(w);
    for (const QPointer<QWidget>& w : finestre) {
        if (!w) // closed while pending events ran
            continue;
        const QString titolo = w->windowTitle();
        if (!titolo.isEmpty() && (esatto ? titolo == testo : titolo.contains(testo)))
            return true;
        QCoreApplication::processEvents();
    }
    return instance::FindWindowTitle(testo, esatto);
}

qint64 CercaFileInCartella(QString& cartella, const QString& modello, qint64& contaFile,
                           qint64& contaCartelle, bool ricorsiva, QListWidget* lista) {
    QStringList trovati;
    const qint64 totale =
        CercaFileInCartella(cartella, modello, contaFile, contaCartelle, ricorsiva, trovati);
    if (lista)
        lista->addItems(trovati);
    return totale;
}

void ScaricaFinestra(QWidget* finestra) {
    if (!finestra)
        return;
    // Deleting the frame also deletes the window inside it, its child; deleting the window alone
    // would leave an empty frame in the area.
    if (auto* sotto = qobject_cast<QMdiSubWindow*>(finestra->parentWidget()))
        delete sotto;
    else
        delete finestra;
}

void PortaDavanti(QWidget* finestra) {
    finestra->show();
    if (auto* sotto = qobject_cast<QMdiSubWindow*>(finestra->parentWidget())) {
        sotto->show();
        RendiUsabile(sotto);
        if (QMdiArea* a = sotto->mdiArea())
            a->setActiveSubWindow(sotto);
    } else {
        finestra->raise();
        finestra->activateWindow();
    }
}

void ElencoFinestreNelMenu(QMenu* menu, QMdiArea* area, QList<QAction*>& voci) {
    for (QAction* a : voci)
        menu->removeAction(a);
    // removeAction takes an entry out of the menu without deleting it, so the entries of the
    // previous call, separator included, are deleted here.
    qDeleteAll(voci);
    voci.clear();
    const auto finestre = area->subWindowList();
    if (finestre.isEmpty())
        return;
    voci.push_back(menu->addSeparator());
    int n = 0;
    for (QMdiSubWindow* s : finestre) {
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(s->windowTitle()));
        a->setCheckable(true);
        a->setChecked(s == area->activeSubWindow());
        QObject::connect(a, &QAction::triggered, area, [area, s] { area->setActiveSubWindow(s); });
        voci.push_back(a);
    }
}
