#include "UtilityDockPanels.h"

#include "DockPointerTracker.h"
#include "DockShapeItem.h"
#include "DurevGeometry.h"
#include "LiveState.h"
#include "UtilityDockState.h"
#include "UtilityDockViewModel.h"

#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QPainterPath>
#include <QRegion>

#include <utility>

Q_LOGGING_CATEGORY(lcDockPanels, "zorvane.dock")

namespace {
// The popups of a view (its tooltips): they lie in the view's window, outside
// the outline, and are cut away with it unless the cut includes them.
QList<QObject*> popups(QQuickItem* view)
{
    QList<QObject*> out;
    for (QObject* o : view->findChildren<QObject*>()) {
        if (o->inherits("QQuickPopup") && !out.contains(o))
            out << o;
        // A loader's item need not be its child.
        if (o->inherits("QQuickLoader")) {
            auto* item = o->property("item").value<QObject*>();
            if (item && item->inherits("QQuickPopup") && !out.contains(item))
                out << item;
        }
    }
    return out;
}

// Calls back when a popup opens, closes, moves or resizes, on the next turn
// of the event loop: popups also close while their window is being
// destroyed, when the panel they lie in is half gone. The watcher goes with
// the view, and a call still pending with it.
class PopupWatcher : public QObject {
    Q_OBJECT
public:
    PopupWatcher(std::function<void()> changed, QObject* view) : QObject(view), m_changed(std::move(changed)) {}
    void watch(const QList<QObject*>& found)
    {
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("popupChanged()"));
        for (QObject* popup : found) {
            const QMetaObject* type = popup->metaObject();
            for (const char* signal : {"visibleChanged()", "xChanged()", "yChanged()", "widthChanged()", "heightChanged()"})
                QObject::connect(popup, type->method(type->indexOfSignal(signal)), this, slot, Qt::UniqueConnection);
        }
    }
    Q_SLOT void loaderLoaded()
    {
        if (auto* view = qobject_cast<QQuickItem*>(parent()))
            watch(popups(view));
        popupChanged();
    }
    Q_SLOT void popupChanged()
    {
        if (std::exchange(m_pending, true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_pending = false;
                m_changed();
            },
            Qt::QueuedConnection);
    }

private:
    std::function<void()> m_changed;
    bool m_pending = false;
};
} // namespace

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

void UtilityDockPanels::updateActivationTarget(QQuickItem* target, const DisplayOverlayPlan& plan)
{
    if (!target || !plan.dock)
        return;
    // The closed notch is drawn here while the dock's own panel is away.
    const DurevGeometry::Radii radii = DurevGeometry::closedRadii(plan.durev.width, plan.durev.height);
    target->setProperty("durevWidth", plan.durev.width);
    target->setProperty("durevHeight", plan.durev.height);
    target->setProperty("durevTopRadius", radii.top);
    target->setProperty("durevBottomRadius", radii.bottom);
    target->setProperty("hidesClosedDurev", plan.dock->hidesClosedDurev);
}

QRegion UtilityDockPanels::drawnRegion(QQuickItem* view) const
{
    if (!view)
        return {};
    QRegion drawn;
    const auto* shape = view->findChild<DockShapeItem*>(QStringLiteral("dockShape"));
    if (shape && shape->isVisible() && shape->fillColor().alpha() != 0 && shape->width() > 0) {
        // The outline without its shadow, which would show black.
        const QPainterPath outline = ExpandingDurevShape{shape->topRadius(), shape->bottomRadius()}.path(
            shape->mapRectToItem(view, shape->shapeRect()));
        drawn = QRegion(outline.toFillPolygon().toPolygon(), Qt::WindingFill);
    }
    return drawn + popupRegion(view);
}

QRegion UtilityDockPanels::popupRegion(QQuickItem* view) const
{
    if (!view)
        return {};
    QRegion covered;
    for (QObject* popup : popups(view)) {
        auto* parent = qobject_cast<QQuickItem*>(popup->property("parent").value<QObject*>());
        if (!parent || !popup->property("visible").toBool())
            continue;
        const QRectF frame(popup->property("x").toReal(), popup->property("y").toReal(),
                           popup->property("width").toReal(), popup->property("height").toReal());
        covered += parent->mapRectToItem(view, frame).toAlignedRect();
    }
    return covered;
}

void UtilityDockPanels::watchDrawnRegion(QQuickItem* view, std::function<void()> changed)
{
    auto* shape = view ? view->findChild<DockShapeItem*>(QStringLiteral("dockShape")) : nullptr;
    if (!shape)
        return;
    // The shape's rectangle depends on the item's width, which arrives after
    // the item is made: a cut taken before it stood at the panel's left.
    for (const auto signal : {&QQuickItem::widthChanged, &QQuickItem::visibleChanged})
        QObject::connect(shape, signal, view, changed);
    QObject::connect(shape, &DockShapeItem::shapeChanged, view, changed);
    auto* watcher = new PopupWatcher(changed, view);
    watcher->watch(popups(view));
    // A tooltip made at the first hover arrives through a loader.
    for (QObject* o : view->findChildren<QObject*>()) {
        if (!o->inherits("QQuickLoader"))
            continue;
        QObject::connect(o, SIGNAL(loaded()), watcher, SLOT(loaderLoaded()));
    }
}

#include "UtilityDockPanels.moc"
