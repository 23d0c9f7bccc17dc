/*
 * Turns wheel and left-button input on the item into calls on the dock. Wheel events run through
 * the capture, which yields at most one direction per gesture. A press stores its start point,
 * moves may mark the drag as begun, and a release or a lost grab clears both. Without a dock,
 * wheel events and presses are still accepted but lead to no call.
 */
#include "DockSwipeSurface.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace {
bool pastDragStart(QPointF moved)
{
    return std::hypot(moved.x(), moved.y()) >= DockSwipeRecognizer::dragMinimumDistance;
}
} // namespace

DockSwipeSurface::DockSwipeSurface(QQuickItem* parent) : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
}

void DockSwipeSurface::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (!m_dock)
        return;
    if (const auto direction = m_capture.scrollWheel(DockScrollEvent::from(*event, m_dock->gestureTimeMs())))
        m_dock->handleDockSwipe(*direction);
}

void DockSwipeSurface::mousePressEvent(QMouseEvent* event)
{
    // Taken, so that the drag and the second click of a double click come here.
    event->accept();
    m_pressAt = event->position();
    m_dragging = false;
}

void DockSwipeSurface::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt)
        return;
    // Once set, the flag stays set until release, so a drag that ends back near its start still
    // counts.
    m_dragging = m_dragging || pastDragStart(event->position() - *m_pressAt);
}

void DockSwipeSurface::mouseReleaseEvent(QMouseEvent* event)
{
    // Both values are cleared before the early return, so nothing of this press leaks into the
    // next one.
    const auto pressAt = std::exchange(m_pressAt, std::nullopt);
    const bool dragged = std::exchange(m_dragging, false);
    if (!pressAt || !m_dock)
        return;
    const QPointF translation = event->position() - *pressAt;
    // The release point is tested too, because the pointer may pass the distance without a move
    // event reporting it.
    if (dragged || pastDragStart(translation))
        m_dock->headerDragEnded(translation.x(), translation.y());
}

void DockSwipeSurface::mouseUngrabEvent()
{
    m_pressAt.reset();
    m_dragging = false;
}

void DockSwipeSurface::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press may still turn into a drag.
    mousePressEvent(event);
    if (m_dock)
        m_dock->doubleClicked();
}
