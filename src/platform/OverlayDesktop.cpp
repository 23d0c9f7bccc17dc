#include "OverlayDesktop.h"

#include "X11Screen.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

Q_LOGGING_CATEGORY(lcOverlayDesktop, "zorvane.overlay")

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Follows the root window's children and the compositing manager's selection.
class X11OverlayDesktop final : public OverlayDesktop, public QAbstractNativeEventFilter {
public:
    X11OverlayDesktop(xcb_connection_t* c, QObject* parent) : OverlayDesktop(parent), m_connection(c)
    {
        const X11Screen screen = X11Screen::defaultOf(c);
        m_root = screen.root;
        m_selection = x11Atom(c, "_NET_WM_CM_S" + QByteArray::number(screen.number));

        // Qt listens on the root window too: add to its events, never replace them.
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, m_root), nullptr), &std::free);
        const uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, m_root, XCB_CW_EVENT_MASK, &mask);

        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (xfixes && xfixes->present) {
            free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
            m_selectionEvent = uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
            xcb_xfixes_select_selection_input(c, m_root, m_selection,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        } else {
            qCWarning(lcOverlayDesktop) << "The X server has no XFixes: a compositing manager that starts or stops "
                                           "later is not noticed.";
        }
        Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr), &std::free);
        setComposited(owner && owner->owner != XCB_NONE);
        xcb_flush(c);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~X11OverlayDesktop() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t type = event->response_type & 0x7f;
        switch (type) {
        case XCB_MAP_NOTIFY: {
            // Menus and tooltips of other programs are not managed and may cover the panels.
            const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            if (e->event == m_root && !e->override_redirect)
                scheduleRaise();
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            // While the panels are on top, only a window put right above one of them covers them;
            // moves and resizes elsewhere in the stack cost nothing.
            const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            if (e->event == m_root && !e->override_redirect && isPanel(WId(e->above_sibling)))
                scheduleRaise();
            break;
        }
        case XCB_CIRCULATE_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_circulate_notify_event_t*>(event);
            if (e->event == m_root && e->place == XCB_PLACE_ON_TOP && !isPanel(WId(e->window)))
                scheduleRaise();
            break;
        }
        default:
            if (m_selectionEvent && type == m_selectionEvent) {
                const auto* e = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
                if (e->selection == m_selection)
                    setComposited(e->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                                  e->owner != XCB_NONE);
            }
            break;
        }
        // Qt still sees every event.
        return false;
    }

    void flush() override { xcb_flush(m_connection); }

protected:
    void raiseWindow(QWindow* window) override { window->raise(); }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    uint8_t m_selectionEvent = 0;
};

} // namespace

std::unique_ptr<OverlayDesktop> OverlayDesktop::create(QObject* parent)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection())
        return std::make_unique<X11OverlayDesktop>(x11->connection(), parent);
    return std::make_unique<OverlayDesktop>(parent);
}

void OverlayDesktop::keepAbove(const QList<QWindow*>& bottomToTop)
{
    m_panels.clear();
    for (QWindow* w : bottomToTop)
        m_panels.append(w);
    raise();
}

void OverlayDesktop::setComposited(bool composited)
{
    if (composited == m_composited)
        return;
    m_composited = composited;
    emit compositingChanged(composited);
}

void OverlayDesktop::scheduleRaise()
{
    if (m_raisePending)
        return;
    m_raisePending = true;
    QMetaObject::invokeMethod(this, &OverlayDesktop::raise, Qt::QueuedConnection);
}

bool OverlayDesktop::isPanel(WId id) const
{
    for (const QPointer<QWindow>& w : m_panels) {
        if (w && w->handle() && w->winId() == id)
            return true;
    }
    return false;
}

void OverlayDesktop::raise()
{
    m_raisePending = false;
    bool raised = false;
    for (const QPointer<QWindow>& w : m_panels) {
        if (w && w->isVisible()) {
            raiseWindow(w);
            raised = true;
        }
    }
    m_raises += int(raised);
}
