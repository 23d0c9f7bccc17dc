/*
 * Loads one card body at a time into a real window, then checks which named items show, clicks on
 * them and reads the result from the state objects behind them. The QML reaches its data through
 * shared pointers, so init() sets these to objects of the test before anything loads, and
 * cleanup() takes them down after the items are gone. Power, battery and metrics come from
 * fixtures and in-memory sources, which lets a test refuse a request or count a start. Every test
 * goes through load(), which sizes the body as its card would.
 */
#include "DockBatteryModel.h"
#include "DockFixtures.h"
#include "QmlViewHost.h"
#include "QmlWarnings.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Zorvane_DockPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ResourcesPlugin)

namespace {
// Holds a fixed reading of 72 percent, charging, and only counts calls to start(), so a test can
// tell when a card asked for the source.
class FakeBatterySource : public DockBatterySource {
public:
    std::optional<DockBatteryReading> value = DockBatteryReading{72, true};
    int starts = 0;
    std::optional<DockBatteryReading> reading() const override { return value; }
    void start() override { ++starts; }
};

// A card's body area on a standard dock (cells 166 wide) for one- and
// two-column sizes, on a wide dock (149) for three columns and an extra-wide
// one (140.5) for four: the card's 12-point padding and its header taken off.
QSizeF bodySize(const QString& size)
{
    // The size has to be a known raw value, since the result is used without a check.
    const auto parsed = *UtilityDock::widgetSizeFromRawValue(size);
    const int columns = UtilityDock::columns(parsed);
    const double cell = columns == 4 ? 140.5 : columns == 3 ? 149 : 166;
    // The gaps lie between the columns, one fewer than there are columns, and 24 is the padding of
    // 12 on both sides. One column gives 166 - 24 = 142. Three give 3 * 149 = 447, plus two gaps,
    // minus 24.
    const double width = cell * columns + UtilityDockLayout::gridGap * (columns - 1) - 24;
    const int rows = UtilityDock::rows(parsed);
    // Rows work the same way, with another 19 taken off for the header.
    const double height = UtilityDockLayout::gridCellHeight * rows + UtilityDockLayout::gridGap * (rows - 1) - 24 - 19;
    return {width, height};
}

// isVisible() takes the parents into account, so an item inside a hidden parent does not count as
// shown. An item that was never created gives false too.
bool shows(QQuickItem* root, const QString& objectName)
{
    QQuickItem* item = findItem(root, objectName);
    return item && item->isVisible();
}

// A missing item yields a marked text with its name, so the comparison fails with a message that
// says which one was not found.
QString textOf(QQuickItem* root, const QString& objectName)
{
    QQuickItem* item = findItem(root, objectName);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(objectName);
}

// The lowest edge any visible item reaches, in the body's coordinates.
double contentBottom(QQuickItem* body, QQuickItem* item)
{
    double bottom = 0;
    for (QQuickItem* child : item->childItems()) {
        // Leaves out the child's whole subtree too, so nothing inside a hidden or zero-height item
        // counts.
        if (!child->isVisible() || child->height() <= 0)
            continue;
        bottom = std::max(bottom, child->mapToItem(body, QPointF(0, child->height())).y());
        // Children may reach beyond their parent, so the parent's own edge is not enough. With no
        // visible child the result is 0.
        bottom = std::max(bottom, contentBottom(body, child));
    }
    return bottom;
}
} // namespace

// The four dock bodies in a small card-like host, at every size their kind
// takes. With ZORVANE_RENDER_DIR set, each is also saved as a PNG there.
class DockWidgetViewsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void bodiesLoadAtEverySize_data();
    void bodiesLoadAtEverySize();
    void refusedSwitchSpringsBackAndSaysWhy();
    void inertPanelKeepsItsLook();
    void focusButtonsDriveTheCountdown();
    void batteryCardStartsTheSourceWhenShown();

private:
    QQuickItem* load(const QString& file, const QString& size, bool shown = true);
    void render(const QString& name);
    void click(QQuickItem* item);

    // Declared before m_live, which is built from this fixture's clock and battery, because
    // members are destroyed in reverse order.
    std::unique_ptr<DockPowerFixture> m_power;
    std::unique_ptr<MemoryDefaults> m_liveDefaults;
    std::unique_ptr<MemoryMetricSource> m_metrics;
    std::unique_ptr<LiveState> m_live;
    FakeBatterySource m_battery;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_host;
};

// Runs before each data row too, so each gets new state, a new engine and a new window.
void DockWidgetViewsTest::init()
{
    failOnQmlWarnings();
    m_power = std::make_unique<DockPowerFixture>();
    m_power->start();
    m_liveDefaults = std::make_unique<MemoryDefaults>();
    m_metrics = std::make_unique<MemoryMetricSource>();
    m_live = std::make_unique<LiveState>(*m_liveDefaults, m_power->clock, m_power->battery, *m_metrics, true);
    UtilityDockState::setShared(m_power->state.get());
    LiveState::setShared(m_live.get());
    DockBatterySource::setShared(&m_battery);
    // The fake is a plain member and lives as long as the test object, so its count has to be
    // reset by hand.
    m_battery.starts = 0;
    // QML singletons belong to their engine, so a new engine keeps them from carrying state into
    // the next test.
    m_engine = std::make_unique<QQmlEngine>();
    // Lets the import of Zorvane.Dock resolve to the module inside the resources.
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_window = std::make_unique<QQuickWindow>();
    m_window->setColor(Qt::black);
}

void DockWidgetViewsTest::cleanup()
{
    // The order matters: first the items, whose bindings read the shared objects, then window and
    // engine, then the shared pointers, and last the objects they point to.
    m_host.reset();
    m_window.reset();
    m_engine.reset();
    DockBatterySource::setShared(nullptr);
    LiveState::setShared(nullptr);
    UtilityDockState::setShared(nullptr);
    // Goes before the power fixture it was built on. Its defaults and metrics stay until the next
    // init() replaces them.
    m_live.reset();
    m_power.reset();
}

// Builds a card around the body and returns the body, or null if the QML has errors, creates no
// item or the window is not exposed in time. Callers have to check the result.
QQuickItem* DockWidgetViewsTest::load(const QString& file, const QString& size, bool shown)
{
    const QSizeF body = bodySize(size);
    // The QML adds back the 24 points that bodySize() took off, so a body 142 wide sits in a host
    // 166 wide. The first two arg() calls fill each place where %1 and %2 occur, and the last
    // fills %3 to %5 in one go.
    const QByteArray qml = QStringLiteral(R"(
import QtQuick
import Zorvane.Dock
Rectangle {
    width: %1 + 24
    height: %2 + 24
    color: "black"
    Rectangle {
        anchors.fill: parent
        radius: 15
        color: Qt.rgba(1, 1, 1, 0.075)
        border.color: Qt.rgba(1, 1, 1, 0.08)
    }
    %3 { objectName: "body"; x: 12; y: 12; width: %1; height: %2; size: "%4"; shown: %5 }
}
)")
                               .arg(body.width())
                               .arg(body.height())
                               .arg(file, size, shown ? "true" : "false")
                               .toUtf8();
    QQmlComponent component(m_engine.get());
    component.setData(qml, QUrl(QStringLiteral("qrc:/DockWidgetHost.qml")));
    if (!component.isReady()) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    // Frees the host of an earlier load() in the same test, so pointers to its items must not be
    // used after this.
    m_host.reset(qobject_cast<QQuickItem*>(component.create()));
    if (!m_host)
        return nullptr;
    // This sets only the visual parent. The unique_ptr stays the owner, which is why cleanup()
    // frees the host before the window.
    m_host->setParentItem(m_window->contentItem());
    m_window->resize(int(m_host->width()), int(m_host->height()));
    m_window->show();
    // Clicks and layout need a window that is really on screen.
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    return findItem(m_host.get(), QStringLiteral("body"));
}

void DockWidgetViewsTest::render(const QString& name)
{
    renderItemIfAsked(m_host.get(), name);
}

// A null item records the failure but returns only from this helper, so the test function itself
// goes on. The click lands on the item's centre in window coordinates, so the item has to be laid
// out by then.
void DockWidgetViewsTest::click(QQuickItem* item)
{
    QVERIFY(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
}

void DockWidgetViewsTest::bodiesLoadAtEverySize_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QStringList>("shown");   // items that must be visible
    QTest::addColumn<QStringList>("hidden");  // items that must not be

    for (const char* size : {"half", "full", "tall"})
        QTest::addRow("battery %s", size) << "DockBatteryWidget" << size << QStringList{"percent", "caption", "bar"}
                                          << QStringList{};
    for (const char* size : {"half", "full"})
        QTest::addRow("compact focus %s", size) << "CompactFocusWidget" << size
                                                << QStringList{"time", "focusButton"} << QStringList{};
    QTest::newRow("focus panel tall") << "DockFocusPanel" << "tall"
                                      << QStringList{"time", "presets", "mainButton"} << QStringList{"resetButton"};
    // One column and one row have no room for the full panel, so a note about enlarging stands
    // beside the compact rows. The message is hidden until there is something to say.
    QTest::newRow("power half") << "PowerGridWidget" << "half" << QStringList{"compactRows", "enlargeNote"}
                                << QStringList{"fullPanel", "compactMessage"};
    for (const char* size : {"full", "wide3", "wide4"})
        QTest::addRow("power %s", size) << "PowerGridWidget" << size << QStringList{"compactRows"}
                                        << QStringList{"fullPanel", "enlargeNote"};
    // Sizes of more than one row switch to the full panel, and the compact rows must then be
    // hidden.
    for (const char* size : {"tall", "tall3", "tall4"})
        QTest::addRow("power %s", size) << "PowerGridWidget" << size
                                        << QStringList{"fullPanel", "cutoffBox", "footer"}
                                        << QStringList{"compactRows", "panelMessage"};
}

void DockWidgetViewsTest::bodiesLoadAtEverySize()
{
    QFETCH(QString, file);
    QFETCH(QString, size);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);

    QQuickItem* body = load(file, size);
    QVERIFY(body);
    // Shows that the size written into the host's QML arrived in the body unchanged.
    QCOMPARE(body->property("size").toString(), size);
    for (const QString& name : shown)
        QVERIFY2(shows(body, name), qPrintable(name));
    for (const QString& name : hidden)
        QVERIFY2(!shows(body, name), qPrintable(name));
    render(file + '-' + size);

    // A power message, the longest content a body gets, still ends inside
    // the card: the body area, or the card's bottom padding below it.
    if (file == "PowerGridWidget") {
        // Changing the state after loading makes the message appear in a body that is already laid
        // out, so the text has to fit in beside the existing content.
        m_power->state->setLidClosedAwake(true);
        // Bodies of one row show the message in their compact form, taller ones in the panel.
        QVERIFY(shows(body, UtilityDock::rows(*UtilityDock::widgetSizeFromRawValue(size)) == 1 ? "compactMessage" : "panelMessage"));
        QVERIFY(m_window->isExposed());
        QTRY_VERIFY(contentBottom(body, body) > 0);
        QVERIFY2(contentBottom(body, body) <= body->height() + 12,
                 qPrintable(QString::number(contentBottom(body, body))));
        render(file + '-' + size + "-message");
    }
}

void DockWidgetViewsTest::refusedSwitchSpringsBackAndSaysWhy()
{
    // The refusal has to be in place before the click, as the click is what makes the request.
    m_power->assertions.setRefusing(PowerAssertionKind::Display, true);
    QQuickItem* body = load("PowerGridWidget", "half");
    QVERIFY(body);
    QQuickItem* toggle = findItem(body, "switch");
    click(toggle);
    // Both are checked: the flag must not claim an assertion that was refused, and the switch must
    // not stay on by itself.
    QVERIFY(!m_power->state->keepDisplayAwake());
    QVERIFY(!toggle->property("checked").toBool());
    QVERIFY(shows(body, "compactMessage"));
    QCOMPARE(textOf(body, "compactMessage"), QStringLiteral("Linux did not allow the display assertion."));

    // Allowed now: the switch follows the flag, and its tile turns lime.
    m_power->assertions.setRefusing(PowerAssertionKind::Display, false);
    // Looked up again and not reused, so the test does not rely on the row's items surviving the
    // earlier change.
    toggle = findItem(body, "switch");
    click(toggle);
    QVERIFY(m_power->state->keepDisplayAwake());
    QTRY_VERIFY(findItem(body, "switch")->property("checked").toBool());
    QCOMPARE(findItem(body, "tileSymbol")->property("color").value<QColor>(), QColor(Qt::black));
    render("PowerGridWidget-half-on");
}

void DockWidgetViewsTest::inertPanelKeepsItsLook()
{
    QQuickItem* body = load("PowerGridWidget", "tall");
    QVERIFY(body);
    QList<QQuickItem*> rows;
    // A lambda cannot call itself by name through auto, so std::function makes the recursion
    // possible. QML types get a suffix after their name in className(), hence the test for a
    // prefix.
    const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (QByteArray(item->metaObject()->className()).startsWith("PowerRow"))
            rows << item;
        for (QQuickItem* child : item->childItems())
            collect(child);
    };
    collect(body);
    // Keeps the checks below from passing on an empty list.
    QVERIFY(rows.size() >= 3);
    // Returns a new list on each call, so the looks before and after disabling can be compared.
    const auto faded = [&] {
        QList<bool> result;
        for (QQuickItem* row : rows)
            result << (row->opacity() < 1);
        return result;
    };
    // Only a mode that cannot be switched is faded.
    const QList<bool> shown = faded();
    // At least one row has to be at full opacity, otherwise fading caused by the disabled body
    // could go unnoticed.
    QVERIFY(shown.contains(false));
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(shown.at(i), rows.at(i)->property("spec").toMap().value("switchable") == false);
    // The studio's edit mode makes the card inert; the rows look as they did.
    body->setEnabled(false);
    // isEnabled() includes the parents, so this confirms that the body's setting has reached the
    // rows.
    QVERIFY(!rows.first()->isEnabled());
    QCOMPARE(faded(), shown);
}

void DockWidgetViewsTest::focusButtonsDriveTheCountdown()
{
    QQuickItem* compact = load("CompactFocusWidget", "half");
    QVERIFY(compact);
    QCOMPARE(textOf(compact, "time"), QStringLiteral("25:00"));
    click(findItem(compact, "focusButton"));
    QVERIFY(m_live->focusEnd());
    QCOMPARE(textOf(compact, "focusButtonTitle"), QStringLiteral("Pause"));

    // Both cards share m_live, so without this the panel would open with the countdown already
    // running.
    m_live->resetFocus();
    // Replaces the host, so compact is no longer valid from here on.
    QQuickItem* panel = load("DockFocusPanel", "tall");
    QVERIFY(panel);
    click(findItem(panel, "preset50"));
    QCOMPARE(m_power->state->focusMinutes(), 50);
    QCOMPARE(textOf(panel, "time"), QStringLiteral("50:00"));
    // Picking a preset changes the length only. The countdown starts with the main button.
    QVERIFY(!m_live->focusEnd());
    click(findItem(panel, "mainButton"));
    QVERIFY(m_live->focusEnd());
    // While the countdown runs, the reset button is shown and the presets are not. Resetting
    // brings the presets back.
    QVERIFY(!shows(panel, "presets"));
    QVERIFY(shows(panel, "resetButton"));
    QCOMPARE(textOf(panel, "mainButtonTitle"), QStringLiteral("Pause"));
    render("DockFocusPanel-tall-running");
    click(findItem(panel, "resetButton"));
    QCOMPARE(m_live->focusRemaining(), 0.0);
    QVERIFY(shows(panel, "presets"));
}

void DockWidgetViewsTest::batteryCardStartsTheSourceWhenShown()
{
    QQuickItem* body = load("DockBatteryWidget", "half", false);
    QVERIFY(body);
    QCOMPARE(m_battery.starts, 0);
    body->setProperty("shown", true);
    // The property change runs the QML handlers at once, so the count can be read without waiting.
    // Exactly one start is expected.
    QCOMPARE(m_battery.starts, 1);
    QCOMPARE(textOf(body, "percent"), QStringLiteral("72%"));
    QCOMPARE(textOf(body, "caption"), QStringLiteral("Charging"));
    // The fill follows the reading in proportion: at 72 percent, a bar 100 points wide has a fill
    // of 72.
    QCOMPARE(findItem(body, "barFill")->width(), findItem(body, "bar")->width() * 0.72);
}

QTEST_MAIN(DockWidgetViewsTest)
#include "DockWidgetViewsTest.moc"
