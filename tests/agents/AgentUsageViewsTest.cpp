/*
 * Loads the usage card and the setup sheet as real QML in small windows and checks what is visible
 * and which texts they show. The QML gets no objects passed in; it reaches the monitor, the probe
 * and the desktop through their shared instances, which init() sets before anything is loaded.
 * Data then flows from the scripted tool through the monitor into the items, which the tests find
 * by object name. The window has to be shown and exposed before visibility is read.
 */
#include "AgentUsageMonitor.h"
#include "ClaudeCodeUsage.h"
#include "Clock.h"
#include "Defaults.h"
#include "DesktopServices.h"
#include "FakeUsageTool.h"
#include "QmlViewHost.h"
#include "QmlWarnings.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Linking a static QML module does not by itself bring in its plugin; these macros refer to it so
// the imports in the QML text below can be resolved. They belong at global scope.
Q_IMPORT_QML_PLUGIN(Zorvane_AgentsPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ResourcesPlugin)

// The card body and the setup sheet in small hosts. With
// ZORVANE_RENDER_DIR set, each state is also saved as a PNG there to look at.
class AgentUsageViewsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each test function and each data row, so no row
    // sees the monitor state of another.
    void init();
    void cleanup();
    void cardStates_data();
    void cardStates();
    void sheetShowsBothConnections();
    void sheetCopiesAndChecks();

private:
    // The caller owns the returned item. The window is just its visual parent, so tests declare
    // the window first and the item is destroyed before it.
    std::unique_ptr<QQuickItem> load(const QByteArray& qml, QQuickWindow& window);
    void render(QQuickItem* item, const QString& name);
    QQuickItem* find(QQuickItem* root, const QString& objectName);
    bool shows(QQuickItem* root, const QString& objectName);
    void checkOnce(bool codexAnswers);

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<MemoryDefaults> m_defaults;
    std::unique_ptr<FakeUsageTool> m_tool;
    std::unique_ptr<MemoryHttpClient> m_http;
    std::unique_ptr<ClaudeCodeUsage> m_claude;
    std::unique_ptr<AgentUsageMonitor> m_monitor;
    // Not rebuilt by init(), so clipboard text stays from one test to the next.
    MemoryDesktopServices m_desktop;
};

void AgentUsageViewsTest::init()
{
    failOnQmlWarnings();
    // The reset times in checkOnce() are chosen against this noon in UTC; moving it changes the
    // expected "~2h".
    m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC));
    m_defaults = std::make_unique<MemoryDefaults>();
    m_tool = std::make_unique<FakeUsageTool>();
    m_http = std::make_unique<MemoryHttpClient>();
    // The home directory does not exist, so there is no credential and Claude stays unavailable in
    // these tests.
    m_claude = std::make_unique<ClaudeCodeUsage>(*m_clock, *m_http, QStringLiteral("/nonexistent"));
    m_monitor = std::make_unique<AgentUsageMonitor>(*m_defaults, *m_clock, *m_tool, *m_claude);
    // Shared instances come before the engine, as items look them up once QML creates them.
    AgentUsageMonitor::setShared(m_monitor.get());
    ClaudeCodeUsage::setShared(m_claude.get());
    DesktopServices::setShared(&m_desktop);
    m_engine = std::make_unique<QQmlEngine>();
    // The modules are compiled into resources, so the engine must search there for the imports.
    m_engine->addImportPath(QStringLiteral("qrc:/"));
}

// Tears down in reverse of use. The engine goes first because its objects still refer to the
// monitor; the shared pointers are cleared before their targets are deleted; the monitor goes
// before the probe it was built on. Since both are gone by then, the next init() can replace the
// clock, tool and HTTP client beneath them.
void AgentUsageViewsTest::cleanup()
{
    m_engine.reset();
    AgentUsageMonitor::setShared(nullptr);
    ClaudeCodeUsage::setShared(nullptr);
    DesktopServices::setShared(nullptr);
    m_monitor.reset();
    m_claude.reset();
}

std::unique_ptr<QQuickItem> AgentUsageViewsTest::load(const QByteArray& qml, QQuickWindow& window)
{
    QQmlComponent component(m_engine.get());
    // The address names the text in messages and serves as base for relative paths; no such file
    // is read.
    component.setData(qml, QUrl::fromLocalFile(QStringLiteral("Host.qml")));
    // Prints the QML error and returns null, which callers must check before they use the item.
    if (!component.isReady()) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
    // An item made by a component has no place in a window yet; without a parent item it would not
    // be drawn or receive clicks.
    if (item)
        item->setParentItem(window.contentItem());
    return item;
}

void AgentUsageViewsTest::render(QQuickItem* item, const QString& name)
{
    renderItemIfAsked(item, name);
}

QQuickItem* AgentUsageViewsTest::find(QQuickItem* root, const QString& objectName)
{
    // Searches QObject children at any depth and gives null without a match. Rows made by a
    // repeater need the walk over child items used further down.
    return root->findChild<QQuickItem*>(objectName);
}

bool AgentUsageViewsTest::shows(QQuickItem* root, const QString& objectName)
{
    // isVisible() takes the ancestors into account, so an item inside a hidden state counts as
    // hidden. A missing item counts as hidden too, which suits states that are not created until
    // needed.
    QQuickItem* item = find(root, objectName);
    return item && item->isVisible();
}

// Switches tracking on and waits for the first refresh, so it expects a monitor that is still off;
// on one already enabled there might be no refresh to wait for.
void AgentUsageViewsTest::checkOnce(bool codexAnswers)
{
    m_tool->setResponder([codexAnswers](const QStringList& arguments) {
        // The cost report answers in either case, so a failed Codex check still has a token total.
        if (arguments.first() == QLatin1String("cost"))
            return FakeUsageTool::Result{std::nullopt, R"([{"provider": "codex", "totals": {"totalTokens": 1260000}}])"};
        if (!codexAnswers)
            return FakeUsageTool::Result{CodexBarRunnerError::Failed, {}};
        // The values are picked for rounding and limits: 12.5 percent lies on a half, and 150
        // percent is past the full bar.
        return FakeUsageTool::Result{std::nullopt, R"({"provider": "codex", "usage": {
            "primary": {"usedPercent": 12.5, "windowMinutes": 300, "resetsAt": "2026-05-01T13:30:00Z"},
            "secondary": {"usedPercent": 150, "windowMinutes": 10080, "resetsAt": "2026-05-04T12:00:00Z"}}})"};
    });
    QSignalSpy finished(m_monitor.get(), &AgentUsageMonitor::refreshFinished);
    m_monitor->enable();
    QVERIFY(finished.wait(30000));
}

// Each row names the items that must and must not be visible for a provider, size and phase.
void AgentUsageViewsTest::cardStates_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("phase");  // off, checked, failed
    QTest::addColumn<QStringList>("visible");
    QTest::addColumn<QStringList>("hidden");
    QTest::newRow("setup, half") << "codex" << "half" << "off" << QStringList{"setupState", "connectButton"} << QStringList{"usageState", "menuButton"};
    QTest::newRow("setup, tall Claude") << "claude" << "tall" << "off" << QStringList{"setupState"} << QStringList{"usageState"};
    QTest::newRow("usage, full") << "codex" << "full" << "checked" << QStringList{"usageState", "mainBlock", "secondaryBlock", "secondaryResetText", "footer", "menuButton"} << QStringList{"setupState", "unavailableState"};
    // The half size drops the reset text of the second window, which the full size shows.
    QTest::newRow("usage, half") << "codex" << "half" << "checked" << QStringList{"mainBlock", "secondaryBlock", "footer"} << QStringList{"secondaryResetText"};
    QTest::newRow("usage, tall") << "codex" << "tall" << "checked" << QStringList{"mainBlock", "footer"} << QStringList{"unavailableState"};
    // The footer must be hidden although the cost report did answer: without limits the token
    // total is not shown.
    QTest::newRow("unavailable, wide3") << "codex" << "wide3" << "failed" << QStringList{"unavailableState", "setUpButton", "menuButton"} << QStringList{"mainBlock", "footer"};
    QTest::newRow("unavailable, vertical Claude") << "claude" << "vertical" << "failed" << QStringList{"unavailableState", "setUpButton"} << QStringList{"mainBlock"};
}

void AgentUsageViewsTest::cardStates()
{
    QFETCH(QString, provider);
    QFETCH(QString, size);
    QFETCH(QString, phase);
    QFETCH(QStringList, visible);
    QFETCH(QStringList, hidden);
    // In the off phase no check runs and tracking stays off, which brings up the setup state.
    if (phase != QLatin1String("off"))
        checkOnce(phase == QLatin1String("checked"));
    // Picks the cell from the size name. "wide3" ends in 3, so it is 470 wide, and as a wide size
    // 150 high; "tall" matches none of the special cases and becomes 310 by 310; "vertical" is 150
    // by 310.
    const QSize cell(size.startsWith("half") || size == "vertical" ? 150 : size.endsWith('3') ? 470 : size.endsWith('4') ? 630 : 310,
                     size == "half" || size == "full" || size.startsWith("wide") ? 150 : 310);
    QQuickWindow window;
    window.resize(cell);
    // The margin of 16 on each side leaves the card 118 by 118 in a half cell. Provider and size
    // go into the QML text unescaped, so rows must not contain quotes.
    const QByteArray qml = "import QtQuick\nimport Zorvane.Agents\nRectangle { width: " + QByteArray::number(cell.width())
        + "; height: " + QByteArray::number(cell.height()) + "; color: '#1c1d21'; radius: 18\n"
        + "property alias card: card\nAgentUsageGridWidget { id: card; objectName: 'card'; anchors.fill: parent; anchors.margins: 16; provider: '"
        + provider.toUtf8() + "'; size: '" + size.toUtf8() + "'; shown: true } }";
    std::unique_ptr<QQuickItem> host = load(qml, window);
    QVERIFY(host);
    window.show();
    // Checks wait until the window is on screen, so that the items have been laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const QString& name : visible)
        QVERIFY2(shows(host.get(), name), qPrintable(name));
    for (const QString& name : hidden)
        QVERIFY2(!shows(host.get(), name), qPrintable(name));
    // What the usage tools report shows as it reads, never as markup.
    for (const char* name : {"mainWindowText", "mainResetText", "secondaryWindowText", "secondaryResetText",
                             "footerText", "unavailableTitle"}) {
        // Texts that do not exist in the current state are passed over.
        if (QQuickItem* text = host->findChild<QQuickItem*>(QLatin1String(name)))
            QVERIFY2(text->property("textFormat").toInt() == Qt::PlainText, name);
    }
    if (phase == QLatin1String("checked")) {
        QQuickItem* percent = find(host.get(), QStringLiteral("mainPercent"));
        // 12.5 is rounded up to 13.
        QCOMPARE(percent->property("text").toString(), QStringLiteral("13%"));
        // 150 is capped at 100 for display.
        QCOMPARE(find(host.get(), QStringLiteral("secondaryPercent"))->property("text").toString(), QStringLiteral("100%"));
        // The window resets at 13:30 and the clock stands at 12:00, so 1.5 hours are left, shown
        // as 2.
        QCOMPARE(find(host.get(), QStringLiteral("mainResetText"))->property("text").toString(), QStringLiteral("~2h"));
        // 1260000 is 1.26 million, rounded to one decimal.
        QCOMPARE(find(host.get(), QStringLiteral("footerText"))->property("text").toString(), QStringLiteral("1.3M tokens today"));
        QCOMPARE(percent->property("font").value<QFont>().pixelSize(), size == "half" ? 27 : 34);
    }
    render(host.get(), QStringLiteral("card-%1-%2-%3").arg(provider, size, phase));
}

void AgentUsageViewsTest::sheetShowsBothConnections()
{
    QQuickWindow window;
    window.resize(620, 680);
    std::unique_ptr<QQuickItem> sheet = load("import Zorvane.Agents\nAgentUsageSetupSheet { width: 620; height: 680 }", window);
    QVERIFY(sheet);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const char* name : {"eyebrow", "codexCard", "claudeCard", "privacyNote", "primaryButton", "guideLink"})
        QVERIFY2(shows(sheet.get(), QString::fromLatin1(name)), name);
    // Stopping is offered once tracking is on, and the tool counts as present until a look for it
    // fails.
    QVERIFY(!shows(sheet.get(), QStringLiteral("stopButton")));
    QVERIFY(!shows(sheet.get(), QStringLiteral("toolMissing")));
    QCOMPARE(find(sheet.get(), QStringLiteral("title"))->property("text").toString(), QStringLiteral("One setup for each computer."));
    QCOMPARE(find(sheet.get(), QStringLiteral("codexStatus"))->property("text").toString(), QStringLiteral("Not checked"));
    QList<QString> steps;
    // Repeated rows are items of the card, not QObject children of it.
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        // Visible numbers are counted alone, so the hidden steps of a card do not upset the
        // expected list.
        if (item->objectName() == QLatin1String("stepNumber") && item->isVisible())
            steps << item->property("text").toString();
        for (QQuickItem* child : item->childItems())
            collect(child);
    };
    collect(sheet.get());
    QCOMPARE(steps, (QList<QString>{"1", "2"}));
    render(sheet.get(), QStringLiteral("sheet-unchecked"));
}

// Takes one sheet through copying, a finished check, a check under way and a failed one, with the
// same items updating in place.
void AgentUsageViewsTest::sheetCopiesAndChecks()
{
    // Set before the sheet is loaded, because the look for the tool happens as it comes on screen.
    m_tool->setFound(false);
    QQuickWindow window;
    window.resize(620, 680);
    std::unique_ptr<QQuickItem> sheet = load("import Zorvane.Agents\nAgentUsageSetupSheet { width: 620; height: 680 }", window);
    QVERIFY(sheet);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Coming on screen looks for the tool again.
    QTRY_VERIFY(shows(sheet.get(), QStringLiteral("toolMissing")));

    // The object name of a copy button contains its command, so a changed command text breaks this
    // lookup.
    QQuickItem* copyCodex = find(sheet.get(), QStringLiteral("copy:codex login"));
    QQuickItem* copyClaude = find(sheet.get(), QStringLiteral("copy:claude auth login --claudeai"));
    QVERIFY(copyCodex && copyClaude);
    // The click is sent to the window, so the centre of the button has to be converted from item
    // to scene coordinates.
    QTest::mouseClick(&window, Qt::LeftButton, {}, copyCodex->mapToScene(QPointF(copyCodex->width() / 2, copyCodex->height() / 2)).toPoint());
    QCOMPARE(m_desktop.clipboard, QStringLiteral("codex login"));
    QCOMPARE(copyCodex->property("text").toString(), QStringLiteral("Copied"));
    QTest::mouseClick(&window, Qt::LeftButton, {}, copyClaude->mapToScene(QPointF(copyClaude->width() / 2, copyClaude->height() / 2)).toPoint());
    QCOMPARE(m_desktop.clipboard, QStringLiteral("claude auth login --claudeai"));
    QCOMPARE(copyCodex->property("text").toString(), QStringLiteral("Copy command"));
    QCOMPARE(copyClaude->property("text").toString(), QStringLiteral("Copied"));

    // The check is started on the monitor and not by a click, which shows that the sheet follows
    // changes made elsewhere.
    checkOnce(true);
    QVERIFY(shows(sheet.get(), QStringLiteral("stopButton")));
    QCOMPARE(find(sheet.get(), QStringLiteral("codexStatus"))->property("text").toString(), QStringLiteral("Limits available"));
    QCOMPARE(find(sheet.get(), QStringLiteral("claudeStatus"))->property("text").toString(), QStringLiteral("Not connected"));
    QVERIFY(shows(sheet.get(), QStringLiteral("claudeError")));
    QCOMPARE(find(sheet.get(), QStringLiteral("primaryTitle"))->property("text").toString(), QStringLiteral("Check connections"));
    render(sheet.get(), QStringLiteral("sheet-checked"));

    // Without a responder the new runs stay open, so the checking state can be examined.
    m_tool->setResponder(nullptr);
    // Forced, because the clock has not moved since the last check and the throttle would skip it.
    m_monitor->refresh(true);
    QVERIFY(!find(sheet.get(), QStringLiteral("primaryButton"))->isEnabled());
    QVERIFY(shows(sheet.get(), QStringLiteral("primarySpinner")));
    QCOMPARE(find(sheet.get(), QStringLiteral("codexStatus"))->property("text").toString(), QStringLiteral("Checking…"));
    render(sheet.get(), QStringLiteral("sheet-checking"));
    // Runs started from here on fail at once; those waiting fail now.
    m_tool->setResponder([](const QStringList&) { return FakeUsageTool::Result{CodexBarRunnerError::Failed, {}}; });
    // The list still holds the finished runs of the earlier check, which must be skipped, and it
    // can grow while runs are failed, so its size is read afresh on each pass.
    for (int i = 0; i < m_tool->runs().size(); ++i) {
        if (!m_tool->runs().at(i).finished)
            m_tool->finish(i, {CodexBarRunnerError::Failed, {}});
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_monitor->isRefreshing(), 30000);
    QCOMPARE(find(sheet.get(), QStringLiteral("codexStatus"))->property("text").toString(),
             QStringLiteral("Needs sign-in or permission"));
}

// Windows need a GUI application object, unlike the tests that get by without one.
QTEST_MAIN(AgentUsageViewsTest)
#include "AgentUsageViewsTest.moc"
