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

} // namespace OverlayWindow
