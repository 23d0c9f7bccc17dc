/*
 * Follows the reminder counts from ReminderDockStore through ReminderProgressFeed into the frame
 * that LiveArtwork gathers. The tests start the feed directly or by showing the ring, wait until
 * feed.progress() holds the expected counts, done first and open second, and then compare the
 * drawn share or the number of changed signals.
 */
#include "EventsFixture.h"
#include "LiveArtwork.h"
#include "LiveState.h"
#include "MetricSource.h"
#include "PowerSource.h"
#include "ReminderDockStore.h"
#include "ReminderProgressFeed.h"
#include "SystemAudio.h"
#include "Theme.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The reminders store and the live artwork joined by the feed as the
// application joins them.
struct Fixture : EventsFixture {
    // The order of the members matters: each one takes references to those above it, so they must
    // be built first. Destruction runs backwards, and the artwork goes before the feed and the
    // state it reads.
    ReminderDockStore reminders{store, defaults, clock, system, dates};
    ReminderProgressFeed feed{reminders};
    MemoryPowerSource power;
    MemoryMetricSource metrics;
    LiveState state{defaults, clock, power, metrics, false};
    // The factory returns a null capture, so these tests need no audio device.
    SystemAudio audio{clock, [] { return std::unique_ptr<AudioCapture>(); }};
    LiveArtwork live{state, audio, clock, nullptr, &feed};

    static ThemeArtworkOptions ring()
    {
        ThemeArtworkOptions o;
        o.theme = *Theme::find(68);
        o.appearance = Appearance::preferred(68);
        o.animate = true;
        o.displayID = QStringLiteral("DP-1");
        return o;
    }
    // What the ring draws now: its share done and whether all are done.
    std::pair<double, bool> drawn() const
    {
        LiveArtwork::Frame frame;
        // Gathering only fills in the frame's inputs; the tests compare those and need no rendered
        // picture.
        live.gather(ring(), clock.nowSinceReferenceDate(), frame);
        return {frame.inputs.taskProgress, frame.inputs.taskFinished};
    }
};

} // namespace

class ReminderProgressFeedTest : public QObject {
    Q_OBJECT
private slots:
    void shownRingLoadsTheStoreAndDrawsTodaysShare();
    void completingTheLastReminderFillsTheRing();
    void aReadingWithTheSameCountsWakesNothing();
};

void ReminderProgressFeedTest::shownRingLoadsTheStoreAndDrawsTodaysShare()
{
    Fixture f;
    f.store.reminders = {doneReminder("d1", at(2026, 3, 10, 7)), doneReminder("d2", at(2026, 3, 10, 8)),
                         reminder("a", "Call back", at(2026, 3, 10, 18))};
    // Nothing has been read yet, so the share is 0 and an empty count must not pass for a finished
    // day.
    QCOMPARE(f.drawn(), std::make_pair(0.0, false));
    QObject view;
    // Showing the ring is what starts the feed here; the test does not call feed.start().
    f.live.setShown(&view, {Fixture::ring()});
    QTRY_COMPARE_WITH_TIMEOUT(f.feed.progress(), (ReminderProgress{2, 1}), 10000);
    // Two done and one open give 2 / (2 + 1).
    QCOMPARE(f.drawn(), std::make_pair(2.0 / 3.0, false));
    QCOMPARE(f.store.reminderFetches, 1);
}

void ReminderProgressFeedTest::completingTheLastReminderFillsTheRing()
{
    Fixture f;
    f.store.reminders = {doneReminder("d1", at(2026, 3, 10, 7)), reminder("a", "Call back", at(2026, 3, 10, 18))};
    f.feed.start();
    QTRY_COMPARE_WITH_TIMEOUT(f.feed.progress(), (ReminderProgress{1, 1}), 10000);
    QSignalSpy changed(&f.feed, &ReminderProgressSource::changed);
    f.reminders.complete(QStringLiteral("a"));
    QTRY_COMPARE_WITH_TIMEOUT(f.feed.progress(), (ReminderProgress{2, 0}), 10000);
    // The model counts a completion in advance and refreshes after the save, so the exact number
    // of signals is left open.
    QVERIFY(changed.count() >= 1);
    QCOMPARE(f.drawn(), std::make_pair(1.0, true));
}

// A new reading with equal counts must not signal, or the artwork would be woken for an unchanged
// picture.
void ReminderProgressFeedTest::aReadingWithTheSameCountsWakesNothing()
{
    Fixture f;
    f.store.reminders = {doneReminder("d1", at(2026, 3, 10, 7)), reminder("a", "Call back", at(2026, 3, 10, 18))};
    f.feed.start();
    QTRY_COMPARE_WITH_TIMEOUT(f.feed.progress(), (ReminderProgress{1, 1}), 10000);
    QSignalSpy changed(&f.feed, &ReminderProgressSource::changed);
    bool read = false;
    f.reminders.refresh([&read] { read = true; });
    QTRY_VERIFY_WITH_TIMEOUT(read, 10000);
    // Gives a late signal the chance to arrive before the count is compared with 0.
    f.settle();
    QCOMPARE(changed.count(), 0);
}

QTEST_GUILESS_MAIN(ReminderProgressFeedTest)
#include "ReminderProgressFeedTest.moc"
