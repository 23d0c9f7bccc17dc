#include "DockPointerTracker.h"

#include "Clock.h"

#include <QDropEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QRegion>
#include <QWindow>

DockPointerTracker::DockPointerTracker(PointerSource& raw, Clock& clock, QObject* parent)
    : QObject(parent), m_raw(raw), m_clock(clock), m_onlyOverOwnWindows(!raw.followsOutside()),
      m_lastSeen(raw.position()), m_still(m_lastSeen)
{
}

bool DockPointerTracker::still(QPointF reported) const
{
    if (m_still && *m_still != reported)
        // It moved: over our windows, or over another X window, which reports it truly.
        m_still.reset();
    return m_still.has_value();
}

QPointF DockPointerTracker::position() const
{
    if (m_dragAt)
        return *m_dragAt;
    const QPointF reported = m_raw.position();
    return still(reported) ? nowhere() : reported;
}

void DockPointerTracker::watch(QWindow* window)
{
    if (!window || m_watched.contains(window))
        return;
    m_watched.insert(window);
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, [this, window] {
        m_watched.remove(window);
        if (window == m_dragWindow) {
            m_dragAt.reset();
            m_dragWindow = nullptr;
        }
        pointerLeft(window);
    });
}

void DockPointerTracker::pointerEntered(QObject* window)
{
    m_over.insert(window);
    // Back within the grace: the leave never happened for the pointer rule.
    ++m_leaveGeneration;
    if (!std::exchange(m_overOwn, true))
        emit overOwnWindowChanged();
    emit moved();
}

void DockPointerTracker::pointerMoved(QObject* window)
{
    m_still.reset();
    // A window that missed its enter (shown under the pointer) hears it move.
    if (!m_over.contains(window))
        pointerEntered(window);
    else
        emit moved();
}

void DockPointerTracker::pointerLeft(QObject* window)
{
    if (!m_over.remove(window) || !m_over.isEmpty())
        return;
    m_raw.leftOwnWindows();
    m_leftAt = m_raw.position();
    const quint64 generation = ++m_leaveGeneration;
    // Stepping from one of our panels to another leaves one before entering the next.
    m_clock.singleShot(leaveGraceMs, this, [this, generation] { graceEnded(generation); });
    emit moved();
}

void DockPointerTracker::graceEnded(quint64 generation)
{
    if (generation != m_leaveGeneration || !m_over.isEmpty() || !m_overOwn)
        return;
    m_overOwn = false;
    if (m_onlyOverOwnWindows)
        m_still = m_leftAt;
    emit overOwnWindowChanged();
    emit moved();
}

QObject* DockPointerTracker::panelAt(QPointF position, QObject* except) const
{
    for (QObject* object : m_watched) {
        auto* window = qobject_cast<QWindow*>(object);
        if (!window || object == except || !window->isVisible() || !window->geometry().contains(position.toPoint()))
            continue;
        const QRegion mask = window->mask();
        if (mask.isEmpty() || mask.contains(position.toPoint() - window->geometry().topLeft()))
            return object;
    }
    return nullptr;
}

bool DockPointerTracker::handedTo(QObject* window) const
{
    return window == m_handedTo && m_clock.monotonicMs() - m_handedAt < handOverEchoMs;
}

void DockPointerTracker::heardAfterHandOver(QObject* window, bool crossing)
{
    if (window != m_handedTo || m_handOverHeard)
        return;
    m_handOverHeard = true;
    // A busy application hears the echo late: it is counted from its first
    // crossing. Movement first means the server knows where the pointer is and
    // sends no echo.
    if (crossing)
        m_handedAt = m_clock.monotonicMs();
}

bool DockPointerTracker::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
        heardAfterHandOver(watched, true);
        break;
    case QEvent::MouseMove:
        heardAfterHandOver(watched, false);
        break;
    default:
        break;
    }
    switch (event->type()) {
    case QEvent::Enter: {
        const QPointF reported = m_raw.position();
        const bool arrived = !still(reported) && reported != m_lastSeen;
        m_lastSeen = reported;
        if (!arrived && !handedTo(watched))
            m_still = reported;
        pointerEntered(watched);
        // A panel mapped where the pointer already was hears it enter
        // although it did not move: its views hear of it once it moves.
        if (!arrived)
            return true;
        break;
    }
    case QEvent::MouseMove:
        m_lastSeen = m_raw.position();
        m_raw.movedInside(static_cast<QMouseEvent*>(event)->globalPosition());
        pointerMoved(watched);
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        // Our windows hear no pointer motion during a drag: the drag alone
        // says where it is. A hidden panel may still hear it until the
        // server learns the panel is gone: the one beneath has it.
        if (auto* window = qobject_cast<QWindow*>(watched); window && window->isVisible()) {
            m_dragAt = window->mapToGlobal(static_cast<QDropEvent*>(event)->position());
            m_dragWindow = watched;
            pointerMoved(watched);
        }
        break;
    case QEvent::DragLeave:
    case QEvent::Drop:
        // A panel taken away under the drag handed it to the one beneath.
        if (watched == m_dragWindow) {
            m_dragAt.reset();
            m_dragWindow = nullptr;
        }
        pointerLeft(watched);
        break;
    case QEvent::Hide:
        m_lastSeen = m_raw.position();
        // The server says nothing of the panel beneath until the pointer moves.
        if (m_over.contains(watched)) {
            if (QObject* beneath = panelAt(m_dragAt.value_or(m_lastSeen), watched)) {
                if (watched == m_dragWindow)
                    m_dragWindow = beneath;
                m_over.insert(beneath);
                m_handedTo = beneath;
                m_handedAt = m_clock.monotonicMs();
                m_handOverHeard = false;
            }
        }
        pointerLeft(watched);
        break;
    case QEvent::Leave: {
        m_lastSeen = m_raw.position();
        // The server may follow the hidden panel's leave with enters and leaves
        // of the panel beneath, where the pointer still is.
        if (!handedTo(watched))
            pointerLeft(watched);
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
