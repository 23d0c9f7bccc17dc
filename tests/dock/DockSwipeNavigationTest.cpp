// Swipes and double clicks in the open dock's title area: the direction rule,
// the scroll-event recognizer fed with event sequences, the actions they run
// on a dock, and the gesture settings with their page.

#include "AppNotifications.h"
#include "DockFixtures.h"
#include "DockSwipeNavigation.h"
#include "QmlViewHost.h"
#include "UtilityDockViewModel.h"
#include "QmlWarnings.h"

#include <QQmlEngine>
#include <QScopeGuard>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Table-driven tests lead from plain arithmetic on a translation up to a loaded settings page.
// Directions and actions travel through the tables as their raw strings, the same strings the
// defaults store holds, so a row reads like a stored setting. The recognizer tests need no dock.
// The action tests build a fresh dock with its model for each row, store the settings first, then
// make one gesture and compare page, open state and gallery requests. The settings tests run
// against a store in memory, except for one that writes a file and reads it back through a second
// store.
Q_IMPORT_QML_PLUGIN(Zorvane_DockPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ResourcesPlugin)

Q_DECLARE_METATYPE(DockScrollEvent)

namespace {
using Events = QList<DockScrollEvent>;

// Searches the four directions for the one whose raw value equals the name, so the tables use the
// same spelling as the program. An unknown name gives nullopt, which the caller turns into a test
// failure.
std::optional<DockSwipeDirection> directionNamed(const QString& name)
{
    for (const auto direction :
         {DockSwipeDirection::Left, DockSwipeDirection::Right, DockSwipeDirection::Up, DockSwipeDirection::Down}) {
        if (DockGestures::rawValue(direction) == name)
            return direction;
    }
    return std::nullopt;
}

// Fields are filled by position: phase, pixel delta, angle delta, inverted flag, time in
// milliseconds. A begin carries no movement, so the first pad() after it supplies the first points
// of the sum.
DockScrollEvent began()
{
    return {Qt::ScrollBegin, {}, {}, false, 0};
}

// A trackpad's move: pixels, with the angle a platform derives from them.
DockScrollEvent pad(double dx, double dy)
{
    return {Qt::ScrollUpdate, QPointF(dx, dy), QPointF(dx, dy) * 2, false, 0};
}

// The end carries no movement either, so a row's total comes from its pad() events alone.
DockScrollEvent ended()
{
    return {Qt::ScrollEnd, {}, {}, false, 0};
}

// Carries real deltas, like pad(), so that only the phase tells the two apart. A row with momentum
// would fire if the recognizer added these up.
DockScrollEvent momentum(double dx, double dy)
{
    return {Qt::ScrollMomentum, QPointF(dx, dy), QPointF(dx, dy) * 2, false, 0};
}

// A classic wheel: whole steps of 120, no pixels, no phase.
DockScrollEvent wheel(int stepsX, int stepsY, qint64 atMs)
{
    // Only wheel events here carry a meaningful time: with no phase to mark a start or an end, the
    // pause between steps is what separates one burst from the next.
    return {Qt::NoScrollPhase, {}, QPointF(120 * stepsX, 120 * stepsY), false, atMs};
}

// Takes the event by value and marks the copy. The deltas keep their sign, so undoing the
// inversion is left to the recognizer under test.
DockScrollEvent invertedFromDevice(DockScrollEvent e)
{
    e.inverted = true;
    return e;
}

// One step of the wheel every 10 ms from a starting time.
Events burst(int steps, qint64 fromMs, int stepX = -1, int stepY = 0)
{
    // Step i happens at fromMs + 10 * i, so burst(7, 0) runs from 0 to 60 ms and its last event
    // has index 6. The defaults make a leftward burst.
    Events out;
    for (int i = 0; i < steps; ++i)
        out << wheel(stepX, stepY, fromMs + 10 * i);
    return out;
}

// Three pages, the dock of display "A".
struct GestureDock : DockFixture {
    // Destroyed before the DockFixture base, so the state whose raw pointer it was given outlives
    // it.
    UtilityDockViewModel model;

    // The state expands per display, so the ID set here has to match the "A" that a test passes to
    // expand(). Otherwise the model would look at another display's dock.
    GestureDock() : DockFixture({page("One"), page("Two"), page("Three")})
    {
        model.setState(state.get());
        model.setDisplayID(QStringLiteral("A"));
    }
};
} // namespace

// Qt Test runs each slot once per row of the slot with the same name and a _data suffix. Slots
// without such a partner run once.
class DockSwipeNavigationTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each data row as well as before each plain test.
    void init() { failOnQmlWarnings(); }
    void recognizer_data();
    void recognizer();
    void scrollSequences_data();
    void scrollSequences();
    void gesturesRunTheirActions_data();
    void gesturesRunTheirActions();
    void storedActionsFallBackPerRow_data();
    void storedActionsFallBackPerRow();
    void settingsRoundTripThroughTheStore();
    void settingsPageStoresWhatIsPicked();
};

// Translations here have y pointing up, and an empty expected string means no direction. The rows
// sit on both sides of two limits: the threshold, which counts as reached when equal, and the
// ratio of 1.25 between the larger and the smaller component.
void DockSwipeNavigationTest::recognizer_data()
{
    QTest::addColumn<QPointF>("translation");
    QTest::addColumn<double>("threshold");
    QTest::addColumn<QString>("expected");
    QTest::newRow("27 left is short") << QPointF(-27, 0) << 28.0 << "";
    QTest::newRow("28 left") << QPointF(-28, 0) << 28.0 << "left";
    QTest::newRow("right") << QPointF(40, 3) << 28.0 << "right";
    QTest::newRow("up is positive") << QPointF(2, 30) << 28.0 << "up";
    QTest::newRow("down") << QPointF(-2, -30) << 28.0 << "down";
    // Both components pass 28, but 30 / 25 is 1.2 and so below 1.25.
    QTest::newRow("30 by 25 is diagonal") << QPointF(30, 25) << 28.0 << "";
    // 28 * 1.25 is exactly 35, also in floating point, so this row pins down that equality is
    // enough.
    QTest::newRow("exactly 1.25 times wins") << QPointF(35, -28) << 28.0 << "right";
    QTest::newRow("vertical at exactly 1.25 times") << QPointF(-28, -35) << 28.0 << "down";
    // A drag uses a longer threshold than a scroll, 36 instead of 28. The same function takes
    // both.
    QTest::newRow("drag of 36 up") << QPointF(0, 36) << 36.0 << "up";
    QTest::newRow("drag of 35 up") << QPointF(0, 35) << 36.0 << "";
    // Comparisons with NaN are false, so a check written the wrong way round could let this
    // through as a direction.
    QTest::newRow("not a number") << QPointF(qQNaN(), 0) << 28.0 << "";
}

void DockSwipeNavigationTest::recognizer()
{
    QFETCH(QPointF, translation);
    QFETCH(double, threshold);
    QFETCH(QString, expected);
    const auto direction = DockSwipeRecognizer::direction(translation, threshold);
    // No direction becomes a null QString, which compares equal to the empty string in the table.
    QCOMPARE(direction ? DockGestures::rawValue(*direction) : QString(), expected);
}

// Indexes count from zero and include the begin, end and momentum events, so a row pins down the
// exact event that fires and not just the direction.
void DockSwipeNavigationTest::scrollSequences_data()
{
    QTest::addColumn<Events>("events");
    // "index:direction" for every event that fired.
    QTest::addColumn<QStringList>("fired");

    // The sum runs -10, -20, -27, -28, and index 4 is the event that reaches 28. The later -60 and
    // the 90 upward would each be enough alone, but the gesture is already spent.
    QTest::newRow("trackpad left fires at 28 and only once")
        << Events{began(), pad(-10, 0), pad(-10, 0), pad(-7, 0), pad(-1, 0), pad(-60, 0), pad(0, 90), ended()}
        << QStringList{"4:left"};
    QTest::newRow("trackpad right") << Events{began(), pad(12, 1), pad(16, 0), ended()} << QStringList{"2:right"};
    QTest::newRow("trackpad up") << Events{began(), pad(0, 28), ended()} << QStringList{"1:up"};
    QTest::newRow("trackpad down") << Events{began(), pad(3, -30), ended()} << QStringList{"1:down"};
    QTest::newRow("27 points stay silent") << Events{began(), pad(-27, 0), ended()} << QStringList{};
    // The sums are (30, 25), (31, 25) and (32.25, 25), with ratios 1.2, 1.24 and 1.29. Only the
    // last passes 1.25, so a refused diagonal stays open and can still fire later.
    QTest::newRow("diagonal refused until one axis dominates")
        << Events{began(), pad(30, 25), pad(1, 0), pad(1.25, 0), ended()} << QStringList{"3:right"};
    QTest::newRow("each gesture fires once")
        << Events{began(), pad(-30, 0), ended(), began(), pad(30, 0), ended()} << QStringList{"1:left", "4:right"};
    // No end comes between the two, so begin itself has to clear both the sum and the mark that
    // this gesture has fired.
    QTest::newRow("a new begin starts afresh")
        << Events{began(), pad(-30, 0), began(), pad(-30, 0)} << QStringList{"1:left", "3:left"};
    // Carried over, the two moves would add up to -40 and fire.
    QTest::newRow("an end clears the movement")
        << Events{began(), pad(-20, 0), ended(), began(), pad(-20, 0), ended()} << QStringList{};
    // Each momentum event alone is beyond 28, so silence shows that they are ignored and not
    // merely too small.
    QTest::newRow("momentum after lifting never fires")
        << Events{began(), pad(-20, 0), ended(), momentum(-40, 0), momentum(-80, 0), ended()} << QStringList{};
    // Counted together, -40 and -20 would pass the threshold. The finger's own 20 points do not.
    QTest::newRow("momentum adds nothing to a gesture")
        << Events{began(), momentum(-40, 0), pad(-20, 0), ended()} << QStringList{};
    // The angle would be far more than enough, while the 20 pixels fall short. Falling back to the
    // angle is for events without pixels.
    QTest::newRow("pixel deltas are used when given")
        << Events{began(), DockScrollEvent{Qt::ScrollUpdate, QPointF(-20, 0), QPointF(-2400, 0), false, 0}}
        << QStringList{};
    // The flip turns -28 into 28, thus right, and 28 upward into down. The second gesture starts
    // at index 3, so its move is index 4.
    QTest::newRow("inverted trackpad flips both components")
        << Events{began(), invertedFromDevice(pad(-28, 0)), ended(), began(), invertedFromDevice(pad(0, 28))}
        << QStringList{"1:right", "4:down"};

    // This row and the next fix the limit between six and seven steps, that is, above 720 and at
    // most 840 angle units.
    QTest::newRow("wheel fires at the seventh step") << burst(7, 0) << QStringList{"6:left"};
    QTest::newRow("six wheel steps are not enough") << burst(6, 0) << QStringList{};
    QTest::newRow("one burst fires once") << burst(12, 0) << QStringList{"6:left"};
    // The first burst ends at 60 ms and the second starts at 300, a gap of 240 ms. The second then
    // needs its own seven steps, so it fires at index 7 + 6 = 13.
    QTest::newRow("bursts 0.24 s apart fire twice") << burst(7, 0) + burst(7, 300) << QStringList{"6:left", "13:left"};
    // Four steps end at 30 ms and the next comes at 230. The gap of 200 ms keeps the sum, so the
    // seventh step overall fires.
    QTest::newRow("a pause of 0.2 s keeps the burst") << burst(4, 0) + burst(3, 230) << QStringList{"6:left"};
    // From 30 to 260 ms is 230 ms, which starts a new sum with only three steps in it. The cutoff
    // thus lies between 200 and 230 ms.
    QTest::newRow("a pause of 0.23 s ends the burst") << burst(4, 0) + burst(3, 260) << QStringList{};
    QTest::newRow("wheel up") << burst(7, 0, 0, 1) << QStringList{"6:up"};
    // One event may carry several steps: seven at once fire at index 0.
    QTest::newRow("inverted wheel") << Events{invertedFromDevice(wheel(0, -7, 0))} << QStringList{"0:up"};
    // If the momentum event at 100 ms renewed the burst, the gaps would be 70 and 160 ms, both
    // short enough, and the seventh step would fire.
    QTest::newRow("momentum does not hold a burst open")
        << burst(4, 0) + Events{DockScrollEvent{Qt::ScrollMomentum, {}, {}, false, 100}} + burst(3, 260)
        << QStringList{};
}

void DockSwipeNavigationTest::scrollSequences()
{
    QFETCH(Events, events);
    QFETCH(QStringList, fired);
    // One capture sees the whole row in order, since it keeps the sum and the fired mark between
    // events. A fresh one per row keeps rows independent.
    DockSwipeCapture capture;
    QStringList got;
    for (int i = 0; i < events.size(); ++i) {
        if (const auto direction = capture.scrollWheel(events.at(i)))
            got << QString::number(i) + ':' + DockGestures::rawValue(*direction);
    }
    QCOMPARE(got, fired);
}

// With nothing stored the defaults apply: left is next, right is previous, up closes, down does
// nothing, and a double click opens the gallery.
void DockSwipeNavigationTest::gesturesRunTheirActions_data()
{
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<int>("startPage");
    // key=value pairs stored before the gesture.
    QTest::addColumn<QStringList>("stored");
    // left, right, up, down, double, or drag:dx,dy in view coordinates.
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("galleryRequests");

    const QStringList none;
    QTest::newRow("left goes to the next page") << false << false << true << 0 << none << "left" << 1 << true << 0;
    QTest::newRow("right goes back") << false << false << true << 1 << none << "right" << 0 << true << 0;
    // Paging stops at both ends and does not wrap around. The dock stays open.
    QTest::newRow("no page before the first") << false << false << true << 0 << none << "right" << 0 << true << 0;
    QTest::newRow("no page after the last") << false << false << true << 2 << none << "left" << 2 << true << 0;
    QTest::newRow("up closes") << false << false << true << 0 << none << "up" << 0 << false << 0;
    QTest::newRow("down does nothing") << false << false << true << 0 << none << "down" << 0 << true << 0;
    QTest::newRow("double click closes and opens the gallery")
        << false << false << true << 0 << none << "double" << 0 << false << 1;
    QTest::newRow("a stored choice applies")
        << false << false << true << 0 << QStringList{"dockGestureDownAction=nextTab"} << "down" << 1 << true << 0;
    QTest::newRow("unknown left text acts as next tab")
        << false << false << true << 0 << QStringList{"dockGestureLeftAction=sideways"} << "left" << 1 << true << 0;
    QTest::newRow("unknown double-click text opens the gallery")
        << false << false << true << 0 << QStringList{"dockGestureDoubleClickAction=zoom"} << "double" << 0 << false
        << 1;
    QTest::newRow("closed dock ignores swipes") << false << false << false << 0 << none << "left" << 0 << false << 0;
    QTest::newRow("closed dock ignores double clicks")
        << false << false << false << 0 << none << "double" << 0 << false << 0;
    QTest::newRow("switched off") << false << false << true << 0 << QStringList{"dockGesturesEnabled=false"} << "left"
                                  << 0 << true << 0;
    // The state is never expanded here, yet open is expected to be true: in preview the model
    // counts as open by itself.
    QTest::newRow("preview switches pages while closed") << true << false << false << 0 << none << "left" << 1
                                                         << true << 0;
    QTest::newRow("preview never closes") << true << false << true << 0 << none << "up" << 0 << true << 0;
    QTest::newRow("preview never opens the gallery") << true << false << false << 0 << none << "double" << 0 << true
                                                     << 0;
    QTest::newRow("editing ignores gestures") << true << true << false << 0 << none << "left" << 0 << true << 0;
    // View coordinates grow downward, so -36 is a drag up. It meets the drag threshold of 36
    // exactly, and the next row misses it by one.
    QTest::newRow("drag of 36 up closes") << false << false << true << 0 << none << "drag:0,-36" << 0 << false << 0;
    QTest::newRow("drag of 35 up does nothing") << false << false << true << 0 << none << "drag:0,-35" << 0 << true
                                                << 0;
    QTest::newRow("drag left goes to the next page")
        << false << false << true << 0 << none << "drag:-50,10" << 1 << true << 0;
    QTest::newRow("drag while switched off") << false << false << true << 0
                                             << QStringList{"dockGesturesEnabled=false"} << "drag:0,-80" << 0 << true
                                             << 0;
}

void DockSwipeNavigationTest::gesturesRunTheirActions()
{
    QFETCH(bool, preview);
    QFETCH(bool, edit);
    QFETCH(bool, expanded);
    QFETCH(int, startPage);
    QFETCH(QStringList, stored);
    QFETCH(QString, gesture);
    QFETCH(int, page);
    QFETCH(bool, open);
    QFETCH(int, galleryRequests);

    GestureDock d;
    for (const QString& pair : stored) {
        // Splits at the first equals sign only, so a value may contain further ones.
        const auto [key, value] = std::pair(pair.section('=', 0, 0), pair.section('=', 1));
        // The switch is stored as a bool and the actions as text, each in the type the settings
        // use.
        if (key == DockGestures::enabledKey)
            d.defaults.setBool(key, value == QLatin1String("true"));
        else
            d.defaults.setString(key, value);
    }
    d.model.setPreviewMode(preview);
    d.model.setEditMode(edit);
    d.state->setSelectedPageID(d.state->pages().at(startPage).id);
    if (expanded)
        d.state->expand(QStringLiteral("A"));
    // Has to exist before the gesture to see the signal. The sender is shared by all rows, but a
    // new spy starts counting at zero.
    QSignalSpy gallery(&AppNotifications::shared(), &AppNotifications::openGallery);

    if (gesture == QLatin1String("double")) {
        d.model.doubleClicked();
    } else if (gesture.startsWith(QLatin1String("drag:"))) {
        const QStringList xy = gesture.mid(5).split(',');
        d.model.headerDragEnded(xy.at(0).toDouble(), xy.at(1).toDouble());
    } else {
        // Swipe rows hand over a finished direction, so they test only the action. The drag rows
        // above also pass through the threshold and the axis rule.
        const auto direction = directionNamed(gesture);
        QVERIFY(direction);
        d.model.handleDockSwipe(*direction);
    }

    QCOMPARE(d.selectedPageIndex(), page);
    QCOMPARE(d.model.open(), open);
    QCOMPARE(gallery.size(), galleryRequests);
}

// An invalid QVariant means that nothing is stored. Raw values are case-sensitive, so "Close"
// counts as unknown, and the last row shows that a valid choice is kept even when it differs from
// the default.
void DockSwipeNavigationTest::storedActionsFallBackPerRow_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("left unset") << "dockGestureLeftAction" << QVariant() << "nextTab";
    QTest::newRow("right unset") << "dockGestureRightAction" << QVariant() << "previousTab";
    QTest::newRow("up unset") << "dockGestureUpAction" << QVariant() << "close";
    QTest::newRow("down unset") << "dockGestureDownAction" << QVariant() << "none";
    QTest::newRow("double-click unset") << "dockGestureDoubleClickAction" << QVariant() << "openZorvane";
    QTest::newRow("left unknown") << "dockGestureLeftAction" << QVariant("Close") << "nextTab";
    QTest::newRow("down unknown") << "dockGestureDownAction" << QVariant("") << "none";
    QTest::newRow("up stored as a number") << "dockGestureUpAction" << QVariant(qint64(3)) << "close";
    QTest::newRow("right stored") << "dockGestureRightAction" << QVariant("openZorvane") << "openZorvane";
}

void DockSwipeNavigationTest::storedActionsFallBackPerRow()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, expected);
    MemoryDefaults defaults;
    // Stores the value in the type the row gives it, so a number reaches the store as a number and
    // not as text. An unset row writes nothing.
    if (stored.typeId() == QMetaType::QString)
        defaults.setString(key, stored.toString());
    else if (stored.isValid())
        defaults.setInt(key, stored.toLongLong());
    DockGestureSettings settings(defaults);
    QCOMPARE(settings.selectedActions().value(key).toString(), expected);
    // The dock reads the same value the page shows.
    const auto& setting = *std::find_if(DockGestures::settings().begin(), DockGestures::settings().end(),
                                        [&](const DockGestures::Setting& s) { return s.key == key; });
    QCOMPARE(DockGestures::rawValue(DockGestures::action(defaults, setting)), expected);
}

void DockSwipeNavigationTest::settingsRoundTripThroughTheStore()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("defaults.json");
    // Declared outside the inner scope because both stores, one after the other, are built with
    // it.
    ManualClock clock;
    {
        // The scope ends this store and its settings before the file is opened again, so the later
        // values can only come from disk.
        FileDefaults defaults(file, clock);
        DockGestureSettings settings(defaults);
        QVERIFY(settings.enabled());
        QSignalSpy changed(&settings, &DockGestureSettings::changed);
        settings.setEnabled(false);
        settings.setAction("dockGestureLeftAction", "previousTab");
        settings.setAction("dockGestureRightAction", "nextTab");
        settings.setAction("dockGestureUpAction", "none");
        settings.setAction("dockGestureDownAction", "close");
        settings.setAction("dockGestureDoubleClickAction", "nextTab");
        // One change for the switch and five for the actions. Each new value differs from the
        // default it replaces.
        QCOMPARE(changed.size(), 6);
        // Neither an unknown action nor a key of something else is stored.
        settings.setAction("dockGestureUpAction", "sideways");
        settings.setAction("utility.layout.v1", "close");
        settings.setAction("dockGesturesEnabled", "close");
        QCOMPARE(changed.size(), 6);
        QCOMPARE(defaults.stringValue("dockGestureUpAction"), QString("none"));
        QVERIFY(!defaults.contains("utility.layout.v1"));
        QCOMPARE(defaults.boolValue("dockGesturesEnabled"), false);
        // The file has to be written before the store goes away, and this checks that the write is
        // reported as done.
        QVERIFY(defaults.sync());
    }
    FileDefaults reopened(file, clock);
    DockGestureSettings settings(reopened);
    QVERIFY(!settings.enabled());
    // Compares the whole map, so a missing or an extra key fails as well as a wrong value.
    QCOMPARE(settings.selectedActions(), (QVariantMap{{"dockGestureLeftAction", "previousTab"},
                                                      {"dockGestureRightAction", "nextTab"},
                                                      {"dockGestureUpAction", "none"},
                                                      {"dockGestureDownAction", "close"},
                                                      {"dockGestureDoubleClickAction", "nextTab"}}));
}

void DockSwipeNavigationTest::settingsPageStoresWhatIsPicked()
{
    DockFixture dock;
    // The page finds its state through this shared pointer, so it has to be set before the host
    // loads the page.
    UtilityDockState::setShared(dock.state.get());
    // Placed between dock and host: locals are destroyed in reverse, so the page goes first, then
    // the pointer is cleared, then the state is freed.
    const auto unshare = qScopeGuard([] { UtilityDockState::setShared(nullptr); });
    QmlViewHost host;
    const QString errors =
        host.load(QUrl("qrc:/Zorvane/Dock/DockGestureSettingsView.qml"), {}, QSize(540, 420), Qt::white);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    host.window.show();
    QQuickItem* root = host.root.get();

    QStringList titles;
    QStringList shown;
    QList<QQuickItem*> pickers;
    for (const auto& s : DockGestures::settings()) {
        QQuickItem* row = findItem(root, "row:" + s.key);
        QVERIFY2(row, qPrintable(s.key));
        QQuickItem* picker = findItem(row, "picker");
        QVERIFY(picker);
        // Layout may settle only after the window is shown, so this polls for the width instead of
        // reading it once.
        QTRY_COMPARE(picker->width(), 170.0);
        pickers << picker;
        titles << s.title;
        shown << picker->property("currentText").toString();
    }
    // Also fixes the order of the pickers used below: first() is the left swipe and at(3) is the
    // swipe down.
    QCOMPARE(titles, (QStringList{"Swipe left", "Swipe right", "Swipe up", "Swipe down", "Double-click"}));
    QCOMPARE(shown, (QStringList{"Next tab", "Previous tab", "Close dock", "Nothing", "Open Zorvane"}));
    QCOMPARE(pickers.first()->property("count").toInt(), 5);
    renderItemIfAsked(root, "DockGestureSettingsView");

    // Picking "Close dock" (the fourth action) for a left swipe stores its raw value.
    QVERIFY(QMetaObject::invokeMethod(pickers.first(), "activated", Q_ARG(int, 3)));
    QCOMPARE(dock.defaults.stringValue("dockGestureLeftAction"), QString("close"));
    QTRY_COMPARE(pickers.first()->property("currentText").toString(), QString("Close dock"));

    // A change made elsewhere shows at once.
    dock.defaults.setString("dockGestureDownAction", "previousTab");
    QTRY_COMPARE(pickers.at(3)->property("currentText").toString(), QString("Previous tab"));

    // The switch turns the gestures off and the pickers with them.
    QQuickItem* toggle = findItem(root, "gesturesEnabled");
    QVERIFY(toggle);
    QVERIFY(toggle->property("checked").toBool());
    QVERIFY(pickers.first()->isEnabled());
    // A Qt Quick Controls button emits toggled only for real user input, so the test changes the
    // state and then emits the signal itself.
    QVERIFY(QMetaObject::invokeMethod(toggle, "toggle"));
    QVERIFY(QMetaObject::invokeMethod(toggle, "toggled"));
    QCOMPARE(dock.defaults.boolValue("dockGesturesEnabled"), false);
    QTRY_VERIFY(!pickers.first()->isEnabled());
    // Written to the store and not through the page, so the switch has to follow the store in this
    // direction too.
    dock.defaults.setBool("dockGesturesEnabled", true);
    QTRY_VERIFY(toggle->property("checked").toBool());
    QVERIFY(pickers.first()->isEnabled());
}

// The test class is declared in this source file, so moc's output is included here as well.
QTEST_MAIN(DockSwipeNavigationTest)
#include "DockSwipeNavigationTest.moc"
