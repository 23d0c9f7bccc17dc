/*
 * Carries operating system events into Qt signals. For termination, an async handler writes the
 * signal number into a pipe, and a socket notifier on the read end picks it up in the event loop,
 * where ordinary code may run. For sleep, a D-Bus signal from logind drives willSleep and didWake,
 * while an inhibitor object holds the machine back until sleepWorkDone() is called. The handler
 * reaches its pipe through one process-wide descriptor, which also marks whether an instance
 * already owns the handlers.
 */
#include "SystemEvents.h"

#include "LogindInhibitor.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSystemEvents, "zorvane.events")

namespace {
const int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};

// A handler receives no object pointer, so the pipe's write end has to be a global. -1 means that
// no instance owns the handlers.
volatile sig_atomic_t signalWriteFd = -1;

void onSignal(int signalNumber)
{
    // write() may change errno, and the interrupted code may be about to read its own value.
    const int savedErrno = errno;
    const int fd = signalWriteFd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // Nothing else is safe in a handler; a full pipe already holds a request.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void setHandlers(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets many interrupted system calls resume instead of failing with EINTR in code
    // that does not expect it.
    action.sa_flags = SA_RESTART;
    for (int s : handledSignals)
        ::sigaction(s, &action, nullptr);
}
} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (signalWriteFd >= 0) {
        qWarning("TerminationSignals: the handlers already belong to another instance");
        return;
    }
    // Non-blocking matters at both ends: a full pipe must not stall the handler, and the read loop
    // in handleReadable() must end once the pipe is empty.
    if (::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("TerminationSignals: no pipe for signal handling: %s", strerror(errno));
        m_fds[0] = m_fds[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::handleReadable);
    // The descriptor is published before the handlers go in, so the first signal caught already
    // has a pipe to write to.
    signalWriteFd = m_fds[1];
    setHandlers(onSignal);
}

TerminationSignals::~TerminationSignals()
{
    // An instance that installed nothing must leave alone the handlers and descriptor that another
    // instance may own.
    if (!m_notifier)
        return;
    // The handlers go first, so a late signal does not write to a closed or reused descriptor.
    setHandlers(SIG_DFL);
    signalWriteFd = -1;
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

void TerminationSignals::handleReadable()
{
    unsigned char bytes[16];
    ssize_t n;
    int first = 0;
    // Drains the pipe so the notifier does not fire again for old bytes. With SIGINT (2) followed
    // by SIGTERM (15), 2 is the one reported.
    while ((n = ::read(m_fds[0], bytes, sizeof bytes)) > 0) {
        if (!first)
            first = bytes[0];
    }
    if (!first)
        return;
    // Restored before the emit, so a second signal can also end a slot that hangs.
    setHandlers(SIG_DFL);
    emit terminationRequested(first);
    QCoreApplication::quit();
}

// LinuxSystemEvents

LinuxSystemEvents::LinuxSystemEvents(QDBusConnection bus, QObject* parent) : SystemEvents(parent), m_bus(std::move(bus))
{
    if (m_bus.isConnected()) {
        // Naming the service makes QtDBus accept the signal only from the
        // name's current owner, so another client cannot fake a sleep.
        m_watchesSleep = m_bus.connect(QStringLiteral("org.freedesktop.login1"),
                                       QStringLiteral("/org/freedesktop/login1"),
                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                       QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                emit didBecomeActive();
        });
    }
    // Created even when sleep cannot be watched, because holdsSleepDelay() and sleepWorkDone() use
    // the pointer without a check.
    m_sleepDelay = new LogindInhibitor(m_bus, QStringLiteral("sleep"), QStringLiteral("Zorvane"),
                                       QStringLiteral("Hides the notch overlay before the computer sleeps"),
                                       QStringLiteral("delay"), this);
    connect(m_sleepDelay, &LogindInhibitor::refused, this, [](const QString& reason) {
        qCInfo(lcSystemEvents).noquote() << "No sleep delay from logind:" << reason;
    });
    // Without PrepareForSleep there would be no willSleep to prompt the release, so a delay would
    // hold up each sleep for nothing. The refusal handler is connected first so that it hears the
    // outcome of this request.
    if (m_watchesSleep)
        m_sleepDelay->take();
}

LinuxSystemEvents::~LinuxSystemEvents() = default;

bool LinuxSystemEvents::holdsSleepDelay() const
{
    return m_sleepDelay->isHeld();
}

void LinuxSystemEvents::prepareForSleep(bool start)
{
    if (start) {
        emit willSleep();
    } else {
        // The delay released for the last sleep is gone, so a new one is requested for the next.
        m_sleepDelay->take();
        emit didWake();
    }
}

void LinuxSystemEvents::sleepWorkDone()
{
    m_sleepDelay->release();
}
