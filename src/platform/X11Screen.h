#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

// The default screen of an X connection, for the parts of the platform that
// talk to the X server beside Qt.
struct X11Screen {
    // Part of the names of per-screen selections (_NET_WM_CM_S0, ...).
    int number = 0;
    xcb_window_t root = XCB_NONE;

    // The screen DISPLAY names; no root when the server has no such screen.
    static X11Screen defaultOf(xcb_connection_t* c);
};

xcb_atom_t x11Atom(xcb_connection_t* c, const QByteArray& name);
