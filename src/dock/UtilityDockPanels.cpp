#include "UtilityDockPanels.h"

#include "DockPointerTracker.h"
#include "DockShapeItem.h"
#include "DurevGeometry.h"
#include "LiveState.h"
#include "OverlayWindow.h"
#include "UtilityDockState.h"
#include "UtilityDockViewModel.h"

#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegion>

Q_LOGGING_CATEGORY(lcDockPanels, "zorvane.dock")

UtilityDockPanels::UtilityDockPanels(UtilityDockState& state, LiveState* live, DockPointerTracker* tracker)
    : m_state(state), m_live(live), m_tracker(tracker)
{
}

QQuickItem* UtilityDockPanels::create(QQmlEngine& engine, const QString& file, const QString& displayID)
{
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zorvane/Dock/") + file));
    QObject* made = component.createWithInitialProperties(
        {{QStringLiteral("displayID"), displayID}, {QStringLiteral("dockState"), QVariant::fromValue(&m_state)}});
    auto* item = qobject_cast<QQuickItem*>(made);
    if (!item) {
        qCWarning(lcDockPanels).noquote() << "A dock view could not be made:" << component.errorString();
        delete made;
        return nullptr;
    }
    // The panels' leave events tell where the pointer went when its position cannot.
    if (m_tracker) {
        QObject::connect(item, &QQuickItem::windowChanged, m_tracker, [tracker = m_tracker](QQuickWindow* window) {
            if (tracker)
                tracker->watch(window);
        });
    }
    return item;
}

QQuickItem* UtilityDockPanels::createDockView(QQmlEngine& engine, const QString& displayID)
{
    QQuickItem* view = create(engine, QStringLiteral("UtilityDockView.qml"), displayID);
    if (!view)
        return nullptr;
    if (auto* model = view->property("model").value<UtilityDockViewModel*>())
        model->setLive(m_live);
    // Without a compositor the panel shows black wherever it is transparent:
    // it is then cut to the dock's outline, which follows the shape as it grows.
    if (auto* shape = view->findChild<DockShapeItem*>(QStringLiteral("dockShape"))) {
        const auto cut = [shape] {
            QWindow* window = shape->window();
            if (!window || OverlayWindow::compositingActive())
                return;
            const QPainterPath outline = ExpandingDurevShape{shape->topRadius(), shape->bottomRadius()}.path(
                shape->mapRectToScene(shape->shapeRect()));
            const QRegion region(outline.toFillPolygon().toPolygon(), Qt::WindingFill);
            // An empty mask would mean "no mask": keep one pixel instead.
            window->setMask(region.isEmpty() ? QRegion(0, 0, 1, 1) : region);
        };
        QObject::connect(shape, &DockShapeItem::shapeChanged, shape, cut);
        QObject::connect(shape, &QQuickItem::windowChanged, shape, cut);
    }
    return view;
}

QQuickItem* UtilityDockPanels::createActivationTarget(QQmlEngine& engine, const QString& displayID)
{
    return create(engine, QStringLiteral("DockActivationTarget.qml"), displayID);
}

void UtilityDockPanels::updateDockView(QQuickItem* view, const DisplayOverlayPlan& plan)
{
    auto* model = view ? view->property("model").value<UtilityDockViewModel*>() : nullptr;
    if (!model || !plan.dock)
        return;
    model->setDurevWidth(plan.durev.width);
    model->setDurevHeight(plan.durev.height);
    // The panel is sized for the largest open dock: its content size is the view's limit.
    model->setWidthLimit(plan.dock->maxWidth);
    model->setHeightLimit(plan.dock->maxHeight);
    model->setHidesClosedDurev(plan.dock->hidesClosedDurev);
    // Each render is a fresh panel for the dock: it comes on screen again.
    model->appeared();
}
