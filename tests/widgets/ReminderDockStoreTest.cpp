/*
 * Runs ReminderDockStore against the fake event store, clock, system and dates of EventsFixture
 * and checks the rows, counts, errors and access it reports. A typical test fills the fake store,
 * starts the model, lets pending work finish with settle() and then compares. Tests of overlapping
 * work set store.holding, so answers wait until release() hands them over and the model can be
 * looked at between a request and its answer. Refreshes after an activation, a store change or
 * midnight are scheduled on the fake clock and need clock.advance() to run. Expected counts take
 * 10 March 2026 as today unless a test moves the clock.
 */
#include "EventsFixture.h"
#include "ReminderDockStore.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

struct StoreFixture : EventsFixture {
    // The arguments are members of the base, which is constructed before this member and destroyed
    // after it, so the references stay valid for the model's whole life.
    ReminderDockStore model{store, defaults, clock, system, dates};

    // Keeps the model's order, so comparing the result checks the sorting as well as the contents.
    QStringList ids() const
    {
        QStringList out;
        for (const ReminderDockItem& i : model.items())
            out << i.id;
        return out;
    }
    // Started, with the first reading applied.
    void started()
    {
        model.start();
        settle();
    }
};

} // namespace

class ReminderDockStoreTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartWithoutFoldersAsksNothing();
    void repeatedStartsFetchOnce();
    void snapshotTrimsTitlesAndCountsProgress();
    void staleFetchIsDropped();
    void completionRemovesAtOnceAndRefreshes();
    void completionDropsFetchInFlight();
    void refusedCompletionRollsBack();
    void withdrawnAccessClearsEverything();
    void failedFetchKeepsRowsAndSaysSo();
    void addRefusals_data();
    void addRefusals();
    void addCutsAndDates();
    void newReminderDueIsStored_data();
    void newReminderDueIsStored();
    void midnightDropsYesterdaysCompletions();
    void activationRetriesWhileAccessIsMissing();
    void storeChangeReplacesScheduledRefresh();
    void manyOpenRemindersAreCountedNotHeld();
    void rowsAreToldOnlyWhenTheyChange();
    void cutCountsUserPerceivedCharacters_data();
    void cutCountsUserPerceivedCharacters();
};

void ReminderDockStoreTest::firstStartWithoutFoldersAsksNothing()
{
    StoreFixture f;
    // Set before the start, so the model's first look already finds access undecided. Until that
    // look is answered it reports Checking.
    f.store.access = EventStore::Access::NotDetermined;
    QCOMPARE(f.model.access(), ReminderDockStore::Access::Checking);
    f.started();
    QCOMPARE(f.model.access(), ReminderDockStore::Access::NotDetermined);
    QVERIFY(f.model.items().isEmpty());
    QVERIFY(!f.model.errorMessage());
    // Starting must not put a question to the user; undecided access is a state of its own and
    // leaves no error message either.
    QCOMPARE(f.store.accessRequests, 0);
}

// The second start() comes while the first reading may still be pending, the third after it was
// applied. Neither may fetch again.
void ReminderDockStoreTest::repeatedStartsFetchOnce()
{
    StoreFixture f;
    f.model.start();
    f.model.start();
    f.settle();
    f.model.start();
    f.settle();
    QCOMPARE(f.store.reminderFetches, 1);
    QVERIFY(f.model.hasLoadedSnapshot());
}

void ReminderDockStoreTest::snapshotTrimsTitlesAndCountsProgress()
{
    StoreFixture f;
    // One case for each rule: "a" has blanks to trim, "b" has nothing but blanks, the third has no
    // identifier and is left out, "c" is overdue, "d" was done today and "e" yesterday.
    f.store.reminders = {reminder("a", "  Buy milk \n", at(2026, 3, 10, 18)), reminder("b", " \n\t "),
                         reminder("", "No identifier"), reminder("c", "Old", at(2026, 3, 2)),
                         doneReminder("d", at(2026, 3, 10, 8)), doneReminder("e", at(2026, 3, 9, 8))};
    f.started();
    // In the store's order: dated first, the earliest first.
    QCOMPARE(f.ids(), (QStringList{"c", "a", "b"}));
    QCOMPARE(f.model.items()[1].title, QStringLiteral("Buy milk"));
    QCOMPARE(f.model.items()[2].title, ReminderDockStore::untitled);
    // Done is 1, for "d"; "e" belongs to yesterday. Still open is 2, for "a" due today and the
    // overdue "c"; the undated "b" is a row but does not count towards the day.
    QCOMPARE(f.model.progress(), (ReminderDailyProgress{1, 2}));
}

void ReminderDockStoreTest::staleFetchIsDropped()
{
    StoreFixture f;
    f.started();
    f.store.holding = true;
    f.store.reminders = {reminder("old", "Old")};
    // The fake takes its list at the time of the call, so this fetch carries "old" and the next
    // one "new". Both are held, and one release() hands over both.
    f.model.refresh();
    f.store.reminders = {reminder("new", "New")};
    f.model.refresh();
    f.store.release(); // the older answer arrives first and must not show
    QCOMPARE(f.ids(), QStringList{"new"});
}

void ReminderDockStoreTest::completionRemovesAtOnceAndRefreshes()
{
    StoreFixture f;
    f.store.reminders = {reminder("a", "A", at(2026, 3, 10, 8)), reminder("b", "B")};
    f.started();
    // Only "a" is due today. "b" has no date and stays out of the progress before and after the
    // completion.
    QCOMPARE(f.model.progress(), (ReminderDailyProgress{0, 1}));
    f.store.holding = true;
    f.model.complete("a");
    // Before the save answers, the row is gone and counted.
    QCOMPARE(f.ids(), QStringList{"b"});
    QCOMPARE(f.model.progress(), (ReminderDailyProgress{1, 0}));
    // Taken after complete() and before its save is answered, so the one extra fetch below can
    // only come from the save's answer.
    const int fetches = f.store.reminderFetches;
    f.store.release();
    QCOMPARE(f.store.reminderFetches, fetches + 1);
    // The refresh that follows the save is held in its turn and needs a release of its own. Its
    // answer must agree with what was shown in advance, or the row and the counts would jump.
    f.store.release();
    QCOMPARE(f.ids(), QStringList{"b"});
    QCOMPARE(f.model.progress(), (ReminderDailyProgress{1, 0}));
    QCOMPARE(f.store.completedIds, QStringList{"a"});
}

// A completion makes any older reading out of date. The first release() hands over both that
// reading and the save's answer; the second one hands over the refresh that the save started.
void ReminderDockStoreTest::completionDropsFetchInFlight()
{
    StoreFixture f;
    f.store.reminders = {reminder("a", "A"), reminder("b", "B")};
    f.started();
    f.store.holding = true;
    f.model.refresh();          // reads a and b
    f.model.complete("a");      // then a is completed
    f.store.release();          // the earlier read must not bring a back
    QVERIFY(!f.ids().contains("a"));
    f.store.release();
    QCOMPARE(f.ids(), QStringList{"b"});
}

void ReminderDockStoreTest::refusedCompletionRollsBack()
{
    StoreFixture f;
    f.store.reminders = {reminder("a", "A", at(2026, 3, 10, 8)), reminder("b", "B")};
    f.started();
    // The row is taken away in advance, so a refused save has to put it back in its old place and
    // return the progress from {1, 0} to {0, 1}.
    f.store.saveFailure = EventStore::Failure{EventStore::Failure::Kind::Store, "changed on disk"};
    f.model.complete("a");
    f.settle();
    QCOMPARE(f.ids(), (QStringList{"a", "b"}));
    QCOMPARE(f.model.progress(), (ReminderDailyProgress{0, 1}));
    QCOMPARE(f.model.errorMessage(), ReminderDockStore::saveFailedMessage);

    // A failure of kind Store is shown as the model's fixed message, while one of kind Other
    // passes its own text through.
    f.store.saveFailure = EventStore::Failure{EventStore::Failure::Kind::Other, "No space left on device"};
    f.model.complete("a");
    f.settle();
    QCOMPARE(f.model.errorMessage(), QStringLiteral("No space left on device"));
    // Unknown identifiers and missing access change nothing.
    f.model.complete("nope");
    QCOMPARE(f.ids(), (QStringList{"a", "b"}));
}

void ReminderDockStoreTest::withdrawnAccessClearsEverything()
{
    StoreFixture f;
    f.store.reminders = {reminder("a", "A", at(2026, 3, 10, 8)), doneReminder("d", at(2026, 3, 10, 7))};
    f.started();
    // Changing the fake's access tells the model nothing. The activation makes it look again, and
    // advance(0) runs the refresh which that schedules.
    f.store.access = EventStore::Access::Denied;
    f.system.activate();
    f.clock.advance(0);
    f.settle();
    QCOMPARE(f.model.access(), ReminderDockStore::Access::Denied);
    QVERIFY(f.model.items().isEmpty());
    QCOMPARE(f.model.progress(), ReminderDailyProgress{});
    // Granted again: the activation's second look loads the items.
    f.store.access = EventStore::Access::Full;
    f.system.activate();
    f.clock.advance(0);
    f.settle();
    QCOMPARE(f.ids(), QStringList{"a"});
    // One reset covers the whole round of losing access and getting it back, though there were two
    // activations.
    QCOMPARE(f.store.resets, 1);
}

// The old row stays visible, but the day's progress goes from {1, 1} back to its default and the
// snapshot no longer counts as loaded, since old counts could be wrong by now.
void ReminderDockStoreTest::failedFetchKeepsRowsAndSaysSo()
{
    StoreFixture f;
    f.store.reminders = {reminder("a", "A", at(2026, 3, 10, 8)), doneReminder("d", at(2026, 3, 10, 7))};
    f.started();
    f.store.remindersUnreadable = true;
    bool read = false;
    // The callback has to run after a failed reading too, otherwise a caller waiting for it would
    // wait forever.
    f.model.refresh([&read] { read = true; });
    f.settle();
    QVERIFY(read);
    QCOMPARE(f.ids(), QStringList{"a"});
    QCOMPARE(f.model.progress(), ReminderDailyProgress{});
    QCOMPARE(f.model.errorMessage(), ReminderDockStore::loadFailedMessage);
    QVERIFY(!f.model.hasLoadedSnapshot());
}

void ReminderDockStoreTest::addRefusals_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("access");
    QTest::addColumn<bool>("hasDefaultList");
    QTest::addColumn<QString>("message");
    // A blank title is refused without a message: there is nothing to explain. The access level
    // travels as an int and is cast back to the enum in the test.
    QTest::newRow("blank title") << " \n " << int(EventStore::Access::Full) << true << QString();
    QTest::newRow("no access") << "Milk" << int(EventStore::Access::Denied) << true
                               << ReminderDockStore::accessNeededMessage;
    QTest::newRow("no default list") << "Milk" << int(EventStore::Access::Full) << false
                                     << ReminderDockStore::noDefaultListMessage;
}

void ReminderDockStoreTest::addRefusals()
{
    QFETCH(QString, title);
    QFETCH(int, access);
    QFETCH(bool, hasDefaultList);
    QFETCH(QString, message);
    StoreFixture f;
    f.store.access = EventStore::Access(access);
    f.store.hasDefaultList = hasDefaultList;
    f.started();
    // Empty until the callback runs, which tells a refusal that was reported from a callback that
    // did not come.
    std::optional<bool> saved;
    f.model.addReminder(title, [&](bool ok) { saved = ok; });
    f.settle();
    QCOMPARE(saved, std::optional<bool>(false));
    // With no error, errorText() is an empty text, so one column serves the silent refusal as well
    // as the other two.
    QCOMPARE(f.model.errorText(), message);
    QVERIFY(f.store.added.isEmpty());
}

void ReminderDockStoreTest::addCutsAndDates()
{
    StoreFixture f;
    f.started();
    // Half past midnight in Berlin is still the day before in UTC; the due
    // day is Berlin's.
    f.clock.setWallTime(at(2026, 3, 11, 0, 30).toUTC());
    const QString longTitle = QString(200, u'x');
    std::optional<bool> saved;
    // The blanks must go before the cut. Cutting first at 160 would keep the two leading spaces
    // and leave only 158 letters after trimming.
    f.model.addReminder(QStringLiteral("  ") + longTitle + QStringLiteral("\n"), [&](bool ok) { saved = ok; });
    f.settle();
    QCOMPARE(saved, std::optional<bool>(true));
    QCOMPARE(f.store.added.size(), 1);
    QCOMPARE(f.store.added[0].title, QString(160, u'x'));
    // The choice was not set, so the default of today applies, counted from the moved clock: 11
    // March, not the 10th.
    QCOMPARE(f.store.added[0].due, std::optional<QDate>(QDate(2026, 3, 11)));
    QVERIFY(f.model.items().size() == 1); // a refresh followed

    f.model.setNewReminderDue(ReminderDockStore::NewReminderDue::Tomorrow);
    // The due choice is taken when addReminder() is called. It changes to NoDate before settle(),
    // and "B" must still get tomorrow, 12 March.
    f.model.addReminder("B");
    f.model.setNewReminderDue(ReminderDockStore::NewReminderDue::NoDate);
    f.model.addReminder("C");
    f.settle();
    QCOMPARE(f.store.added[1].due, std::optional<QDate>(QDate(2026, 3, 12)));
    QCOMPARE(f.store.added[2].due, std::optional<QDate>());
}

void ReminderDockStoreTest::newReminderDueIsStored_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tomorrow") << "tomorrow" << "tomorrow";
    QTest::newRow("noDate") << "noDate" << "noDate";
    // Text that matches no choice falls back to today, just like a missing value.
    QTest::newRow("unknown text") << "someday" << "today";
    QTest::newRow("missing") << QString() << "today";
}

void ReminderDockStoreTest::newReminderDueIsStored()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    // The plain fixture is used because StoreFixture builds its model at once, and here the stored
    // value has to be in the defaults before the model exists.
    EventsFixture f;
    // A null text stands for a key that was not written, which is a different case from stored
    // text the model does not know.
    if (!stored.isNull())
        f.defaults.setString(ReminderDockStore::newReminderDueKey, stored);
    ReminderDockStore model(f.store, f.defaults, f.clock, f.system, f.dates);
    QCOMPARE(model.newReminderDueName(), expected);
    // Written through to the defaults at once, replacing whatever was stored, unknown text
    // included.
    model.setNewReminderDueName("tomorrow");
    QCOMPARE(f.defaults.stringValue(ReminderDockStore::newReminderDueKey), std::optional<QString>("tomorrow"));
}

void ReminderDockStoreTest::midnightDropsYesterdaysCompletions()
{
    StoreFixture f;
    f.clock.setWallTime(at(2026, 3, 10, 23, 50).toUTC());
    f.store.reminders = {doneReminder("d", at(2026, 3, 10, 23, 0))};
    f.started();
    QCOMPARE(f.model.progress().completed, 1);
    // With the answers held, the drop from 1 to 0 can only come from the model counting again by
    // itself, not from a new reading.
    f.store.holding = true;
    // The clock moves before midnight is announced, so that a handler asking for today's date gets
    // 11 March.
    f.clock.setWallTime(at(2026, 3, 11, 0, 0, 1).toUTC());
    f.dates.passMidnight();
    // At once, before the new reading arrives.
    QCOMPARE(f.model.progress().completed, 0);
    // The midnight refresh is scheduled, not run on the spot; once it has run, its fetch is the
    // one being held.
    f.clock.advance(0);
    QCOMPARE(f.store.held(), 1);
}

// Access may be granted shortly after the application comes to the front. A first look that still
// finds none is therefore followed by a second one, which has run by advance(500) and loads the
// items.
void ReminderDockStoreTest::activationRetriesWhileAccessIsMissing()
{
    StoreFixture f;
    f.store.access = EventStore::Access::NotDetermined;
    f.started();
    const int fetches = f.store.reminderFetches;
    f.system.activate();
    f.clock.advance(0);
    f.settle();
    QCOMPARE(f.store.reminderFetches, fetches + 1);
    f.store.access = EventStore::Access::Full; // granted meanwhile
    f.store.reminders = {reminder("a", "A")};
    f.clock.advance(500);
    f.settle();
    QCOMPARE(f.store.reminderFetches, fetches + 2);
    QCOMPARE(f.ids(), QStringList{"a"});
}

// A change that arrives while a refresh is fetching must not be swallowed by it. The first fetch
// read an empty list, so the second change has to start another, and of the two answers handed
// over together the newer one counts.
void ReminderDockStoreTest::storeChangeReplacesScheduledRefresh()
{
    StoreFixture f;
    f.started();
    const int fetches = f.store.reminderFetches;
    f.store.holding = true;
    f.store.notifyChanged();
    f.clock.advance(0);
    QCOMPARE(f.store.reminderFetches, fetches + 1); // the scheduled refresh is now fetching
    f.store.reminders = {reminder("late", "Late")};
    f.store.notifyChanged();
    f.clock.advance(0);
    f.store.release();
    QCOMPARE(f.ids(), QStringList{"late"});
}

void ReminderDockStoreTest::manyOpenRemindersAreCountedNotHeld()
{
    StoreFixture f;
    const int count = EventStore::maximumReminders * 3;
    for (int n = 0; n < count; ++n)
        f.store.reminders << reminder(QStringLiteral("u%1").arg(n), QStringLiteral("Undated %1").arg(n));
    // The two dated reminders are added last but sort first. They survive the limit on held items
    // only if the limit is applied after sorting.
    f.store.reminders << reminder("due", "Due today", at(2026, 3, 10, 18)) << reminder("old", "Overdue", at(2026, 3, 1));
    QSignalSpy counted(&f.model, &ReminderDockStore::itemCountChanged);
    f.started();
    QCOMPARE(f.model.items().size(), qsizetype(EventStore::maximumReminders));
    // The count covers all open reminders, held or not, while items() stops at maximumReminders
    // and rows() at maximumRows.
    QCOMPARE(f.model.itemCount(), count + 2);
    QCOMPARE(f.model.progress(), (ReminderDailyProgress{0, 2}));
    QCOMPARE(f.model.rows().size(), qsizetype(ReminderDockStore::maximumRows));
    QCOMPARE(f.model.rows().first().toMap().value("id").toString(), QStringLiteral("old"));
    QCOMPARE(f.model.rows().at(1).toMap().value("id").toString(), QStringLiteral("due"));
    // Completing one counts it off at once.
    f.model.complete("old");
    QCOMPARE(f.model.itemCount(), count + 1);
    QCOMPARE(f.model.rows().first().toMap().value("id").toString(), QStringLiteral("due"));
    // One signal for the first reading, from none to count + 2, and one for the completion, down
    // to count + 1.
    QCOMPARE(counted.size(), 2);
}

void ReminderDockStoreTest::rowsAreToldOnlyWhenTheyChange()
{
    StoreFixture f;
    for (int n = 0; n < 8; ++n)
        f.store.reminders << reminder(QStringLiteral("r%1").arg(n), QStringLiteral("Task %1").arg(n));
    f.started();
    // The spies are attached after the first reading, so its signals are not counted.
    QSignalSpy rows(&f.model, &ReminderDockStore::rowsChanged);
    QSignalSpy count(&f.model, &ReminderDockStore::itemCountChanged);
    // An edit past the rows shown: the items change, the rows stay.
    f.store.reminders[6].title = QStringLiteral("Task 6, edited");
    f.store.notifyChanged();
    f.clock.advance(0);
    f.settle();
    QCOMPARE(f.model.items()[6].title, QStringLiteral("Task 6, edited"));
    // Index 6 lies past the rows shown only as long as maximumRows is at most 6. Raising it means
    // editing a later reminder here.
    QCOMPARE(rows.size(), 0);
    QCOMPARE(count.size(), 0);
    // One among them: told once.
    f.store.reminders[1].title = QStringLiteral("Task 1, edited");
    f.store.notifyChanged();
    f.clock.advance(0);
    f.settle();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(f.model.rows().at(1).toMap().value("title").toString(), QStringLiteral("Task 1, edited"));
}

// The limit is 160 characters as a reader sees them, not QChar units or code points.
void ReminderDockStoreTest::cutCountsUserPerceivedCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    QTest::newRow("short stays") << "Milk" << "Milk";
    QTest::newRow("plain letters") << QString(161, u'a') << QString(160, u'a');
    // 159 letters, the joined emoji and "b" make 161 characters, so only "b" goes. Cutting at 160
    // QChar units would split the emoji.
    QTest::newRow("a joined emoji is one character")
        << QString(159, u'a') + family + QStringLiteral("b") << QString(159, u'a') + family;
    // The "e" and its combining accent are the 160th character together; a cut by units would keep
    // the letter and lose the accent.
    QTest::newRow("accent stays with its letter")
        << QString(159, u'a') + QStringLiteral("e\u0301z") << QString(159, u'a') + QStringLiteral("e\u0301");
}

void ReminderDockStoreTest::cutCountsUserPerceivedCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ReminderDockStore::cutTitle(text), expected);
}

QTEST_GUILESS_MAIN(ReminderDockStoreTest)
#include "ReminderDockStoreTest.moc"
