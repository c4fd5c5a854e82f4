#pragma once
// Where windows open: every child window of a frame opens wholly inside the part of the
// frame the user can see, and a frame's first size fits what it hosts within the screen.

#include <QRect>
#include <QSize>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

// Moves an MDI child so that it lies wholly inside its area's visible part; a child larger
// than the area goes to the area's top-left corner (the area's scroll bars reach the rest).
void PortaInVista(QMdiSubWindow* finestra);

// Keeps an MDI child in view whenever it is shown or its own code makes it grow (not when
// the user drags or sizes it).
void TieniInVista(QMdiSubWindow* finestra);

// The screen's work area (without panels) in global coordinates, for the screen the widget
// is on, or the primary screen.
QRect AreaSchermo(const QWidget* finestra);

// The part of a frame in which its child windows live (its central widget, e.g. the MDI
// area's visible part), in global coordinates and clipped to the screen's work area.
QRect AreaVisibile(const QWidget* cornice);

// Places a separate window opened from a frame (a box, a dialog, a tool window) in the
// middle of the frame's visible area; when it is larger than that area it goes to the
// area's top-left corner, and in every case it stays inside the screen's work area.
void PosizionaSopra(QWidget* finestra, const QWidget* cornice);

// A frame's size for hosting a child whose outer size is given: the child's size plus what
// the frame spends on its menus, tool bars, status bar and borders, capped to the screen's
// work area.
QSize DimensionePerFiglia(QWidget* cornice, QMdiArea* area, QSize figlia);

// Moves a window so that its outer frame lies inside the screen's work area (kept at the
// top-left corner when it is larger).
void DentroLoSchermo(QWidget* finestra);

// Once a window is on screen and its frame is known: shrinks it where its outer frame is
// larger than the screen's work area, then moves it inside.
void AdattaAlloSchermo(QWidget* finestra);
