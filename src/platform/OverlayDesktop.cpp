#include "OverlayDesktop.h"

#include "Clock.h"
#include "OverlayWindow.h"
#include "X11Screen.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

Q_LOGGING_CATEGORY(lcOverlayDesktop, "zorvane.overlay")

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// At most `most` windows, top to bottom, as windowsFor() gives them.
std::vector<QRect> pieces(const QRegion& reach, int width, int most)
{
    const double centre = width / 2.0;
    const auto piece = [&](double half, int top, int bottom) {
        const int left = std::max(0, int(std::floor(centre - half)));
        const int right = std::min(width, int(std::ceil(centre + half)));
        return QRect(left, top, std::max(right - left, 1), std::max(bottom - top, 1));
    };
    const QRect bounds = reach.boundingRect();
    if (bounds.isEmpty() || width <= 0)
        return {piece(0.5, 0, 1)};
    // Each row's reach from the middle, either way.
    const int rows = bounds.top() + bounds.height();
    if (rows <= 0)
        return {piece(0.5, 0, 1)};
    std::vector<double> half(size_t(rows), 0.0);
    for (const QRect& r : reach) {
        const double h = std::max(centre - r.left(), r.left() + r.width() - centre);
        for (int y = std::max(r.top(), 0); y < r.top() + r.height(); ++y)
            half[size_t(y)] = std::max(half[size_t(y)], h);
    }
    const auto widthOf = [&](double h) { return h <= 0 ? 0 : piece(h, 0, 1).width(); };
    // What a window costs besides its area: a surface to keep, a frame to send.
    constexpr double windowCost = 16 * 16;
    const auto bandCost = [&](double widest, int top, int bottom) {
        return widest > 0 ? double(widthOf(widest)) * (bottom - top) + windowCost : 0.0;
    };
    // best[k][j]: the rows above j in at most k bands, a band drawing nothing
    // being no window; from[k][j]: where the last band begins, -1 when k - 1
    // bands do as well.
    const int pieces = std::max(most, 1);
    const double never = std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> best(size_t(pieces) + 1, std::vector<double>(size_t(rows) + 1, never));
    std::vector<std::vector<int>> from(size_t(pieces) + 1, std::vector<int>(size_t(rows) + 1, -1));
    best[0][0] = 0;
    for (int k = 1; k <= pieces; ++k) {
        for (int j = 0; j <= rows; ++j) {
            best[size_t(k)][size_t(j)] = best[size_t(k - 1)][size_t(j)];
            double widest = 0;
            for (int i = j - 1; i >= 0; --i) {
                widest = std::max(widest, half[size_t(i)]);
                const double c = best[size_t(k - 1)][size_t(i)] + bandCost(widest, i, j);
                if (c < best[size_t(k)][size_t(j)]) {
                    best[size_t(k)][size_t(j)] = c;
                    from[size_t(k)][size_t(j)] = i;
                }
            }
        }
    }
    std::vector<QRect> out;
    for (int k = pieces, j = rows; k > 0 && j > 0; --k) {
        const int i = from[size_t(k)][size_t(j)];
        if (i < 0)
            continue;
        double widest = 0;
        for (int y = i; y < j; ++y)
            widest = std::max(widest, half[size_t(y)]);
        if (widest > 0)
            out.insert(out.begin(), piece(widest, i, j));
        j = i;
    }
    return out;
}

// The name the window manager gives itself, or empty where none says.
QByteArray windowManagerName(xcb_connection_t* c, xcb_window_t root)
{
    const auto property = [c](xcb_window_t w, xcb_atom_t name, xcb_atom_t type, uint32_t longs) {
        return Reply<xcb_get_property_reply_t>(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, longs), nullptr), &std::free);
    };
    const auto check = property(root, x11Atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1);
    if (!check || xcb_get_property_value_length(check.get()) != 4)
        return {};
    const auto wm = *static_cast<const xcb_window_t*>(xcb_get_property_value(check.get()));
    const auto name = property(wm, x11Atom(c, "_NET_WM_NAME"), x11Atom(c, "UTF8_STRING"), 64);
    if (!name)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(name.get())),
                      xcb_get_property_value_length(name.get()));
}

// Hears of another program's drag as it takes the drag's selection, and of
// its end as the selection is given up or one of our own drags takes it.
class X11DragRelay final : public DragRelay {
public:
    X11DragRelay(xcb_connection_t* c, Clock& clock) : DragRelay(clock), m_connection(c) {}

    void ownerChanged(const xcb_xfixes_selection_notify_event_t& e)
    {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const bool ours = (e.owner & ~setup->resource_id_mask) == setup->resource_id_base;
        if (e.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && e.owner != XCB_NONE && !ours)
            started();
        else
            ended();
    }

protected:
    void prepare(QWindow* window) override { OverlayWindow::prepareManaged(window); }

private:
    xcb_connection_t* m_connection;
};

// Follows the root window's children and the compositing manager's selection.
class X11OverlayDesktop final : public OverlayDesktop, public QAbstractNativeEventFilter {
public:
    X11OverlayDesktop(xcb_connection_t* c, QObject* parent) : OverlayDesktop(parent), m_connection(c)
    {
        const X11Screen screen = X11Screen::defaultOf(c);
        m_root = screen.root;
        m_selection = x11Atom(c, "_NET_WM_CM_S" + QByteArray::number(screen.number));
        // XWayland hears of the pointer only over X windows, which its compositors handle their own way.
        const bool xwayland = OverlayWindow::onXWayland();
        const QByteArray manager = xwayland ? windowManagerName(c, m_root) : QByteArray();
        m_routesByRectangle = m_pointerOnlyOverPanels = m_renewsPassThrough = xwayland;
        // KWin gives the pointer to a window again only as it moves: with the
        // notch's panel gone from under a resting pointer, it would keep it on
        // the artwork below the dock, and XWayland would tell the dock nothing
        // when it leaves. sway gives a resting pointer to the newest of the
        // windows under it as one comes or goes, which is the open dock.
        m_dockAloneOverNotch = xwayland && manager != "KWin";

        watchRootWindow();

        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (xfixes && xfixes->present) {
            free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
            m_selectionEvent = uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
            const uint32_t ownerChanges = XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE;
            xcb_xfixes_select_selection_input(c, m_root, m_selection, ownerChanges);
            // KWin hands a Wayland drag only to the X windows it manages, and
            // takes the drag's selection as the drag starts (and keeps it after).
            if (manager == "KWin") {
                m_relay = new X11DragRelay(c, m_relayClock);
                m_dragRelay.reset(m_relay);
                m_dragSelection = x11Atom(c, "XdndSelection");
                xcb_xfixes_select_selection_input(c, m_root, m_dragSelection, ownerChanges);
            }
        } else {
            qCWarning(lcOverlayDesktop) << "The X server has no XFixes: a compositing manager that starts or stops "
                                           "later is not noticed.";
        }
        m_ownIds = ~xcb_get_setup(c)->resource_id_mask;
        m_grace.setSingleShot(true);
        m_grace.setInterval(10000);
        connect(&m_grace, &QTimer::timeout, this, [this] { setDrawsPanels(compositorRuns()); });
        m_settle.setSingleShot(true);
        m_settle.setInterval(200);
        connect(&m_settle, &QTimer::timeout, this, [this] {
            if (compositorRuns() && m_overlay != XCB_NONE) {
                m_grace.stop();
                setDrawsPanels(true);
            }
        });

        Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr), &std::free);
        // A manager already running takes every window as it is made.
        const bool runs = owner && owner->owner != XCB_NONE;
        setCompositorRuns(runs);
        setDrawsPanels(runs);
        xcb_flush(c);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~X11OverlayDesktop() override
    {
        m_dragRelay.reset();
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        m_watchNotifier.reset();
        if (m_watch)
            xcb_disconnect(m_watch);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        return handle(static_cast<const xcb_generic_event_t*>(message));
    }

    // Windows coming up and restacked are heard on a connection of our own.
    // Listening on the root through Qt's would also bring Qt the messages a
    // window manager posts to the root about Qt's own windows (openbox's
    // _KDE_WM_CHANGE_STATE as the gallery maps and closes), which Qt does not
    // handle and warns about.
    void watchRootWindow()
    {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        m_watch = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_watch)) {
            xcb_disconnect(m_watch);
            m_watch = nullptr;
            qCWarning(lcOverlayDesktop) << "No second connection to the X server: windows that come up later may "
                                           "cover the overlay.";
            return;
        }
        xcb_change_window_attributes(m_watch, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_watch);
        m_watchNotifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_watch), QSocketNotifier::Read);
        connect(m_watchNotifier.get(), &QSocketNotifier::activated, this, [this] {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_watch)) {
                handle(event);
                std::free(event);
            }
        });
    }

    bool handle(const xcb_generic_event_t* event)
    {
        const uint8_t type = event->response_type & 0x7f;
        switch (type) {
        case XCB_MAP_NOTIFY: {
            // Menus and tooltips of other programs are not managed and may cover the panels.
            const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            if (e->event == m_root && !e->override_redirect)
                scheduleRaise();
            // The X server's own window over every other is a compositing
            // manager's overlay, mapped as it takes the windows over.
            if (e->event == m_root && e->override_redirect && (e->window & m_ownIds) == 0) {
                m_overlay = e->window;
                if (compositorRuns() && !composited())
                    m_settle.start();
            }
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            // Without its overlay the manager no longer hides what the X server shows.
            const auto* e = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
            if (e->event == m_root && e->window == m_overlay) {
                m_overlay = XCB_NONE;
                m_settle.stop();
                setDrawsPanels(false);
            }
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
                if (m_relay && e->selection == m_dragSelection)
                    m_relay->ownerChanged(*e);
                if (e->selection == m_selection) {
                    setCompositorRuns(e->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                                      e->owner != XCB_NONE);
                    // A manager that draws on the root window itself shows no overlay.
                    if (compositorRuns() && !composited()) {
                        m_grace.start();
                        if (m_overlay != XCB_NONE)
                            m_settle.start();
                    } else {
                        m_grace.stop();
                    }
                }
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
    xcb_connection_t* m_watch = nullptr;
    std::unique_ptr<QSocketNotifier> m_watchNotifier;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    uint8_t m_selectionEvent = 0;
    SystemClock m_relayClock;
    X11DragRelay* m_relay = nullptr;
    xcb_atom_t m_dragSelection = XCB_ATOM_NONE;
    // The bits of a resource id that are the same for every resource of one client.
    uint32_t m_ownIds = 0;
    // A manager takes the screen's selection well before it draws (more than
    // half a second under load). Until then the X server shows the panels
    // itself, black wherever they are transparent and not cut. Once the
    // manager's overlay is up, the screen keeps what the server last showed
    // beneath it until the manager first draws, so the cut panels still show.
    // The server maps the overlay as the manager first asks for it, and some
    // managers take it down again at once: only one still up a moment later
    // counts.
    xcb_window_t m_overlay = XCB_NONE;
    QTimer m_settle;
    QTimer m_grace;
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

QList<QWindow*> OverlayDesktop::keptAbove() const
{
    QList<QWindow*> out;
    for (const QPointer<QWindow>& w : m_panels) {
        if (w)
            out.append(w);
    }
    return out;
}

std::vector<QRect> OverlayDesktop::windowsFor(const QRegion& reach, int width) const
{
    // Each window costs a surface of the compositor's besides its area (the
    // pieces weigh it); a flame's tip below a wider body is worth one.
    constexpr int mostWindows = 6;
    return pieces(reach, width, m_routesByRectangle ? mostWindows : 1);
}

void OverlayDesktop::setCompositorRuns(bool runs)
{
    const bool was = composited();
    m_compositorRuns = runs;
    // A new manager draws nothing of the panels until it says so.
    m_drawsPanels = m_drawsPanels && runs;
    switchCompositing(was);
}

void OverlayDesktop::setDrawsPanels(bool draws)
{
    const bool was = composited();
    m_drawsPanels = draws;
    switchCompositing(was);
}

void OverlayDesktop::switchCompositing(bool wasComposited)
{
    if (composited() != wasComposited)
        emit compositingChanged(composited());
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
    return std::any_of(m_panels.cbegin(), m_panels.cend(),
                       [id](const QPointer<QWindow>& w) { return w && w->handle() && w->winId() == id; });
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
