#include "OverlayWindow.h"

#include "X11Screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSurfaceFormat>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

// Qt's xcb plugin reads this dynamic property on every change of window
// flags and writes the matching _NET_WM_WINDOW_TYPE; 0x4 is its "dock" type.
// Window managers leave unmanaged windows alone, but compositors still read
// the type (no shadow, no fading) and so do XWayland's window managers.
// "Notification" (0x800) follows it in the list: compositors and window
// managers take the first type they know, "dock", while wlroots' XWayland
// (sway) hands the keyboard to each unmanaged window as it maps unless one
// of its types names a menu, tooltip, notification or the like: keys typed
// into the user's window would land in the panel while the dock is open.
constexpr char windowTypeProperty[] = "_q_xcb_wm_window_type";
constexpr int dockWindowType = 0x4 | 0x800;
// Whether the last frame's input shape was the one pixel.
constexpr char cornerShapeProperty[] = "_zorvane_input_pixel";

xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// On every desktop, now and after the user switches, and absent from the
// task bar and pager; creates the native window so the hints are in place
// before it is mapped.
void onEveryDesktopUnlisted(xcb_connection_t* c, QWindow* window, std::initializer_list<const char*> more)
{
    const xcb_window_t id = xcb_window_t(window->winId());
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, x11Atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    // Qt merges its own states (above) into these when it maps the window.
    std::vector<xcb_atom_t> states;
    for (const char* name : {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        if (const xcb_atom_t a = x11Atom(c, name))
            states.push_back(a);
    }
    for (const char* name : more) {
        if (const xcb_atom_t a = x11Atom(c, name))
            states.push_back(a);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, x11Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.data());
}

} // namespace

namespace OverlayWindow {

Qt::WindowFlags flags(bool passThrough)
{
    // Not managed (override-redirect on X11): a window manager's frame around
    // the panel would take the clicks its empty input shape lets through, and
    // managers place, frame and focus the windows they manage. OverlayDesktop
    // keeps the panels above instead.
    Qt::WindowFlags f = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                        Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint | Qt::BypassWindowManagerHint;
    if (passThrough)
        f |= Qt::WindowTransparentForInput;
    return f;
}

void prepare(QWindow* window, bool passThrough)
{
    QSurfaceFormat format = window->format();
    format.setAlphaBufferSize(8);
    window->setFormat(format);
    window->setProperty(windowTypeProperty, dockWindowType);
    window->setFlags(flags(passThrough));

    if (xcb_connection_t* c = x11Connection()) {
        onEveryDesktopUnlisted(c, window, {});
        xcb_flush(c);
    }
}

void prepareManaged(QWindow* window)
{
    xcb_connection_t* c = x11Connection();
    if (!c)
        return;
    onEveryDesktopUnlisted(c, window, {"_KDE_NET_WM_STATE_SKIP_SWITCHER"});
    xcb_flush(c);
}

bool onXWayland()
{
    // XWayland names every output it reports XWAYLAND<n>.
    if (!x11Connection())
        return false;
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.cbegin(), screens.cend(), [](const QScreen* s) {
        return s->name().startsWith(QLatin1String("XWAYLAND"));
    });
}

void renewPassThrough(QWindow* window)
{
    xcb_connection_t* c = x11Connection();
    if (!c || !window->handle() || !(window->flags() & Qt::WindowTransparentForInput))
        return;
    const bool corner = !window->property(cornerShapeProperty).toBool();
    window->setProperty(cornerShapeProperty, corner);
    // The pixel under the notch, which the notch's own panel above takes anyway.
    const auto middle = int16_t(qRound(window->width() * window->devicePixelRatio()) / 2);
    const xcb_rectangle_t pixel{middle, 0, 1, 1};
    const xcb_xfixes_region_t region = xcb_generate_id(c);
    xcb_xfixes_create_region(c, region, corner ? 1 : 0, &pixel);
    xcb_xfixes_set_window_shape_region(c, xcb_window_t(window->winId()), XCB_SHAPE_SK_INPUT, 0, 0, region);
    xcb_xfixes_destroy_region(c, region);
}

void hide(QWindow* window)
{
    if (!window->isVisible())
        return;
    if (!onXWayland()) {
        window->hide();
        return;
    }
    const QPoint at = window->position();
    // Left of and above every output, as far as X coordinates reach.
    window->setPosition(-30000, -30000);
    window->hide();
    window->setPosition(at);
}

} // namespace OverlayWindow
