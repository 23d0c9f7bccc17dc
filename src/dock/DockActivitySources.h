#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// What the dock view reads of the now-playing and reminders models and the
// two activities it switches, which live in subsystems built after the dock.
// The application connects it to those models; without them the status line
// skips their rules and nothing is switched.
class DockActivitySources : public QObject {
    Q_OBJECT
public:
    struct Track {
        bool playing = false;
        QString title;
        friend bool operator==(const Track&, const Track&) = default;
    };
    struct Hooks {
        std::function<void(bool)> setPlaybackEnabled = {};
        std::function<void()> startCharging = {};
    };

    using QObject::QObject;
    static DockActivitySources& shared();

    // A playable track only: a non-empty title that is not stopped.
    const std::optional<Track>& track() const { return m_track; }
    void setTrack(const std::optional<Track>& track);
    int remindersCompleted() const { return m_completed; }
    int remindersRemaining() const { return m_remaining; }
    void setReminders(int completed, int remaining);

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    void setPlaybackEnabled(bool enabled) const;
    void startCharging() const;

signals:
    void changed();

private:
    std::optional<Track> m_track;
    int m_completed = 0;
    int m_remaining = 0;
    Hooks m_hooks;
};
