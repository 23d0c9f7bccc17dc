#include "OverlayWindow.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QSurfaceFormat>
#include <QVariant>

#include <xcb/xcb.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>

namespace {

// Qt's xcb plugin reads this dynamic property on every change of window
// flags and writes the matching _NET_WM_WINDOW_TYPE; 0x4 is its "dock" type.
// A dock is kept above normal windows, has no frame, is not placed or
// constrained by the window manager, and takes no part in window cycling.
constexpr char windowTypeProperty[] = "_q_xcb_wm_window_type";
constexpr int dockWindowType = 0x4;

xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(c, cookie, nullptr),
                                                                         &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

namespace OverlayWindow {

Qt::WindowFlags flags(bool passThrough)
{
    Qt::WindowFlags f = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                        Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint;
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

    xcb_connection_t* c = x11Connection();
    if (!c)
        return;
    // Creates the native window so the hints are in place before it is mapped.
    const xcb_window_t id = xcb_window_t(window->winId());

    // Every desktop, now and after the user switches.
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    // Qt merges its own states (above) into these when it maps the window.
    xcb_atom_t states[3];
    int n = 0;
    for (const char* name : {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        if (const xcb_atom_t a = atom(c, name))
            states[n++] = a;
    }
    xcb_change_property(c, XCB_PROP_MODE_APPEND, id, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, uint32_t(n), states);
    xcb_flush(c);
}

bool compositingActive()
{
    xcb_connection_t* c = x11Connection();
    if (!c)
        return true;
    // The default screen's number is part of the selection's name.
    const QByteArray display = qgetenv("DISPLAY");
    int screen = 0;
    if (const int dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':'))
        screen = display.mid(dot + 1).toInt();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    const xcb_get_selection_owner_cookie_t cookie = xcb_get_selection_owner(c, atom(c, name.constData()));
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(c, cookie, nullptr), &std::free);
    return reply && reply->owner != XCB_NONE;
}

} // namespace OverlayWindow
