/*
 * Works out whether the panel behind the tray icon is dark or light and signals when that answer
 * changes. Free functions turn raw values into colours and shades; one private class gathers the
 * values from X11 events, the session bus and a gsettings process. Each source replaces its own
 * part of the shared facts through setFacts, which derives the shade again. The X11 tray is read
 * at once during construction, while bus and process answers arrive later through the event loop.
 */
#include "TrayPanel.h"

#include "DBusValue.h"
#include "X11Screen.h"

#include <QAbstractNativeEventFilter>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

Q_LOGGING_CATEGORY(lcTrayPanel, "zorvane.tray")

PanelShade panelShade(const TrayPanelFacts& facts)
{
    // A host outranks the tray colour and may outrank the scheme too: with a host that does not
    // follow it, a Light desktop still gives Dark. A following host passes Unknown on while the
    // scheme is not known.
    if (facts.statusNotifierHost)
        return facts.hostFollowsScheme ? facts.desktopScheme : PanelShade::Dark;
    if (facts.trayForeground) {
        // The tray picked its text colour to be read on its panel: light text
        // means a dark panel. 0.179 is where black and white text contrast
        // equally.
        const QColor c = facts.trayForeground->toRgb();
        // Undoes the sRGB curve, since the weights and the threshold below hold for linear light
        // only. Grey 0x80 is 0.502 encoded but about 0.216 linear, so it counts as light text and
        // gives Dark; grey 0x70 comes to about 0.162 and gives Light.
        const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        const double luminance =
            0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
        return luminance > 0.179 ? PanelShade::Dark : PanelShade::Light;
    }
    return facts.desktopScheme;
}

bool panelFollowsScheme(const QString& currentDesktop)
{
    // The variable is a colon-separated list, so whole entries are compared: "X:kde" matches,
    // "KDEX" does not. An unset variable gives an empty list and therefore false.
    const QStringList names = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return names.contains(QLatin1String("KDE"), Qt::CaseInsensitive);
}

QColor trayInk(PanelShade shade)
{
    return shade == PanelShade::Light ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xf2, 0xf2, 0xf2);
}

std::optional<QColor> trayForegroundFromColors(const QList<quint32>& values)
{
    // Only the foreground is used, so a tray that publishes just its first three values is still
    // understood.
    if (values.size() < 3)
        return std::nullopt;
    // Keeps the high byte of a 16-bit channel: 0x8000 becomes 128 and 0xffff becomes 255. The
    // clamp comes first because the items are 32 bits wide; 0x10000 would otherwise give 256,
    // outside QColor's range.
    const auto channel = [](quint32 v) { return int(qMin<quint32>(v, 0xffff) >> 8); };
    return QColor(channel(values[0]), channel(values[1]), channel(values[2]));
}

std::optional<QColor> trayForegroundFromProperty(int format, QByteArrayView value)
{
    // The X server answers format 0 for a property that does not exist, so a tray without colours
    // ends here too.
    if (format != 32)
        return std::nullopt;
    // The division drops an incomplete last item, which keeps the copy within the value: 14 bytes
    // give 3 items and 12 bytes copied.
    QList<quint32> values(value.size() / 4);
    // An empty list has no storage to copy into.
    if (!values.isEmpty())
        std::memcpy(values.data(), value.data(), size_t(values.size()) * 4);
    return trayForegroundFromColors(values);
}

PanelShade shadeFromPortalScheme(uint value)
{
    switch (value) {
    case 1:
        return PanelShade::Dark;
    case 2:
        return PanelShade::Light;
    default:
        return PanelShade::Unknown;
    }
}

PanelShade shadeFromGSettings(const QString& listing)
{
    QString scheme;
    QString theme;
    // Matches lines such as "org.gnome.desktop.interface gtk-theme 'Some-dark'" and captures the
    // key and the text between the quotes. MultilineOption lets ^ and $ match at every line of the
    // listing instead of only at its ends.
    static const QRegularExpression line(QStringLiteral(R"(^\S+\s+(color-scheme|gtk-theme)\s+'([^']*)'\s*$)"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(listing); it.hasNext();) {
        const auto m = it.next();
        (m.captured(1) == QLatin1String("color-scheme") ? scheme : theme) = m.captured(2);
    }
    if (scheme == QLatin1String("prefer-dark"))
        return PanelShade::Dark;
    if (scheme == QLatin1String("prefer-light"))
        return PanelShade::Light;
    // An empty listing leaves both strings empty and gives Unknown. A scheme such as 'default'
    // without a theme counts as Light, while 'default' with 'Some-dark' reaches the last line and
    // gives Dark.
    if (theme.isEmpty())
        return scheme.isEmpty() ? PanelShade::Unknown : PanelShade::Light;
    return theme.endsWith(QLatin1String("-dark"), Qt::CaseInsensitive) ? PanelShade::Dark : PanelShade::Light;
}

void TrayPanel::setFacts(const TrayPanelFacts& facts)
{
    if (facts == m_facts)
        return;
    // Taken before the facts are replaced, because shade() is computed from them. Different facts
    // can give the same shade, in which case they are stored without a signal; listeners that are
    // called already see the new facts.
    const PanelShade before = shade();
    m_facts = facts;
    if (shade() != before)
        emit shadeChanged(shade());
}

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");
const QString statusNotifierWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// xcb hands over replies as malloc'ed memory that the caller must free, hence free as the deleter.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The colour scheme is a number; older portals wrap it in a second variant.
// Anything else says nothing about the desktop.
std::optional<uint> portalScheme(const QVariant& value)
{
    return DBusValue::exactly<uint>(value);
}

// TrayPanel has to stay the first base, as moc requires the QObject side to come first.
class LinuxTrayPanel final : public TrayPanel, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    LinuxTrayPanel(QDBusConnection bus, QObject* parent) : TrayPanel(parent), m_bus(std::move(bus))
    {
        // The X11 interface is null on other platforms such as Wayland; the desktop settings are
        // then the only source. A shade found here is signalled before anyone can connect, so a
        // creator must also read shade() once.
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (x11 && x11->connection())
            watchTray(x11->connection());
        readDesktopScheme();
    }

    ~LinuxTrayPanel() override
    {
        // m_connection is set only on the path that goes on to install the filter, so it also
        // tells whether there is one to remove.
        if (m_connection && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        if (m_gsettings) {
            // Disconnected first, so that the finished handler cannot run on an object being
            // destroyed while kill and the wait, at most one second, end the process.
            m_gsettings->disconnect(this);
            m_gsettings->kill();
            m_gsettings->waitForFinished(1000);
        }
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit only marks events sent by another client with SendEvent; without the mask
        // those would match neither type.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (e->window == m_owner && e->atom == m_colorsAtom)
                readTrayColours();
        } else if (m_selectionEvent && type == m_selectionEvent) {
            const auto* e = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
            // The other two subtypes mean that the owner's window or client has gone, so they
            // count as no owner and clear the tray colour.
            if (e->selection == m_selection)
                followOwner(e->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER ? e->owner
                                                                                         : xcb_window_t(XCB_NONE));
        }
        // Returning false lets Qt handle the event as well.
        return false;
    }

    // Public: the bus calls only public slots.
    Q_SLOT void portalSettingChanged(const QDBusMessage& message)
    {
        // The portal announces every setting through this one signal as namespace, key and value,
        // so all but the colour scheme are dropped.
        const auto args = DBusValue::arguments(message, "ssv");
        if (!args || args->at(0).toString() != appearance || args->at(1).toString() != colorScheme)
            return;
        const auto scheme = portalScheme(args->at(2));
        if (!scheme)
            return;
        m_portal = true;
        setPortalScheme(*scheme);
    }

private:
    void watchTray(xcb_connection_t* c)
    {
        // This reply belongs to xcb's own cache and, unlike the others here, must not be freed.
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (!xfixes || !xfixes->present)
            return;
        const X11Screen screen = X11Screen::defaultOf(c);
        if (screen.root == XCB_NONE)
            return;
        m_connection = c;
        // Each screen has its own tray selection; screen 0 uses _NET_SYSTEM_TRAY_S0.
        m_selection = x11Atom(c, "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen.number));
        m_colorsAtom = x11Atom(c, "_NET_SYSTEM_TRAY_COLORS");
        // XFixes expects a client to negotiate the version before its other requests. The answer
        // itself is not needed, only freed.
        free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        // The server assigns extension event numbers at run time, so the code is the extension's
        // base plus a fixed offset.
        m_selectionEvent = uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
        // Subscribed before the current owner is asked for, so a tray that appears in between is
        // reported by an event rather than missed.
        xcb_xfixes_select_selection_input(c, screen.root, m_selection,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        QCoreApplication::instance()->installNativeEventFilter(this);
        Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr), &std::free);
        followOwner(owner ? owner->owner : xcb_window_t(XCB_NONE));
    }

    void followOwner(xcb_window_t owner)
    {
        m_owner = owner;
        if (m_owner != XCB_NONE) {
            // Our own interest in the tray's window; the tray's mask is its own.
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(m_connection, m_owner, XCB_CW_EVENT_MASK, &mask);
        }
        // Read after the property events were selected, so a later colour change brings an event.
        // Without an owner this clears the old tray's colour.
        readTrayColours();
        xcb_flush(m_connection);
    }

    void readTrayColours()
    {
        std::optional<QColor> foreground;
        if (m_owner != XCB_NONE) {
            // Waits for the X server's answer. The length 12 counts 32-bit units, so up to 48
            // bytes are returned.
            Reply<xcb_get_property_reply_t> reply(
                xcb_get_property_reply(
                    m_connection, xcb_get_property(m_connection, 0, m_owner, m_colorsAtom, XCB_ATOM_CARDINAL, 0, 12),
                    nullptr),
                &std::free);
            if (reply) {
                foreground = trayForegroundFromProperty(
                    reply->format, QByteArrayView(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                                  xcb_get_property_value_length(reply.get())));
            }
        }
        setTrayForeground(foreground);
    }

    void readDesktopScheme()
    {
        if (!m_bus.isConnected()) {
            readGSettings();
            return;
        }
        watchStatusNotifierHost();
        // Connected before the Read call below, so a change made while that call is under way
        // still arrives.
        m_bus.connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"), this,
                      SLOT(portalSettingChanged(QDBusMessage)));
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings,
                                                           QStringLiteral("Read"));
        call << appearance << colorScheme;
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 5000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusMessage reply = w->reply();
            const auto args = DBusValue::arguments(reply, "v");
            // An error, a timeout or a value of another type all end as no scheme, which leads to
            // GSettings.
            const auto scheme = reply.type() == QDBusMessage::ReplyMessage && args ? portalScheme(args->constFirst())
                                                                                   : std::nullopt;
            if (scheme) {
                m_portal = true;
                setPortalScheme(*scheme);
            } else {
                readGSettings();
            }
        });
    }

    void watchStatusNotifierHost()
    {
        auto* watcher = new QDBusServiceWatcher(statusNotifierWatcher, m_bus,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& owner) { setHost(!owner.isEmpty()); });
        // The watcher reports changes only, so a name already owned at start-up has to be asked
        // for. If the call fails, the host facts stay as they are.
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
        call << statusNotifierWatcher;
        auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 5000), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusMessage reply = w->reply();
            const auto args = DBusValue::arguments(reply, "b");
            if (reply.type() == QDBusMessage::ReplyMessage && args)
                setHost(args->constFirst().toBool());
        });
    }

    void setHost(bool present)
    {
        setStatusNotifierHost(present, panelFollowsScheme(qEnvironmentVariable("XDG_CURRENT_DESKTOP")));
    }

    void setPortalScheme(uint value)
    {
        const PanelShade shade = shadeFromPortalScheme(value);
        // The previous desktop scheme stays in place until the process has answered.
        if (shade == PanelShade::Unknown) {
            // No preference: the GTK theme may still be a dark one.
            readGSettings();
            return;
        }
        setDesktopScheme(shade);
    }

    void readGSettings()
    {
        if (!m_gsettingsWatcher) {
            // dconf and the keyfile backend both replace their file on every change.
            m_gsettingsWatcher = new QFileSystemWatcher(this);
            const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
            // Folders are watched because a watch on a file is lost when that file is replaced.
            // Those that do not exist yet are left out.
            for (const QString& folder : {config + QStringLiteral("/dconf"), config + QStringLiteral("/glib-2.0/settings")}) {
                if (QDir(folder).exists())
                    m_gsettingsWatcher->addPath(folder);
            }
            connect(m_gsettingsWatcher, &QFileSystemWatcher::directoryChanged, this, [this] {
                if (!m_portal)
                    readGSettings();
            });
        }
        // Only one process runs at a time. Requests made meanwhile share one flag, so three
        // changes during a run cause a single further run, which sees the latest values.
        if (m_gsettings) {
            m_gsettingsAgain = true;
            return;
        }
        const QString program = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
        if (program.isEmpty())
            return;
        m_gsettings = new QProcess(this);
        m_gsettings->setProcessChannelMode(QProcess::SeparateChannels);
        connect(m_gsettings, &QProcess::finished, this, [this] {
            const QString listing = QString::fromUtf8(m_gsettings->readAllStandardOutput());
            m_gsettings->deleteLater();
            // Cleared before the repeat below; otherwise readGSettings would take the old process
            // for a running one and only set the flag again.
            m_gsettings = nullptr;
            setDesktopScheme(shadeFromGSettings(listing));
            if (std::exchange(m_gsettingsAgain, false))
                readGSettings();
        });
        connect(m_gsettings, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            // A process that failed to start never emits finished, so it is cleaned up here. After
            // a crash finished still follows and does that work.
            if (error != QProcess::FailedToStart)
                return;
            m_gsettings->deleteLater();
            m_gsettings = nullptr;
        });
        m_gsettings->start(program, {QStringLiteral("list-recursively"), QStringLiteral("org.gnome.desktop.interface")});
    }

    QDBusConnection m_bus;
    // Set by the first usable portal value and not cleared again; from then on folder changes no
    // longer start a read.
    bool m_portal = false;
    QProcess* m_gsettings = nullptr;
    bool m_gsettingsAgain = false;
    QFileSystemWatcher* m_gsettingsWatcher = nullptr;

    xcb_connection_t* m_connection = nullptr;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    xcb_atom_t m_colorsAtom = XCB_ATOM_NONE;
    uint8_t m_selectionEvent = 0;
    xcb_window_t m_owner = XCB_NONE;
};

} // namespace

std::unique_ptr<TrayPanel> TrayPanel::create(QDBusConnection bus, QObject* parent)
{
    return std::make_unique<LinuxTrayPanel>(std::move(bus), parent);
}

#include "TrayPanel.moc"
