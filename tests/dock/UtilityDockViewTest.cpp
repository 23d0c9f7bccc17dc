// The dock's views loaded over fixture pages: opening, the tab strip, edit
// mode with its callbacks, drops, card bodies, the activation target's
// timing, and the overlay's panels staying put while the dock opens.

#include "AppNotifications.h"
#include "DockActivitySources.h"
#include "DockFixtures.h"
#include "DockShapeItem.h"
#include "DockWidgetBodies.h"
#include "LiveStack.h"
#include "OverlayDesktop.h"
#include "OverlayPanels.h"
#include "OverlayWindows.h"
#include "QmlViewHost.h"
#include "UtilityDockEditCallbacks.h"
#include "UtilityDockPanels.h"
#include "UtilityDockViewModel.h"
#include "QmlWarnings.h"
#include "Theme.h"

#include <QMimeData>
#include <QPointer>
#include <QQmlEngine>
#include <QWheelEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>
#include <tuple>

Q_IMPORT_QML_PLUGIN(Zorvane_DockPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ResourcesPlugin)

namespace {
QString fixture(const QString& name)
{
    return QUrl::fromLocalFile(QStringLiteral(ZORVANE_DOCK_FIXTURES "/") + name).toString();
}

// Display "A", 1512 x 982 points with a 185 x 32 notch, showing its dock.
DisplayOverlayPlan dockedDisplay()
{
    DisplayOverlayPlan display;
    display.displayID = "A";
    display.durev = DurevFrame{185, 32, 756, 0};
    DisplayInfo info;
    info.screen.frame = QRectF(0, 0, 1512, 982);
    display.dock = OverlayRules::dockPanels(info, display.durev, false);
    return display;
}

// Hears each event of one type sent to an object, before the object does.
class EventRecorder : public QObject {
public:
    EventRecorder(QObject* watched, QEvent::Type type, std::function<void(QEvent*)> heard)
        : m_type(type), m_heard(std::move(heard))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            m_heard(event);
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void(QEvent*)> m_heard;
};

// The overlay's windows hosting the dock's views over fixture pages.
struct DockedOverlay {
    DockFixture dock;
    QQmlEngine engine;
    UtilityDockPanels panels{*dock.state, nullptr};
    MemoryOverlayDesktop desktop;
    ManualClock clock;
    OverlayWindows overlay{engine, clock, &desktop};

    explicit DockedOverlay(const QList<Page>& pages) : dock(pages)
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        overlay.setDockViews(&panels);
    }
    auto parts() { return std::tie(dock, panels, desktop, overlay); }
    static QQuickWindow* activation() { return OverlayPanels::ofView("DockActivationTarget"); }
    static QQuickWindow* dockPanel() { return OverlayPanels::ofView("UtilityDockView"); }
};

// Two pages: a calendar and a shelf, then a tall playback card.
QList<Page> twoPages()
{
    return {page("Today", {widget(Tab::Calendar, WidgetSize::Half), widget(Tab::Shelf, WidgetSize::Half)}, "calendar"),
            page("Music", {widget(Tab::Playback, WidgetSize::Tall)}, "play.fill")};
}

// A dock view of display "A" in a window the size of its panel.
struct View : DockFixture {
    QQmlEngine engine;
    UtilityDockPanels panels;
    std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
    QQuickItem* root = nullptr;
    UtilityDockViewModel* model = nullptr;

    explicit View(const QList<Page>& pages = twoPages()) : DockFixture(pages), panels(*state, nullptr)
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        root = panels.createDockView(engine, QStringLiteral("A"));
        Q_ASSERT(root);
        root->setParentItem(window->contentItem());
        window->resize(746, 766);
        root->setSize(QSizeF(746, 766));
        model = root->property("model").value<UtilityDockViewModel*>();
        window->show();
    }
    ~View() { delete root; }

    // Every item of the view's tree; repeaters and loaders parent their items only visually.
    static void collect(QQuickItem* item, QList<QQuickItem*>& out)
    {
        out << item;
        for (QQuickItem* child : item->childItems())
            collect(child, out);
    }
    QList<QQuickItem*> items() const
    {
        QList<QQuickItem*> out;
        collect(root, out);
        return out;
    }
    template<typename T = QQuickItem>
    T* find(const QString& name) const
    {
        return qobject_cast<T*>(findItem(root, name));
    }
    QList<QQuickItem*> all(const QString& name) const { return visibleItems(root, name); }
    QList<QQuickItem*> tiles() const
    {
        QList<QQuickItem*> out;
        for (QQuickItem* item : items()) {
            if (item->property("widgetID").isValid() && item->property("frameX").isValid())
                out << item;
        }
        return out;
    }
    static QQuickItem* body(QQuickItem* tile)
    {
        QList<QQuickItem*> all;
        collect(tile, all);
        for (QQuickItem* item : all) {
            if (item->objectName() == QLatin1String("cardBody"))
                return item->property("item").value<QQuickItem*>();
        }
        return nullptr;
    }
    QPointF centreOf(QQuickItem* item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    }
    void scroll(QQuickItem* item, Qt::ScrollPhase phase, QPoint pixels, QPoint angle, bool inverted = false)
    {
        const QPointF at = centreOf(item);
        QWheelEvent event(at, window->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier, phase, inverted);
        QCoreApplication::sendEvent(window.get(), &event);
    }
    void click(QQuickItem* item)
    {
        QVERIFY(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }
};
} // namespace

class UtilityDockViewTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void closedDockIsOnlyTheNotch();
    void loadsPagesSwitchesPageAndEdits();
    void dropsReachTheCallbacksOnlyWhenTheyParse_data();
    void dropsReachTheCallbacksOnlyWhenTheyParse();
    void handlesAndMenuAskThroughTheCallback();
    void cardsGetTheirBodies();
    void longTitleEndsBeforeTheCornerButtons();
    void statusLineAndActivitiesFollowTheModels();
    void activationTarget_data();
    void activationTarget();
    void activationTipIsMadeAtTheFirstHover();
    void openingNeverRebuildsTheOverlay();
    void aDockLeftClosedGivesItsPanelBack();
    void aDockReopenedWhileItsOldPanelGoes();
    void theNotchPanelCanGiveWayToTheOpenDock();
    void anotherProgramsDragIsRelayedToTheShownPanels();
    void theCutKeepsTheTooltip();
    void theNotchPanelLeavesTheDockTooltipsUncovered_data();
    void theNotchPanelLeavesTheDockTooltipsUncovered();
    void titleAreaTurnsEventsIntoGestures();
    void gestureSurfaceFollowsTheSettingsAndEditing();
};

void UtilityDockViewTest::init()
{
    failOnQmlWarnings();
    DockWidgetBodies::shared().add(Tab::Calendar, QUrl(fixture("FakeBody.qml")));
    DockWidgetBodies::shared().add(Tab::Shelf, QUrl(fixture("FakeBody.qml")), {{"provider", "fixed"}});
    DockWidgetBodies::shared().add(Tab::Playback, QUrl(fixture("FakePlaybackCard.qml")),
                                   {{"model", QVariant::fromValue(&DockWidgetBodies::shared())}});
    DockActivitySources::shared().setHooks({});
    DockActivitySources::shared().setTrack(std::nullopt);
}

void UtilityDockViewTest::closedDockIsOnlyTheNotch()
{
    View v;
    auto* shape = v.find<DockShapeItem>("dockShape");
    QVERIFY(shape);
    QVERIFY(!v.model->open());
    QCOMPARE(shape->shapeWidth(), 185.0);
    QCOMPARE(shape->shapeHeight(), 32.0);
    QCOMPARE(shape->shadowOpacity(), 0.0);
    QVERIFY(!v.find("openContent")->property("active").toBool());
    // Only the notch's outline takes the pointer: the panel around it does not.
    QVERIFY(shape->contains(QPointF(373, 16)));
    QVERIFY(!shape->contains(QPointF(373, 60)));
    QVERIFY(!shape->contains(QPointF(100, 10)));

    // A hidden notch draws nothing but still takes the pointer.
    v.model->setHidesClosedDurev(true);
    QCOMPARE(shape->fillColor().alpha(), 0);
    QVERIFY(shape->contains(QPointF(373, 16)));
    v.state->expand("A");
    QCOMPARE(shape->fillColor(), QColor(Qt::black));
}

void UtilityDockViewTest::loadsPagesSwitchesPageAndEdits()
{
    View v;
    v.state->expand("A");
    QTRY_VERIFY(v.find("openContent")->property("status").toInt() == 1);
    QTRY_COMPARE(v.tiles().size(), 2);
    QCOMPARE(v.model->openWidth(), 420.0);
    QCOMPARE(v.model->cellWidth(), 166.0);
    auto* status = v.find("statusLine");
    QVERIFY(status);
    QCOMPARE(status->property("text").toString(), QStringLiteral("Focus, finish, keep moving"));

    // A tab button selects its page; the grid follows.
    QTRY_VERIFY(v.find("tab:Music"));
    auto* musicTab = v.find("tab:Music");
    v.click(musicTab);
    QCOMPARE(v.state->selectedPageID(), v.state->pages().at(1).id);
    QTRY_COMPARE(v.tiles().size(), 1);
    QCOMPARE(v.tiles().first()->property("kind").toString(), QStringLiteral("playback"));
    QCOMPARE(v.tiles().first()->width(), 342.0);
    QCOMPARE(v.tiles().first()->height(), 166.0 * 2 + 10);
    QVERIFY(v.all("selectTile").isEmpty());

    // Edit mode: every tile selects through the host, free cells take drops.
    QList<QString> selected;
    QList<QString> removed;
    UtilityDockEditCallbacks callbacks({.removeWidget = [&](const QUuid& id) { removed << UtilityDock::uuidText(id); },
                                        .selectWidget = [&](const QUuid& id) { selected << UtilityDock::uuidText(id); }});
    v.model->setCallbacks(&callbacks);
    v.state->setSelectedPageID(v.state->pages().at(0).id);
    v.root->setProperty("editMode", true);
    QTRY_COMPARE(v.tiles().size(), 2);
    QTRY_COMPARE(v.all("selectTile").size(), 2);
    // Two half tiles in the first row leave the two cells of the second row free.
    QCOMPARE(v.model->emptyCells().size(), 2);

    const QString calendarID = UtilityDock::uuidText(v.state->pages().at(0).widgets.at(0).id);
    QQuickItem* calendar = nullptr;
    for (QQuickItem* t : v.tiles()) {
        if (t->property("widgetID").toString() == calendarID)
            calendar = t;
    }
    QVERIFY(calendar);
    v.click(calendar);
    QCOMPARE(selected, QList<QString>{calendarID});
    // The selection comes back from the host: outline, remove button, no settings without a callback.
    QVERIFY(v.all("selectionOutline").isEmpty());
    v.model->setSelectedWidgetID(calendarID);
    QTRY_COMPARE(v.all("selectionOutline").size(), 1);
    QCOMPARE(v.all("removeWidget").size(), 1);
    QVERIFY(v.all("configureWidget").isEmpty());
    QCOMPARE(v.all("widthHandle").size(), 1);
    QCOMPARE(v.all("heightHandle").size(), 1);
    v.click(v.all("removeWidget").first());
    QCOMPARE(removed, QList<QString>{calendarID});
    // The header moves right to make room for the remove button.
    QCOMPARE(v.find("cardHeader")->property("leftPadding").toDouble(), 24.0);

    // Gestures do not change pages in edit mode.
    const QUuid before = v.state->selectedPageID();
    v.model->movePage(1);
    QCOMPARE(v.state->selectedPageID(), before);
}

void UtilityDockViewTest::dropsReachTheCallbacksOnlyWhenTheyParse_data()
{
    QTest::addColumn<QStringList>("strings");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("calls");
    const QString id = UtilityDock::uuidText(QUuid::createUuid());
    QTest::newRow("taken") << QStringList{"instance:" + id} << true << true << 1;
    QTest::newRow("refused by the host") << QStringList{"instance:" + id} << false << false << 1;
    QTest::newRow("a new widget") << QStringList{"widget:shelf"} << true << true << 1;
    QTest::newRow("unparsable: ignored") << QStringList{"instance:" + id.left(30)} << true << false << 0;
    QTest::newRow("a page: ignored") << QStringList{"page:" + id} << true << false << 0;
    QTest::newRow("nothing dropped") << QStringList() << true << false << 0;
}

void UtilityDockViewTest::dropsReachTheCallbacksOnlyWhenTheyParse()
{
    QFETCH(QStringList, strings);
    QFETCH(bool, answer);
    QFETCH(bool, result);
    QFETCH(int, calls);
    DockFixture dock(twoPages());
    UtilityDockViewModel model;
    model.setState(dock.state.get());
    model.setEditMode(true);

    // Without callbacks every drop fails.
    QVERIFY(!model.dropOnTile(strings, 1));
    QVERIFY(!model.dropInCell(strings, 0, 1));

    QList<QString> seen;
    UtilityDockEditCallbacks callbacks(
        {.dropWidget = [&](const QStringList& s, int index) {
             seen << QStringLiteral("tile %1 %2").arg(index).arg(s.join(','));
             return answer;
         },
         .dropWidgetInCell = [&](const QStringList& s, int column, int row) {
             seen << QStringLiteral("cell %1,%2 %3").arg(column).arg(row).arg(s.join(','));
             return answer;
         }});
    model.setCallbacks(&callbacks);
    QCOMPARE(model.dropOnTile(strings, 1), result);
    QCOMPARE(model.dropInCell(strings, 0, 1), result);
    QCOMPARE(seen.size(), 2 * calls);
    if (calls) {
        // Handed on unchanged, with the tile's index or the cell.
        QCOMPARE(seen.at(0), "tile 1 " + strings.join(','));
        QCOMPARE(seen.at(1), "cell 0,1 " + strings.join(','));
    }
}

void UtilityDockViewTest::handlesAndMenuAskThroughTheCallback()
{
    DockFixture dock({page("P", {widget(Tab::Calendar, WidgetSize::Half), widget(Tab::Playback, WidgetSize::Full)})});
    UtilityDockViewModel model;
    model.setState(dock.state.get());
    QStringList asked;
    UtilityDockEditCallbacks callbacks({.resizeWidget = [&](const QUuid&, WidgetSize s) {
        asked << UtilityDock::rawValue(s);
    }});
    model.setCallbacks(&callbacks);
    const auto& widgets = dock->selectedPage().widgets;
    const QString calendar = UtilityDock::uuidText(widgets.at(0).id);
    const QString playback = UtilityDock::uuidText(widgets.at(1).id);

    model.widthDragEnded(calendar, 28);
    model.widthDragEnded(calendar, 29);
    model.heightDragEnded(calendar, 30);
    model.heightDragEnded(playback, 24);
    model.widthDragEnded(UtilityDock::uuidText(QUuid::createUuid()), 60);
    QCOMPARE(asked, (QStringList{"full", "vertical"}));

    // The menu lists the kind's sizes in order; the current one is marked and still asks.
    const QVariantList menu = model.sizeMenu(playback);
    QStringList labels;
    for (const QVariant& item : menu)
        labels << item.toMap().value("label").toString() + " " + item.toMap().value("symbol").toString();
    QCOMPARE(labels, (QStringList{"Small \u00B7 1\u00D71 square", "Wide \u00B7 2\u00D71 checkmark.circle.fill",
                                  "Large \u00B7 2\u00D72 square"}));
    asked.clear();
    model.resizeWidget(playback, "full");
    QCOMPARE(asked, QStringList{"full"});
}

void UtilityDockViewTest::longTitleEndsBeforeTheCornerButtons()
{
    View v;
    v.root->setProperty("editMode", true);
    QQmlComponent component(&v.engine, QUrl(QStringLiteral("qrc:/Zorvane/Dock/DockWidgetCard.qml")));
    std::unique_ptr<QQuickItem> card(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{"dock", QVariant::fromValue(v.model)}, {"kind", "codexUsage"}, {"size", "half"},
         {"title", "Codex Usage"}, {"icon", "gauge"}, {"settingsButton", true}})));
    QVERIFY2(card, qPrintable(component.errorString()));
    card->setParentItem(v.window->contentItem());
    card->setSize(QSizeF(150, 120));
    auto* title = findItem(card.get(), "cardTitle");
    QVERIFY(title);
    // The settings button is 20 wide, 5 in from the corner.
    QTRY_VERIFY(title->mapToItem(card.get(), QPointF(title->width(), 0)).x() <= 150 - 25);
    QCOMPARE(title->property("truncated").toBool(), true);
    // Without the settings button (a card not selected) the title takes its room too.
    const qreal beside = title->width();
    card->setProperty("settingsButton", false);
    QTRY_COMPARE(title->width(), qMin(title->implicitWidth(), beside + 24));
    QVERIFY(title->width() > beside);
    card->setProperty("settingsButton", true);
    QTRY_COMPARE(title->width(), beside);
    // Out of edit mode the title takes the card's width.
    v.root->setProperty("editMode", false);
    QTRY_COMPARE(title->property("truncated").toBool(), false);
    card->setParentItem(nullptr);
}

void UtilityDockViewTest::cardsGetTheirBodies()
{
    View v({page("P", {widget(Tab::Calendar, WidgetSize::Half), widget(Tab::Reminders, WidgetSize::Half),
                       widget(Tab::Playback, WidgetSize::Full)}),
            page("Q", {widget(Tab::Shelf, WidgetSize::Vertical)})});
    v.state->expand("A");
    QTRY_COMPARE(v.tiles().size(), 3);

    QHash<QString, QQuickItem*> bodies;
    for (QQuickItem* tile : v.tiles()) {
        bodies.insert(tile->property("kind").toString(), View::body(tile));
    }
    QQuickItem* calendar = bodies.value("calendar");
    QVERIFY(calendar);
    QCOMPARE(calendar->property("size").toString(), QStringLiteral("half"));
    QCOMPARE(calendar->property("accent").value<QColor>(), UtilityDockViewRules::cyan);
    QTRY_VERIFY(calendar->property("shown").toBool());
    // The bare playback card: its presentation by size, its model from the registry.
    QQuickItem* playback = bodies.value("playback");
    QVERIFY(playback);
    QCOMPARE(playback->property("presentation").toString(), QStringLiteral("medium"));
    QVERIFY(playback->property("model").value<QObject*>());
    // A kind nobody registered a body for leaves its card empty.
    QVERIFY(bodies.contains("reminders"));
    QVERIFY(!bodies.value("reminders"));

    // Re-rendering and closing keep the cards: only "shown" changes.
    v.model->setDurevWidth(186);
    QQuickItem* again = nullptr;
    for (QQuickItem* tile : v.tiles()) {
        if (tile->property("kind").toString() == "calendar")
            again = View::body(tile);
    }
    QCOMPARE(again, calendar);
    v.state->collapse("A");
    QTRY_VERIFY(!calendar->property("shown").toBool() || v.tiles().isEmpty());

    // Fixed properties of the registry reach the body, with the dispatch's own on top.
    v.state->expand("A");
    v.state->setSelectedPageID(v.state->pages().at(1).id);
    QTRY_COMPARE(v.tiles().size(), 1);
    QQuickItem* shelf = View::body(v.tiles().first());
    QVERIFY(shelf);
    QCOMPARE(shelf->property("provider").toString(), QStringLiteral("fixed"));
    QCOMPARE(shelf->property("accent").value<QColor>(), UtilityDockViewRules::lime);
    QCOMPARE(shelf->property("size").toString(), QStringLiteral("vertical"));
}

void UtilityDockViewTest::statusLineAndActivitiesFollowTheModels()
{
    DockFixture dock(twoPages());
    QList<bool> playbackSwitches;
    int chargingStarts = 0;
    DockActivitySources activities;
    activities.setHooks({[&](bool on) { playbackSwitches << on; }, [&] { ++chargingStarts; }});
    UtilityDockViewModel model;
    model.setActivities(&activities);
    model.setState(dock.state.get());

    model.appeared();
    const bool playbackEnabled = dock->enabledTabs().contains(Tab::Playback);
    QCOMPARE(playbackSwitches, QList<bool>{playbackEnabled});
    QCOMPARE(chargingStarts, dock->enabledTabs().contains(Tab::Charging) ? 1 : 0);

    QSignalSpy status(&model, &UtilityDockViewModel::statusLineChanged);
    activities.setTrack(DockActivitySources::Track{true, "Night Drive"});
    QVERIFY(!status.isEmpty());
    QCOMPARE(model.statusLine(), playbackEnabled ? QStringLiteral("Playing \u00B7 Night Drive")
                                                 : QStringLiteral("Focus, finish, keep moving"));
    // An empty title is no track.
    activities.setTrack(DockActivitySources::Track{true, ""});
    QCOMPARE(model.statusLine(), QStringLiteral("Focus, finish, keep moving"));
}

void UtilityDockViewTest::activationTarget_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("open");
    // h: pointer onto the target, o: off it, c: click, a number: milliseconds pass.
    QTest::newRow("hover 70 ms: still closed") << "h 70" << false;
    QTest::newRow("hover 80 ms: open") << "h 80" << true;
    QTest::newRow("off for 540 ms: still open") << "h 100 o 540" << true;
    QTest::newRow("off for 550 ms: closed") << "h 100 o 550" << false;
    QTest::newRow("back before the close") << "h 100 o 300 h 600" << true;
    QTest::newRow("click opens at once") << "c" << true;
    QTest::newRow("click on an open dock closes it at once") << "h 100 c" << false;
}

namespace {
// A notch's activation target alone in a window.
struct ActivationWindow {
    DockFixture dock;
    QQmlEngine engine;
    UtilityDockPanels panels{*dock.state, nullptr};
    QQuickWindow window;
    std::unique_ptr<QQuickItem> target;

    explicit ActivationWindow(QPointF at)
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        window.resize(400, 200);
        target.reset(panels.createActivationTarget(engine, "A"));
        if (!target)
            return;
        target->setParentItem(window.contentItem());
        target->setPosition(at);
        target->setSize(QSizeF(221, 48));
    }
    bool show()
    {
        window.show();
        return target && QTest::qWaitForWindowExposed(&window);
    }
};
} // namespace

void UtilityDockViewTest::activationTarget()
{
    QFETCH(QString, steps);
    QFETCH(bool, open);
    ActivationWindow a(QPointF(100, 0));
    QVERIFY(a.show());
    auto& dock = a.dock;
    auto& window = a.window;
    // A move to where the pointer already is makes no event: start away from the target.
    QTest::mouseMove(&window, QPoint(5, 190));
    QVERIFY(!dock->isExpanded("A"));

    for (const QString& step : steps.split(' ')) {
        if (step == "h")
            QTest::mouseMove(&window, QPoint(200, 20));
        else if (step == "o")
            QTest::mouseMove(&window, QPoint(200, 150));
        else if (step == "c")
            QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(200, 20));
        else
            dock.clock.advance(step.toInt());
    }
    QCOMPARE(dock->isExpanded("A"), open);
}

void UtilityDockViewTest::activationTipIsMadeAtTheFirstHover()
{
    ActivationWindow a(QPointF(100, 0));
    QVERIFY(a.show());
    auto& dock = a.dock;
    auto& window = a.window;
    auto* target = a.target.get();
    QTest::mouseMove(&window, QPoint(5, 190));

    auto* loader = target->findChild<QObject*>(QStringLiteral("tipLoader"));
    QVERIFY(loader);
    QVERIFY(!loader->property("item").value<QObject*>());

    QTest::mouseMove(&window, QPoint(200, 20));
    QTRY_VERIFY_WITH_TIMEOUT(loader->property("item").value<QObject*>(), 10000);
    auto* tip = loader->property("item").value<QObject*>();
    QCOMPARE(tip->property("text").toString(), QStringLiteral("Click or hover to open Durev Dock"));
    QTRY_VERIFY_WITH_TIMEOUT(tip->property("visible").toBool(), 10000);

    // The open dock's header is not covered: its close button speaks for the click.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(200, 20));
    QVERIFY(dock->isExpanded("A"));
    QTRY_VERIFY(!tip->property("visible").toBool());
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(200, 20));
    QVERIFY(!dock->isExpanded("A"));
    QTRY_VERIFY_WITH_TIMEOUT(tip->property("visible").toBool(), 10000);

    // Leaving hides the tip but keeps it for the next hover.
    QTest::mouseMove(&window, QPoint(200, 150));
    QTRY_VERIFY(!tip->property("visible").toBool());
    QCOMPARE(loader->property("item").value<QObject*>(), tip);
}

void UtilityDockViewTest::theCutKeepsTheTooltip()
{
    ActivationWindow a(QPointF(0, 0));
    auto& panels = a.panels;
    auto& window = a.window;
    auto* target = a.target.get();
    QVERIFY(target);
    int changes = 0;
    panels.watchDrawnRegion(target, [&changes] { ++changes; });
    QVERIFY(a.show());
    QTest::mouseMove(&window, QPoint(5, 190));
    const QRegion closed = panels.drawnRegion(target);
    QVERIFY(!closed.isEmpty());

    // Without a compositor the panel shows only what its cut keeps: a tooltip
    // left out of it was overdrawn by whatever lies beneath. The tip is made
    // at the first hover, after the cut is first watched.
    QTest::mouseMove(&window, QPoint(110, 16));
    auto* loader = target->findChild<QObject*>(QStringLiteral("tipLoader"));
    QVERIFY(loader);
    QTRY_VERIFY_WITH_TIMEOUT(loader->property("item").value<QObject*>(), 30000);
    QObject* tip = loader->property("item").value<QObject*>();
    QTRY_VERIFY_WITH_TIMEOUT(tip->property("visible").toBool(), 30000);
    QTRY_VERIFY(tip->property("width").toReal() > 0);
    const QRect tipFrame = qobject_cast<QQuickItem*>(tip->property("parent").value<QObject*>())
                               ->mapRectToItem(target, QRectF(tip->property("x").toReal(),
                                                                    tip->property("y").toReal(),
                                                                    tip->property("width").toReal(),
                                                                    tip->property("height").toReal()))
                               .toAlignedRect();
    QTRY_VERIFY(changes > 0);
    QTRY_COMPARE(panels.drawnRegion(target), closed + tipFrame);
    QVERIFY(!closed.contains(tipFrame));

    const int before = changes;
    QTest::mouseMove(&window, QPoint(5, 190));
    QTRY_VERIFY_WITH_TIMEOUT(!tip->property("visible").toBool(), 30000);
    QTRY_VERIFY(changes > before);
    QCOMPARE(panels.drawnRegion(target), closed);
}

void UtilityDockViewTest::theNotchPanelLeavesTheDockTooltipsUncovered_data()
{
    QTest::addColumn<bool>("moving");
    QTest::newRow("still silhouette") << false;
    // Its frames reshape the panels above it, the notch's among them.
    QTest::newRow("orbiting comet") << true;
}

void UtilityDockViewTest::theNotchPanelLeavesTheDockTooltipsUncovered()
{
    QFETCH(bool, moving);
    LiveStack live;
    DockFixture dock(twoPages());
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    UtilityDockPanels panels(*dock.state, nullptr);
    MemoryOverlayDesktop desktop;
    desktop.setCompositing(false);
    OverlayWindows overlay(engine, live.clock, &desktop, &live.frames);
    overlay.setDockViews(&panels);

    // A silhouette drawn black over the notch, under the notch's panel.
    DisplayOverlayPlan display = dockedDisplay();
    CompositionArtwork artwork;
    artwork.baseTheme = Theme::find(5);
    if (moving) {
        artwork.layerThemes = {*Theme::find(71)};
        artwork.animate = true;
    }
    artwork.showHardware = true;
    display.composition = artwork;
    display.artworkFrame = QRectF(500, 0, 512, 232);
    overlay.show(OverlayPlan{{display}});
    QQuickWindow* activation = DockedOverlay::activation();
    QVERIFY(activation);
    QTRY_VERIFY(activation->mask().contains(QPoint(111, 16)));
    const QList<QWindow*> artworkWindows = OverlayPanels::artwork(QRect(500, 0, 512, 232));
    QCOMPARE(artworkWindows.size(), 1);
    QWindow* artworkWindow = artworkWindows.front();
    // A few frames of the artwork, each reshaping the panels it lies under
    // as it is drawn.
    const auto frames = [&] {
        if (!moving)
            return true;
        for (int i = 0; i < 4; ++i) {
            const QRegion before = artworkWindow->mask();
            live.clock.advance(std::max(FrameClock::intervalMs, live.frames.interval()));
            if (artworkWindow->mask() == before)
                return false;
        }
        return true;
    };
    QTRY_COMPARE_WITH_TIMEOUT(live.frames.isRunning(), moving, 10'000);
    QVERIFY(frames());

    // Without a compositor the notch's panel shows the artwork's black over
    // the notch, above the open dock: a tooltip of the dock's lying there
    // must stay whole.
    dock->expand("A");
    QQuickWindow* panel = DockedOverlay::dockPanel();
    QQuickItem* view = OverlayPanels::content(panel);
    QVERIFY(panel && view);
    QTRY_VERIFY(view->findChild<QQuickItem*>(QStringLiteral("gestureSurface")));
    QObject* tip = nullptr;
    for (QObject* o : view->findChild<QQuickItem*>(QStringLiteral("gestureSurface"))->findChildren<QObject*>()) {
        if (o->inherits("QQuickToolTip"))
            tip = o;
    }
    QVERIFY(tip);
    QVERIFY(activation->mask().contains(QPoint(111, 16)));
    tip->setProperty("shown", true);
    QTRY_VERIFY(!panels.popupRegion(view).isEmpty());
    const QRect tipFrame =
        panels.popupRegion(view).boundingRect().translated(panel->geometry().topLeft() - activation->geometry().topLeft());
    QVERIFY2(tipFrame.intersects(QRect(QPoint(), activation->size())), qPrintable(QDebug::toString(tipFrame)));
    QTRY_VERIFY(!activation->mask().intersects(tipFrame));
    QVERIFY(frames());
    QVERIFY(!activation->mask().intersects(tipFrame));
    // Elsewhere the notch's panel still shows the artwork's black.
    QVERIFY(!activation->mask().isEmpty());

    // Hidden again, the notch's panel covers the notch as before.
    tip->setProperty("shown", false);
    const QPoint under = tipFrame.intersected(QRect(QPoint(), activation->size())).center();
    QTRY_VERIFY(activation->mask().contains(under));
    QVERIFY(frames());
    QVERIFY(activation->mask().contains(under));
}

void UtilityDockViewTest::openingNeverRebuildsTheOverlay()
{
    DockedOverlay docked(twoPages());
    auto [dock, panels, desktop, overlay] = docked.parts();

    DisplayOverlayPlan display = dockedDisplay();
    overlay.show(OverlayPlan{{display}});
    dock->setResizeHandler("A", [&shown = overlay](bool takes) { shown.setDockTakesPointer("A", takes); });

    // A closed dock is only the notch's panel, which draws the closed notch.
    QQuickWindow* activation = DockedOverlay::activation();
    QVERIFY(activation);
    QVERIFY(!DockedOverlay::dockPanel());
    QCOMPARE(OverlayPanels::all().size(), 1);
    QVERIFY(!activation->flags().testFlag(Qt::WindowTransparentForInput));
    QCOMPARE(activation->size(), QSize(222, 48));
    desktop.setCompositing(false);
    QTRY_VERIFY(activation->mask().contains(QPoint(111, 16)));
    QVERIFY(!activation->mask().contains(QPoint(111, 40)));
    QVERIFY(!activation->mask().contains(QPoint(2, 2)));

    // Its panel and view are made when the dock first opens.
    dock->expand("A");
    QQuickWindow* panel = DockedOverlay::dockPanel();
    QQuickItem* view = OverlayPanels::content(panel);
    QVERIFY(panel && view);
    QVERIFY(panel->isVisible());
    const QRect geometry = panel->geometry();
    QCOMPARE(geometry.size(), QSize(746, 766));
    QVERIFY(!panel->flags().testFlag(Qt::WindowTransparentForInput));
    QVERIFY(view->property("model").value<UtilityDockViewModel*>()->open());
    // The panel's content size is the view's limit.
    QCOMPARE(view->property("model").value<UtilityDockViewModel*>()->widthLimitValue().toDouble(),
             display.dock->maxWidth);
    // Cut to the dock's outline as it grows, never from a width not yet laid out.
    QTRY_VERIFY(panel->mask().contains(QPoint(373, 60)));
    QVERIFY(!panel->mask().contains(QPoint(20, 10)));

    // Closed, it goes from the screen once it has settled.
    dock->collapse("A");
    QVERIFY(panel->flags().testFlag(Qt::WindowTransparentForInput));
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 10000);

    dock->expand("A");
    QCOMPARE(DockedOverlay::dockPanel(), panel);
    QCOMPARE(OverlayPanels::content(panel), view);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->geometry(), geometry);
    QCOMPARE(OverlayPanels::all().size(), 2);

    // A compositor that starts leaves both panels whole.
    desktop.setCompositing(true);
    QVERIFY(panel->mask().isEmpty());
    QVERIFY(activation->mask().isEmpty());
}

void UtilityDockViewTest::aDockLeftClosedGivesItsPanelBack()
{
    DockedOverlay docked({page("One"), page("Two"), page("Three"), page("Four"), page("Five"), page("Six")});
    auto [dock, panels, desktop, overlay] = docked.parts();

    DisplayOverlayPlan display = dockedDisplay();
    overlay.show(OverlayPlan{{display}});

    // The user opens the dock on the fifth page and closes it.
    const QUuid chosen = dock->pages()[4].id;
    dock->expand("A");
    QPointer<QQuickWindow> panel = DockedOverlay::dockPanel();
    QPointer<QQuickItem> view = OverlayPanels::content(panel);
    QVERIFY(panel && view);
    dock->setSelectedPageID(chosen);
    dock->collapse("A");
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 10000);

    // Kept a while for a quick return, then given back; the notch's panel stays.
    docked.clock.advance(19'000);
    QVERIFY(panel && view);
    docked.clock.advance(1'000);
    QTRY_VERIFY(panel.isNull());
    QVERIFY(view.isNull());
    QCOMPARE(OverlayPanels::all().size(), 1);
    QVERIFY(DockedOverlay::activation()->isVisible());

    // Opened again, new views show the page the user left it on.
    dock->expand("A");
    QQuickWindow* again = DockedOverlay::dockPanel();
    QVERIFY(again && again->isVisible());
    auto* model = OverlayPanels::content(again)->property("model").value<UtilityDockViewModel*>();
    QVERIFY(model && model->open());
    QCOMPARE(model->selectedPageID(), UtilityDock::uuidText(chosen));
    QCOMPARE(model->tabPosition(), 4);

    // An open dock keeps its views however long it stays open.
    docked.clock.advance(60'000);
    QCOMPARE(DockedOverlay::dockPanel(), again);
}

// A dock given back is taken apart over later turns of the event loop; the
// user may open it again meanwhile, or quit.
void UtilityDockViewTest::aDockReopenedWhileItsOldPanelGoes()
{
    auto docked = std::make_unique<DockedOverlay>(QList<Page>{page("One"), page("Two")});
    auto [dock, panels, desktop, overlay] = docked->parts();
    overlay.show(OverlayPlan{{dockedDisplay()}});
    // The shown dock's panel, beside one being taken apart.
    const auto shown = []() -> QQuickWindow* {
        for (QWindow* w : OverlayPanels::all()) {
            auto* panel = qobject_cast<QQuickWindow*>(w);
            const QQuickItem* view = OverlayPanels::content(panel);
            if (panel->isVisible() && view
                && QString::fromLatin1(view->metaObject()->className()).startsWith(QLatin1String("UtilityDockView")))
                return panel;
        }
        return nullptr;
    };
    const auto closeAndRelease = [&] {
        dock->collapse("A");
        QTRY_VERIFY(!shown());
        docked->clock.advance(20'000);
    };

    dock->expand("A");
    QPointer<QQuickWindow> old = shown();
    QPointer<QQuickItem> oldView = OverlayPanels::content(old);
    QVERIFY(old && oldView);
    closeAndRelease();
    QVERIFY2(old && oldView, "taken apart in later turns, not the releasing one");
    QVERIFY(!old->isVisible());

    // Opened again at once: new views, whole, while the old ones go.
    dock->expand("A");
    QPointer<QQuickWindow> again = shown();
    QVERIFY(again && again != old);
    QTRY_VERIFY(old.isNull() && oldView.isNull());
    QCOMPARE(DockedOverlay::dockPanel(), again.data());
    QVERIFY(OverlayPanels::content(again)->property("model").value<UtilityDockViewModel*>()->open());

    // Quitting before the event loop took the released panel apart takes it at once.
    QPointer<QQuickItem> againView = OverlayPanels::content(again);
    closeAndRelease();
    QVERIFY(again && againView);
    docked.reset();
    QVERIFY(again.isNull() && againView.isNull());
}

// Where the desktop may stack the two panels its own way, the open dock's
// lies alone over the notch once it shows, and the notch's comes back as the
// dock closes.
void UtilityDockViewTest::theNotchPanelCanGiveWayToTheOpenDock()
{
    DockedOverlay docked(twoPages());
    auto [dock, panels, desktop, overlay] = docked.parts();
    desktop.leaveOpenDockAloneOverNotch(true);
    overlay.show(OverlayPlan{{dockedDisplay()}});
    QQuickWindow* activation = DockedOverlay::activation();
    QVERIFY(activation && activation->isVisible());

    dock->expand("A");
    QQuickWindow* panel = DockedOverlay::dockPanel();
    QVERIFY(panel && panel->isVisible());
    // Until the dock has drawn, the pointer resting on the notch stays on its panel.
    QVERIFY(activation->isVisible());
    QSignalSpy drawn(panel, &QQuickWindow::frameSwapped);
    QTRY_VERIFY_WITH_TIMEOUT(!activation->isVisible(), 10000);
    QVERIFY(!drawn.isEmpty());
    QVERIFY(desktop.keptAbove().contains(panel));

    dock->collapse("A");
    QVERIFY(activation->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 10000);
    QVERIFY(activation->isVisible());
    QCOMPARE(desktop.keptAbove().last(), activation);
}

// Where the desktop tells the panels nothing of another program's drag, the
// relay lies over the notch's panel, and over the dock's while it is open:
// over the closed dock's place it would take drags meant for the windows there.
void UtilityDockViewTest::anotherProgramsDragIsRelayedToTheShownPanels()
{
    DockedOverlay docked(twoPages());
    auto [dock, panels, desktop, overlay] = docked.parts();
    desktop.leaveOpenDockAloneOverNotch(true);
    MemoryDragRelay& relay = desktop.relayDrags(docked.clock);
    overlay.show(OverlayPlan{{dockedDisplay()}});
    QQuickWindow* activation = DockedOverlay::activation();
    QVERIFY(activation);
    relay.startDrag();
    QCOMPARE(relay.shown().size(), 1);
    QWindow* over = relay.shown().front();
    QCOMPARE(over->geometry(), activation->geometry());

    dock->expand("A");
    QQuickWindow* panel = DockedOverlay::dockPanel();
    QVERIFY(panel && panel->isVisible());
    // The window over the notch keeps its corner.
    QRegion covered;
    for (const QWindow* w : relay.shown())
        covered += w->geometry();
    QCOMPARE(covered, QRegion(panel->geometry()));
    QCOMPARE(over->geometry().topLeft(), activation->geometry().topLeft());
    // A drag over the open dock's page reaches the dock's panel there.
    QList<QPoint> heard;
    EventRecorder recorder(panel, QEvent::DragEnter, [&](QEvent* e) {
        heard << static_cast<QDropEvent*>(e)->position().toPoint();
    });
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/report.txt"))});
    const QPoint onPage(373, 300);
    const QPoint global = panel->geometry().topLeft() + onPage;
    QWindow* beneath = nullptr;
    for (QWindow* w : relay.shown()) {
        if (w->geometry().contains(global))
            beneath = w;
    }
    QVERIFY(beneath);
    QDragEnterEvent enter(global - beneath->geometry().topLeft(), Qt::CopyAction, &file, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(beneath, &enter);
    QCOMPARE(heard, QList<QPoint>{onPage});

    dock->collapse("A");
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 10000);
    QCOMPARE(relay.shown(), QList<QWindow*>{over});
    QCOMPARE(over->geometry(), activation->geometry());
}

void UtilityDockViewTest::titleAreaTurnsEventsIntoGestures()
{
    View v({page("One"), page("Two"), page("Three")});
    const auto selected = [&v] { return v.selectedPageIndex(); };
    v.state->expand("A");
    QTRY_VERIFY(v.find("gestureSurface"));
    QQuickItem* surface = v.find("gestureSurface");
    QTRY_VERIFY(surface->width() > 100);
    QCOMPARE(surface->height(), 36.0);

    // A trackpad swipe to the left: the next page, once however far it goes.
    v.scroll(surface, Qt::ScrollBegin, {}, {});
    for (int i = 0; i < 4; ++i)
        v.scroll(surface, Qt::ScrollUpdate, {-15, 0}, {-30, 0});
    v.scroll(surface, Qt::ScrollEnd, {}, {});
    QCOMPARE(selected(), 1);
    // The glide after it changes nothing.
    for (int i = 0; i < 4; ++i)
        v.scroll(surface, Qt::ScrollMomentum, {-40, 0}, {-80, 0});
    QCOMPARE(selected(), 1);

    // Plain wheel steps to the right: back one page after seven steps, once per burst.
    for (int i = 0; i < 6; ++i)
        v.scroll(surface, Qt::NoScrollPhase, {}, {120, 0});
    QCOMPARE(selected(), 1);
    v.scroll(surface, Qt::NoScrollPhase, {}, {120, 0});
    QCOMPARE(selected(), 0);
    v.clock.advance(300);
    for (int i = 0; i < 7; ++i)
        v.scroll(surface, Qt::NoScrollPhase, {}, {-120, 0});
    QCOMPARE(selected(), 1);

    // A drag of the header upwards closes the dock.
    const QPoint centre = v.centreOf(surface).toPoint();
    QTest::mousePress(v.window.get(), Qt::LeftButton, {}, centre);
    QTest::mouseMove(v.window.get(), centre + QPoint(2, -20));
    QTest::mouseRelease(v.window.get(), Qt::LeftButton, {}, centre + QPoint(2, -40));
    QVERIFY(!v.state->isExpanded("A"));

    // A double click opens the gallery and closes the dock.
    v.state->expand("A");
    QTRY_VERIFY(v.find("gestureSurface"));
    QSignalSpy gallery(&AppNotifications::shared(), &AppNotifications::openGallery);
    QTest::mouseDClick(v.window.get(), Qt::LeftButton, {}, centre);
    QCOMPARE(gallery.size(), 1);
    QVERIFY(!v.state->isExpanded("A"));
}

void UtilityDockViewTest::gestureSurfaceFollowsTheSettingsAndEditing()
{
    View v;
    v.state->expand("A");
    QTRY_VERIFY(v.find("gestureSurface"));
    QQuickItem* titleBlock = v.find("titleBlock");
    QVERIFY(titleBlock);
    QSignalSpy gallery(&AppNotifications::shared(), &AppNotifications::openGallery);

    // Switched off on the settings page: gone from every open dock at once.
    v.defaults.setBool("dockGesturesEnabled", false);
    QTRY_VERIFY(!v.find("gestureSurface"));
    QTest::mouseDClick(v.window.get(), Qt::LeftButton, {}, v.centreOf(titleBlock).toPoint());
    v.scroll(titleBlock, Qt::ScrollBegin, {}, {});
    v.scroll(titleBlock, Qt::ScrollUpdate, {-60, 0}, {-120, 0});
    QCOMPARE(gallery.size(), 0);
    QVERIFY(v.state->isExpanded("A"));
    QCOMPARE(v.state->selectedPageID(), v.state->pages().at(0).id);

    v.defaults.setBool("dockGesturesEnabled", true);
    QTRY_VERIFY(v.find("gestureSurface"));
    v.root->setProperty("editMode", true);
    QTRY_VERIFY(!v.find("gestureSurface"));
}

QTEST_MAIN(UtilityDockViewTest)
#include "UtilityDockViewTest.moc"
