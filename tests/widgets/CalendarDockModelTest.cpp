/*
 * Drives CalendarDockModel over an in-memory event store and a clock moved by hand, and checks the
 * access state, the agenda and how often the store was fetched or reset. A test sets up the store,
 * calls load(), refresh(), requestPermission() or setRunning(), then settle() so that the answer
 * arrives before the result is read. Where a wait matters the clock is advanced first. The last
 * tests need no model: they check the static functions that convert events and build labels.
 */
#include "CalendarDockModel.h"
#include "EventsFixture.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The model is built from base class members, which are constructed before it and destroyed after
// it. A test makes its own fixture, so fetch and reset counts never carry over.
struct ModelFixture : EventsFixture {
    std::unique_ptr<CalendarDockModel> model =
        std::make_unique<CalendarDockModel>(store, clock, system, dates);

    QString access() const { return model->accessName(); }
    // Titles of the upcoming list only. agenda().current is not looked at, so a test that lets an
    // event begin must read that field itself.
    QStringList upcoming() const
    {
        QStringList out;
        for (const CalendarEventItem& e : model->agenda().upcoming)
            out << e.title;
        return out;
    }
};

} // namespace

// Qt Test runs these slots in the order declared, and calls a slot ending in _data first to supply
// the rows for its namesake.
class CalendarDockModelTest : public QObject {
    Q_OBJECT
private slots:
    void firstLoadNeverResets();
    void loadAfterGrantResetsOnce_data();
    void loadAfterGrantResetsOnce();
    void storeChangeReloadsWithoutReset();
    void requestingIgnoresActivationAndWake();
    void refusalAndDenial_data();
    void refusalAndDenial();
    void lateGrantRetriesThenFails();
    void lateGrantSeenOnSecondAttempt();
    void requestErrorWhileUndecided();
    void fetchErrorFailsWithEmptyAgenda();
    void olderReadingIsDropped();
    void publishesOnlyWhatChanged_data();
    void publishesOnlyWhatChanged();
    void loopRunsOnlyWhileShown();
    void conversion_data();
    void conversion();
    void labels();
    void visibleEvents_data();
    void visibleEvents();
};

void CalendarDockModelTest::firstLoadNeverResets()
{
    ModelFixture f;
    f.store.events = {storedEvent("1", "Standup", at(2026, 3, 10, 9, 30), at(2026, 3, 10, 9, 45))};
    QCOMPARE(f.access(), QStringLiteral("checking"));
    f.model->load(true);
    f.settle();
    QCOMPARE(f.access(), QStringLiteral("authorized"));
    QCOMPARE(f.upcoming(), QStringList{"Standup"});
    // No reset even with load(true), because no earlier reading had been refused.
    QCOMPARE(f.store.resets, 0);
    QCOMPARE(f.model->lastUpdated(), std::optional<QDateTime>(f.clock.now()));
}

void CalendarDockModelTest::loadAfterGrantResetsOnce_data()
{
    QTest::addColumn<int>("before");
    QTest::newRow("after not determined") << int(EventStore::Access::NotDetermined);
    QTest::newRow("after denied") << int(EventStore::Access::Denied);
}

// The reset belongs to the step from refused to readable. The first load finds no access, the
// second finds Full access and resets the store once, and the third finds the model already
// authorized and leaves the count at 1.
void CalendarDockModelTest::loadAfterGrantResetsOnce()
{
    QFETCH(int, before);
    ModelFixture f;
    f.store.access = EventStore::Access(before);
    f.model->load(true);
    f.settle();
    QVERIFY(f.access() != "authorized");
    f.store.access = EventStore::Access::Full;
    f.store.events = {storedEvent("1", "Review", at(2026, 3, 10, 11), at(2026, 3, 10, 12))};
    f.model->load(true);
    f.settle();
    QCOMPARE(f.store.resets, 1);
    QCOMPARE(f.access(), QStringLiteral("authorized"));
    QCOMPARE(f.upcoming(), QStringList{"Review"});
    f.model->load(true);
    f.settle();
    QCOMPARE(f.store.resets, 1);
}

void CalendarDockModelTest::storeChangeReloadsWithoutReset()
{
    ModelFixture f;
    f.model->load(true);
    f.settle();
    f.store.events = {storedEvent("1", "New", at(2026, 3, 10, 11), at(2026, 3, 10, 12))};
    f.store.notifyChanged();
    f.settle();
    QCOMPARE(f.upcoming(), QStringList{"New"});
    QCOMPARE(f.store.resets, 0);
}

void CalendarDockModelTest::requestingIgnoresActivationAndWake()
{
    ModelFixture f;
    f.store.access = EventStore::Access::NotDetermined;
    f.store.holding = true; // the user has not answered yet
    f.model->requestPermission();
    QCOMPARE(f.access(), QStringLiteral("requesting"));
    f.system.activate();
    f.system.wake();
    f.store.notifyChanged();
    // Checked without settle(): none of the three signals may even start a fetch while the request
    // is open.
    QCOMPARE(f.store.eventFetches, 0);
    QCOMPARE(f.access(), QStringLiteral("requesting"));
}

void CalendarDockModelTest::refusalAndDenial_data()
{
    QTest::addColumn<int>("access");
    QTest::addColumn<QString>("expected");
    QTest::newRow("not determined") << int(EventStore::Access::NotDetermined) << "notDetermined";
    QTest::newRow("denied") << int(EventStore::Access::Denied) << "denied";
}

void CalendarDockModelTest::refusalAndDenial()
{
    QFETCH(int, access);
    QFETCH(QString, expected);
    ModelFixture f;
    f.store.events = {storedEvent("1", "Old", at(2026, 3, 10, 11), at(2026, 3, 10, 12))};
    f.model->load(true);
    f.settle();
    // Shows there was an event to lose, so the empty list at the end proves that the refusal
    // cleared it.
    QCOMPARE(f.upcoming().size(), 1);
    f.store.access = EventStore::Access(access);
    f.store.grant = false;
    f.model->requestPermission();
    f.settle();
    QCOMPARE(f.access(), expected);
    QVERIFY(f.upcoming().isEmpty());
}

// The waits grow by 200 ms each time: 200, 400, 600. Fetches come at 0, 200 and 600 ms, and at
// 1200 ms the model gives up without a fourth fetch.
void CalendarDockModelTest::lateGrantRetriesThenFails()
{
    ModelFixture f;
    f.store.access = EventStore::Access::NotDetermined;
    f.store.accessAfterGrant = EventStore::Access::NotDetermined; // granted, but not readable yet
    f.model->requestPermission();
    f.settle();
    QCOMPARE(f.store.resets, 1);
    QCOMPARE(f.store.eventFetches, 1);
    f.clock.advance(199);
    f.settle();
    QCOMPARE(f.store.eventFetches, 1);
    f.clock.advance(1);
    f.settle();
    QCOMPARE(f.store.eventFetches, 2);
    f.clock.advance(400);
    f.settle();
    QCOMPARE(f.store.eventFetches, 3);
    QVERIFY(f.access() != "failed");
    f.clock.advance(599);
    f.settle();
    QVERIFY(f.access() != "failed");
    // No settle() after this step: the state turns to failed as the timer fires, with no reading
    // to wait for.
    f.clock.advance(1);
    QCOMPARE(f.access(), QStringLiteral("failed"));
    QCOMPARE(f.model->accessState().failure, CalendarDockModel::notYetAvailableMessage);
    QCOMPARE(f.store.eventFetches, 3);
}

void CalendarDockModelTest::lateGrantSeenOnSecondAttempt()
{
    ModelFixture f;
    f.store.access = EventStore::Access::NotDetermined;
    f.store.accessAfterGrant = EventStore::Access::NotDetermined;
    f.model->requestPermission();
    f.settle();
    f.store.access = EventStore::Access::Full;
    f.clock.advance(200);
    f.settle();
    QCOMPARE(f.access(), QStringLiteral("authorized"));
    // Well past the 1200 ms at which an unreadable store ends in failure, so success must have
    // called off both the third fetch and the failure.
    f.clock.advance(5000);
    f.settle();
    QCOMPARE(f.access(), QStringLiteral("authorized"));
    QCOMPARE(f.store.eventFetches, 2);
}

// The state is failed rather than notDetermined although access is still undecided, and the error
// text is passed on as it came.
void CalendarDockModelTest::requestErrorWhileUndecided()
{
    ModelFixture f;
    f.store.access = EventStore::Access::NotDetermined;
    f.store.requestError = QStringLiteral("That folder cannot be read.");
    f.model->requestPermission();
    f.settle();
    QCOMPARE(f.access(), QStringLiteral("failed"));
    QCOMPARE(f.model->accessState().failure, QStringLiteral("That folder cannot be read."));
    QVERIFY(f.upcoming().isEmpty());
}

void CalendarDockModelTest::fetchErrorFailsWithEmptyAgenda()
{
    ModelFixture f;
    f.store.events = {storedEvent("1", "A", at(2026, 3, 10, 11), at(2026, 3, 10, 12))};
    f.model->load(true);
    f.settle();
    const auto updated = f.model->lastUpdated();
    f.store.eventsError = QStringLiteral("Input/output error");
    // The clock moves so that a failed reading which set lastUpdated would show up as a different
    // time.
    f.clock.advance(1000);
    f.model->refresh();
    f.settle();
    QCOMPARE(f.model->accessState(),
             (CalendarDockAccess{CalendarDockAccess::Kind::Failed, QStringLiteral("Input/output error")}));
    QVERIFY(f.upcoming().isEmpty());
    QCOMPARE(f.model->lastUpdated(), updated);
    QVERIFY(!f.model->isRefreshing());
    // "Try again" reads afresh.
    f.store.eventsError.clear();
    f.model->load(true);
    f.settle();
    QCOMPARE(f.access(), QStringLiteral("authorized"));
    // Failed counts like refused: the next load that can read resets the store. The first load did
    // not reset, so this 1 comes from the retry.
    QCOMPARE(f.store.resets, 1);
}

// Two refreshes wait in the store and are released together. Only the one asked for last may be
// applied; otherwise the spy would count a second change or the old title would remain.
void CalendarDockModelTest::olderReadingIsDropped()
{
    ModelFixture f;
    f.store.holding = true;
    f.store.events = {storedEvent("1", "Old", at(2026, 3, 10, 11), at(2026, 3, 10, 12))};
    f.model->refresh();
    f.store.events = {storedEvent("2", "New", at(2026, 3, 10, 11), at(2026, 3, 10, 12))};
    f.model->refresh();
    QSignalSpy agenda(f.model.get(), &CalendarDockModel::agendaChanged);
    f.store.release();
    QCOMPARE(agenda.size(), 1);
    QCOMPARE(f.upcoming(), QStringList{"New"});
}

// minutesLater separates the two readings, and published is how many agendaChanged signals the
// second may cause. One minute with the same title gives 0; a new title, a new day (1440 minutes)
// or the event's start gives 1.
void CalendarDockModelTest::publishesOnlyWhatChanged_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("minutesLater");
    QTest::addColumn<int>("published");
    QTest::newRow("read again as it was") << "Review" << 1 << 0;
    QTest::newRow("renamed") << "Retro" << 1 << 1;
    QTest::newRow("the next day") << "Review" << 24 * 60 << 1;
    // 2 days, 2 hours and 30 minutes make 3030 minutes, which takes the clock into the 11:00 to
    // 12:00 event of 12 March.
    QTest::newRow("the event begins") << "Review" << (2 * 24 + 2) * 60 + 30 << 1;
}

// A calendar rewritten without change, or read again each minute, leaves
// the card alone; what it shows still follows.
void CalendarDockModelTest::publishesOnlyWhatChanged()
{
    QFETCH(QString, title);
    QFETCH(int, minutesLater);
    QFETCH(int, published);
    ModelFixture f;
    f.store.events = {storedEvent("1", "Review", at(2026, 3, 12, 11), at(2026, 3, 12, 12))};
    f.model->refresh();
    f.settle();
    QCOMPARE(f.upcoming(), QStringList{"Review"});
    const QString dayBefore = f.model->todayLabel();
    QSignalSpy agenda(f.model.get(), &CalendarDockModel::agendaChanged);
    f.store.events = {storedEvent("1", title, at(2026, 3, 12, 11), at(2026, 3, 12, 12))};
    f.clock.advance(qint64(minutesLater) * 60 * 1000);
    f.model->refresh();
    f.settle();
    QCOMPARE(agenda.size(), published);
    // An event that has begun is read from current. value(0) gives an empty string for an empty
    // list, so a lost event fails the comparison instead of reading out of range.
    const QString shownTitle = f.model->hasCurrent() ? f.model->agenda().current->title : f.upcoming().value(0);
    QCOMPARE(shownTitle, title);
    QCOMPARE(f.model->todayLabel() != dayBefore, minutesLater >= 24 * 60);
}

void CalendarDockModelTest::loopRunsOnlyWhileShown()
{
    ModelFixture f;
    f.model->setRunning(true);
    f.settle();
    // Turning the loop on reads at once, without waiting for the first interval.
    QCOMPARE(f.store.eventFetches, 1);
    f.clock.advance(CalendarDockModel::reloadIntervalMs);
    f.settle();
    QCOMPARE(f.store.eventFetches, 2);
    f.model->setRunning(false);
    f.clock.advance(10 * CalendarDockModel::reloadIntervalMs);
    f.settle();
    QCOMPARE(f.store.eventFetches, 2);
    // The timer itself is gone; the loop does not merely skip its reads.
    QCOMPARE(f.clock.activeTimerCount(), 0);
}

void CalendarDockModelTest::conversion_data()
{
    QTest::addColumn<StoredEvent>("stored");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<double>("red");
    const QDateTime t = at(2026, 3, 10, 11);
    QTest::newRow("equal start and end") << StoredEvent{"a", "Blip", t, t, false, "Work", QColor(255, 0, 0)} << true
                                         << "Blip" << "Work" << 1.0;
    // One second backwards is enough to reject an event, while a length of zero is kept. The
    // expected texts of this row are never compared.
    QTest::newRow("end before start") << StoredEvent{"a", "Bad", t, t.addSecs(-1), false, "Work", {}} << false
                                      << QString() << QString() << 0.0;
    // White space alone counts as no title. The empty calendar name and the invalid default QColor
    // get fallbacks too, the latter with a red of 0.47.
    QTest::newRow("blank title, no calendar, no colour")
        << StoredEvent{"a", " \n ", t, t.addSecs(60), false, QString(), {}} << true << "Untitled event" << "Calendar"
        << 0.47;
}

void CalendarDockModelTest::conversion()
{
    QFETCH(StoredEvent, stored);
    QFETCH(bool, kept);
    QFETCH(QString, title);
    QFETCH(QString, calendar);
    QFETCH(double, red);
    const auto item = CalendarDockModel::item(stored);
    QCOMPARE(item.has_value(), kept);
    if (!item)
        return;
    QCOMPARE(item->title, title);
    QCOMPARE(item->calendarName, calendar);
    QCOMPARE(item->color.red, red);
}

void CalendarDockModelTest::labels()
{
    // The expected texts are US English, so the locale is not taken from the machine. The default
    // is process-wide and stays set for the tests that follow.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    CalendarEventItem e{"a", "A", at(2026, 3, 30, 9, 30), at(2026, 3, 30, 10), false, "Work", {}};
    QCOMPARE(CalendarDockModel::startLabel(e, berlin()), QStringLiteral("9:30 AM"));
    e.isAllDay = true;
    QCOMPARE(CalendarDockModel::startLabel(e, berlin()), QStringLiteral("ALL DAY"));
    QCOMPARE(CalendarDockModel::dateLabel(at(2026, 1, 5, 23, 30).toUTC(), berlin()), QStringLiteral("Mon, Jan 5"));
}

// visible is the room a size offers, not the events shown, so it may exceed upcoming: 5 against 4
// leaves no text. For full with a current event there is room for 1, and 4 - 1 gives "+3 more
// events".
void CalendarDockModelTest::visibleEvents_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("hasCurrent");
    QTest::addColumn<int>("upcoming");
    QTest::addColumn<int>("visible");
    QTest::addColumn<QString>("more");
    QTest::newRow("two rows never need more") << "tall" << true << 4 << 5 << QString();
    QTest::newRow("vertical") << "vertical" << false << 4 << 5 << QString();
    QTest::newRow("one row beside a current event") << "full" << true << 4 << 1 << "+3 more events";
    QTest::newRow("one row without a current event") << "wide3" << false << 4 << 2 << "+2 more events";
    QTest::newRow("half, all shown") << "half" << false << 2 << 2 << QString();
}

void CalendarDockModelTest::visibleEvents()
{
    QFETCH(QString, size);
    QFETCH(bool, hasCurrent);
    QFETCH(int, upcoming);
    QFETCH(int, visible);
    QFETCH(QString, more);
    QCOMPARE(CalendarDockModel::visibleEvents(size, hasCurrent), visible);
    QCOMPARE(CalendarDockModel::moreEventsText(visible, upcoming), more);
}

// No window is opened, so the core application is enough. The .moc include is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(CalendarDockModelTest)
#include "CalendarDockModelTest.moc"
