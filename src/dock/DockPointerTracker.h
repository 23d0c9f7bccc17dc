#pragma once

#include "PointerSource.h"

#include <QObject>
#include <QPointF>
#include <QSet>

#include <optional>

class QWindow;

// The pointer position the dock's pointer rule reads. On a Wayland session
// the application runs through XWayland, which learns where the pointer is
// only while it is over an X window: after it leaves for a Wayland window
// the last position inside stays, and an open dock would never close. There
// the leave events of our own panels decide instead: once the pointer has
// left every panel and the reported position has not moved since, it is
// nowhere near any dock.
class DockPointerTracker : public QObject, public PointerSource {
    Q_OBJECT
public:
    // onlyOverOwnWindows: the reported position cannot be trusted after the
    // pointer leaves our windows (see xwaylandSession()).
    DockPointerTracker(const PointerSource& raw, bool onlyOverOwnWindows, QObject* parent = nullptr);

    // An X11 connection inside a Wayland session.
    static bool xwaylandSession();
    // Lies in no hover frame on any screen.
    static QPointF nowhere() { return QPointF(-1e9, -1e9); }

    QPointF position() const override;

    // Follows the pointer's entering and leaving the window; a closed window counts as left.
    void watch(QWindow* window);
    void pointerEntered(QObject* window);
    void pointerLeft(QObject* window);
    bool overOwnWindow() const { return !m_over.isEmpty(); }

signals:
    void overOwnWindowChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const PointerSource& m_raw;
    bool m_onlyOverOwnWindows;
    QSet<QObject*> m_over;
    QSet<QObject*> m_watched;
    // The reported position when the pointer left the last of our windows.
    mutable std::optional<QPointF> m_stale;
};
