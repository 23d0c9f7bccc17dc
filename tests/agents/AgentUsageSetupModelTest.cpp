/*
 * Checks the model behind the setup view: its header texts, connection statuses, copy labels,
 * guide link and tool warning. The model holds no usage results of its own; it reads them from a
 * real monitor, which the fixture feeds from a scripted tool and an HTTP client in memory. Tests
 * therefore change the monitor, directly or through the model, and then read the model's texts and
 * colours. The order in a test matters: statuses start as not checked, pass through checking and
 * settle once the monitor's refresh has ended.
 */
#include "AgentUsageSetupModel.h"
#include "ClaudeCodeUsage.h"
#include "Clock.h"
#include "Defaults.h"
#include "DesktopServices.h"
#include "FakeUsageTool.h"

#include <QSignalSpy>
#include <QTest>

// Holds the parts a setup model needs. A test creates the model after the fixture, so the model
// goes first and does not outlive the monitor and desktop it was given.
class SetupFixture {
public:
    // The home directory does not exist, so the Claude probe finds no credential and Claude stays
    // unconnected in these tests.
    SetupFixture() : claude(clock, http, QStringLiteral("/nonexistent")), monitor(defaults, clock, tool, claude) {}

    // Enables tracking and lets a check finish with Codex and Claude as given.
    void check(bool codexAnswers)
    {
        // Captures by value, because the responder stays installed in the tool after check() has
        // returned.
        tool.setResponder([codexAnswers](const QStringList& arguments) {
            if (codexAnswers && arguments.first() == QLatin1String("usage"))
                return FakeUsageTool::Result{std::nullopt, R"({"provider": "codex", "usage": {"primary": {"usedPercent": 3}}})"};
            // Also answers the cost report, which fails even when Codex answers; limits do not
            // depend on it.
            return FakeUsageTool::Result{CodexBarRunnerError::Failed, {}};
        });
        QSignalSpy finished(&monitor, &AgentUsageMonitor::refreshFinished);
        // Enabling starts the first refresh by itself. A monitor already on has to be forced, as
        // the clock has not moved and the throttle would skip the refresh, leaving the wait below
        // to time out.
        if (monitor.isEnabled())
            monitor.refresh(true);
        else
            monitor.enable();
        // A failing QVERIFY leaves just this helper; the calling test is marked as failed but runs
        // on.
        QVERIFY(finished.wait(30000));
    }

    ManualClock clock;
    MemoryDefaults defaults;
    FakeUsageTool tool;
    MemoryHttpClient http;
    ClaudeCodeUsage claude;
    AgentUsageMonitor monitor;
    // Records clipboard text and opened addresses in place of the real desktop, so tests can read
    // them back.
    MemoryDesktopServices desktop;
};

class AgentUsageSetupModelTest : public QObject {
    Q_OBJECT
private slots:
    void header_data();
    void header();
    void statusesThroughACheck();
    void stopCheckingReturnsToNotChecked();
    void claudeErrorShowsUntilClaudeIsAvailable();
    void copyMovesTheCopiedLabel();
    void guideOpensInTheBrowser();
    void comingOnScreenRefreshesOnlyWhileTracking();
    void toolMissingWarning();
};

// An empty provider means both agents. The provider alone decides the three header texts and which
// connection cards are visible.
void AgentUsageSetupModelTest::header_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("eyebrow");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<bool>("codex");
    QTest::addColumn<bool>("claude");
    QTest::newRow("both") << "" << "CONNECT YOUR AGENTS" << "One setup for each computer."
                          << "Read limits from the Codex and Claude Code sign-ins already on this computer. No extra website login." << true << true;
    QTest::newRow("codex") << "codex" << "CODEX CONNECTION" << "Use your Codex sign-in."
                           << "Read your Codex limits from the session on this computer." << true << false;
    QTest::newRow("claude") << "claude" << "CLAUDE CONNECTION" << "Use your Claude Code sign-in."
                            << "Read your Claude subscription limits from Claude Code on this computer." << false << true;
}

void AgentUsageSetupModelTest::header()
{
    QFETCH(QString, provider);
    QFETCH(QString, eyebrow);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(bool, codex);
    QFETCH(bool, claude);
    SetupFixture f;
    AgentUsageSetupModel setup(f.monitor, f.desktop);
    setup.setProvider(provider);
    QCOMPARE(setup.eyebrow(), eyebrow);
    QCOMPARE(setup.title(), title);
    QCOMPARE(setup.subtitle(), subtitle);
    QCOMPARE(setup.codexVisible(), codex);
    QCOMPARE(setup.claudeVisible(), claude);
}

// Follows one model through not checked, checking, available and failed, to show that its texts
// track the monitor without being told.
void AgentUsageSetupModelTest::statusesThroughACheck()
{
    SetupFixture f;
    AgentUsageSetupModel setup(f.monitor, f.desktop);
    QCOMPARE(setup.primaryTitle(), QStringLiteral("Enable & check connections"));
    QCOMPARE(setup.codexStatusText(), QStringLiteral("Not checked"));
    QCOMPARE(setup.claudeStatusColor(), AgentUsageSetupModel::systemGray());

    // Without a responder the runs stay open, which holds the model in its checking state long
    // enough to be read.
    f.tool.setResponder(nullptr);
    // While tracking is off the primary button switches it on, and that starts the check.
    setup.primaryAction();
    QVERIFY(setup.isEnabled());
    QVERIFY(setup.isRefreshing());
    QCOMPARE(setup.statusText(QStringLiteral("Codex")), QStringLiteral("Checking…"));
    QCOMPARE(setup.statusText(QStringLiteral("Claude")), QStringLiteral("Checking…"));
    QCOMPARE(setup.statusColor(QStringLiteral("Codex")), AgentUsageSetupModel::systemGray());
    // The button text follows the switch and not the result, so it has changed before the check
    // ends.
    QCOMPARE(setup.primaryTitle(), QStringLiteral("Check connections"));
    // Run 0 is the usage source and run 1 the cost report, in the order the monitor starts them.
    f.tool.finish(0, {std::nullopt, R"({"provider": "codex", "usage": {"primary": {"usedPercent": 3}}})"});
    f.tool.finish(1, {std::nullopt, "[]"});
    QTRY_VERIFY_WITH_TIMEOUT(!setup.isRefreshing(), 30000);

    QCOMPARE(setup.codexStatusText(), QStringLiteral("Limits available"));
    QCOMPARE(setup.codexStatusColor(), AgentUsageSetupModel::systemGreen());
    QCOMPARE(setup.claudeStatusText(), QStringLiteral("Not connected"));
    QCOMPARE(setup.claudeStatusColor(), AgentUsageSetupModel::coral());
    // Any title but "Codex" reads Claude's.
    QCOMPARE(setup.statusText(QStringLiteral("Claude Code")), QStringLiteral("Not connected"));

    // The primary button re-checks with force while tracking is on.
    f.check(false);
    // A failed check replaces the earlier good result; the old limits do not linger as available.
    QCOMPARE(setup.codexStatusText(), QStringLiteral("Needs sign-in or permission"));
    QCOMPARE(setup.codexStatusColor(), AgentUsageSetupModel::coral());
}

void AgentUsageSetupModelTest::stopCheckingReturnsToNotChecked()
{
    SetupFixture f;
    AgentUsageSetupModel setup(f.monitor, f.desktop);
    f.check(true);
    QCOMPARE(setup.codexStatusText(), QStringLiteral("Limits available"));
    setup.stopChecking();
    QVERIFY(!setup.isEnabled());
    // The last check had found limits, but with tracking off the status goes back to its starting
    // text.
    QCOMPARE(setup.codexStatusText(), QStringLiteral("Not checked"));
    QCOMPARE(setup.claudeStatusText(), QStringLiteral("Not checked"));
    QCOMPARE(setup.primaryTitle(), QStringLiteral("Enable & check connections"));
}

void AgentUsageSetupModelTest::claudeErrorShowsUntilClaudeIsAvailable()
{
    SetupFixture f;
    AgentUsageSetupModel setup(f.monitor, f.desktop);
    QVERIFY(!setup.claudeErrorVisible());
    f.check(true);
    // Codex answers in this check, so the error depends on Claude's own result and not on the
    // check as a whole.
    QVERIFY(setup.claudeErrorVisible());
    QCOMPARE(setup.claudeError(), QStringLiteral("Claude Code sign-in was not found. Run claude auth login --claudeai."));
    // Switching tracking off keeps the probe's sentence.
    setup.stopChecking();
    QVERIFY(setup.claudeErrorVisible());
}

void AgentUsageSetupModelTest::copyMovesTheCopiedLabel()
{
    SetupFixture f;
    AgentUsageSetupModel setup(f.monitor, f.desktop);
    // The label is looked up by the text of the command, so an equal string from elsewhere matches
    // too.
    QCOMPARE(setup.copyLabel(setup.codexCommand()), QStringLiteral("Copy command"));
    setup.copyCommand(setup.codexCommand());
    QCOMPARE(f.desktop.clipboard, QStringLiteral("codex login"));
    QCOMPARE(setup.copyLabel(QStringLiteral("codex login")), QStringLiteral("Copied"));
    setup.copyCommand(setup.claudeCommand());
    QCOMPARE(f.desktop.clipboard, QStringLiteral("claude auth login --claudeai"));
    // One copied command is remembered at a time: copying the second returns the first to its
    // plain label.
    QCOMPARE(setup.copyLabel(QStringLiteral("codex login")), QStringLiteral("Copy command"));
    QCOMPARE(setup.copyLabel(QStringLiteral("claude auth login --claudeai")), QStringLiteral("Copied"));
    // A new view starts without a copied command.
    QCOMPARE(AgentUsageSetupModel(f.monitor, f.desktop).copiedCommand(), QString());
}

void AgentUsageSetupModelTest::guideOpensInTheBrowser()
{
    SetupFixture f;
    AgentUsageSetupModel setup(f.monitor, f.desktop);
    setup.openGuide();
    QCOMPARE(f.desktop.opened.size(), 1);
    // Compares scheme and path, leaving the host unchecked.
    QCOMPARE(f.desktop.opened.first().scheme(), QStringLiteral("https"));
    QCOMPARE(f.desktop.opened.first().path(), QStringLiteral("/docs/auth"));
}

void AgentUsageSetupModelTest::comingOnScreenRefreshesOnlyWhileTracking()
{
    SetupFixture f;
    {
        // The inner scope destroys this model before tracking is switched on, so it plays no part
        // in the later counts.
        AgentUsageSetupModel setup(f.monitor, f.desktop);
        setup.setShown(true);
        // Gives queued work a chance to start a run before the next line claims there was none.
        QTest::qWait(10);
        QVERIFY(f.tool.runs().isEmpty());
    }
    f.check(true);
    // Taken after the check, as the base the two later models are measured against.
    const qsizetype runs = f.tool.runs().size();
    // Within 300 s of the last check: the unforced refresh is skipped.
    AgentUsageSetupModel soon(f.monitor, f.desktop);
    soon.setShown(true);
    QCOMPARE(f.tool.runs().size(), runs);
    // Moves the clock by exactly the throttle interval, which already counts as expired.
    f.clock.advance(AgentUsageMonitor::throttleMs);
    AgentUsageSetupModel later(f.monitor, f.desktop);
    QSignalSpy finished(&f.monitor, &AgentUsageMonitor::refreshFinished);
    later.setShown(true);
    QVERIFY(f.tool.runs().size() > runs);
    QVERIFY(finished.wait(30000));
}

void AgentUsageSetupModelTest::toolMissingWarning()
{
    SetupFixture f;
    AgentUsageSetupModel setup(f.monitor, f.desktop);
    setup.setProvider(QStringLiteral("claude"));
    // The tool is taken as present until a look for it fails.
    QVERIFY(!setup.toolMissing());
    f.tool.setFound(false);
    QSignalSpy changed(&setup, &AgentUsageSetupModel::changed);
    // Coming on screen looks for the tool even with tracking off and with Claude as the provider,
    // so the warning is tied to neither. The answer arrives through the event loop, hence the
    // retry.
    setup.setShown(true);
    QTRY_VERIFY(setup.toolMissing());
}

QTEST_GUILESS_MAIN(AgentUsageSetupModelTest)
#include "AgentUsageSetupModelTest.moc"
