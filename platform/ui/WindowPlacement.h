#pragma once
#include <QRect>
#include <QSize>

class QApplication;
class QWidget;

// Top-level windows and dialogs stay inside the available area of their
// screen: a window centred on a smaller owner, or placed from a design size,
// must not put its title bar above the screen, where neither the user nor a
// click without a window manager reaches it.
namespace WindowPlacement {

// Where a window whose frame (the window with its title bar and borders) is
// frame goes inside available. A frame larger than the area shrinks to it, but
// not below minimumFrame; a frame that still does not fit keeps its top left
// corner, and with it the title bar, inside the area.
QRect fitInside(const QRect& frame, const QRect& available, const QSize& minimumFrame);

// Moves window, and shrinks it when it is larger than the area, so that its
// frame lies inside the available area of the screen it is on. Before the
// window manager has framed the window, the frame of another window of the
// program stands for its own.
void keepOnScreen(QWidget* window);

// Places window so that its frame is centred on area.
void centreIn(QWidget* window, const QRect& area);

// Centres window on the window of its parent, on that window's screen; a
// window without a shown parent stays where it is.
void centreOnOwner(QWidget* window);

// Whether the placement still waits for window's frame, to keep it on the
// screen once the window manager has framed it.
bool settling(const QWidget* window);

// Keeps every top-level window and dialog of the application on the screen:
// each time the program shows one (a dialog that was not moved is first
// centred on its owner), again once the window manager has framed it, and
// whenever the program changes its size while it is up.
void install(QApplication& app);

}  // namespace WindowPlacement
