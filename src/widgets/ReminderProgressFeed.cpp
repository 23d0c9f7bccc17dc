/*
 * Passes the store's daily counts on as a ReminderProgress and keeps the last pair, against which
 * each progress signal is compared.
 */
#include "ReminderProgressFeed.h"

#include "ReminderDockStore.h"

ReminderProgressFeed::ReminderProgressFeed(ReminderDockStore& store, QObject* parent)
    : ReminderProgressSource(parent), m_store(store), m_progress(read(store))
{
    connect(&m_store, &ReminderDockStore::progressChanged, this, &ReminderProgressFeed::update);
}

ReminderProgress ReminderProgressFeed::progress() const
{
    return m_progress;
}

void ReminderProgressFeed::start()
{
    m_store.start();
}

void ReminderProgressFeed::update()
{
    const ReminderProgress next = read(m_store);
    if (next == m_progress)
        return;
    // Replaced before the signal, so a listener that calls progress() gets the new counts.
    m_progress = next;
    emit changed();
}

ReminderProgress ReminderProgressFeed::read(const ReminderDockStore& store)
{
    return ReminderProgress{store.completedToday(), store.remainingToday()};
}
