/*
 * Gives the pointer's place from Qt's cursor and, in an XWayland session only, hands what our own
 * windows heard on to an XWaylandLeave.
 */
#include "PointerSource.h"

#include "XWaylandLeave.h"

#include <QCursor>
#include <QGuiApplication>

CursorPointerSource::CursorPointerSource(Clock& clock)
    : m_xwayland(xwaylandSession()), m_leave(m_xwayland ? XWaylandLeave::forQtDisplay(clock) : nullptr)
{
}

CursorPointerSource::~CursorPointerSource() = default;

bool CursorPointerSource::xwaylandSession()
{
    // Needs Qt on xcb plus either sign of Wayland, so a native Wayland client gets false.
    return QGuiApplication::platformName() == QLatin1String("xcb") &&
           (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
            qgetenv("XDG_SESSION_TYPE") == QByteArrayLiteral("wayland"));
}

QPointF CursorPointerSource::position() const
{
    return QPointF(QCursor::pos());
}

void CursorPointerSource::movedInside(QPointF global)
{
    if (m_leave)
        m_leave->moved(global);
}

void CursorPointerSource::leftOwnWindows()
{
    if (m_leave)
        m_leave->left();
}
