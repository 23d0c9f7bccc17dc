#pragma once

#include "DockSwipeNavigation.h"
#include "ItemProperty.h"
#include "UtilityDockViewModel.h"

#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The open dock's title area as a gesture pad: wheel and trackpad scrolling
// become one swipe per gesture, a double click and a header drag go to the
// dock. It keeps every wheel event, so nothing beneath scrolls along.
class DockSwipeSurface : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(UtilityDockViewModel* dock READ dock WRITE setDock NOTIFY dockChanged)
public:
    explicit DockSwipeSurface(QQuickItem* parent = nullptr);

    UtilityDockViewModel* dock() const { return m_dock; }
    void setDock(UtilityDockViewModel* dock)
    {
        ItemProperty::assign(this, m_dock, QPointer(dock), &DockSwipeSurface::dockChanged);
    }

signals:
    void dockChanged();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    QPointer<UtilityDockViewModel> m_dock;
    DockSwipeCapture m_capture;
    std::optional<QPointF> m_pressAt;
    bool m_dragging = false;
};
