#pragma once
// Window-related shared procedures.

#include <QList>
#include <QString>

class QListWidget;
class QAction;
class QMdiArea;
class QMenu;
class QWidget;

// Whether that very window (by identity) still exists among the program's widgets; a hidden
// window counts. Windows are unloaded by deleting them, so callers that keep a window
// across its unload hold it in a QPointer (which then passes nullptr, giving false).
bool FormCaricato(const QWidget* finestra);

// Shows a window and brings it to the front: its frame, made the active child, when it
// lives in a main window's MDI area; a frame minimised or left too small is made usable.
void PortaDavanti(QWidget* finestra);

// Closes a window for good, with the frame of the main window's area that hosts it, if any.
void ScaricaFinestra(QWidget* finestra);

// Whether a window titled with the text (exact) or with a title containing it (letter case
// counts) is open: first this program's own top-level windows, letting pending events run
// after each one rejected, then the windows our other programs announce.
bool TrovaFinestra(const QString& testo, bool esatto);

// The folder search into a list box: matches are appended after the items already there.
qint64 CercaFileInCartella(QString& cartella, const QString& modello, qint64& contaFile,
                           qint64& contaCartelle, bool ricorsiva, QListWidget* lista);

// Replaces the entries a window menu lists after its own commands (held in voci) with a
// separator and one checkable entry per child window, which activates it.
void ElencoFinestreNelMenu(QMenu* menu, QMdiArea* area, QList<QAction*>& voci);
