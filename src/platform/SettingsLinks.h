#pragma once

#include <QList>
#include <QString>

// The places in the desktop's settings the application sends the user to.
class SettingsLinks {
public:
    enum class Pane { Camera, Calendars, Reminders, Automation, Sound };

    virtual ~SettingsLinks() = default;
    // Opens the pane in the desktop's settings application without waiting
    // for it; false when there is none to open.
    virtual bool open(Pane pane) = 0;
    // What to tell the user when nothing could be opened.
    static QString hint(Pane pane);
};

// GNOME Settings or KDE System Settings, whichever is installed.
class DesktopSettingsLinks : public SettingsLinks {
public:
    bool open(Pane pane) override;
};

class MemorySettingsLinks : public SettingsLinks {
public:
    bool open(Pane pane) override
    {
        opened.append(pane);
        return available;
    }
    bool available = true;
    QList<Pane> opened;
};
