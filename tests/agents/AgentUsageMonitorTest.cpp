/*
 * Drives a usage monitor through whole and partial refreshes with a hand-set clock, a scripted
 * tool and a scripted HTTP client, so timing and failures are exact. A refresh has three strands:
 * the Codex usage sources asked in turn, the token cost report and the Claude probe. It ends with
 * refreshFinished once they have answered. Tests either install a responder before enable(), which
 * answers runs as they start, or leave it out and end runs by index with finish(). Enabling starts
 * a refresh by itself, so a responder set afterwards comes too late for the first runs.
 */
#include "AgentUsageMonitor.h"
#include "ClaudeCodeUsage.h"
#include "Clock.h"
#include "Defaults.h"
#include "FakeUsageTool.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

// Has to stand at global scope, outside the anonymous namespace below, because the macro
// specialises a Qt template.
Q_DECLARE_METATYPE(std::optional<CodexBarRunnerError>)

namespace {

using Result = FakeUsageTool::Result;
// An error of Unavailable in place of both usage and cost answers makes the monitor report the
// tool as not found; a timeout leaves it found.
const Result unavailable{CodexBarRunnerError::Unavailable, {}};
const Result timedOut{CodexBarRunnerError::TimedOut, {}};

// Builds a run without an error. The output may still be empty or broken JSON, which lets a test
// separate a failed run from a run whose text does not decode.
Result report(const QByteArray& json)
{
    return {std::nullopt, json};
}

// The primary window becomes the session (40 percent), the secondary the weekly one.
const QByteArray codexReport = R"([{"provider": "codex", "usage": {"primary": {"usedPercent": 40, "windowMinutes": 300}, "secondary": {"usedPercent": 12}}}])";
// The window decodes but has no used percent, so it counts as no data and Codex ends up
// unavailable.
const QByteArray codexWithoutPercent = R"({"provider": "codex", "usage": {"primary": {"windowMinutes": 300}}})";
const QByteArray claudeAnswer = R"({"five_hour": {"utilization": 42.5}})";

} // namespace

// A monitor over a hand-driven clock, a played usage tool and the real Claude
// probe asking a played HTTP client with a credential in the test's home.
class MonitorFixture {
public:
    // The initialisers pass references to members declared further up, so clock, http, defaults
    // and tool exist before the probe and the monitor use them. The directory is made first
    // because QFile does not create missing parents.
    MonitorFixture()
        : claude(clock, http, QDir::homePath()), monitor(defaults, clock, tool, claude)
    {
        QDir(QDir::homePath()).mkpath(QStringLiteral(".claude"));
        QFile file(ClaudeCodeUsageProbe::credentialPath(QDir::homePath()));
        // Truncating lets successive fixtures write the same credential over the last one. If the
        // open fails, the fixture carries on without a fresh credential and Claude rows may then
        // fail.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(R"({"claudeAiOauth": {"accessToken": "tok"}})");
    }

    void claudeAnswers(int status, const QByteArray& body = claudeAnswer)
    {
        // Captures by value, since the responder outlives this call and its arguments.
        http.setResponder([=](const HttpRequest&) {
            HttpResponse r;
            // Completed describes the transport, not the verdict: a 401 or 500 is also a completed
            // exchange, and the probe has to judge the status.
            r.result = HttpResponse::Result::Completed;
            r.status = status;
            r.body = body;
            return r;
        });
    }

    // Runs a refresh whose every part answers at once; true when one ran.
    bool refreshAndWait(bool force)
    {
        QSignalSpy finished(&monitor, &AgentUsageMonitor::refreshFinished);
        // A refresh that is let through starts its tool runs before refresh() returns, so an
        // unchanged count shows at once that it was skipped, without waiting out the timeout.
        const qsizetype runsBefore = tool.runs().size();
        monitor.refresh(force);
        if (tool.runs().size() == runsBefore)
            return false;
        // QSignalSpy::wait() counts just the signals that arrive after it starts, so this relies
        // on the refresh ending from the event loop and not inside refresh().
        return finished.wait(30000);
    }

    // Keep this order: the probe and the monitor hold on to the members above them and are
    // destroyed before them.
    ManualClock clock;
    MemoryDefaults defaults;
    FakeUsageTool tool;
    MemoryHttpClient http;
    ClaudeCodeUsage claude;
    AgentUsageMonitor monitor;
};

class AgentUsageMonitorTest : public QObject {
    Q_OBJECT
private slots:
    void firstLaunchIsOffAndDoesNothing();
    void switchIsStoredAndReadAtCreation();
    void throttle_data();
    void throttle();
    void usageSourcesRunInTurnBesideTheCostReport();
    void outcomes_data();
    void outcomes();
    void disableWhileRefreshingDropsTheResults();
    void disableThenEnableWhileRefreshingPublishes();
    void checkToolReportsPresence();
};

// Even a forced refresh does not override the off switch: neither the tool nor the HTTP client is
// asked.
void AgentUsageMonitorTest::firstLaunchIsOffAndDoesNothing()
{
    MonitorFixture f;
    QVERIFY(!f.monitor.isEnabled());
    QVERIFY(f.monitor.snapshots().isEmpty());
    QVERIFY(!f.monitor.lastUpdated());
    f.monitor.refresh(true);
    QVERIFY(!f.monitor.isRefreshing());
    QVERIFY(f.tool.runs().isEmpty());
    QCOMPARE(f.http.requests().size(), 0);
}

void AgentUsageMonitorTest::switchIsStoredAndReadAtCreation()
{
    MonitorFixture f;
    f.tool.setResponder([](const QStringList&) { return unavailable; });
    f.claudeAnswers(200);
    QSignalSpy finished(&f.monitor, &AgentUsageMonitor::refreshFinished);
    f.monitor.enable();
    // The first refresh is already under way when enable() returns.
    QVERIFY(f.monitor.isRefreshing());
    QCOMPARE(f.defaults.boolValue(AgentUsageMonitor::enabledKey), std::optional(true));
    QVERIFY(finished.wait(30000));

    // A second monitor on the same stored defaults stands for the next launch. It takes over the
    // switch but not the snapshots or the update time.
    AgentUsageMonitor relaunched(f.defaults, f.clock, f.tool, f.claude);
    QVERIFY(relaunched.isEnabled());
    QVERIFY(relaunched.snapshots().isEmpty());
    QVERIFY(!relaunched.lastUpdated());

    f.monitor.disable();
    QCOMPARE(f.defaults.boolValue(AgentUsageMonitor::enabledKey), std::optional(false));
    QVERIFY(!AgentUsageMonitor(f.defaults, f.clock, f.tool, f.claude).isEnabled());
}

// Each row gives the time passed since the first refresh, whether the next is forced, and whether
// it should run. The limit is inclusive: 299999 ms is too early, 300000 ms is enough.
void AgentUsageMonitorTest::throttle_data()
{
    QTest::addColumn<qint64>("afterMs");
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("wallShiftDays");  // the wall clock moved meanwhile
    QTest::addColumn<bool>("runs");
    QTest::newRow("unforced at 299 s") << qint64(299000) << false << 0 << false;
    QTest::newRow("unforced at 299.999 s") << qint64(299999) << false << 0 << false;
    QTest::newRow("unforced at 300 s") << qint64(300000) << false << 0 << true;
    QTest::newRow("forced at once") << qint64(0) << true << 0 << true;
    QTest::newRow("forced at 10 s") << qint64(10000) << true << 0 << true;
    // The two wall clock rows show that elapsed time is not taken from the wall clock. Comparing
    // wall times would see about a day backwards here and refuse, and about a day forwards in the
    // next row and run after 10 s.
    QTest::newRow("wall clock set back a day, 300 s later") << qint64(300000) << false << -1 << true;
    QTest::newRow("wall clock set forward a day, 10 s later") << qint64(10000) << false << 1 << false;
}

void AgentUsageMonitorTest::throttle()
{
    QFETCH(qint64, afterMs);
    QFETCH(bool, force);
    QFETCH(int, wallShiftDays);
    QFETCH(bool, runs);
    MonitorFixture f;
    f.tool.setResponder([](const QStringList&) { return unavailable; });
    f.claudeAnswers(200);
    f.monitor.enable();
    // The first refresh must be over, because one under way blocks even a forced one and the row
    // would then measure that instead of the throttle.
    QTRY_VERIFY(!f.monitor.isRefreshing());
    // Measured from the start of the last refresh, not its end.
    f.clock.advance(afterMs);
    // Shifts the wall time as it reads after the advance, so 0 days leaves it as it was.
    f.clock.setWallTime(f.clock.now().addDays(wallShiftDays));
    QCOMPARE(f.refreshAndWait(force), runs);
}

// No responder is set, so runs stay open until finish() is called with their index in starting
// order: 0 is the oauth source, 1 the cost report, 2 the auto source.
void AgentUsageMonitorTest::usageSourcesRunInTurnBesideTheCostReport()
{
    MonitorFixture f;
    f.monitor.enable();
    // The first usage source and the cost report both start inside enable(); the Claude request
    // follows from the event loop, hence the retrying check below.
    QCOMPARE(f.tool.argumentLists(), (QList<QStringList>{usageArguments("oauth"), costArguments()}));
    QTRY_COMPARE(f.http.requests().size(), 1);
    // A refresh under way: no other starts, forced or not.
    f.monitor.refresh(true);
    QCOMPARE(f.tool.runs().size(), 2);
    // The failure of the oauth source is what starts the auto source.
    f.tool.finish(0, timedOut);
    QTRY_COMPARE(f.tool.runs().size(), 3);
    QCOMPARE(f.tool.runs().at(2).arguments, usageArguments("auto"));
    f.tool.finish(2, report(codexReport));
    f.tool.finish(1, report("[]"));
    // Lets pending events run, so a refresh that ended too early would show in the next check.
    QTest::qWait(10);
    QVERIFY(f.monitor.isRefreshing());  // Claude has not answered yet
    QSignalSpy finished(&f.monitor, &AgentUsageMonitor::refreshFinished);
    HttpResponse answer;
    answer.result = HttpResponse::Result::Completed;
    answer.status = 200;
    answer.body = claudeAnswer;
    f.http.respond(answer);
    QVERIFY(finished.wait(30000));
    QVERIFY(!f.monitor.isRefreshing());
    QCOMPARE(f.monitor.snapshots().value("codex").session->usedPercent, std::optional(40.0));
}

// The first four columns are played answers, the rest what the monitor should publish. The three
// strands fail independently: a missing tool does not hide Claude, and a bad cost report does not
// hide limits.
void AgentUsageMonitorTest::outcomes_data()
{
    QTest::addColumn<Result>("oauth");
    QTest::addColumn<Result>("automatic");
    QTest::addColumn<Result>("cost");
    QTest::addColumn<int>("claudeStatus");
    QTest::addColumn<bool>("codexAvailable");
    QTest::addColumn<double>("codexSession");  // NaN: no window
    QTest::addColumn<bool>("claudeAvailable");
    QTest::addColumn<qint64>("codexTokens");   // -1: absent
    QTest::addColumn<qint64>("claudeTokens");
    QTest::addColumn<bool>("toolFound");

    const double none = qQNaN();
    const Result costs = report(R"([{"provider": "codex", "totals": {"totalTokens": -5}}, {"provider": "claude", "totals": {"totalTokens": 1200}}])");
    QTest::newRow("tool missing, Claude answering") << unavailable << unavailable << unavailable << 200 << false << none << true << qint64(-1) << qint64(-1) << false;
    // Empty output from a run without an error is a failure of that source too, yet the tool still
    // counts as found.
    QTest::newRow("both failing") << timedOut << report("") << timedOut << 500 << false << none << false << qint64(-1) << qint64(-1) << true;
    QTest::newRow("oauth times out, auto answers") << timedOut << report(codexReport) << report("[]") << 200 << true << 40.0 << true << qint64(-1) << qint64(-1) << true;
    // The auto source is not needed once oauth has answered, so its Unavailable result must not
    // turn toolFound false.
    QTest::newRow("oauth answers") << report(codexReport) << unavailable << report("[]") << 200 << true << 40.0 << true << qint64(-1) << qint64(-1) << true;
    QTest::newRow("no used percent from either source") << report(codexWithoutPercent) << report(codexWithoutPercent) << report("[]") << 401 << false << none << false << qint64(-1) << qint64(-1) << true;
    QTest::newRow("negative Codex total, Claude 1200") << report(codexReport) << unavailable << costs << 200 << true << 40.0 << true << qint64(-1) << qint64(1200) << true;
    QTest::newRow("undecodable cost report") << report(codexReport) << unavailable << report("{") << 200 << true << 40.0 << true << qint64(-1) << qint64(-1) << true;
}

void AgentUsageMonitorTest::outcomes()
{
    QFETCH(Result, oauth);
    QFETCH(Result, automatic);
    QFETCH(Result, cost);
    QFETCH(int, claudeStatus);
    QFETCH(bool, codexAvailable);
    QFETCH(double, codexSession);
    QFETCH(bool, claudeAvailable);
    QFETCH(qint64, codexTokens);
    QFETCH(qint64, claudeTokens);
    QFETCH(bool, toolFound);
    MonitorFixture f;
    // Captures by reference: the fetched results are declared before the fixture and so outlive
    // the tool that holds this responder.
    f.tool.setResponder([&](const QStringList& arguments) {
        if (arguments == costArguments())
            return cost;
        // Index 4 is where the usage arguments carry the source name. Cost arguments are sorted
        // out first, so they are not indexed here.
        return arguments.at(4) == QLatin1String("oauth") ? oauth : automatic;
    });
    f.claudeAnswers(claudeStatus);
    QSignalSpy finished(&f.monitor, &AgentUsageMonitor::refreshFinished);
    f.monitor.enable();
    QVERIFY(finished.wait(30000));

    const auto& snapshots = f.monitor.snapshots();
    // Both agents get a snapshot even when neither could be read; failure shows in its available
    // flag.
    QCOMPARE(snapshots.size(), 2);
    const AgentUsageSnapshot codex = snapshots.value("codex");
    const AgentUsageSnapshot claude = snapshots.value("claude");
    QCOMPARE(codex.provider, QStringLiteral("codex"));
    QCOMPARE(claude.provider, QStringLiteral("claude"));
    QCOMPARE(codex.available, codexAvailable);
    // NaN compares unequal to itself, so the marker is tested with isnan and the value compared
    // only when a session exists.
    QCOMPARE(codex.session.has_value(), !std::isnan(codexSession));
    if (codex.session)
        QCOMPARE(*codex.session->usedPercent, codexSession);
    if (!codexAvailable)
        QVERIFY(!codex.weekly);
    QCOMPARE(claude.available, claudeAvailable);
    QCOMPARE(codex.recentTokens.value_or(-1), codexTokens);
    QCOMPARE(claude.recentTokens.value_or(-1), claudeTokens);
    // The update time is set after failed refreshes as well, as the "both failing" row shows.
    QCOMPARE(f.monitor.lastUpdated(), std::optional(f.clock.now()));
    QCOMPARE(f.monitor.toolFound(), toolFound);
    QVERIFY(!f.monitor.isRefreshing());
}

void AgentUsageMonitorTest::disableWhileRefreshingDropsTheResults()
{
    MonitorFixture f;
    f.claudeAnswers(200);
    f.monitor.enable();
    // Waits until the Claude request is out, so that the switch goes off with the strands under
    // way.
    QTRY_COMPARE(f.http.requests().size(), 1);
    f.monitor.disable();
    QVERIFY(f.monitor.snapshots().isEmpty());
    QVERIFY(!f.monitor.lastUpdated());
    // Disabling clears what is shown but does not cancel the refresh, which stays open until its
    // parts answer.
    QVERIFY(f.monitor.isRefreshing());
    QSignalSpy finished(&f.monitor, &AgentUsageMonitor::refreshFinished);
    // Created after disable(), so it counts just what the late results would publish.
    QSignalSpy published(&f.monitor, &AgentUsageMonitor::snapshotsChanged);
    f.tool.finish(0, report(codexReport));
    f.tool.finish(1, report("[]"));
    QVERIFY(finished.wait(30000));
    QVERIFY(!f.monitor.isRefreshing());
    QVERIFY(f.monitor.snapshots().isEmpty());
    QVERIFY(!f.monitor.lastUpdated());
    QCOMPARE(published.size(), 0);
}

// What counts is the switch when the refresh ends: off and on again in between does not drop the
// results.
void AgentUsageMonitorTest::disableThenEnableWhileRefreshingPublishes()
{
    MonitorFixture f;
    f.claudeAnswers(200);
    f.monitor.enable();
    f.monitor.disable();
    f.monitor.enable();  // its forced refresh returns at once
    // Both runs belong to the first enable(); the second started none, and a single
    // refreshFinished follows.
    QCOMPARE(f.tool.runs().size(), 2);
    QSignalSpy finished(&f.monitor, &AgentUsageMonitor::refreshFinished);
    f.tool.finish(0, report(codexReport));
    f.tool.finish(1, report("[]"));
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.size(), 1);
    QVERIFY(f.monitor.snapshots().value("codex").available);
    QVERIFY(f.monitor.lastUpdated());
}

// The tool is assumed present until a check says otherwise, and checkTool() works while tracking
// is off.
void AgentUsageMonitorTest::checkToolReportsPresence()
{
    MonitorFixture f;
    QVERIFY(f.monitor.toolFound());
    f.tool.setFound(false);
    QSignalSpy changed(&f.monitor, &AgentUsageMonitor::toolFoundChanged);
    f.monitor.checkTool();
    QVERIFY(changed.wait(10000));
    QVERIFY(!f.monitor.toolFound());
}

// No GUI is needed, but the application object is, since the waits above run its event loop.
QTEST_GUILESS_MAIN(AgentUsageMonitorTest)
#include "AgentUsageMonitorTest.moc"
