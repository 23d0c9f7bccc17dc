#pragma once

#include <QByteArrayView>
#include <QColor>
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// Whether the panel that holds the tray icon is light or dark, so the icon's
// ink can stand out against it.
enum class PanelShade { Unknown, Light, Dark };

// What the desktop tells about the panel, most direct first.
struct TrayPanelFacts {
    // The text colour an XEmbed tray asks its icons to use.
    std::optional<QColor> trayForeground;
    // The desktop's light or dark preference (settings portal, else GSettings).
    PanelShade desktopScheme = PanelShade::Unknown;
    // A StatusNotifierItem host shows the icon (Qt prefers one when it runs);
    // the XEmbed tray's colours then say nothing about where it lies.
    bool statusNotifierHost = false;
    // Whether that host's panel follows the desktop's light or dark style.
    // GNOME's top bar and Xfce's panel stay dark in a light desktop; KDE's
    // panel follows its colour scheme.
    bool hostFollowsScheme = false;
    friend bool operator==(const TrayPanelFacts&, const TrayPanelFacts&) = default;
};

PanelShade panelShade(const TrayPanelFacts& facts);
// Whether a desktop named as in XDG_CURRENT_DESKTOP styles its status
// notifier panel after its light or dark preference.
bool panelFollowsScheme(const QString& currentDesktop);
// Near-white on a dark panel, near-black on a light one. Without a clue the
// ink stays light: most trays sit on dark panels.
QColor trayInk(PanelShade shade);

// The tray's text colour from the twelve cardinals of _NET_SYSTEM_TRAY_COLORS
// (foreground, error, warning, success; red, green, blue of 16 bits each).
std::optional<QColor> trayForegroundFromColors(const QList<quint32>& values);
// The same from the property's value as the X server answers it: items of
// `format` bits in our byte order, of any count. Nothing unless the items are
// 32-bit.
std::optional<QColor> trayForegroundFromProperty(int format, QByteArrayView value);
// The settings portal's org.freedesktop.appearance color-scheme: 1 dark,
// 2 light, 0 no preference.
PanelShade shadeFromPortalScheme(uint value);
// `gsettings list-recursively org.gnome.desktop.interface`: color-scheme
// decides, else a GTK theme whose name ends in "-dark".
PanelShade shadeFromGSettings(const QString& listing);

// The panel as the desktop reports it, updated when it changes.
class TrayPanel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TrayPanel() override = default;

    // The X11 tray and the desktop's settings where Qt draws on X11, else
    // the desktop's settings alone. Never waits on the bus or a process:
    // the shade arrives later through shadeChanged.
    static std::unique_ptr<TrayPanel> create(QDBusConnection bus = QDBusConnection::sessionBus(),
                                             QObject* parent = nullptr);

    PanelShade shade() const { return panelShade(m_facts); }
    const TrayPanelFacts& facts() const { return m_facts; }

signals:
    void shadeChanged(PanelShade shade);

protected:
    void setFacts(const TrayPanelFacts& facts);
    void setDesktopScheme(PanelShade shade)
    {
        TrayPanelFacts f = m_facts;
        f.desktopScheme = shade;
        setFacts(f);
    }
    void setStatusNotifierHost(bool present, bool followsScheme)
    {
        TrayPanelFacts f = m_facts;
        f.statusNotifierHost = present;
        f.hostFollowsScheme = followsScheme;
        setFacts(f);
    }
    void setTrayForeground(std::optional<QColor> colour)
    {
        TrayPanelFacts f = m_facts;
        f.trayForeground = colour;
        setFacts(f);
    }

private:
    TrayPanelFacts m_facts;
};

// A panel that changes only when a test says so.
class MemoryTrayPanel : public TrayPanel {
    Q_OBJECT
public:
    using TrayPanel::TrayPanel;
    using TrayPanel::setDesktopScheme;
    using TrayPanel::setStatusNotifierHost;
    using TrayPanel::setTrayForeground;
};
