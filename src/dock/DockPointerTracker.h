#pragma once

#include "PointerSource.h"

#include <QObject>
#include <QPointF>
#include <QSet>

#include <optional>

class Clock;
class QWindow;

// The pointer position the dock's pointer rule reads, and the news from our
// own panels that a pass is due. A drag over our panels counts as the
// pointer. Where the raw position does not follow the pointer outside our
// windows (PointerSource::followsOutside()), the last position inside stays
// after it leaves and an open dock would never close. There the leave events
// of our own panels decide instead: once the pointer has left every panel,
// no panel has seen it back within a short grace and the reported position
// has not moved since, it is nowhere near any dock.
//
// A reported position that has not moved says nothing either: such a source
// keeps the last position it knew from before the application ran or from
// before the pointer left, and a panel mapped there hears the pointer enter
// although the real one is elsewhere. So the position counts as nowhere until it moves
// after start, an enter that comes where the pointer already was (a panel
// mapped under it) reaches no view and counts as nowhere until the pointer
// moves, and only movement opens a dock.
class DockPointerTracker : public QObject, public PointerSource {
    Q_OBJECT
public:
    // Where raw does not follow the pointer outside our windows, their
    // leave events decide; raw hears what they tell.
    DockPointerTracker(PointerSource& raw, Clock& clock, QObject* parent = nullptr);

    // Lies in no hover frame on any screen.
    static QPointF nowhere() { return QPointF(-1e9, -1e9); }
    // How long a leave waits for one of our panels to report the pointer back.
    static constexpr int leaveGraceMs = 60;
    // How long after a panel was taken away under the pointer the crossings
    // of the panel beneath are taken for its echo.
    static constexpr int handOverEchoMs = 500;

    QPointF position() const override;

    // Follows the pointer's moving over, entering and leaving the window, and
    // a drag's; a closed window counts as left.
    void watch(QWindow* window);
    void pointerEntered(QObject* window);
    void pointerLeft(QObject* window);
    // The pointer moved over one of our windows.
    void pointerMoved(QObject* window);
    // From the first enter until the grace after the last leave has passed.
    bool overOwnWindow() const { return m_overOwn; }

signals:
    void overOwnWindowChanged();
    // The pointer moved over, into or out of our windows: a pass is due.
    void moved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the reported position is the still one that says nothing; forgets it once it moved.
    bool still(QPointF reported) const;
    void graceEnded(quint64 generation);
    // A watched panel shown at the position, other than except: a panel taken
    // away under a resting pointer leaves it over the one beneath.
    QObject* panelAt(QPointF position, QObject* except) const;
    // Whether the window was handed the pointer a moment ago.
    bool handedTo(QObject* window) const;
    // The first news of the panel handed the pointer, which starts its echo.
    void heardAfterHandOver(QObject* window, bool crossing);

    PointerSource& m_raw;
    Clock& m_clock;
    bool m_onlyOverOwnWindows;
    QSet<QObject*> m_over;
    QSet<QObject*> m_watched;
    bool m_overOwn = false;
    quint64 m_leaveGeneration = 0;
    // The panel a panel taken away under the pointer left it over, and when.
    QObject* m_handedTo = nullptr;
    qint64 m_handedAt = 0;
    // Whether that panel has heard of the pointer since.
    bool m_handOverHeard = true;
    // Where our windows last heard of the pointer.
    QPointF m_lastSeen;
    // The reported position when the pointer left the last of our windows.
    QPointF m_leftAt;
    // A reported position that says nothing until the report moves: the one
    // at start, at an enter where the pointer already was, and after a leave
    // where the source keeps the last position inside.
    mutable std::optional<QPointF> m_still;
    // Where a drag over one of our windows is, and which window it is over.
    std::optional<QPointF> m_dragAt;
    QObject* m_dragWindow = nullptr;
};
