#include "AgentUsageCardModel.h"
#include "ClaudeCodeUsage.h"
#include "Clock.h"
#include "Defaults.h"
#include "FakeUsageTool.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// An absent percentage is not the same as 0: without one the window cannot be shown at all. The
// reset time stays text here, as the label code parses it.
AgentQuotaWindow window(std::optional<double> used, std::optional<qint64> minutes = std::nullopt,
                        std::optional<QString> resetsAt = std::nullopt)
{
    return {used, minutes, resetsAt};
}

// The values fill the struct in its field order. With available false the card still shows the
// windows but hides the footer, which windowSlots relies on.
AgentUsageSnapshot snapshot(const QString& provider, std::optional<AgentQuotaWindow> session,
                            std::optional<AgentQuotaWindow> weekly, std::optional<qint64> tokens, bool available)
{
    return {provider, session, weekly, tokens, available};
}

} // namespace

// Member order matters: claude and monitor take references to the members above them, so those
// must be constructed first and destroyed last. Each test declares its cards after the fixture, so
// the cards go before the monitor they refer to.
class CardFixture {
public:
    CardFixture() : claude(clock, http, QStringLiteral("/nonexistent")), monitor(defaults, clock, tool, claude)
    {
        // By default every tool run is answered with an error and no output. Tests that need
        // reports, or want to end runs by hand, replace this responder.
        tool.setResponder([](const QStringList&) { return FakeUsageTool::Result{CodexBarRunnerError::Unavailable, {}}; });
    }

    // A fixed start makes ages and reset labels come out the same on every machine; tests move the
    // time on with advance.
    ManualClock clock{QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC)};
    MemoryDefaults defaults;
    FakeUsageTool tool;
    MemoryHttpClient http;
    ClaudeCodeUsage claude;
    AgentUsageMonitor monitor;
};

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending.
class AgentUsageCardModelTest : public QObject {
    Q_OBJECT
private slots:
    void setupStateWhileTrackingIsOff();
    void previewWhileTrackingIsOff();
    void windowSlots_data();
    void windowSlots();
    void sizes_data();
    void sizes();
    void footer_data();
    void footer();
    void unavailableWording();
    void refreshesOnlyWhileShown();
    void labelsRedrawEveryMinuteWhileShown();
    void stopTrackingReturnsEveryCardToSetup();
};

// Being shown is not enough to start work: with tracking off the card keeps its timers stopped and
// only offers the setup text.
void AgentUsageCardModelTest::setupStateWhileTrackingIsOff()
{
    CardFixture f;
    AgentUsageCardModel card(f.monitor);
    card.setProvider(QStringLiteral("claude"));
    card.setShown(true);
    QCOMPARE(card.state(), QStringLiteral("setup"));
    QVERIFY(!card.menuVisible());
    QVERIFY(!card.timersActive());
    QCOMPARE(card.setupTitle(), QStringLiteral("See Claude Code limits here."));
    QCOMPARE(card.accent(), QColor::fromRgbF(1.0f, 0.42f, 0.33f));
    // An hour is twelve refresh intervals of 300 s, so a timer left running would have started the
    // tool by now.
    f.clock.advance(3600 * 1000);
    QVERIFY(f.tool.runs().isEmpty());
    card.openConnections();
    QVERIFY(card.showingConnections());
}

// Preview data lets a card look like a working one without tracking: the state is "usage", but the
// menu stays hidden and the tool is never run. No provider is set, so the "codex" key also checks
// the default provider.
void AgentUsageCardModelTest::previewWhileTrackingIsOff()
{
    CardFixture f;
    AgentUsageCardModel card(f.monitor);
    card.setPreviewSnapshots(QHash<QString, AgentUsageSnapshot>{
        {"codex", snapshot("codex", window(30, 300), std::nullopt, std::nullopt, true)}});
    card.setShown(true);
    QCOMPARE(card.state(), QStringLiteral("usage"));
    QVERIFY(!card.menuVisible());
    QCOMPARE(card.footerText(), QStringLiteral("Usage preview"));
    f.clock.advance(AgentUsageCardModel::refreshIntervalMs * 2);
    QVERIFY(f.tool.runs().isEmpty());
}

// The main slot takes the session window if it has a finite percentage, otherwise the weekly one.
// The secondary slot appears only when both can be shown. A window without a length takes the
// label of the slot it lands in, 5h for main and 7d for secondary.
void AgentUsageCardModelTest::windowSlots_data()
{
    QTest::addColumn<std::optional<AgentQuotaWindow>>("session");
    QTest::addColumn<std::optional<AgentQuotaWindow>>("weekly");
    QTest::addColumn<bool>("unavailable");
    QTest::addColumn<QString>("mainPercent");
    QTest::addColumn<QString>("mainWindow");
    QTest::addColumn<bool>("secondary");
    QTest::addColumn<QString>("secondaryPercent");
    QTest::addColumn<double>("secondaryFraction");

    using W = std::optional<AgentQuotaWindow>;
    // 12.5 rounds away from zero to 13%, 300 minutes make 5h, and 150 is capped at 100% with a
    // full bar of 1.0.
    QTest::newRow("session 12.5, weekly 150") << W(window(12.5, 300)) << W(window(150, 10080)) << false << "13%" << "5h window" << true << "100%" << 1.0;
    QTest::newRow("weekly alone takes the main slot, labelled by the slot") << W() << W(window(40)) << false << "40%" << "5h window" << false << "" << 0.0;
    QTest::newRow("weekly alone with its length") << W() << W(window(40, 10080)) << false << "40%" << "7d window" << false << "" << 0.0;
    // The session has a length but no percentage, so the weekly window moves up and keeps its own
    // label: 10080 / 1440 = 7 days.
    QTest::newRow("session without percent, weekly") << W(window(std::nullopt, 300)) << W(window(5, 10080)) << false << "5%" << "7d window" << false << "" << 0.0;
    QTest::newRow("secondary without length reads 7d") << W(window(1, 300)) << W(window(2)) << false << "1%" << "5h window" << true << "2%" << 0.02;
    // An infinite percentage counts as missing, just like an absent one.
    QTest::newRow("no showable window") << W(window(qInf())) << W(window(std::nullopt)) << true << "" << "" << false << "" << 0.0;
    QTest::newRow("no windows") << W() << W() << true << "" << "" << false << "" << 0.0;
}

void AgentUsageCardModelTest::windowSlots()
{
    QFETCH(std::optional<AgentQuotaWindow>, session);
    QFETCH(std::optional<AgentQuotaWindow>, weekly);
    QFETCH(bool, unavailable);
    QFETCH(QString, mainPercent);
    QFETCH(QString, mainWindow);
    QFETCH(bool, secondary);
    QFETCH(QString, secondaryPercent);
    QFETCH(double, secondaryFraction);
    CardFixture f;
    AgentUsageCardModel card(f.monitor);
    card.setSize(QStringLiteral("full"));
    card.setPreviewSnapshots(QHash<QString, AgentUsageSnapshot>{{"codex", snapshot("codex", session, weekly, std::nullopt, false)}});
    QCOMPARE(card.unavailable(), unavailable);
    QCOMPARE(card.mainPercent(), mainPercent);
    QCOMPARE(card.mainWindowText(), mainWindow);
    QCOMPARE(card.secondaryVisible(), secondary);
    QCOMPARE(card.secondaryPercent(), secondaryPercent);
    // QCOMPARE compares doubles with a small relative tolerance, so 2 / 100 need not match 0.02
    // bit for bit. An expected 0.0 still has to be met exactly.
    QCOMPARE(card.secondaryFraction(), secondaryFraction);
    // Not available: the windows show, the footer does not.
    QVERIFY(!card.footerVisible());
}

// Width alone decides the measures: "half" and "vertical" are narrow and use 27, 5 and 8, and the
// other sizes use 34, 7 and 11. The number of rows varies independently of that, as "half" and
// "vertical" show.
void AgentUsageCardModelTest::sizes_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("narrow");
    QTest::addColumn<bool>("twoRow");
    QTest::addColumn<int>("percentSize");
    QTest::addColumn<int>("barHeight");
    QTest::addColumn<int>("spacing");
    QTest::newRow("half") << "half" << true << false << 27 << 5 << 8;
    QTest::newRow("vertical") << "vertical" << true << true << 27 << 5 << 8;
    QTest::newRow("full") << "full" << false << false << 34 << 7 << 11;
    QTest::newRow("tall") << "tall" << false << true << 34 << 7 << 11;
    QTest::newRow("wide3") << "wide3" << false << false << 34 << 7 << 11;
    QTest::newRow("tall3") << "tall3" << false << true << 34 << 7 << 11;
    QTest::newRow("wide4") << "wide4" << false << false << 34 << 7 << 11;
    QTest::newRow("tall4") << "tall4" << false << true << 34 << 7 << 11;
}

void AgentUsageCardModelTest::sizes()
{
    QFETCH(QString, size);
    QFETCH(bool, narrow);
    QFETCH(bool, twoRow);
    QFETCH(int, percentSize);
    QFETCH(int, barHeight);
    QFETCH(int, spacing);
    CardFixture f;
    AgentUsageCardModel card(f.monitor);
    card.setSize(size);
    // 90 minutes is past the minute range and rounds up to 2 hours, hence "~2h" below. The clock
    // is in UTC, so the ISO text ends in Z; a time without an offset would not be accepted as a
    // reset time.
    const QString resetsAt = f.clock.now().addSecs(90 * 60).toString(Qt::ISODate);
    card.setPreviewSnapshots(QHash<QString, AgentUsageSnapshot>{
        {"codex", snapshot("codex", window(10, 300, resetsAt), window(20, 10080, resetsAt), std::nullopt, true)}});
    QCOMPARE(card.narrow(), narrow);
    QCOMPARE(card.twoRow(), twoRow);
    QCOMPARE(card.percentSize(), percentSize);
    QCOMPARE(card.mainBarHeight(), barHeight);
    QCOMPARE(card.columnSpacing(), spacing);
    QCOMPARE(card.setupTitleSize(), narrow ? 12 : 14);
    QCOMPARE(card.unavailableTitleSize(), narrow ? 13 : 17);
    QCOMPARE(card.mainResetText(), QStringLiteral("~2h"));
    // Narrow cards have no room for the second reset label.
    QCOMPARE(card.secondaryResetText(), narrow ? QString() : QStringLiteral("~2h"));
    QCOMPARE(card.secondaryResetVisible(), !narrow);
}

// The footer picks the first line that applies: today's tokens, then the preview line, then the
// age of the last refresh. A count of 0 is still a count and wins over the other two; only an
// absent one lets them through.
void AgentUsageCardModelTest::footer_data()
{
    QTest::addColumn<std::optional<qint64>>("tokens");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("text");
    QTest::newRow("no tokens") << std::optional<qint64>(0) << false << "0 tokens today";
    QTest::newRow("a million tokens") << std::optional<qint64>(1000000) << false << "1.0M tokens today";
    QTest::newRow("tokens beat the preview line") << std::optional<qint64>(1499) << true << "1K tokens today";
    QTest::newRow("preview") << std::optional<qint64>() << true << "Usage preview";
    QTest::newRow("updated a while ago") << std::optional<qint64>() << false << "Updated 5 min ago";
}

void AgentUsageCardModelTest::footer()
{
    QFETCH(std::optional<qint64>, tokens);
    QFETCH(bool, preview);
    QFETCH(QString, text);
    CardFixture f;
    // An absent count becomes an empty report list, so the monitor gets no token total at all
    // instead of a zero.
    const QByteArray tokenReport = tokens ? "[{\"provider\": \"codex\", \"totals\": {\"totalTokens\": " + QByteArray::number(*tokens) + "}}]" : "[]";
    // The first argument tells the two kinds of run apart: "cost" gets the token report, anything
    // else the usage report with 3% used.
    f.tool.setResponder([&](const QStringList& arguments) {
        if (arguments.first() == QLatin1String("cost"))
            return FakeUsageTool::Result{std::nullopt, tokenReport};
        return FakeUsageTool::Result{std::nullopt, R"({"provider": "codex", "usage": {"primary": {"usedPercent": 3}}})"};
    });
    QSignalSpy finished(&f.monitor, &AgentUsageMonitor::refreshFinished);
    f.monitor.enable();
    // wait sees only signals emitted after it starts, so the refresh has to finish from the event
    // loop, not inside enable.
    QVERIFY(finished.wait(30000));
    AgentUsageCardModel card(f.monitor);
    if (preview)
        card.setPreviewSnapshots(QHash<QString, AgentUsageSnapshot>{{"codex", snapshot("codex", window(3), std::nullopt, tokens, true)}});
    // 5 min 30 s must read as 5 min, so the age is rounded down. The card is not shown, so its 300
    // s timer does not start a new refresh that would reset the age.
    f.clock.advance(5 * 60 * 1000 + 30 * 1000);
    QVERIFY(card.footerVisible());
    QCOMPARE(card.footerText(), text);
}

void AgentUsageCardModelTest::unavailableWording()
{
    CardFixture f;
    // Without a responder the runs stay open until finish is called, which holds the card in its
    // checking state.
    f.tool.setResponder(nullptr);
    AgentUsageCardModel card(f.monitor);
    f.monitor.enable();
    QVERIFY(card.unavailable());
    QCOMPARE(card.unavailableTitle(), QStringLiteral("Checking limits…"));
    QCOMPARE(card.unavailableDetail(), QStringLiteral("Check your Codex sign-in."));
    QCOMPARE(card.menuAccessibleName(), QStringLiteral("Codex usage actions"));
    // Enabling has started two runs by now, numbered from 0. Once both have failed the monitor
    // starts a third from the event loop, so the test polls for it before failing that one too.
    for (int i = 0; i < 2; ++i)
        f.tool.finish(i, {CodexBarRunnerError::Failed, {}});
    QTRY_VERIFY(f.tool.runs().size() == 3);
    f.tool.finish(2, {CodexBarRunnerError::Failed, {}});
    QTRY_VERIFY_WITH_TIMEOUT(!f.monitor.isRefreshing(), 30000);
    // The wording changes only after the whole refresh has ended: the same missing data read as
    // "Checking limits…" while it was running.
    QCOMPARE(card.unavailableTitle(), QStringLiteral("Limits unavailable"));
    QVERIFY(!card.footerVisible());
}

void AgentUsageCardModelTest::refreshesOnlyWhileShown()
{
    CardFixture f;
    QSignalSpy finished(&f.monitor, &AgentUsageMonitor::refreshFinished);
    f.monitor.enable();
    QVERIFY(finished.wait(30000));
    const auto runs = [&] { return f.tool.runs().size(); };
    // Counts are compared with earlier ones, not with fixed numbers, so the test does not depend
    // on how many runs one refresh takes.
    const qsizetype afterEnable = runs();

    AgentUsageCardModel card(f.monitor);
    // Not shown: nothing runs, however long.
    f.clock.advance(AgentUsageCardModel::refreshIntervalMs * 3);
    // These 900 s also make the last refresh old enough for the monitor to accept the request made
    // on showing the card.
    QCOMPARE(runs(), afterEnable);
    QVERIFY(!card.timersActive());

    // Coming into view asks for an unforced refresh; it runs, the last one being old.
    card.setShown(true);
    QVERIFY(card.timersActive());
    QVERIFY(finished.wait(30000));
    const qsizetype afterShow = runs();
    QVERIFY(afterShow > afterEnable);

    // Hiding and showing again within 300 s: the monitor skips it.
    card.setShown(false);
    card.setShown(true);
    // Gives the event loop a moment in which an unwanted run could start; comparing at once might
    // miss it.
    QTest::qWait(20);
    QCOMPARE(runs(), afterShow);

    // The 300 s timer.
    f.clock.advance(AgentUsageCardModel::refreshIntervalMs);
    QVERIFY(finished.wait(30000));
    QVERIFY(runs() > afterShow);

    card.setShown(false);
    QVERIFY(!card.timersActive());
    const qsizetype afterHide = runs();
    f.clock.advance(AgentUsageCardModel::refreshIntervalMs * 3);
    QTest::qWait(20);
    QCOMPARE(runs(), afterHide);
}

void AgentUsageCardModelTest::labelsRedrawEveryMinuteWhileShown()
{
    CardFixture f;
    AgentUsageCardModel card(f.monitor);
    // The reset is three minutes away. Two pass while the card is hidden, leaving "1m" when it is
    // shown, and the next one brings "0m".
    const QString resetsAt = f.clock.now().addSecs(3 * 60).toString(Qt::ISODate);
    card.setPreviewSnapshots(QHash<QString, AgentUsageSnapshot>{{"codex", snapshot("codex", window(1, 300, resetsAt), std::nullopt, std::nullopt, true)}});
    QSignalSpy changed(&card, &AgentUsageCardModel::changed);
    f.clock.advance(AgentUsageCardModel::labelIntervalMs * 2);
    QCOMPARE(changed.size(), 0);

    card.setShown(true);
    // Showing the card may itself signal a change; clearing the spy leaves only the timer's
    // signals to count.
    changed.clear();
    QCOMPARE(card.mainResetText(), QStringLiteral("1m"));
    // One millisecond short of the interval nothing may fire, and the last millisecond must give
    // exactly one signal.
    f.clock.advance(AgentUsageCardModel::labelIntervalMs - 1);
    QCOMPARE(changed.size(), 0);
    f.clock.advance(1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(card.mainResetText(), QStringLiteral("0m"));
}

// Tracking belongs to the monitor both cards share, so stopping it from one card must also put the
// other back to setup and stop its timers.
void AgentUsageCardModelTest::stopTrackingReturnsEveryCardToSetup()
{
    CardFixture f;
    QSignalSpy finished(&f.monitor, &AgentUsageMonitor::refreshFinished);
    f.monitor.enable();
    QVERIFY(finished.wait(30000));
    AgentUsageCardModel codex(f.monitor);
    AgentUsageCardModel claude(f.monitor);
    claude.setProvider(QStringLiteral("claude"));
    codex.setShown(true);
    claude.setShown(true);
    QCOMPARE(claude.state(), QStringLiteral("usage"));
    QVERIFY(claude.menuVisible());
    claude.stopTracking();
    QCOMPARE(codex.state(), QStringLiteral("setup"));
    QCOMPARE(claude.state(), QStringLiteral("setup"));
    QVERIFY(!codex.timersActive() && !claude.timersActive());
}

// Runs on a QCoreApplication, so no display is needed. The moc include has to follow because the
// Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(AgentUsageCardModelTest)
#include "AgentUsageCardModelTest.moc"
