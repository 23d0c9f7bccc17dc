// The real application's tray icon in an XEmbed tray (trayer) on a virtual
// X display with a window manager, looked at from outside the process.

#include "Appearance.h"
#include "Defaults.h"
#include "StartSettings.h"
#include "VirtualDesktop.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {
double lightness(QRgb c)
{
    return (0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c)) / 255.0;
}
} // namespace

class TrayDesktopTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void iconStandsOutOnTheTray();
    void quitLeavesNothingBehind_data();
    void quitLeavesNothingBehind();
    void cleanupTestCase();

private:
    // The icon's window inside the tray, or none.
    xcb_window_t trayIcon() const;
    QRect areaOf(xcb_window_t window) const;
    QList<VirtualDesktop::TopWindow> shownWindows(const QString& name) const;

    QTemporaryDir m_home;
    std::unique_ptr<VirtualDesktop> m_desktop;
    std::unique_ptr<QProcess> m_tray;
    std::unique_ptr<QProcess> m_app;
};

void TrayDesktopTest::initTestCase()
{
    QStringList missing = VirtualDesktop::missingPrograms();
    if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
        missing << QStringLiteral("trayer");
    if (!missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "))));
    QVERIFY(m_home.isValid());
    m_desktop = std::make_unique<VirtualDesktop>(70, 79);
    const QString problem = m_desktop->start(m_home.path());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    m_tray = std::make_unique<QProcess>();
    m_tray->setProcessEnvironment(m_desktop->environment());
    m_tray->start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("bottom"),
                                             QStringLiteral("--align"), QStringLiteral("right"),
                                             QStringLiteral("--widthtype"), QStringLiteral("request")});
    QVERIFY(m_tray->waitForStarted(30000));
    QVERIFY2(VirtualDesktop::waitFor([this] { return m_desktop->selectionOwner("_NET_SYSTEM_TRAY_S0") != XCB_NONE; }),
             "trayer did not take the tray");

    // A silhouette on the one screen and the tour done, so no window but the
    // overlay and the tray icon comes up.
    Appearance a = Appearance::preferred(5);
    a.enabled = true;
    a.virtualDurev = true;
    QVERIFY(StartSettings::write(m_home.path(), a));
}

void TrayDesktopTest::init()
{
    cleanup();
    // A tray that went with the last icon is not the icon's fault: say which it was.
    if (m_desktop->selectionOwner("_NET_SYSTEM_TRAY_S0") == XCB_NONE) {
        const bool ended = m_tray->waitForFinished(0) || m_tray->state() == QProcess::NotRunning;
        QFAIL(qPrintable(QStringLiteral("the tray is gone; trayer %1")
                             .arg(ended ? QStringLiteral("ended with code %1").arg(m_tray->exitCode())
                                        : QStringLiteral("still runs"))));
    }
    m_app = std::make_unique<QProcess>();
    QProcessEnvironment env = m_desktop->environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_app->setProcessEnvironment(env);
    m_app->setProcessChannelMode(QProcess::ForwardedChannels);
    m_app->start(QStringLiteral(ZORVANE_EXECUTABLE), {});
    QVERIFY(m_app->waitForStarted(30000));
    QVERIFY2(VirtualDesktop::waitFor([this] { return shownWindows(QStringLiteral("Zorvane overlay")).size() >= 2; }),
             "no overlay panels appeared");
    QVERIFY2(VirtualDesktop::waitFor([this] { return trayIcon() != XCB_NONE; }), "the icon did not reach the tray");
}

void TrayDesktopTest::cleanup()
{
    if (!m_app)
        return;
    if (m_app->state() != QProcess::NotRunning) {
        ::kill(pid_t(m_app->processId()), SIGTERM);
        if (!m_app->waitForFinished(30000))
            m_app->kill();
        m_app->waitForFinished(10000);
    }
    m_app.reset();
}

void TrayDesktopTest::iconStandsOutOnTheTray()
{
    // trayer's panel is light grey; the icon's ink follows the desktop's
    // light theme there and must not be the near-white it was drawn in.
    const QRect icon = areaOf(trayIcon());
    QVERIFY(!icon.isEmpty());
    int dark = 0;
    int light = 0;
    QVERIFY(VirtualDesktop::waitFor([&] {
        const QImage shot = m_desktop->grab().copy(icon);
        dark = light = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const double l = lightness(shot.pixel(x, y));
                dark += int(l < 0.3);
                light += int(l > 0.93);
            }
        }
        return dark >= 20;
    }));
    QCOMPARE(light, 0);
}

void TrayDesktopTest::quitLeavesNothingBehind_data()
{
    QTest::addColumn<bool>("fromTheMenu");
    QTest::newRow("the menu's Quit") << true;
    QTest::newRow("SIGTERM") << false;
}

void TrayDesktopTest::quitLeavesNothingBehind()
{
    QFETCH(bool, fromTheMenu);
    if (fromTheMenu) {
        const QRect icon = areaOf(trayIcon());
        QVERIFY(m_desktop->click(icon.center()));
        // The menu comes up beside the icon; its last row is Quit.
        QRect menu;
        QVERIFY2(VirtualDesktop::waitFor([&] {
            // A menu has no title: the one large unmanaged window that is no panel.
            for (const VirtualDesktop::TopWindow& w : m_desktop->topWindows()) {
                if (w.mapped && w.overrideRedirect && w.name != QStringLiteral("Zorvane overlay") &&
                    w.geometry.height() > 100 && w.geometry.width() > 100)
                    menu = w.geometry;
            }
            return !menu.isEmpty();
        }),
                 "a click on the icon opened no menu");
        QVERIFY(m_desktop->movePointer(QPoint(menu.center().x(), menu.bottom() - 12)));
        QVERIFY(m_desktop->click(QPoint(menu.center().x(), menu.bottom() - 12)));
    } else {
        ::kill(pid_t(m_app->processId()), SIGTERM);
    }

    // The panels leave the screen no later than the icon leaves the tray.
    bool panelsWentFirst = true;
    QVERIFY2(VirtualDesktop::waitFor([&] {
        // The icon first: panels still seen after it was gone outlived it.
        const bool iconGone = trayIcon() == XCB_NONE;
        const bool panelsGone = shownWindows(QStringLiteral("Zorvane overlay")).isEmpty();
        if (iconGone && !panelsGone)
            panelsWentFirst = false;
        return panelsGone && iconGone;
    }),
             "the overlay or the icon stayed");
    QVERIFY(panelsWentFirst);
    QVERIFY(m_app->waitForFinished(30000));
    QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app->exitCode(), 0);
}

void TrayDesktopTest::cleanupTestCase()
{
    if (m_tray) {
        m_tray->terminate();
        if (!m_tray->waitForFinished(10000))
            m_tray->kill();
        m_tray->waitForFinished(10000);
    }
}

xcb_window_t TrayDesktopTest::trayIcon() const
{
    // The icon is a window of the application's class below the tray's own.
    xcb_connection_t* c = m_desktop->connection();
    QList<xcb_window_t> pending{m_desktop->root()};
    while (!pending.isEmpty()) {
        const xcb_window_t parent = pending.takeFirst();
        VirtualDesktop::Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr));
        if (!tree)
            continue;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t w = children[i];
            pending << w;
            if (parent == m_desktop->root())
                continue;
            VirtualDesktop::Reply<xcb_get_property_reply_t> name(xcb_get_property_reply(
                c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr));
            VirtualDesktop::Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
            // Icon sized: a managed window of ours lies in a frame too.
            if (areaOf(w).width() > 64 || areaOf(w).height() > 64)
                continue;
            if (name && attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                QByteArray(static_cast<const char*>(xcb_get_property_value(name.get())),
                           xcb_get_property_value_length(name.get()))
                    .endsWith(QByteArray("Zorvane", 8)))
                return w;
        }
    }
    return XCB_NONE;
}

QRect TrayDesktopTest::areaOf(xcb_window_t window) const
{
    xcb_connection_t* c = m_desktop->connection();
    VirtualDesktop::Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    VirtualDesktop::Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, m_desktop->root(), 0, 0), nullptr));
    if (!geometry || !at)
        return {};
    return QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
}

QList<VirtualDesktop::TopWindow> TrayDesktopTest::shownWindows(const QString& name) const
{
    QList<VirtualDesktop::TopWindow> out;
    for (const VirtualDesktop::TopWindow& w : m_desktop->topWindows()) {
        if (w.mapped && w.name == name)
            out << w;
    }
    return out;
}

QTEST_MAIN(TrayDesktopTest)
#include "TrayDesktopTest.moc"
