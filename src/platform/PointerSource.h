#pragma once

#include <QPointF>

// Where the pointer is, in Qt's global y-down coordinates (see ScreenSource.h).
class PointerSource {
public:
    virtual ~PointerSource() = default;
    virtual QPointF position() const = 0;
};

class CursorPointerSource : public PointerSource {
public:
    QPointF position() const override;
};

class MemoryPointerSource : public PointerSource {
public:
    QPointF position() const override { return m_position; }
    void setPosition(QPointF p) { m_position = p; }

private:
    QPointF m_position;
};
