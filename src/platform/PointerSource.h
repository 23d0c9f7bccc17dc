#pragma once

#include <QPointF>

#include <memory>

class Clock;
class XWaylandLeave;

// Where the pointer is, in Qt's global y-down coordinates (see ScreenSource.h).
class PointerSource {
public:
    virtual ~PointerSource() = default;
    virtual QPointF position() const = 0;
    // Whether position() follows the pointer over other programs' windows.
    // Through XWayland it does not: it keeps the last place XWayland knew.
    virtual bool followsOutside() const { return true; }
    // What our own windows heard: the pointer moved over one of them (global
    // position), or it left the last of them.
    virtual void movedInside(QPointF) {}
    virtual void leftOwnWindows() {}
};

class CursorPointerSource : public PointerSource {
public:
    // Reads the session once: an X11 connection inside a Wayland session
    // reports the pointer only over X windows.
    explicit CursorPointerSource(Clock& clock);
    ~CursorPointerSource() override;

    QPointF position() const override;
    bool followsOutside() const override { return !m_xwayland; }
    void movedInside(QPointF global) override;
    void leftOwnWindows() override;

    static bool xwaylandSession();

private:
    bool m_xwayland;
    std::unique_ptr<XWaylandLeave> m_leave;
};

class MemoryPointerSource : public PointerSource {
public:
    QPointF position() const override { return m_position; }
    void setPosition(QPointF p) { m_position = p; }
    bool followsOutside() const override { return m_followsOutside; }
    void setFollowsOutside(bool follows) { m_followsOutside = follows; }

private:
    QPointF m_position;
    bool m_followsOutside = true;
};
