/*
 * Opens the desktop's settings at the place that fits a pane, or supplies a text to show instead.
 * The open method tries GNOME's settings program, then KDE's, then a sound mixer for the sound
 * pane, and returns the result of starting the first one found.
 */
#include "SettingsLinks.h"

#include <QProcess>
#include <QStandardPaths>

QString SettingsLinks::hint(Pane pane)
{
    switch (pane) {
    case Pane::Camera:
        return QStringLiteral("Camera access is set in your desktop's privacy settings and by the rights on the "
                              "camera's device file.");
    case Pane::Calendars:
    case Pane::Reminders:
        return QStringLiteral("Zorvane reads calendar folders directly; no desktop setting grants access to them.");
    case Pane::Automation:
        return QStringLiteral("Allow Zorvane to reach media players in your desktop's application permissions.");
    case Pane::Sound:
        return QStringLiteral("No sound settings were found. Zorvane listens to the output your sound server uses by "
                              "default; no permission is needed.");
    }
    // Reached only by a value outside the enum. With no default label above, compilers can warn
    // when a new pane has no text.
    return {};
}

bool DesktopSettingsLinks::open(Pane pane)
{
    if (const QString gnome = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center")); !gnome.isEmpty()) {
        QString panel;
        switch (pane) {
        case Pane::Camera:
            panel = QStringLiteral("camera");
            break;
        case Pane::Calendars:
        case Pane::Reminders:
        case Pane::Automation:
            panel = QStringLiteral("applications");
            break;
        case Pane::Sound:
            panel = QStringLiteral("sound");
            break;
        }
        // True means the program started, not that it knew the panel; a failed start is returned
        // as it is, without trying KDE's program.
        return QProcess::startDetached(gnome, {panel});
    }
    // Only Sound names a module here; the other panes start the program without arguments.
    if (const QString kde = QStandardPaths::findExecutable(QStringLiteral("systemsettings")); !kde.isEmpty())
        return QProcess::startDetached(kde, pane == Pane::Sound ? QStringList{QStringLiteral("kcm_pulseaudio")} : QStringList{});
    // Without a desktop's settings, the sound server's own mixer still chooses the output.
    if (const QString mixer = QStandardPaths::findExecutable(QStringLiteral("pavucontrol")); pane == Pane::Sound && !mixer.isEmpty())
        return QProcess::startDetached(mixer, {});
    return false;
}
