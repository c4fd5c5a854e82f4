#pragma once
// Where windows open: every child window of a frame opens wholly inside the part of the
// frame the user can see, and a frame's first size fits what it hosts within the screen.

#include <QRect>
#include <QSize>

#include <vector>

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

// The smallest part of its controls a child window keeps showing when an arrangement makes
// it smaller than they need; the rest scrolls.
inline constexpr QSize MinimaFiglia(320, 200);

// Lays a window's controls on a panel inside a scroll area filling the window and returns
// the panel, on which the window builds its controls. The window can then be made smaller
// than its controls need (down to MinimaFiglia): they scroll instead of being cut. Its
// natural size stays the size its controls ask for. The window's own layout (a QVBoxLayout)
// holds the scroll area: what the window adds to it after the area stays in view, unscrolled.
QWidget* PannelloScorrevole(QWidget* finestra);

// What an arrangement needs to know of a window: the size below which its controls do not
// work, and the size it would take if it could.
struct IngombroFinestra {
    QSize minima;
    QSize propria;
};

// Tiling without overlap: every window its own rectangle inside the area, side by side in
// rows (or one above the other in columns), each at least its minimum. When one row cannot
// hold them all at their minimum, they go into more rows (a grid). Each row is shared out
// in proportion to what the windows would take. Only an area too small for every grid
// leaves windows over one another, each still at its minimum and inside the area.
std::vector<QRect> DisposizioneAffiancata(const QRect& area,
                                          const std::vector<IngombroFinestra>& finestre,
                                          bool fiancoAFianco);

// A cascade: each window at its own size (no larger than the area leaves it, no smaller
// than its minimum), `passo` further right and down than the one before, so the title of
// every window stays in sight; every window lies inside the area.
std::vector<QRect> DisposizioneSovrapposta(const QRect& area,
                                           const std::vector<IngombroFinestra>& finestre,
                                           int passo);

// The arrangements of the Window menu, applied to an MDI area's visible, not minimised
// children: tiled (see DisposizioneAffiancata) or cascaded, in the order they lie one over
// the other, the active one on top, each at the larger of its natural and its present size.
void AffiancaFinestre(QMdiArea* area, bool fiancoAFianco);
void SovrapponiFinestre(QMdiArea* area);

// A child brought forward by its command: restored when minimised or rolled up, given back
// its own size when it was left smaller than its minimum, and moved into view.
void RendiUsabile(QMdiSubWindow* finestra);
