#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <vector>

class Clock;
class ClockTimer;
class QEvent;
class QWindow;

// Carries another program's drag to our panels where the desktop tells them
// nothing of it: some compositors hand a drag from a native window only to
// the X windows they manage, and our panels are unmanaged. While such a drag
// may run, managed windows that draw nothing to be seen lie over the panels
// that take drops, and what the drag does over them is handed on to the panel
// beneath, as if the panel had heard it itself. They ask for no focus; a
// window manager that hands it to them while the drag is over them (KWin
// gives the drag's data only to an active X window) has it back as they go.
//
// Nothing says when such a drag ends unless it ends over us: the relay comes
// down after a drop on it, when the drag leaves it (not for another of its
// windows), when the drag's owner gives it up, and once nothing of the drag
// was heard for quietMs.
class DragRelay : public QObject {
    Q_OBJECT
public:
    explicit DragRelay(Clock& clock, QObject* parent = nullptr);
    ~DragRelay() override;

    static constexpr int quietMs = 30000;
    // How soon a drag that left the relay's windows may come back: a window
    // just shown or grown is found under the drag only once it has drawn
    // there, which takes a while on a busy machine.
    static constexpr int goneMs = 1000;

    // Which of our panels takes a drag at a global point; null where none does.
    using PanelAt = std::function<QWindow*(QPoint global)>;
    void setPanelAt(PanelAt panelAt) { m_panelAt = std::move(panelAt); }
    // Where the panels that take drags lie now (global): the relay covers
    // these while a drag may run.
    void cover(const QList<QRect>& areas);

    // Whether another program's drag may run, whatever the relay covers.
    bool dragging() const { return m_dragging; }
    // The relay's shown windows.
    QList<QWindow*> shown() const;

protected:
    // Another program started a drag: the relay goes up, or stays up longer.
    void started();
    // The drag is over: its owner gave it up, or one of ours took its place.
    void ended();
    // Called on a relay window before each time it is shown.
    virtual void prepare(QWindow*) {}

private:
    class Window;
    friend class Window;

    // What the drag did over one of the relay's windows; true when handled.
    bool relay(QWindow* over, QEvent* event);
    void leavePanel();
    // Comes down: the panel under the drag hears it leave.
    void down();
    // Covers the areas while a drag may run, and nothing else.
    void sync();

    std::unique_ptr<ClockTimer> m_quiet;
    std::unique_ptr<ClockTimer> m_gone;
    PanelAt m_panelAt;
    QList<QRect> m_areas;
    bool m_dragging = false;
    // Hidden ones wait for the next drag: never more than were once shown together.
    std::vector<std::unique_ptr<Window>> m_windows;
    // The panel the drag was last handed to, and what it last took.
    QPointer<QWindow> m_panel;
    Qt::DropAction m_accepted = Qt::IgnoreAction;
};

// A relay told by a test when a drag starts and ends.
class MemoryDragRelay : public DragRelay {
    Q_OBJECT
public:
    using DragRelay::DragRelay;
    void startDrag() { started(); }
    void giveUpDrag() { ended(); }
};
