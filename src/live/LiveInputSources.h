#pragma once

#include <QObject>

#include <optional>

// The charging model's reading of the battery, which a later subsystem keeps.
struct ChargingSnapshot {
    enum class State { Charging, Charged, PluggedIn, Discharging, Unknown };
    double percentage = 0;  // 0...100
    State state = State::Unknown;
    friend bool operator==(const ChargingSnapshot&, const ChargingSnapshot&) = default;
};

// What the live styles read of the charging model. Until the model exists
// there is no snapshot: the battery rim is drawn neutral and stays still.
class ChargingSnapshotSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::optional<ChargingSnapshot> snapshot() const { return std::nullopt; }
signals:
    void changed();
};

// Today's reminders: done and still due.
struct ReminderProgress {
    int completed = 0;
    int remaining = 0;
    friend bool operator==(const ReminderProgress&, const ReminderProgress&) = default;
};

// What the reminders ring reads of the reminders store, which a later
// subsystem keeps. Until the store exists nothing is due: the ring is empty.
class ReminderProgressSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual ReminderProgress progress() const { return {}; }
    // Asks the store to load, so that a shown ring has data. Returns at once.
    virtual void start() {}
signals:
    void changed();
};
