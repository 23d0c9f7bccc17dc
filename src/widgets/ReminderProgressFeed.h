#pragma once

#include "LiveInputSources.h"

class ReminderDockStore;

// Hands today's reminder counts to the live styles (the reminders ring). The
// ring asks the store to load only once it is shown; a reading that leaves
// the counts as they were wakes no style.
class ReminderProgressFeed : public ReminderProgressSource {
    Q_OBJECT
public:
    explicit ReminderProgressFeed(ReminderDockStore& store, QObject* parent = nullptr);
    ReminderProgress progress() const override;
    void start() override;

private:
    static ReminderProgress read(const ReminderDockStore& store);
    void update();

    ReminderDockStore& m_store;
    ReminderProgress m_progress;
};
