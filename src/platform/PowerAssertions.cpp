/*
 * Holds off idling in two ways: display requests go to the screen saver service on the session bus
 * and are held as a cookie, while system requests go through a logind inhibitor on the system bus.
 * Outcomes come back through answered(), sometimes before take() returns and sometimes once a bus
 * reply arrives, so callers connect before they take. A second implementation keeps the same
 * states in memory, with refusals that can be switched on.
 */
#include "PowerAssertions.h"

#include "LogindInhibitor.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPowerAssertions, "zorvane.power")

namespace {
const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString applicationName = QStringLiteral("Zorvane");
} // namespace

LinuxPowerAssertions::LinuxPowerAssertions(QDBusConnection sessionBus, QDBusConnection systemBus, QObject* parent)
    : PowerAssertions(parent), m_session(std::move(sessionBus)), m_system(std::move(systemBus))
{
}

LinuxPowerAssertions::~LinuxPowerAssertions()
{
    releaseDisplay();
}

void LinuxPowerAssertions::take(Kind kind, const QString& name)
{
    if (kind == Kind::Display) {
        takeDisplay(name);
        return;
    }
    if (m_systemIdle && m_systemIdle->isHeld()) {
        emit answered(Kind::System, true);
        return;
    }
    // Made and connected once, then reused by later takes, so one reply from logind never gives
    // several answers.
    if (!m_systemIdle) {
        // logind keeps the reason with the inhibitor, so the name is fixed by
        // the first take; the dock only ever uses one.
        m_systemIdle = new LogindInhibitor(m_system, QStringLiteral("idle"), applicationName, name,
                                           QStringLiteral("block"), this);
        connect(m_systemIdle, &LogindInhibitor::taken, this, [this] { emit answered(Kind::System, true); });
        connect(m_systemIdle, &LogindInhibitor::refused, this, [this](const QString& reason) {
            qCInfo(lcPowerAssertions).noquote() << "logind refused the idle inhibitor:" << reason;
            emit answered(Kind::System, false);
        });
    }
    m_systemIdle->take();
}

void LinuxPowerAssertions::release(Kind kind)
{
    if (kind == Kind::Display)
        releaseDisplay();
    else if (m_systemIdle)
        m_systemIdle->release();
}

bool LinuxPowerAssertions::isHeld(Kind kind) const
{
    if (kind == Kind::Display)
        return m_displayCookie.has_value();
    return m_systemIdle && m_systemIdle->isHeld();
}

void LinuxPowerAssertions::takeDisplay(const QString& name)
{
    if (m_displayCookie) {
        emit answered(Kind::Display, true);
        return;
    }
    // A take while the first is still pending sends nothing: the one reply answers both, and two
    // calls would bring two cookies with room to keep only one.
    if (m_displayRequested)
        return;
    if (!m_session.isConnected()) {
        qCInfo(lcPowerAssertions) << "No session bus for the screen saver inhibitor";
        emit answered(Kind::Display, false);
        return;
    }
    m_displayRequested = true;
    const quint64 generation = ++m_displayGeneration;
    QDBusMessage call = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService,
                                                       QStringLiteral("Inhibit"));
    call << applicationName << name;
    auto* watcher = new QDBusPendingCallWatcher(m_session.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        // Take, release, take gives the calls generations 1 and 3, with 2 used by the release. The
        // reply to 1 then finds 3, returns its cookie and leaves m_displayRequested set, since
        // that flag now belongs to the second call.
        if (generation != m_displayGeneration) {
            // Released while asking: the cookie granted meanwhile is given back.
            if (!reply.isError())
                unInhibit(reply.value());
            return;
        }
        m_displayRequested = false;
        if (reply.isError()) {
            qCInfo(lcPowerAssertions).noquote() << "The screen saver refused the inhibitor:" << reply.error().message();
            emit answered(Kind::Display, false);
            return;
        }
        m_displayCookie = reply.value();
        emit answered(Kind::Display, true);
    });
}

void LinuxPowerAssertions::releaseDisplay()
{
    // Raised even when no cookie is held, since that is what tells a reply still on its way that
    // nobody wants it.
    ++m_displayGeneration;
    m_displayRequested = false;
    if (!m_displayCookie)
        return;
    unInhibit(*m_displayCookie);
    m_displayCookie.reset();
}

void LinuxPowerAssertions::unInhibit(uint cookie)
{
    // Sent without waiting for the answer: there is nothing to do with it.
    QDBusMessage call = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService,
                                                       QStringLiteral("UnInhibit"));
    call << cookie;
    // A service started just for this call would know nothing of the cookie.
    call.setAutoStartService(false);
    m_session.send(call);
}

// MemoryPowerAssertions

void MemoryPowerAssertions::take(Kind kind, const QString& name)
{
    // Refusal is looked at only when nothing is held, so switching it on leaves a held assertion
    // alone. The counter rises per new hold, not per call: take, take, release, take adds two but
    // answers true three times.
    std::optional<QString>& held = kind == Kind::Display ? m_display : m_system;
    if (!held) {
        if (kind == Kind::Display ? m_refuseDisplay : m_refuseSystem) {
            emit answered(kind, false);
            return;
        }
        held = name;
        ++(kind == Kind::Display ? m_displayCreated : m_systemCreated);
    }
    emit answered(kind, true);
}

void MemoryPowerAssertions::release(Kind kind)
{
    (kind == Kind::Display ? m_display : m_system).reset();
}

void MemoryPowerAssertions::setRefusing(Kind kind, bool refusing)
{
    (kind == Kind::Display ? m_refuseDisplay : m_refuseSystem) = refusing;
}
