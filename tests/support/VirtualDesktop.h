/*
 * Runs a private X desktop for a test and lets the test inspect it. start() comes first: it finds
 * a display, connects to it, fills the environment and brings up the window manager, and the other
 * calls work on the connection and environment it leaves behind. Programs run as child processes,
 * while windows, shapes and pixels are read over XCB with blocking round trips. Readiness is
 * judged by polling X selections through waitFor(), since a launched process need not have done
 * its work yet.
 */
#pragma once

// A desktop of its own for tests of the real application: Xvfb on a free
// display of the test's range (:40 to :49 unless it says), openbox managing it, a solid root colour so
// that black shows, and a compositing manager (picom) started and stopped on
// demand. The test's own X connection looks at it as other programs do.

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

class VirtualDesktop {
    // XCB allocates replies with malloc, so they must go back through free(); the default delete
    // of unique_ptr would not match.
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };

public:
    // Owns one XCB reply. It is null when the request failed or the connection broke, so callers
    // test it before reading.
    template <typename T>
    using Reply = std::unique_ptr<T, Free>;

    static constexpr int width = 1512;
    static constexpr int height = 982;
    // The alpha byte marks the colour as opaque; QColor::name() drops it, so hsetroot receives
    // #2e5d8a.
    static constexpr QRgb rootColour = 0xff2e5d8a;

    // A top-level window as the X server holds it, in stacking order.
    struct TopWindow {
        xcb_window_t id = 0;
        QRect geometry;
        bool mapped = false;
        bool overrideRedirect = false;
        QString name;
        // Position in the root's child list, 0 being the lowest.
        int stackIndex = 0;
    };

    // The programs the desktop needs that are not installed.
    static QStringList missingPrograms()
    {
        QStringList missing;
        for (const char* tool : {"Xvfb", "openbox", "picom", "hsetroot", "xdotool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                missing << QString::fromLatin1(tool);
        }
        return missing;
    }

    explicit VirtualDesktop(int firstDisplay = 40, int lastDisplay = 49)
        : m_firstDisplay(firstDisplay), m_lastDisplay(lastDisplay)
    {
    }

    ~VirtualDesktop()
    {
        // The compositor goes first because stopCompositor() asks the X server whether the
        // selection was released, which needs the connection and the server still there. If
        // start() failed early, the null check and the early return in stop() turn the other steps
        // into nothing.
        stopCompositor();
        if (m_connection)
            xcb_disconnect(m_connection);
        stop(m_windowManager);
        stop(m_server);
    }

    // Empty when the desktop runs, else why it does not. grab() covers the
    // default size only.
    QString start(const QString& home, QSize screen = QSize(width, height))
    {
        // Tries each number, both ends included, until a connection exists. With :40 locked and
        // :41 free, n = 40 is skipped, Xvfb starts on :41, and the connection that is now set ends
        // the loop.
        for (int n = m_firstDisplay; n <= m_lastDisplay && !m_connection; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            m_display = QStringLiteral(":%1").arg(n);
            m_server.start(QStringLiteral("Xvfb"), {m_display, QStringLiteral("-screen"), QStringLiteral("0"),
                                                   QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                                                   QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_server.waitForStarted(10000))
                return QStringLiteral("Xvfb did not start");
            QElapsedTimer waited;
            waited.start();
            // The process counts as started before it listens, so connecting is retried for up to
            // 30 seconds, or until Xvfb exits.
            while (m_server.state() == QProcess::Running && waited.elapsed() < 30000) {
                xcb_connection_t* c = xcb_connect(qPrintable(m_display), nullptr);
                // xcb_connect() returns an object even on failure, never null, and the failed one
                // must be released with xcb_disconnect() too.
                if (!xcb_connection_has_error(c)) {
                    m_connection = c;
                    break;
                }
                xcb_disconnect(c);
                // Serves as the pause between tries. It returns early if Xvfb exits, and it lets
                // QProcess notice that exit, so that state() is up to date without an event loop.
                m_server.waitForFinished(100);
            }
            // The same QProcess serves the next number, and QProcess refuses to start while it
            // still runs.
            if (!m_connection)
                stop(m_server);
        }
        if (!m_connection)
            return QStringLiteral("no display between :%1 and :%2 could be started").arg(m_firstDisplay).arg(m_lastDisplay);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;

        // Built only now because DISPLAY depends on the number found. The window manager, the
        // compositor and run() all use it, so what they store by the XDG folders lands under home.
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("DISPLAY"), m_display);
        m_env.insert(QStringLiteral("HOME"), home);
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        m_env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
        m_env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        m_env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        // No session bus of the user's: the tray and logind simply stay away.
        // An address that leads nowhere rather than none, which would have
        // the D-Bus library fork a helper to start a bus for the display (a
        // fork that can hang for good in a sanitized, threaded process).
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus"));

        m_windowManager.setProcessEnvironment(m_env);
        m_windowManager.start(QStringLiteral("openbox"), {});
        if (!m_windowManager.waitForStarted(10000))
            return QStringLiteral("openbox did not start");
        // A window manager owns WM_S0 once it manages screen 0, so ownership shows that it is
        // ready, not merely launched.
        if (!waitFor([this] { return selectionOwner("WM_S0") != XCB_NONE; }))
            return QStringLiteral("openbox did not take the screen");
        if (run(QStringLiteral("hsetroot"), {QStringLiteral("-solid"), QColor(rootColour).name()}) != 0)
            return QStringLiteral("hsetroot failed");
        return {};
    }

    const QProcessEnvironment& environment() const { return m_env; }
    xcb_connection_t* connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    bool startCompositor() { return launchCompositor() && waitFor([this] { return composited(); }); }

    // Starts the compositing manager without waiting for it to take the screen.
    bool launchCompositor()
    {
        // Replaces any earlier process object, and QProcess kills a process that still runs when
        // it is destroyed. m_env must be filled by then, so start() comes before this.
        m_compositor = std::make_unique<QProcess>();
        m_compositor->setProcessEnvironment(m_env);
        // Under Xvfb picom repaints reliably only without damage tracking.
        m_compositor->start(QStringLiteral("picom"), {QStringLiteral("--backend"), QStringLiteral("xrender"),
                                                      QStringLiteral("--no-use-damage")});
        return m_compositor->waitForStarted(10000);
    }

    // True when no compositor was launched, or once the server reports the selection free after
    // the process ended. The wait is needed because the server gives up the ownership in its own
    // time, when it handles the closed connection.
    bool stopCompositor()
    {
        if (!m_compositor)
            return true;
        stop(*m_compositor);
        m_compositor.reset();
        return waitFor([this] { return !composited(); });
    }

    // By the EWMH convention a compositing manager owns _NET_WM_CM_Sn for screen n, here screen 0.
    bool composited() const { return selectionOwner("_NET_WM_CM_S0") != XCB_NONE; }

    // Turns the name into an atom, created if absent, and looks up its owner. A failed request
    // gives XCB_NONE, the same answer as a selection nobody owns.
    xcb_window_t selectionOwner(const char* name) const
    {
        Reply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr));
        if (!atom)
            return XCB_NONE;
        Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, atom->atom), nullptr));
        return owner ? owner->owner : xcb_window_t(XCB_NONE);
    }

    // Blocks for up to 30 seconds. Gives the exit code, or -1 when the program could not start,
    // did not finish in time or crashed.
    int run(const QString& program, const QStringList& arguments) const
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(program, arguments);
        if (!p.waitForFinished(30000))
            return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    bool movePointer(QPoint at) const
    {
        return run(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}) == 0;
    }

    bool click(QPoint at) const
    {
        return run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                               QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}) ==
               0;
    }

    // The root's children, lowest first.
    QList<TopWindow> topWindows() const
    {
        QList<TopWindow> out;
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root),
                                                                nullptr));
        if (!tree)
            return out;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        // Each window takes three more round trips and may be destroyed between them. It is then
        // left out, though i still counts it, so stackIndex can skip a number.
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            TopWindow w;
            w.id = children[i];
            w.stackIndex = i;
            Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, w.id), nullptr));
            Reply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, w.id), nullptr));
            // The length counts 32-bit units, so at most 256 bytes of the name are read.
            Reply<xcb_get_property_reply_t> name(xcb_get_property_reply(
                m_connection,
                xcb_get_property(m_connection, 0, w.id, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr));
            if (!attributes || !geometry)
                continue;
            w.mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            w.overrideRedirect = attributes->override_redirect;
            w.geometry = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
            if (name)
                w.name = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.get())),
                                           xcb_get_property_value_length(name.get()));
            // A window manager's frame goes by the name of the window it holds.
            if (w.name.isEmpty())
                w.name = clientName(w.id);
            out << w;
        }
        return out;
    }

    // The top-level window holding a window: itself, or a window manager's frame.
    xcb_window_t topLevelOf(xcb_window_t window) const
    {
        // Climbs from parent to parent and stops just below the root. If a query fails, the last
        // window reached is returned; the root has no parent and comes back unchanged.
        for (;;) {
            Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
            if (!tree || tree->parent == m_root || tree->parent == XCB_NONE)
                return window;
            window = tree->parent;
        }
    }

    // Whether the window's bounding region is cut to a shape.
    bool shaped(xcb_window_t window) const
    {
        Reply<xcb_shape_query_extents_reply_t> extents(
            xcb_shape_query_extents_reply(m_connection, xcb_shape_query_extents(m_connection, window), nullptr));
        return extents && extents->bounding_shaped;
    }

    // What the screen shows, all of it or a part.
    QImage grab(const QRect& area = QRect(0, 0, width, height)) const
    {
        // The area must lie within the screen, or the server refuses the request and the image is
        // null. ~0u asks for all colour planes.
        Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(area.x()), int16_t(area.y()),
                          uint16_t(area.width()), uint16_t(area.height()), ~0u),
            nullptr));
        if (!reply)
            return {};
        // A 24-bit Xvfb screen sends 4 bytes per pixel, so a full row is 1512 * 4 = 6048 bytes.
        // QImage only wraps the reply's buffer here.
        const QImage image(xcb_get_image_data(reply.get()), area.width(), area.height(), area.width() * 4,
                           QImage::Format_RGB32);
        // The reply is freed on return, so the pixels must be copied out first.
        return image.copy();
    }

    // Waits, processing no events of this process, until the condition holds.
    template <typename Condition>
    static bool waitFor(Condition condition, int timeout = 60000)
    {
        // The condition is tested before the first pause, so one that already holds returns at
        // once.
        QElapsedTimer waited;
        waited.start();
        while (!condition()) {
            if (waited.elapsed() > timeout)
                return false;
            QTest::qWait(50);
        }
        return true;
    }

private:
    // Searches the direct children, lowest first, and takes the first WM_NAME that is not empty.
    QString clientName(xcb_window_t frame) const
    {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, frame),
                                                                nullptr));
        if (!tree)
            return {};
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            Reply<xcb_get_property_reply_t> name(xcb_get_property_reply(
                m_connection,
                xcb_get_property(m_connection, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                nullptr));
            if (name && xcb_get_property_value_length(name.get()) > 0)
                return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.get())),
                                         xcb_get_property_value_length(name.get()));
        }
        return {};
    }

    // Returns at once for a process never started or already ended. Otherwise it asks the process
    // to quit and kills it if it is still there after 10 seconds.
    static void stop(QProcess& p)
    {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(10000);
        }
    }

    int m_firstDisplay;
    int m_lastDisplay;
    QString m_display;
    QProcess m_server;
    QProcess m_windowManager;
    // A pointer because the compositor can come and go during a test; null when none was launched
    // or the last one was stopped.
    std::unique_ptr<QProcess> m_compositor;
    QProcessEnvironment m_env;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
};
