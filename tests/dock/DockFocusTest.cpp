/*
 * Checks how the dock's focus countdown is worded and controlled. One table-driven test feeds
 * hand-built Countdown values to the free functions of DockFocus. The others drive DockFocusModel
 * over a real LiveState and UtilityDockState that share one manual clock, so minutes pass without
 * waiting. Presses go through the model, and the outcome is read back both from the model's texts
 * and from the live data.
 */
#include "DockFixtures.h"
#include "DockFocusModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace DockFocus;

namespace {
// In milliseconds, the unit the manual clock advances by; focusRemaining() is in seconds instead,
// hence the bare 50.0 * 60 further down.
constexpr qint64 second = 1000;
constexpr qint64 minute = 60 * second;
} // namespace

class DockFocusTest : public QObject {
    Q_OBJECT
private slots:
    void labels_data();
    void labels();

    void startsTheChosenLengthAndPauses();
    void pausedTimeSurvivesARestartAndResumes();
    void lengthChosenWhilePausedWaitsForTheNextStart();
    void finishedCountdownShowsDoneUntilReset();
    void countdownStartedElsewhereIsShown();
};

void DockFocusTest::labels_data()
{
    QTest::addColumn<double>("remaining");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("compactTime");
    QTest::addColumn<QString>("compactButton");
    QTest::addColumn<QString>("panelTime");
    QTest::addColumn<QString>("panelButton");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<bool>("presets");
    QTest::addColumn<bool>("reset");

    // The label is what the live data prints for the time left.
    QTest::newRow("idle at 25") << 0.0 << false << false << 25 << "25:00" << "Start" << "25:00" << "Start focus"
                                << "play.fill" << true << false;
    QTest::newRow("idle at 50") << 0.0 << false << false << 50 << "50:00" << "Start" << "50:00" << "Start focus"
                                << "play.fill" << true << false;
    QTest::newRow("running") << 754.0 << true << false << 25 << "12:34" << "Pause" << "12:34" << "Pause"
                             << "pause.fill" << false << true;
    QTest::newRow("paused") << 754.0 << false << false << 25 << "12:34" << "Resume" << "12:34" << "Resume"
                            << "play.fill" << false << true;
    // 0.4 is still above zero, so this counts as paused and not as idle: the button offers Resume
    // and the presets stay hidden.
    QTest::newRow("paused under a second") << 0.4 << false << false << 15 << "00:01" << "Resume" << "00:01"
                                           << "Resume" << "play.fill" << false << true;
    // The two views differ here: the compact one falls back to the chosen length, the panel says
    // DONE. Presets and reset are offered together only in this state.
    QTest::newRow("finished") << 0.0 << false << true << 15 << "15:00" << "Start" << "DONE" << "Start focus"
                              << "play.fill" << true << true;
}

// For a row with time left, the expected compact time is also the label handed in, so such a row
// checks that the label is passed through. With nothing left the label is "00:00", and the
// functions must replace it with the chosen length or DONE.
void DockFocusTest::labels()
{
    QFETCH(double, remaining);
    QFETCH(bool, running);
    QFETCH(bool, finished);
    QFETCH(int, minutes);
    QFETCH(QString, compactTime);
    QFETCH(QString, compactButton);
    QFETCH(QString, panelTime);
    QFETCH(QString, panelButton);
    QFETCH(QString, symbol);
    QFETCH(bool, presets);
    QFETCH(bool, reset);

    // The live data prints "00:00" once nothing is left.
    const Countdown shown{remaining, running, finished, remaining > 0 ? compactTime : QStringLiteral("00:00")};
    // The qualifier is needed: the fetched local compactTime hides the function of that name, as
    // panelTime does below.
    QCOMPARE(DockFocus::compactTime(shown, minutes), compactTime);
    QCOMPARE(compactButtonTitle(shown), compactButton);
    QCOMPARE(DockFocus::panelTime(shown, minutes), panelTime);
    QCOMPARE(panelButtonTitle(shown), panelButton);
    QCOMPARE(buttonSymbol(shown), symbol);
    QCOMPARE(panelShowsPresets(shown), presets);
    QCOMPARE(panelShowsReset(shown), reset);
}

void DockFocusTest::startsTheChosenLengthAndPauses()
{
    DockFocusFixture f;
    f.dock->setFocusMinutes(50);
    DockFocusModel model(*f.live, *f.dock);
    QCOMPARE(model.compactTime(), QStringLiteral("50:00"));
    QCOMPARE(model.compactButtonTitle(), QStringLiteral("Start"));

    model.press();
    QVERIFY(f.live->focusEnd());
    // Exact, since the clock has not moved since the press.
    QCOMPARE(f.live->focusRemaining(), 50.0 * 60);
    QCOMPARE(model.compactButtonTitle(), QStringLiteral("Pause"));
    QCOMPARE(model.panelButtonTitle(), QStringLiteral("Pause"));
    QVERIFY(!model.showsPresets());
    QVERIFY(model.showsReset());

    // The card follows the live data's once-a-second tick.
    QSignalSpy changed(&model, &DockFocusModel::changed);
    f.clock.advance(2 * second);
    // A lower bound, so further signals beside the two ticks do not fail the test.
    QVERIFY(changed.count() >= 2);
    QCOMPARE(model.compactTime(), QStringLiteral("49:58"));

    model.press();
    QVERIFY(!f.live->focusEnd());
    QCOMPARE(model.compactButtonTitle(), QStringLiteral("Resume"));
    // Time passing during a pause must not be taken off the countdown.
    f.clock.advance(5 * minute);
    QCOMPARE(model.compactTime(), QStringLiteral("49:58"));
}

void DockFocusTest::pausedTimeSurvivesARestartAndResumes()
{
    // The inner scope ends the first model before start() destroys the live and dock states it was
    // built over.
    DockFocusFixture f;
    {
        DockFocusModel model(*f.live, *f.dock);
        model.press();
        // Runs for 12:26 of the default 25:00, which leaves 12:34.
        f.clock.advance(25 * minute - (12 * minute + 34 * second));
        model.press();
        QCOMPARE(model.compactTime(), QStringLiteral("12:34"));
    }
    f.start();
    DockFocusModel model(*f.live, *f.dock);
    QCOMPARE(model.compactTime(), QStringLiteral("12:34"));
    QCOMPARE(model.panelTime(), QStringLiteral("12:34"));
    QCOMPARE(model.compactButtonTitle(), QStringLiteral("Resume"));

    model.press();
    QVERIFY(f.live->focusEnd());
    f.clock.advance(34 * second);
    QCOMPARE(model.compactTime(), QStringLiteral("12:00"));
}

void DockFocusTest::lengthChosenWhilePausedWaitsForTheNextStart()
{
    DockFocusFixture f;
    DockFocusModel model(*f.live, *f.dock);
    QCOMPARE(model.panelTime(), QStringLiteral("25:00"));

    // Choosing a length while idle starts nothing.
    model.choosePreset(50);
    QCOMPARE(model.panelTime(), QStringLiteral("50:00"));
    QCOMPARE(model.focusMinutes(), 50);
    QVERIFY(!f.live->focusEnd());
    QCOMPARE(f.live->focusRemaining(), 0.0);

    // Runs 10 of the 50 minutes and pauses at 40:00; the preset of 15 must leave that time alone
    // until the reset drops it.
    model.press();
    f.clock.advance(10 * minute);
    model.press();
    model.choosePreset(15);
    QCOMPARE(model.compactTime(), QStringLiteral("40:00"));
    model.reset();
    QCOMPARE(model.panelTime(), QStringLiteral("15:00"));
    QVERIFY(model.showsPresets());
    QVERIFY(!model.showsReset());
    model.press();
    QCOMPARE(f.live->focusRemaining(), 15.0 * 60);
}

void DockFocusTest::finishedCountdownShowsDoneUntilReset()
{
    DockFocusFixture f;
    f.dock->setFocusMinutes(15);
    DockFocusModel model(*f.live, *f.dock);
    model.press();
    // One second beyond the full length, so the countdown has surely run out.
    f.clock.advance(15 * minute + second);
    QVERIFY(f.live->focusFinished());
    // The card never shows a time of zero.
    QCOMPARE(model.compactTime(), QStringLiteral("15:00"));
    QCOMPARE(model.compactButtonTitle(), QStringLiteral("Start"));
    QCOMPARE(model.panelTime(), QStringLiteral("DONE"));
    QCOMPARE(model.panelButtonTitle(), QStringLiteral("Start focus"));
    QVERIFY(model.showsPresets());
    QVERIFY(model.showsReset());

    model.reset();
    QCOMPARE(model.panelTime(), QStringLiteral("15:00"));
    QVERIFY(!model.showsReset());
}

void DockFocusTest::countdownStartedElsewhereIsShown()
{
    // Both models share one live state, so a pause pressed on one must show on the other. Ten
    // minutes differs from the dock's default of 25, which proves the running time is shown and
    // not the chosen length.
    DockFocusFixture f;
    DockFocusModel compact(*f.live, *f.dock);
    DockFocusModel panel(*f.live, *f.dock);
    // The live-style inspector starts another length than the dock's.
    f.live->startFocus(10);
    QCOMPARE(compact.compactTime(), QStringLiteral("10:00"));
    QCOMPARE(panel.panelTime(), QStringLiteral("10:00"));
    QVERIFY(!panel.showsPresets());
    compact.press();
    QVERIFY(!f.live->focusEnd());
    QCOMPARE(panel.panelButtonTitle(), QStringLiteral("Resume"));
}

// No GUI application is needed here. The moc include below is required because the Q_OBJECT class
// is declared in this source file.
QTEST_GUILESS_MAIN(DockFocusTest)
#include "DockFocusTest.moc"
