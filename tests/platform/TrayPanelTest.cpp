/*
 * Checks how the shade of the panel behind a tray icon is worked out, and which ink colour follows
 * from it. The first tests feed plain values to panelShade, trayInk, shadeFromGSettings and
 * trayForegroundFromProperty; the later ones let a TrayPanel listen to a fake settings portal on a
 * private bus or a fake XEmbed tray on an X server. main starts that server before the
 * application, since Qt picks its display while QGuiApplication is constructed, and leaves the
 * outcome in xServer and xProblem. The live tests poll with a long limit because the changes
 * arrive through the event loop.
 */
#include "PrivateBus.h"
#include "TrayPanel.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// The data columns and value<PanelShade>() on a spied signal carry these types inside a QVariant,
// which needs them known as metatypes.
Q_DECLARE_METATYPE(TrayPanelFacts)
Q_DECLARE_METATYPE(PanelShade)

namespace {

// An X server of the test's own, started before the application so Qt
// connects to it. Displays :70 to :79 are this test's.
class OwnXServer {
public:
    // Asks the server to leave before forcing it, because a killed Xvfb can leave its lock file in
    // /tmp, and start() passes over a display whose lock file exists.
    ~OwnXServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(10000))
                m_server.kill();
            // Also reaps the process after a kill; when the first wait already saw it end, this
            // one returns at once.
            m_server.waitForFinished(10000);
        }
    }

    // Returns an empty string once a server answers, otherwise the reason, which followsTheXTray
    // prints when it skips.
    QString start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return QStringLiteral("Xvfb is not installed");
        for (int n = 70; n <= 79; ++n) {
            // A lock file means the display number is taken. Should another server take the number
            // after this check, Xvfb exits, the probe loop below sees it is no longer running, and
            // the next number is tried.
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            const QString display = QStringLiteral(":%1").arg(n);
            // -noreset: the probe below is the server's first client, and
            // when it leaves the server would reset, refusing the test's own
            // connection for as long as that takes on a busy machine.
            m_server.start(QStringLiteral("Xvfb"), {display, QStringLiteral("-screen"), QStringLiteral("0"),
                                                   QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                                                   QStringLiteral("tcp"), QStringLiteral("-noreset")});
            if (!m_server.waitForStarted(10000))
                return QStringLiteral("Xvfb did not start");
            // At most 300 probes with waits of 100 ms give a slow server about 30 seconds per
            // display. The loop ends early when the process exits.
            for (int tries = 0; tries < 300 && m_server.state() == QProcess::Running; ++tries) {
                // xcb_connect hands back a connection object even when it fails, so the error has
                // to be asked for, and the object has to be released in both cases.
                xcb_connection_t* c = xcb_connect(qPrintable(display), nullptr);
                const bool up = !xcb_connection_has_error(c);
                xcb_disconnect(c);
                if (up) {
                    m_display = display;
                    return {};
                }
                // Serves as the pause between two probes, and is cut short if the server dies.
                m_server.waitForFinished(100);
            }
            // QProcess does not start a second program while one is running, so a server that
            // never answered must be gone before m_server is used for the next display.
            m_server.kill();
            m_server.waitForFinished(10000);
        }
        return QStringLiteral("no display between :70 and :79 could be started");
    }

    QString display() const { return m_display; }

private:
    QProcess m_server;
    // Stays empty until a probe has connected.
    QString m_display;
};

// Points to the server on main's stack and is set only when that server answered, so a test must
// look at xProblem before using it.
OwnXServer* xServer = nullptr;
QString xProblem;

// Another program's XEmbed tray: it owns the tray selection and says which
// text colour its icons should use.
class FakeXTray {
public:
    // Needs a display that accepts connections, because the screen is read straight from the
    // connection's setup data. The window is never mapped: it only has to own the selection and
    // carry the colour property. It is 1 by 1 because X refuses windows of zero size.
    explicit FakeXTray(const QString& display) : m_c(xcb_connect(qPrintable(display), nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        m_colors = atom("_NET_SYSTEM_TRAY_COLORS");
        // The 0 at the end is the screen number, matching the one screen the server was started
        // with.
        m_selection = atom("_NET_SYSTEM_TRAY_S0");
    }
    ~FakeXTray() { xcb_disconnect(m_c); }

    // The channels have 16 bits each, so 0x2000 is a dark value and 0xffff the brightest.
    void setForeground(quint16 red, quint16 green, quint16 blue)
    {
        // Four colours of three channels each: the foreground passed in, then red, yellow and
        // green for the error, warning and success colours.
        const quint32 values[12] = {red, green, blue, 0xffff, 0, 0, 0xffff, 0xffff, 0, 0, 0xffff, 0};
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, m_colors, XCB_ATOM_CARDINAL, 32, 12, values);
        // xcb buffers requests, and no reply is waited for here, so without the flush the change
        // could stay in this process.
        xcb_flush(m_c);
    }
    // Called after setForeground in the test, so whoever finds the new owner can read a colour
    // from its window at once.
    void claim()
    {
        xcb_set_selection_owner(m_c, m_window, m_selection, XCB_CURRENT_TIME);
        xcb_flush(m_c);
    }
    // Destroying the window makes the X server drop its hold on the selection, as when a tray
    // program ends. The connection stays open for the destructor, but the window can no longer be
    // coloured or claim anything.
    void quit()
    {
        xcb_destroy_window(m_c, m_window);
        xcb_flush(m_c);
    }

private:
    xcb_atom_t atom(const char* name)
    {
        // The 0 asks the server to create an atom that does not exist yet. The reply is allocated
        // with malloc and belongs to the caller, hence std::free, which also accepts the null of a
        // failed request.
        auto* reply = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }

    xcb_connection_t* m_c;
    xcb_window_t m_window = 0;
    xcb_atom_t m_colors = 0;
    xcb_atom_t m_selection = 0;
};

// The desktop's settings portal, answering with the value wrapped twice as
// the older portals do.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // The tests expect 1 to be read as dark and 2 as light.
    uint scheme = 0;
    // Stores the value before announcing it, so a Read made in answer to the signal gets the new
    // one too. The signal wraps the number in one variant, while Read wraps it in two.
    void change(uint value)
    {
        scheme = value;
        emit SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                            QDBusVariant(value));
    }
public slots:
    QDBusVariant Read(const QString& group, const QString& key)
    {
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
        // Other settings are answered with an empty string instead of a D-Bus error.
        return QDBusVariant(QString());
    }
signals:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

// A settings portal that answers the colour scheme with a value of any
// type, as a faulty portal or another program owning its name may.
class OddPortal : public QDBusVirtualObject {
    Q_OBJECT
public:
    explicit OddPortal(QDBusConnection bus) : m_bus(std::move(bus)) {}
    // Sent exactly as it stands, so a test decides whether the reply holds a variant at all and
    // what lies inside it.
    QVariant answer;
    QString introspect(const QString&) const override { return {}; }
    // Returning true tells Qt that the reply has been taken care of; false leaves it to Qt to
    // answer with an error. The group and key asked for are not looked at.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        if (message.member() != QLatin1String("Read"))
            return false;
        m_bus.send(message.createReply(answer));
        return true;
    }
    // Built by hand because a declared Qt signal would fix the type of its third argument, which
    // has to vary here.
    void change(const QVariant& value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme") << value;
        m_bus.send(signal);
    }

private:
    QDBusConnection m_bus;
};

} // namespace

// Qt Test runs these slots in the order declared, repeating a test for each row of its _data slot.
// XDG_CURRENT_DESKTOP, set by the portal tests, remains set for followsTheXTray.
class TrayPanelTest : public QObject {
    Q_OBJECT
private slots:
    void inkFollowsThePanel_data();
    void inkFollowsThePanel();
    void readsTheDesktopSettings_data();
    void readsTheDesktopSettings();
    void readsTheTrayColourProperty_data();
    void readsTheTrayColourProperty();
    void followsTheSettingsPortal();
    void portalValueOfAnotherTypeSaysNothing_data();
    void portalValueOfAnotherTypeSaysNothing();
    void followsTheXTray();
};

void TrayPanelTest::inkFollowsThePanel_data()
{
    QTest::addColumn<TrayPanelFacts>("facts");
    QTest::addColumn<QColor>("ink");
    // The ink contrasts with the panel: light ink for a dark panel and the reverse. A tray's text
    // colour works the other way round as evidence, since black text implies a light panel and so
    // dark ink. With nothing known the ink is light.
    const QColor light(0xf2, 0xf2, 0xf2);
    const QColor dark(0x1e, 0x1e, 0x1e);
    QTest::newRow("nothing known") << TrayPanelFacts{} << light;
    QTest::newRow("dark desktop") << TrayPanelFacts{std::nullopt, PanelShade::Dark} << light;
    QTest::newRow("light desktop") << TrayPanelFacts{std::nullopt, PanelShade::Light} << dark;
    QTest::newRow("tray asks for black text") << TrayPanelFacts{QColor(Qt::black), PanelShade::Unknown} << dark;
    QTest::newRow("tray asks for white text") << TrayPanelFacts{QColor(Qt::white), PanelShade::Unknown} << light;
    // The tray knows its own panel better than the desktop's preference does.
    QTest::newRow("dark text on a tray of a dark desktop")
        << TrayPanelFacts{QColor(0x2e, 0x34, 0x36), PanelShade::Dark} << dark;
    // 0xbb is 187 of 255, which counts as light text, so the panel is taken as dark although the
    // desktop prefers light.
    QTest::newRow("light grey text on a tray of a light desktop")
        << TrayPanelFacts{QColor(0xbb, 0xbb, 0xbb), PanelShade::Light} << light;
    // A status notifier host draws the icon on its own panel.
    QTest::newRow("host whose panel stays dark on a light desktop")
        << TrayPanelFacts{std::nullopt, PanelShade::Light, true, false} << light;
    QTest::newRow("host whose panel follows a light desktop")
        << TrayPanelFacts{std::nullopt, PanelShade::Light, true, true} << dark;
    // Black tray text alone would mean a light panel and dark ink. The host's panel follows the
    // dark desktop instead, so light ink is expected.
    QTest::newRow("host ignores the XEmbed tray's text colour")
        << TrayPanelFacts{QColor(Qt::black), PanelShade::Dark, true, true} << light;
}

void TrayPanelTest::inkFollowsThePanel()
{
    QFETCH(TrayPanelFacts, facts);
    QFETCH(QColor, ink);
    QCOMPARE(trayInk(panelShade(facts)), ink);
}

void TrayPanelTest::readsTheDesktopSettings_data()
{
    QTest::addColumn<QString>("listing");
    QTest::addColumn<PanelShade>("shade");
    // Each line of a listing holds schema, key and value, as the gsettings tool prints them.
    const QString interface = QStringLiteral("org.gnome.desktop.interface ");
    QTest::newRow("prefers dark") << interface + "color-scheme 'prefer-dark'\n" + interface + "gtk-theme 'Adwaita'\n"
                                  << PanelShade::Dark;
    // A stated preference wins over the theme's name; only 'default' or an absent key lets the
    // name decide.
    QTest::newRow("prefers light over a dark theme")
        << interface + "color-scheme 'prefer-light'\n" + interface + "gtk-theme 'Adwaita-dark'\n" << PanelShade::Light;
    QTest::newRow("no preference, light theme")
        << interface + "clock-format '24h'\n" + interface + "color-scheme 'default'\n" + interface +
               "gtk-theme 'Adwaita'\n"
        << PanelShade::Light;
    QTest::newRow("no preference, dark theme")
        << interface + "color-scheme 'default'\n" + interface + "gtk-theme 'Adwaita-dark'\n" << PanelShade::Dark;
    // The capital D matters here: the theme's name is to be recognised as dark whatever its case.
    QTest::newRow("older desktop, theme only") << interface + "gtk-theme 'Yaru-Dark'\n" << PanelShade::Dark;
    QTest::newRow("gsettings found no schema") << QString() << PanelShade::Unknown;
}

void TrayPanelTest::readsTheDesktopSettings()
{
    QFETCH(QString, listing);
    QFETCH(PanelShade, shade);
    QCOMPARE(shadeFromGSettings(listing), shade);
}

void TrayPanelTest::readsTheTrayColourProperty_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<std::optional<QColor>>("foreground");
    // Lays the numbers out in the machine's own byte order, four bytes each, as xcb hands over
    // 32-bit properties. The QByteArray copies them, so it may outlive the list.
    const auto cardinals = [](const QList<quint32>& values) {
        return QByteArray(reinterpret_cast<const char*>(values.constData()), values.size() * 4);
    };
    // Each 16-bit channel is reduced to its upper byte: 0x8000 becomes 0x80. The nine numbers
    // after the foreground are ignored.
    QTest::newRow("twelve cardinals") << 32 << cardinals({0xffff, 0x8000, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9})
                                      << std::optional(QColor(0xff, 0x80, 0));
    QTest::newRow("only the foreground") << 32 << cardinals({0, 0x2000, 0xffff}) << std::optional(QColor(0, 0x20, 0xff));
    // Shifted down by eight bits, 0x1ffff would be 511, beyond the 255 QColor takes, so the result
    // has to be brought into range.
    QTest::newRow("values past 16 bits") << 32 << cardinals({0x1ffff, 0xffffffff, 0}) << std::optional(QColor(0xff, 0xff, 0));
    QTest::newRow("two cardinals") << 32 << cardinals({0xffff, 0xffff}) << std::optional<QColor>();
    // The length is given because the text contains a zero byte, where a plain C string would end.
    QTest::newRow("less than one cardinal") << 32 << QByteArray("\xff\xff\x00", 3) << std::optional<QColor>();
    QTest::newRow("nothing") << 32 << QByteArray() << std::optional<QColor>();
    // The same bytes would be white at 32 bits per item, so only the format can rule them out.
    QTest::newRow("bytes, not cardinals") << 8 << cardinals({0xffff, 0xffff, 0xffff}) << std::optional<QColor>();
}

void TrayPanelTest::readsTheTrayColourProperty()
{
    QFETCH(int, format);
    QFETCH(QByteArray, value);
    QFETCH(std::optional<QColor>, foreground);
    QCOMPARE(trayForegroundFromProperty(format, value), foreground);
}

void TrayPanelTest::followsTheSettingsPortal()
{
    PrivateBus bus;
    const QString problem = bus.start();
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
    FakePortal portal;
    // Set before the panel exists, so the first reading has to find dark without any signal.
    portal.scheme = 1;
    QDBusConnection service = bus.connect(QStringLiteral("portal"));
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));

    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    const auto panel = TrayPanel::create(bus.connect(QStringLiteral("zorvane")));
    QSignalSpy changes(panel.get(), &TrayPanel::shadeChanged);
    QTRY_COMPARE_WITH_TIMEOUT(panel->shade(), PanelShade::Dark, 30000);

    portal.change(2);
    QTRY_COMPARE_WITH_TIMEOUT(panel->shade(), PanelShade::Light, 30000);
    // Looks at the last signal only, since the initial reading may have been reported as a change
    // as well.
    QCOMPARE(changes.last().first().value<PanelShade>(), PanelShade::Light);
    QCOMPARE(trayInk(panel->shade()), QColor(0x1e, 0x1e, 0x1e));

    // A status notifier host coming up takes the icon to its panel, which on
    // this desktop stays dark whatever the style; leaving hands it back.
    QVERIFY(service.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    // The portal still says light at this point, so dark can only come from the host. Once the
    // host leaves, light has to return without a new word from the portal.
    QTRY_COMPARE_WITH_TIMEOUT(panel->shade(), PanelShade::Dark, 30000);
    QVERIFY(service.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    QTRY_COMPARE_WITH_TIMEOUT(panel->shade(), PanelShade::Light, 30000);

    // Another desktop setting changing says nothing about the panel.
    emit portal.SettingChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"),
                               QDBusVariant(1u));
    portal.change(1);
    QTRY_COMPARE_WITH_TIMEOUT(panel->shade(), PanelShade::Dark, 30000);
}

void TrayPanelTest::portalValueOfAnotherTypeSaysNothing_data()
{
    // Each would read as 1, the portal's dark, were its type not checked.
    QTest::addColumn<QVariant>("value");
    // Puts a value into one D-Bus variant, the form in which the portal's signal carries it.
    auto wrapped = [](const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); };
    QTest::newRow("text") << wrapped(QStringLiteral("1"));
    QTest::newRow("signed number") << wrapped(1);
    QTest::newRow("64-bit number") << wrapped(qlonglong(1));
    QTest::newRow("fraction") << wrapped(1.0);
    QTest::newRow("truth") << wrapped(true);
    QTest::newRow("byte") << wrapped(QVariant::fromValue(uchar(1)));
    QTest::newRow("text in a second variant") << wrapped(wrapped(QStringLiteral("1")));
    QTest::newRow("number outside a variant") << QVariant(1u);
}

void TrayPanelTest::portalValueOfAnotherTypeSaysNothing()
{
    QFETCH(QVariant, value);
    PrivateBus bus;
    const QString problem = bus.start();
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
    QDBusConnection service = bus.connect(QStringLiteral("portal"));
    OddPortal portal(service);
    portal.answer = value;
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    QVERIFY(service.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal));

    // Without a usable answer the panel reads the desktop's settings, whose
    // defaults here are a light theme without a preference.
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    // The memory backend ignores the settings stored by whoever runs the test, leaving the
    // schema's defaults. It has to be chosen before the panel is created.
    qputenv("GSETTINGS_BACKEND", "memory");
    const auto panel = TrayPanel::create(bus.connect(QStringLiteral("zorvane")));
    QSignalSpy changes(panel.get(), &TrayPanel::shadeChanged);
    QTRY_COMPARE_WITH_TIMEOUT(panel->shade(), PanelShade::Light, 30000);

    // A change of the odd type is dropped; the changes after it are heard.
    changes.clear();
    // The 2 repeats the light already shown and the 1 turns it dark, which makes one change. Had
    // the odd value been read as 1, the shade would have gone dark, light and dark again, three
    // changes.
    portal.change(value);
    portal.change(QVariant::fromValue(QDBusVariant(2u)));
    portal.change(QVariant::fromValue(QDBusVariant(1u)));
    QTRY_COMPARE_WITH_TIMEOUT(panel->shade(), PanelShade::Dark, 30000);
    QCOMPARE(changes.size(), 1);
    // The environment belongs to the whole process, so the setting would otherwise reach
    // followsTheXTray, which reads GSettings too.
    qunsetenv("GSETTINGS_BACKEND");
}

void TrayPanelTest::followsTheXTray()
{
    if (!xProblem.isEmpty())
        QSKIP(qPrintable(xProblem));
    // No session bus: the desktop's preference is whatever GSettings says here,
    // and the tray's colours must win over it.
    const auto panel = TrayPanel::create(QDBusConnection(QStringLiteral("none")));
    // No tray owns the selection yet, so there must be no text colour.
    QVERIFY(!panel->facts().trayForeground);

    FakeXTray tray(xServer->display());
    tray.setForeground(0x2000, 0x2000, 0x2000);
    tray.claim();
    QTRY_COMPARE_WITH_TIMEOUT(panel->shade(), PanelShade::Light, 30000);

    // A theme change in the tray reaches the icon at once.
    QSignalSpy changes(panel.get(), &TrayPanel::shadeChanged);
    tray.setForeground(0xffff, 0xffff, 0xffff);
    QTRY_COMPARE_WITH_TIMEOUT(panel->shade(), PanelShade::Dark, 30000);
    QCOMPARE(changes.size(), 1);

    tray.quit();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->facts().trayForeground, 30000);
    // The desktop's own shade differs from machine to machine, so the panel is compared with the
    // fact it must fall back on, not with a fixed value.
    QCOMPARE(panel->shade(), panel->facts().desktopScheme);
}

int main(int argc, char* argv[])
{
    // Declared before the application and so destroyed after it, which lets Qt close its X
    // connection while the server still runs.
    OwnXServer server;
    xProblem = server.start();
    // Without a server the environment is left alone and the other tests still run; only
    // followsTheXTray skips.
    if (xProblem.isEmpty()) {
        xServer = &server;
        qputenv("DISPLAY", server.display().toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QGuiApplication app(argc, argv);
    TrayPanelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "TrayPanelTest.moc"
