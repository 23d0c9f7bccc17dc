// The dock studio drawn offscreen: both page layouts, the stage's scaling,
// the overflow alert, the settings sheet, the tab name field and the
// studio's gating of its live parts on being seen.

#include "AppModelFixture.h"
#include "DockFixtures.h"
#include "DockStudioModel.h"
#include "QmlViewHost.h"
#include "QmlWarnings.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// A statically linked QML module is registered only when its plugin is imported by name, so the
// modules are named here; one left out could not be found when the page loads.
Q_IMPORT_QML_PLUGIN(Zorvane_StudioPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_DockPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ResourcesPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_AppPlugin)

namespace {
const QUrl studioUrl(QStringLiteral("qrc:/Zorvane/Studio/DockStudioView.qml"));

// The titles, the order and the widget counts are fixed points for the tests: Focus comes first in
// Today, Music holds one widget, Tools holds none. The three half widgets in Today plus the three
// that raiseNarrowNotice adds make the six that overflow a narrower dock.
QList<Page> sampleTabs()
{
    return {page("Today", {widget(Tab::Focus, WidgetSize::Half), widget(Tab::Calendar, WidgetSize::Half),
                           widget(Tab::MonthDots, WidgetSize::Half)},
                 "calendar"),
            page("Music", {widget(Tab::Playback, WidgetSize::Half)}, "play.fill"), page("Tools")};
}
} // namespace

class DockStudioViewTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void layouts_data();
    void layouts();
    void overflowAlert();
    void escapeCancelsTheAlert();
    void settingsSheet();
    void typingRenamesOnlyTheTabEdited();
    void clicksOnChipsAndTiles();
    void selectedChipIsShownWhole();
    void livePartsRunOnlyWhileSeen();
    void dragsCarryAPicture_data();
    void dragsCarryAPicture();

private:
    // Every test calls this first, since the lookups below go through the root it creates. False
    // means that the load failed, with the error logged, or that the window was not exposed in
    // time.
    bool load(QSize size, bool show = true);
    // Refuses a narrower dock for a crowded tab; the alert, not yet shown.
    QObject* raiseNarrowNotice();
    // A picture of the whole window, sheets included, once the dock has settled.
    void render(const QString& name);
    DockStudioModel* studio() const { return m_host->root->property("studio").value<DockStudioModel*>(); }
    QObject* object(const QString& name) const { return m_host->root->findChild<QObject*>(name); }
    QQuickItem* item(const QString& name) const { return findItem(m_host->root.get(), name); }

    // QtTest runs all test functions on one object, so init() and cleanup() rebuild what is held
    // by pointer for each test and data row, while the three plain Memory members below keep their
    // contents from one test to the next. LiveState is built on those three and on the dock's
    // clock, so they have to outlive it.
    std::unique_ptr<Fixture> m_app;
    std::unique_ptr<DockFixture> m_dock;
    MemoryDefaults m_liveDefaults;
    MemoryPowerSource m_power;
    MemoryMetricSource m_metrics;
    std::unique_ptr<LiveState> m_live;
    std::unique_ptr<QmlViewHost> m_host;
};

void DockStudioViewTest::init()
{
    failOnQmlWarnings();
    m_app = std::make_unique<Fixture>();
    m_app->start();
    m_dock = std::make_unique<DockFixture>(sampleTabs(), DockWidth::Wide);
    // The dock's own cards reach the live data and the dock through the shared ones.
    m_live = std::make_unique<LiveState>(m_liveDefaults, m_dock->clock, m_power, m_metrics, true);
    LiveState::setShared(m_live.get());
    UtilityDockState::setShared(m_dock->state.get());
    m_host = std::make_unique<QmlViewHost>();
}

// Takes things down in the reverse order of init(): the page goes first because its bindings read
// the models, then the shared pointers are cleared while their targets still exist, and the live
// state goes before the dock whose clock it was given.
void DockStudioViewTest::cleanup()
{
    m_host.reset();
    UtilityDockState::setShared(nullptr);
    LiveState::setShared(nullptr);
    m_live.reset();
    m_dock.reset();
    m_app.reset();
}

bool DockStudioViewTest::load(QSize size, bool show)
{
    const QString error = m_host->load(studioUrl,
                                       {{"appModel", QVariant::fromValue<QObject*>(m_app->model.get())},
                                        {"dock", QVariant::fromValue<QObject*>(m_dock->state.get())}},
                                       size);
    if (!error.isEmpty()) {
        qWarning().noquote() << error;
        return false;
    }
    if (show) {
        m_host->window.show();
        return QTest::qWaitForWindowExposed(&m_host->window);
    }
    return true;
}

// The rows sit on both sides of the switch: 900 by 520 still gives the wide layout, while 899 wide
// or 519 high, one pixel less in one direction, gives the narrow one. The short row is 1180 wide,
// so the height alone must be enough to change the layout.
void DockStudioViewTest::layouts_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("picture");
    QTest::newRow("wide") << QSize(1180, 780) << "wideLayout" << "studio-wide";
    QTest::newRow("just wide enough") << QSize(900, 520) << "wideLayout" << "studio-smallest-wide";
    QTest::newRow("narrow") << QSize(899, 700) << "narrowLayout" << "studio-narrow";
    QTest::newRow("short") << QSize(1180, 519) << "narrowLayout" << "studio-short";
}

void DockStudioViewTest::layouts()
{
    QFETCH(QSize, size);
    QFETCH(QString, layout);
    QFETCH(QString, picture);
    QVERIFY(load(size));
    QVERIFY(item(layout));
    QVERIFY(!item(layout == "wideLayout" ? "narrowLayout" : "wideLayout"));
    QQuickItem* stage = item("stage");
    QQuickItem* holder = item("stageHolder");
    QVERIFY(stage && holder);
    QCOMPARE(stage->width(), studio()->stageWidth());
    QCOMPARE(stage->height(), studio()->previewStageHeight());
    if (layout == "wideLayout") {
        // The stage fits its column, shrunk uniformly and never enlarged.
        QVERIFY(stage->scale() <= 1);
        QVERIFY(stage->width() * stage->scale() <= holder->width() + 0.5);
        QVERIFY(stage->height() * stage->scale() <= holder->height() + 0.5);
        QCOMPARE(item("previewColumn")->width(), studio()->previewColumnWidth(size.width()));
    } else {
        QCOMPARE(stage->scale(), 1.0);
    }
    // The library names the selected tab and offers every placeable kind.
    QCOMPARE(item("libraryTitle")->property("text").toString(), "Add to Today");
    for (const QString kind : {"playback", "charging", "calendar", "monthDots", "yearDots", "reminders", "focus",
                               "power", "codexUsage", "claudeUsage", "mirror", "shelf"})
        QVERIFY2(item("libraryTile_" + kind), qPrintable(kind));
    QVERIFY(!item("libraryTile_sizing"));
    QCOMPARE(m_host->visible("tabChip").size(), 3);
    render(picture);
}

// The check macros return from this helper only, not from the test that called it; a failure here
// is recorded, but the caller runs on.
void DockStudioViewTest::render(const QString& name)
{
    // Without the variable nothing is drawn and the waits below are skipped too, so a normal run
    // spends no time here.
    if (qEnvironmentVariableIsEmpty("ZORVANE_RENDER_DIR"))
        return;
    QQuickItem* dock = item("previewDock");
    QVERIFY(dock);
    const auto* model = dock->property("model").value<QObject*>();
    QTRY_COMPARE(dock->property("shapeWidth").toDouble(), model->property("openWidth").toDouble());
    QTRY_COMPARE(dock->property("shapeHeight").toDouble(), model->property("openHeight").toDouble());
    QVERIFY(savePictureIfAsked("ZORVANE_RENDER_DIR", name, m_host->window.grabWindow()));
}

QObject* DockStudioViewTest::raiseNarrowNotice()
{
    // Six widgets do not fit two rows of two.
    for (int i = 0; i < 3; ++i)
        m_dock->state->addWidget(Tab::Focus, m_dock->state->selectedPageID());
    QObject* alert = object("overflowAlert");
    // The order of these conditions matters: the narrower width is asked for only once the alert
    // is known to exist and to be hidden. setDockWidth has to return false, meaning the width was
    // refused; if it is accepted, or the alert is missing or open already, the caller gets null.
    if (!alert || alert->property("visible").toBool() || studio()->setDockWidth(0))
        return nullptr;
    return alert;
}

void DockStudioViewTest::overflowAlert()
{
    QVERIFY(load(QSize(1180, 780)));
    QObject* alert = raiseNarrowNotice();
    QVERIFY(alert);
    QTRY_VERIFY(alert->property("visible").toBool());
    QObject* action = object("overflowAction");
    QVERIFY(action);
    QCOMPARE(action->property("text").toString(), "Split into tabs");
    QCOMPARE(object("overflowMessage")->property("text").toString(), UtilityDockState::narrowNotice);
    render("studio-alert");
    // Emits the button's signal directly, with no pointer involved, so the test does not depend on
    // where the alert is placed.
    QVERIFY(QMetaObject::invokeMethod(action, "clicked"));
    QTRY_VERIFY(!alert->property("visible").toBool());
    QCOMPARE(m_dock->state->dockWidth(), DockWidth::Standard);
    // Today's six widgets at four to a tab need two tabs, so the three sample tabs become four.
    // The width that was refused before is now in force.
    QCOMPARE(m_dock->state->pages().size(), 4);
    QVERIFY(!m_dock->state->layoutNotice());
}

void DockStudioViewTest::escapeCancelsTheAlert()
{
    QVERIFY(load(QSize(1180, 780)));
    QObject* alert = raiseNarrowNotice();
    QVERIFY(alert);
    QTRY_VERIFY(alert->property("visible").toBool());
    // Read after the refusal, so this is the width the dock still has while the alert is open;
    // cancelling must leave it and the three tabs as they are.
    const DockWidth width = m_dock->state->dockWidth();
    QTest::keyClick(&m_host->window, Qt::Key_Escape);
    QTRY_VERIFY(!alert->property("visible").toBool());
    QVERIFY(!m_dock->state->layoutNotice());
    QVERIFY(!m_dock->state->pendingOverflow());
    QCOMPARE(m_dock->state->dockWidth(), width);
    QCOMPARE(m_dock->state->pages().size(), 3);
}

void DockStudioViewTest::settingsSheet()
{
    QVERIFY(load(QSize(1180, 780)));
    QObject* sheet = object("settingsSheet");
    QVERIFY(sheet);
    QVERIFY(!sheet->property("visible").toBool());
    const QUuid focus = m_dock->state->selectedPage().widgets.first().id;
    studio()->callbacks()->configureWidget(UtilityDock::uuidText(focus));
    QTRY_VERIFY(sheet->property("visible").toBool());
    QCOMPARE(sheet->property("width").toDouble(), 620.0);
    QCOMPARE(sheet->property("height").toDouble(), 580.0);
    render("studio-settings-sheet");
    // Escape is the sheet's system dismissal.
    QTest::keyClick(&m_host->window, Qt::Key_Escape);
    QTRY_VERIFY(!sheet->property("visible").toBool());
    // Closing has to empty the model's id as well, not just hide the sheet, or the studio would
    // still count the widget as being configured.
    QCOMPARE(studio()->settingsWidgetID(), QString());
}

void DockStudioViewTest::typingRenamesOnlyTheTabEdited()
{
    QVERIFY(load(QSize(1180, 780)));
    auto* field = qobject_cast<QQuickItem*>(item("pageNameField"));
    QVERIFY(field);
    QCOMPARE(field->property("text").toString(), "Today");
    field->forceActiveFocus();
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keyClick(&m_host->window, Qt::Key_End);
    QTest::keyClick(&m_host->window, '!');
    QCOMPARE(m_dock->state->pages().at(0).title, "Today!");
    // Switching tabs refills the field and renames nothing.
    const QByteArray layout = *m_dock->defaults.dataValue(UtilityDockState::layoutKey);
    studio()->selectPage(UtilityDock::uuidText(m_dock->state->pages().at(1).id));
    QCOMPARE(field->property("text").toString(), "Music");
    studio()->selectPage(UtilityDock::uuidText(m_dock->state->pages().at(2).id));
    QCOMPARE(field->property("text").toString(), "Tools");
    // Compares the stored bytes, so even a write that left the titles alone but changed something
    // else in the layout would show.
    QCOMPARE(*m_dock->defaults.dataValue(UtilityDockState::layoutKey), layout);
    QCOMPARE(m_dock->state->pages().at(0).title, "Today!");
    QCOMPARE(m_dock->state->pages().at(1).title, "Music");
    // Typing now renames the tab shown.
    QTest::keyClick(&m_host->window, 's');
    // The field is not focused again, so it has to keep its focus through both switches.
    QCOMPARE(m_dock->state->pages().at(2).title, "Toolss");
}

void DockStudioViewTest::selectedChipIsShownWhole()
{
    QVERIFY(load(QSize(1180, 780)));
    QQuickItem* strip = item("tabStrip");
    QVERIFY(strip);
    // Maps the selected chip into the strip's own coordinates, where the visible part runs from 0
    // to the strip's width. No selected chip counts as a failure. The chips are looked up anew on
    // every call because they do not survive a change of tabs.
    const auto shownWhole = [&] {
        for (QQuickItem* chip : m_host->visible("tabChip")) {
            if (!chip->property("selected").toBool())
                continue;
            const QRectF frame = chip->mapRectToItem(strip, QRectF(0, 0, chip->width(), chip->height()));
            return frame.left() >= -0.5 && frame.right() <= strip->width() + 0.5;
        }
        return false;
    };
    // New tabs until the strip overflows.
    for (int i = 0; i < 6; ++i) {
        const qsizetype before = m_dock->state->pages().size();
        studio()->addPage();
        QTRY_COMPARE(m_host->visible("tabChip").size(), before + 1);
    }
    QTRY_VERIFY(strip->property("contentWidth").toDouble() >= strip->width() + 100);
    // The last one, past the right edge, is selected: the strip scrolls to it.
    studio()->selectPage(UtilityDock::uuidText(m_dock->state->pages().last().id));
    QTRY_VERIFY(strip->property("contentX").toDouble() > 0);
    QVERIFY(shownWhole());
    // Back to the first: the strip scrolls back.
    studio()->selectPage(UtilityDock::uuidText(m_dock->state->pages().at(0).id));
    QTRY_COMPARE(strip->property("contentX").toDouble(), 0.0);
    QVERIFY(shownWhole());
    // A click on the chip cut by the right edge scrolls it into view.
    QQuickItem* cut = nullptr;
    QRectF cutFrame;
    for (QQuickItem* chip : m_host->visible("tabChip")) {
        const QRectF frame = chip->mapRectToItem(strip, QRectF(0, 0, chip->width(), chip->height()));
        // Cut means starting more than 2 pixels inside the right edge and ending more than 2
        // pixels beyond it. In a strip 600 wide, a chip from 560 to 680 qualifies; one ending at
        // 601 does not.
        if (frame.left() < strip->width() - 2 && frame.right() > strip->width() + 2) {
            cut = chip;
            cutFrame = frame;
        }
    }
    QVERIFY(cut);
    // Halfway between the chip's left edge and the strip's right edge, so the click lands on the
    // part that can be seen. For a chip from 560 to 680 in a strip 600 wide that is 580; the
    // chip's own middle, 620, lies outside the strip.
    const QPointF inView((cutFrame.left() + strip->width()) / 2, cutFrame.center().y());
    // The id is taken before the click because the rebuilt chips leave the old item's pointer
    // unusable.
    const QString cutPage = cut->property("modelData").toMap().value("id").toString();
    QTest::mouseClick(&m_host->window, Qt::LeftButton, {}, strip->mapToScene(inView).toPoint());
    // The chips are built afresh on every change of the tabs.
    QTRY_COMPARE(UtilityDock::uuidText(m_dock->state->selectedPageID()), cutPage);
    QTRY_VERIFY(shownWhole());
}

void DockStudioViewTest::clicksOnChipsAndTiles()
{
    QVERIFY(load(QSize(1180, 780)));
    // Clicks the middle of the item in window coordinates. QVERIFY inside the lambda leaves only
    // the lambda, so a null target skips the click and is recorded as a failure.
    const auto click = [this](QQuickItem* target) {
        QVERIFY(target);
        QTest::mouseClick(&m_host->window, Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    };
    // A chip selects its tab.
    const QList<QQuickItem*> chips = m_host->visible("tabChip");
    QCOMPARE(chips.size(), 3);
    click(chips.at(1));
    QTRY_COMPARE(m_dock->state->selectedPageID(), m_dock->state->pages().at(1).id);
    QCOMPARE(item("libraryTitle")->property("text").toString(), "Add to Music");
    QQuickItem* tile = item("libraryTile_charging");
    QVERIFY(tile);
    QCOMPARE(tile->property("help").toString(), "Add Charging to Music");
    // A tile adds its kind to the selected tab and selects the new widget.
    click(tile);
    QTRY_COMPARE(m_dock->state->selectedPage().widgets.size(), 2);
    const UtilityDock::Widget added = m_dock->state->selectedPage().widgets.last();
    QCOMPARE(added.kind, Tab::Charging);
    QCOMPARE(studio()->selectedWidgetID(), UtilityDock::uuidText(added.id));
    // Renaming the tab renames the library's header and help at once.
    studio()->editPageName("Sound");
    // The tile is the one found before the click, so it has to stay alive and update in place; it
    // is not looked up again.
    QCOMPARE(item("libraryTitle")->property("text").toString(), "Add to Sound");
    QCOMPARE(tile->property("help").toString(), "Add Charging to Sound");
}

void DockStudioViewTest::livePartsRunOnlyWhileSeen()
{
    QVERIFY(load(QSize(1180, 780), false));
    QQuickItem* dock = item("previewDock");
    QVERIFY(dock);
    // Not on screen: the live dock is hidden, so none of its cards count as visible.
    QVERIFY(!m_host->root->property("onScreen").toBool());
    QVERIFY(!dock->isVisible());
    m_host->window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_host->window));
    QTRY_VERIFY(m_host->root->property("onScreen").toBool());
    QVERIFY(dock->isVisible());
    m_host->window.showMinimized();
    QTRY_VERIFY(!m_host->root->property("onScreen").toBool());
    QVERIFY(!dock->isVisible());
}

void DockStudioViewTest::dragsCarryAPicture_data()
{
    QTest::addColumn<QString>("name");
    // Where the drag source sits: in the item itself or beside it.
    QTest::addColumn<bool>("beside");
    QTest::newRow("library tile") << "libraryTile_charging" << false;
    QTest::newRow("tab chip") << "tabChip" << false;
    QTest::newRow("placed widget") << "selectTile" << true;
}

void DockStudioViewTest::dragsCarryAPicture()
{
    QFETCH(QString, name);
    QFETCH(bool, beside);
    QVERIFY(load(QSize(1180, 780)));
    QTRY_VERIFY(!m_host->visible(name).isEmpty());
    QQuickItem* target = m_host->visible(name).first();
    // A placed widget's drag source is not inside its tile but under the same parent, so the
    // search starts one level up there.
    QQuickItem* owner = beside ? target->parentItem() : target;
    auto* source = owner->findChild<QQuickItem*>("dragSource");
    QVERIFY(source);
    auto* carrier = source->findChild<QObject*>("dragCarrier");
    QVERIFY(carrier);
    // Drag is an attached property, which a plain property() call cannot read; QQmlProperty
    // resolves the name with the help of the carrier's QML context.
    const auto shown = [carrier] {
        return QQmlProperty(carrier, "Drag.imageSource", qmlContext(carrier)).read().toUrl();
    };
    // Without a picture the drag shows nothing but the pointer; it is taken
    // while the pointer rests over the item, before any drag can start.
    QVERIFY(shown().isEmpty());
    QTest::mouseMove(&m_host->window, target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    QTRY_VERIFY(!shown().isEmpty());
}

QTEST_MAIN(DockStudioViewTest)
#include "DockStudioViewTest.moc"
