/*
 * Takes a logind inhibitor lock asynchronously and holds it as an open file descriptor. take()
 * sends the request and its callback stores the descriptor; release() and the destructor close it.
 * A generation number ties each answer to its request, so one that arrives after release() is
 * dropped.
 */
#include "LogindInhibitor.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>
#include <unistd.h>

LogindInhibitor::LogindInhibitor(QDBusConnection bus, QString what, QString who, QString why, QString mode,
                                 QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_what(std::move(what)), m_who(std::move(who)), m_why(std::move(why)),
      m_mode(std::move(mode))
{
}

LogindInhibitor::~LogindInhibitor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void LogindInhibitor::take()
{
    if (m_fd >= 0 || m_requested)
        return;
    if (!m_bus.isConnected()) {
        // Emitted before take() returns. Nothing is marked as requested, so a later take() tries
        // again.
        emit refused(QStringLiteral("the system bus is not reachable"));
        return;
    }
    m_requested = true;
    const quint64 generation = ++m_generation;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << m_what << m_who << m_why << m_mode;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // A stale answer's descriptor closes with the reply: nothing is kept.
        if (generation != m_generation)
            return;
        m_requested = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        if (reply.isError()) {
            emit refused(reply.error().message());
            return;
        }
        // Close-on-exec matters: a started program that inherited the descriptor would keep the
        // inhibitor alive after release().
        const int fd = reply.value().isValid() ? ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
        if (fd < 0) {
            emit refused(QStringLiteral("logind sent no inhibitor descriptor"));
            return;
        }
        // The reply's own copy closes with it; ours keeps the inhibitor.
        m_fd = fd;
        emit taken();
    });
}

void LogindInhibitor::release()
{
    ++m_generation;
    m_requested = false;
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
}
