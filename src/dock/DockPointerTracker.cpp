#include "DockPointerTracker.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

DockPointerTracker::DockPointerTracker(const PointerSource& raw, bool onlyOverOwnWindows, QObject* parent)
    : QObject(parent), m_raw(raw), m_onlyOverOwnWindows(onlyOverOwnWindows)
{
}

bool DockPointerTracker::xwaylandSession()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") &&
           (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
            qgetenv("XDG_SESSION_TYPE") == QByteArrayLiteral("wayland"));
}

QPointF DockPointerTracker::position() const
{
    const QPointF reported = m_raw.position();
    if (!m_onlyOverOwnWindows || !m_over.isEmpty())
        return reported;
    if (m_stale) {
        if (*m_stale == reported)
            return nowhere();
        // It moved: the pointer is over another X window, which reports it truly.
        m_stale.reset();
    }
    return reported;
}

void DockPointerTracker::watch(QWindow* window)
{
    if (!window || m_watched.contains(window))
        return;
    m_watched.insert(window);
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, [this, window] {
        m_watched.remove(window);
        pointerLeft(window);
    });
}

void DockPointerTracker::pointerEntered(QObject* window)
{
    const bool first = m_over.isEmpty();
    m_over.insert(window);
    m_stale.reset();
    if (first)
        emit overOwnWindowChanged();
}

void DockPointerTracker::pointerLeft(QObject* window)
{
    if (!m_over.remove(window) || !m_over.isEmpty())
        return;
    m_stale = m_raw.position();
    emit overOwnWindowChanged();
}

bool DockPointerTracker::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
        pointerEntered(watched);
        break;
    case QEvent::Leave:
    case QEvent::Hide:
        pointerLeft(watched);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
