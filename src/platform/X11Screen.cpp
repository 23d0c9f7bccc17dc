/*
 * Finds the screen that DISPLAY names on an xcb connection, and turns atom names into atoms,
 * waiting for the server's reply each time.
 */
#include "X11Screen.h"

#include <cstdlib>
#include <memory>

X11Screen X11Screen::defaultOf(xcb_connection_t* c)
{
    X11Screen screen;
    const QByteArray display = qgetenv("DISPLAY");
    // ":0.1" gives screen 1; in "my.host:0" the dot precedes the colon, so the number stays 0.
    if (const int dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':'))
        screen.number = display.mid(dot + 1).toInt();
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen.number && it.rem; ++i)
        xcb_screen_next(&it);
    screen.root = it.data ? it.data->root : XCB_NONE;
    return screen;
}

xcb_atom_t x11Atom(xcb_connection_t* c, const QByteArray& name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}
