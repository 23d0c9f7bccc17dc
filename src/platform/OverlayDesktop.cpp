#include "OverlayDesktop.h"

#include "ExposureAnswers.h"
#include "OverlayWindow.h"
#include "X11Screen.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTimer>

#include <sys/socket.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <unordered_map>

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
        setRoutesPointerByRectangle(OverlayWindow::onXWayland());

        watchRootWindow();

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
        m_ownIds = ~xcb_get_setup(c)->resource_id_mask;
        // A frame of a moving design goes out in one large request and a few
        // small ones after it. With the socket's default buffer the large one
        // leaves it unwritable until the server has read most of it, so the
        // small ones wait for the server: a sleep and a wake-up every frame.
        // The system caps what is asked.
        const int sendBuffer = 1 << 20;
        setsockopt(xcb_get_file_descriptor(c), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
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
        case XCB_EXPOSE: {
            // What a frame of the panel already painted is not drawn whole again.
            const auto* e = reinterpret_cast<const xcb_expose_event_t*>(event);
            return m_exposures.answered(e->window, QRect(e->x, e->y, e->width, e->height), e->count,
                                        event->full_sequence);
        }
        case XCB_DESTROY_NOTIFY: {
            const xcb_window_t window = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
            m_exposures.forget(window);
            m_eventMasks.erase(window);
            if (const auto d = m_drawables.find(window); d != m_drawables.end()) {
                if (d->second.gc)
                    xcb_free_gc(m_connection, d->second.gc);
                m_drawables.erase(d);
            }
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

    // A request that does nothing: its number comes after the shapes' and
    // before any of the frame's drawing.
    quint32 markShapes() override { return xcb_no_operation(m_connection).sequence; }

    void sentAfterShapes(QWindow* window, quint32 mark, const QRegion& repainted) override
    {
        if (window->handle())
            m_exposures.sent(quint32(window->winId()), mark,
                             nativePixelsInside(repainted, window->devicePixelRatio()));
    }

    void setShapeOfFrame(QWindow* window, const QRegion& shape) override
    {
        if (!window->handle()) {
            window->setMask(shape);
            return;
        }
        // Event masks are each client's own: only this connection stops
        // hearing of exposures, and only while the server handles the shape,
        // which it does right after the first change, the requests going out
        // together.
        const auto id = xcb_window_t(window->winId());
        const uint32_t events = eventMaskOf(id);
        if (!(events & XCB_EVENT_MASK_EXPOSURE)) {
            window->setMask(shape);
            return;
        }
        const uint32_t quiet = events & ~uint32_t(XCB_EVENT_MASK_EXPOSURE);
        xcb_change_window_attributes(m_connection, id, XCB_CW_EVENT_MASK, &quiet);
        window->setMask(shape);
        xcb_change_window_attributes(m_connection, id, XCB_CW_EVENT_MASK, &events);
    }

    bool takesFrames(const QWindow* window) const override { return window->devicePixelRatio() == 1; }
    bool putFrame(QWindow* window, const QImage& image, const QRect& source, QPoint at) override
    {
        if (!puttable(window, image, source) || !window->handle() || source.width() > 0x7fff)
            return false;
        const auto id = xcb_window_t(window->winId());
        const Drawable& d = drawableOf(id);
        if (!d.gc)
            return false;
        const size_t row = size_t(source.width()) * 4;
        // Large frames go in parts, each within what the server takes at once.
        const size_t limit = std::clamp<size_t>(size_t(xcb_get_maximum_request_length(m_connection)) * 4, 1 << 14,
                                                1 << 20) - 64;
        const int rowsAtOnce = std::max(1, int(limit / row));
        for (int top = 0; top < source.height(); top += rowsAtOnce) {
            const int rows = std::min(rowsAtOnce, source.height() - top);
            const uchar* first = image.constScanLine(source.top() + top) + size_t(source.left()) * 4;
            const uint8_t* data = first;
            if (qsizetype(row) != image.bytesPerLine() && rows > 1) {
                // The request's rows follow each other; a part of a wider image's do not.
                m_rows.resize(row * size_t(rows));
                for (int r = 0; r < rows; ++r)
                    std::memcpy(m_rows.data() + row * size_t(r), first + image.bytesPerLine() * r, row);
                data = m_rows.data();
            }
            xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, id, d.gc, uint16_t(source.width()),
                          uint16_t(rows), int16_t(at.x()), int16_t(at.y() + top), 0, d.depth,
                          uint32_t(row * size_t(rows)), data);
        }
        return true;
    }

protected:
    void raiseWindow(QWindow* window) override { window->raise(); }

private:
    // What a frame is sent to a window with: none where the window's pixels
    // are not the image's own 32 bits (another depth, order or layout).
    struct Drawable {
        xcb_gcontext_t gc = XCB_NONE;
        uint8_t depth = 0;
    };
    const Drawable& drawableOf(xcb_window_t id)
    {
        const auto known = m_drawables.find(id);
        if (known != m_drawables.end())
            return known->second;
        Drawable d;
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, id), nullptr), &std::free);
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, id), nullptr),
            &std::free);
        if (geometry && attributes && takesImageBits(geometry->depth, attributes->visual)) {
            d.depth = geometry->depth;
            d.gc = xcb_generate_id(m_connection);
            xcb_create_gc(m_connection, d.gc, id, 0, nullptr);
        }
        return m_drawables.emplace(id, d).first->second;
    }

    // Whether a window of the depth and visual shows a premultiplied
    // 32-bit image's pixels as they lie in memory, as Qt sends them.
    bool takesImageBits(uint8_t depth, xcb_visualid_t visual) const
    {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const uint8_t hostOrder = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? XCB_IMAGE_ORDER_LSB_FIRST
                                                                                : XCB_IMAGE_ORDER_MSB_FIRST;
        if ((depth != 24 && depth != 32) || setup->image_byte_order != hostOrder)
            return false;
        bool wholeWords = false;
        for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
            wholeWords = wholeWords || (f.data->depth == depth && f.data->bits_per_pixel == 32);
        if (!wholeWords)
            return false;
        for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen)) {
            for (auto depths = xcb_screen_allowed_depths_iterator(screen.data); depths.rem; xcb_depth_next(&depths)) {
                for (auto v = xcb_depth_visuals_iterator(depths.data); v.rem; xcb_visualtype_next(&v)) {
                    if (v.data->visual_id == visual)
                        return depths.data->depth == depth && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                               v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 &&
                               v.data->blue_mask == 0xff;
                }
            }
        }
        return false;
    }

    // The events Qt selected on one of its windows, asked once: it sets them
    // as it makes the window.
    uint32_t eventMaskOf(xcb_window_t id)
    {
        const auto known = m_eventMasks.find(id);
        if (known != m_eventMasks.end())
            return known->second;
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, id), nullptr),
            &std::free);
        // Unknown: shaped as Qt does it, exposures and all.
        const uint32_t mask = attributes ? attributes->your_event_mask : 0;
        if (attributes)
            m_eventMasks.emplace(id, mask);
        return mask;
    }

    static QRegion nativePixelsInside(const QRegion& region, double ratio)
    {
        if (ratio == 1)
            return region;
        QRegion inside;
        for (const QRect& r : region) {
            const int left = int(std::ceil(r.left() * ratio));
            const int top = int(std::ceil(r.top() * ratio));
            const int right = int(std::floor((r.left() + r.width()) * ratio));
            const int bottom = int(std::floor((r.top() + r.height()) * ratio));
            if (right > left && bottom > top)
                inside += QRect(left, top, right - left, bottom - top);
        }
        return inside;
    }

    xcb_connection_t* m_connection;
    xcb_connection_t* m_watch = nullptr;
    std::unique_ptr<QSocketNotifier> m_watchNotifier;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    uint8_t m_selectionEvent = 0;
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
    ExposureAnswers m_exposures;
    std::unordered_map<xcb_window_t, uint32_t> m_eventMasks;
    std::unordered_map<xcb_window_t, Drawable> m_drawables;
    std::vector<uint8_t> m_rows;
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

bool MemoryOverlayDesktop::putFrame(QWindow* window, const QImage& image, const QRect& source, QPoint at)
{
    if (!m_takesFrames || !puttable(window, image, source))
        return false;
    QImage& shown = m_shown[window];
    const QSize size = window->size();
    if (shown.size() != size) {
        shown = QImage(size, QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
    }
    QPainter painter(&shown);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(at, image, source);
    ++m_framesPut;
    return true;
}
