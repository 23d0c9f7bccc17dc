/*
 * Asks the X server directly, over Qt's own connection, where a window and its frame are and
 * whether it is maximized, and can ask the window manager to end the maximization.
 * X11WindowFrame::of() takes a snapshot through requests that each wait for a reply. X11FrameWatch
 * filters native events and emits changed(), which carries no data, so the new state has to be
 * read with of() afterwards. Both climb the window tree the same way to find the frame window.
 */
#include "X11WindowFrame.h"

#include "X11Screen.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// xcb hands out replies allocated with malloc, which the caller frees; a failed request gives a
// null one.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Null without a GUI application or on another platform, such as Wayland. The connection belongs
// to Qt and must not be closed here.
xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// A window's outer rectangle (border included) in root coordinates.
std::optional<QRect> rootRect(xcb_connection_t* c, xcb_window_t window, xcb_window_t root)
{
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    Reply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr), &std::free);
    if (!geometry || !at)
        return std::nullopt;
    // The translated origin lies inside the border and the size leaves the border out. With a
    // border of 2, an 800 × 600 window whose inside starts at (10, 30) becomes 804 × 604 at (8,
    // 28).
    const int border = geometry->border_width;
    return QRect(at->dst_x - border, at->dst_y - border, geometry->width + 2 * border,
                 geometry->height + 2 * border);
}

// The root's child on the way up from a window: its frame, or the window
// itself where it lies on the root.
xcb_window_t holderOf(xcb_connection_t* c, xcb_window_t window)
{
    xcb_window_t holder = window;
    for (;;) {
        Reply<xcb_query_tree_reply_t> up(xcb_query_tree_reply(c, xcb_query_tree(c, holder), nullptr), &std::free);
        // Also ends the climb when a window vanishes midway; the last one reached is then the
        // answer.
        if (!up || up->parent == XCB_NONE || up->parent == up->root)
            return holder;
        holder = up->parent;
    }
}

} // namespace

// Reads position, maximization and frame in turn. A window that cannot be read gives nothing,
// while a missing property only leaves its field at the default.
std::optional<X11WindowFrame> X11WindowFrame::of(WId id)
{
    xcb_connection_t* c = x11Connection();
    if (!c || !id)
        return std::nullopt;
    const auto window = xcb_window_t(id);
    // Serves twice: it shows that the window still exists and tells the root it belongs to.
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &std::free);
    if (!tree)
        return std::nullopt;
    const xcb_window_t root = tree->root;
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    Reply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr), &std::free);
    if (!geometry || !at)
        return std::nullopt;
    X11WindowFrame seen;
    // The position comes from the translation because the geometry's own x and y are relative to
    // the parent, which is the frame once the window is framed.
    seen.window = QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);

    Reply<xcb_get_property_reply_t> states(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, x11Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 32),
                               nullptr),
        &std::free);
    // An unset property still gets a reply, but with format 0, so the format has to be tested
    // before the values are read.
    if (states && states->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(states.get()));
        // The length is in bytes, and each atom takes four.
        const int count = xcb_get_property_value_length(states.get()) / 4;
        const xcb_atom_t across = x11Atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ");
        const xcb_atom_t down = x11Atom(c, "_NET_WM_STATE_MAXIMIZED_VERT");
        for (int i = 0; i < count; ++i)
            seen.maximized = seen.maximized || atoms[i] == across || atoms[i] == down;
    }

    const xcb_atom_t extents = x11Atom(c, "_NET_FRAME_EXTENTS");
    Reply<xcb_get_property_reply_t> told(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr),
        &std::free);
    // Four 32-bit values make 16 bytes; anything else is not taken as extents and leads on to the
    // window tree.
    if (extents && told && told->format == 32 && xcb_get_property_value_length(told.get()) == 16) {
        // The property's order differs from that of QMargins, which takes left, top, right,
        // bottom. Values 4, 4, 30, 4 become left 4, top 30, right 4, bottom 4.
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(told.get()));
        // left, right, top, bottom
        seen.frame = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
        return seen;
    }

    const xcb_window_t holder = holderOf(c, window);
    // The window lies directly on the root, so the margins stay null.
    if (holder == window)
        return seen;
    if (const std::optional<QRect> outer = rootRect(c, holder, root)) {
        // QRect's right() and bottom() lie one short of the true edge, but on both rectangles, so
        // the differences are exact. A window of 800 × 600 at (100, 130) in a holder of 808 × 634
        // at (96, 100) gives right 903 - 899 = 4 and bottom 733 - 729 = 4, with left 4 and top 30.
        seen.frame = QMargins(seen.window.left() - outer->left(), seen.window.top() - outer->top(),
                              outer->right() - seen.window.right(), outer->bottom() - seen.window.bottom());
    }
    return seen;
}

bool X11WindowFrame::workAreaTold()
{
    xcb_connection_t* c = x11Connection();
    if (!c)
        return false;
    const X11Screen screen = X11Screen::defaultOf(c);
    const xcb_atom_t workArea = x11Atom(c, "_NET_WORKAREA");
    if (!screen.root || !workArea)
        return false;
    Reply<xcb_get_property_reply_t> told(
        xcb_get_property_reply(c, xcb_get_property(c, 0, screen.root, workArea, XCB_ATOM_CARDINAL, 0, 4), nullptr),
        &std::free);
    // The property holds four values per desktop. Only the first four are requested, enough to
    // know that it is set.
    return told && told->format == 32 && xcb_get_property_value_length(told.get()) >= 16;
}

// Only a request: the window manager acts on it later, if at all, so the window may still be
// maximized on return. X11FrameWatch reports the change of _NET_WM_STATE.
void X11WindowFrame::restore(WId window)
{
    xcb_connection_t* c = x11Connection();
    if (!c || !window)
        return;
    const X11Screen screen = X11Screen::defaultOf(c);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = x11Atom(c, "_NET_WM_STATE");
    // Remove both, asked by an application.
    message.data.data32[0] = 0;
    message.data.data32[1] = x11Atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ");
    message.data.data32[2] = x11Atom(c, "_NET_WM_STATE_MAXIMIZED_VERT");
    message.data.data32[3] = 1;
    // Sent to the root with these masks, the message reaches the window manager rather than the
    // window it names.
    xcb_send_event(c, 0, screen.root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // xcb buffers requests; without the flush this one could wait until something else is sent.
    xcb_flush(c);
}

X11FrameWatch::X11FrameWatch(WId window, QObject* parent) : QObject(parent), m_window(quint32(window))
{
    // Without an X connection no filter is installed and changed() is not emitted.
    if (!x11Connection())
        return;
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_extents = x11Atom(x11Connection(), "_NET_FRAME_EXTENTS");
    m_state = x11Atom(x11Connection(), "_NET_WM_STATE");
    watchHolder();
}

X11FrameWatch::~X11FrameWatch()
{
    // The application may already be gone. Removing a filter that was not installed is ignored by
    // Qt, so the early return in the constructor needs no flag.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Runs at the start and after each reparenting, since a window manager may frame the window only
// later.
void X11FrameWatch::watchHolder()
{
    xcb_connection_t* c = x11Connection();
    const xcb_window_t holder = holderOf(c, m_window);
    // Nothing to select when the window lies on the root or its holder is already watched.
    if (holder == m_window || holder == m_holder)
        return;
    m_holder = holder;
    // Our own selection on the window manager's window: its moves come to us too.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, holder, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
}

bool X11FrameWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client. Clearing it lets a window manager's
    // synthetic ConfigureNotify count too: 150 becomes 22.
    switch (event->response_type & ~0x80) {
    case XCB_CONFIGURE_NOTIFY: {
        const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
        if (configure->window == m_window || (m_holder && configure->window == m_holder))
            emit changed();
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
        if (property->window == m_window && (property->atom == m_extents || property->atom == m_state))
            emit changed();
        break;
    }
    case XCB_REPARENT_NOTIFY:
        if (static_cast<const xcb_reparent_notify_event_t*>(message)->window == m_window) {
            // The new holder is selected before changed() goes out, so its later moves are heard
            // as well.
            watchHolder();
            emit changed();
        }
        break;
    default:
        break;
    }
    // False in every case, so Qt still handles the event itself.
    return false;
}
