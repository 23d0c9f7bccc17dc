#pragma once

#include <QWindow>

// Windows drawn over the top edge of every display: frameless, transparent,
// not managed by the window manager, above other windows, on every virtual
// desktop, absent from the task bar, pager and window switcher, never
// focused, and passing the pointer through unless they are asked to take it.
namespace OverlayWindow {

// Window flags of an overlay panel. Pass-through is an empty input shape,
// switched at run time with QWindow::setFlag(Qt::WindowTransparentForInput).
Qt::WindowFlags flags(bool passThrough);

// Call once on a new window before it is first shown: sets its flags, an
// alpha channel, and the desktop hints compositors and pagers read.
void prepare(QWindow* window, bool passThrough);

// Call on a managed window that stands in for the panels before each time it
// is shown: on every desktop, absent from the task bar, pager and switcher.
void prepareManaged(QWindow* window);

// Whether the X server is XWayland, a Wayland compositor's X server, as its
// output names tell.
bool onXWayland();

// Call before each frame of a pass-through window on XWayland. mutter applies
// an X window's input shape to the window's surface only when the shape
// changes, and each new frame of the surface puts back input over the whole
// window; so the shape is changed before every frame, between empty and one
// pixel at the top centre, under the notch. Does nothing to a window that takes the pointer.
void renewPassThrough(QWindow* window);

// Hides the window. XWayland keeps an unmapped window's surface, with its
// last picture, a while longer, and weston still routes the pointer to it
// there: on XWayland the window first moves out of every output, so what
// lay beneath gets the clicks at once.
void hide(QWindow* window);

} // namespace OverlayWindow
