/*
 * Answers requests to hold or drop the lid-sleep block through switched(), either from a logind
 * inhibitor's signals or from in-memory state that can postpone or refuse them.
 */
#include "LidSleepControl.h"

#include "LogindInhibitor.h"

LinuxLidSleepControl::LinuxLidSleepControl(QDBusConnection systemBus, QObject* parent)
    : LidSleepControl(parent), m_available(systemBus.isConnected()),
      m_inhibitor(new LogindInhibitor(std::move(systemBus), what, who, why, QStringLiteral("block"), this))
{
    connect(m_inhibitor, &LogindInhibitor::taken, this, [this] { emit switched(true, QString()); });
    connect(m_inhibitor, &LogindInhibitor::refused, this, [this](const QString& reason) {
        emit switched(true, QStringLiteral("logind did not grant the lid-switch inhibitor (") + reason +
                                QStringLiteral(")."));
    });
}

void LinuxLidSleepControl::setEnabled(bool enabled)
{
    if (enabled) {
        // A hold already in place is confirmed here, without a second take().
        if (m_inhibitor->isHeld())
            emit switched(true, QString());
        else
            m_inhibitor->take();
        return;
    }
    m_inhibitor->release();
    emit switched(false, QString());
}

bool LinuxLidSleepControl::ownsActiveHold() const
{
    return m_inhibitor->isHeld();
}

void MemoryLidSleepControl::setEnabled(bool enabled)
{
    ++m_requests;
    if (m_deferring && enabled) {
        m_pending = enabled;
        return;
    }
    // A switch-off overtakes a waiting enable: enable, disable, answerPending() while deferring
    // yields just one answer, for the disable.
    m_pending.reset();
    answer(enabled);
}

void MemoryLidSleepControl::answerPending()
{
    if (!m_pending)
        return;
    const bool enabled = *m_pending;
    // Cleared before answering, since a slot run by switched() may call setEnabled() and park a
    // new request.
    m_pending.reset();
    answer(enabled);
}

void MemoryLidSleepControl::answer(bool enabled)
{
    // A refusal leaves m_held unchanged, so a failed switch-off still counts as held.
    if (!m_failure.isEmpty()) {
        emit switched(enabled, m_failure);
        return;
    }
    m_held = enabled;
    emit switched(enabled, QString());
}
