#pragma once

#include <QPointF>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;

// XWayland 22.1 turns the compositor's pointer leave into an X leave only
// while the master pointer's last slave is its relative-pointer device
// (the lastSlave test of sprite_check_lost_focus() in
// hw/xwayland/xwayland-input.c). Motion without a relative part (tablets,
// virtual machines' and remote desktops' pointers) goes through the other
// slave, and then the leave is never made: our windows would believe the
// pointer stayed. So while the pointer rests inside our windows after moving
// there, a zero motion of that device every period keeps it the last slave,
// and the leave arrives as the pointer goes. Nothing runs outside our
// windows, before a real motion inside, or on other servers.
class XWaylandLeave {
public:
    // Sends one zero motion through the relative device; false when there is none.
    using Poke = std::function<bool()>;
    XWaylandLeave(Clock& clock, Poke poke);
    ~XWaylandLeave();

    // Only the servers measured to lose the leave and to take the motion
    // well: newer ones crash on it (23.1.99.901 - 23.2.0) or ignore it.
    static bool nudges(quint32 vendorRelease);
    // On Qt's X connection when its server nudges and has the device; else null.
    static std::unique_ptr<XWaylandLeave> forQtDisplay(Clock& clock);

    // The pointer moved over one of our windows, to this global position; a
    // report of the same position (a nudge's own echo) is no motion.
    void moved(QPointF global);
    void left();

    static constexpr int idleMs = 40;
    static constexpr int periodMs = 50;

private:
    void due();

    Clock& m_clock;
    Poke m_poke;
    std::unique_ptr<ClockTimer> m_timer;
    std::optional<QPointF> m_at;
    qint64 m_movedAt = 0;
};
