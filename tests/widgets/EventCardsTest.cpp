/*
 * Loads the reminders and calendar cards from their QML files and checks what they show at each
 * dock size and access state. A fixture supplies an in-memory store and a clock fixed at 9:00 on
 * 10 March 2026 in Berlin; the card is loaded on top of it, and settle() then delivers the store's
 * answers. Store contents and access are set before loading, and anything checked between load and
 * settle() is the waiting state. Items are found by object name, and clicks are sent as signals
 * rather than mouse events.
 */
#include "CalendarDockModel.h"
#include "EventsFixture.h"
#include "ReminderDockStore.h"
#include "QmlViewHost.h"
#include "UtilityDockState.h"
#include "QmlWarnings.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Static QML plugins have to be imported by name, or the linker may leave out the modules the
// cards are loaded from.
Q_IMPORT_QML_PLUGIN(Zorvane_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ResourcesPlugin)

namespace {

// One card body in a dark window of its own, sized as the dock would size it.
struct CardHost : QmlViewHost {
    // Hides the base class's load(), hence the qualified call inside. The tests take an empty
    // result as success.
    QString load(const QString& file, const QVariantMap& properties, QSize size)
    {
        return QmlViewHost::load(QUrl(QStringLiteral("qrc:/Zorvane/Widgets/") + file), properties, size,
                                 QColor(20, 20, 24));
    }
    // Hidden items are left out, so comparing the whole list also proves that nothing else of that
    // name is on view.
    QStringList texts(const QString& name) const
    {
        QStringList out;
        for (QQuickItem* item : visible(name))
            out << item->property("text").toString();
        return out;
    }
    // Saves a picture of the card when ZORVANE_CARD_PICTURES names a folder.
    void picture(const QString& name)
    {
        // Returns before the window is shown, so an ordinary run does not depend on a window being
        // exposed.
        if (qEnvironmentVariableIsEmpty("ZORVANE_CARD_PICTURES"))
            return;
        window.show();
        // A failure here marks the test as failed but returns only from this helper; the caller
        // carries on.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        savePictureIfAsked("ZORVANE_CARD_PICTURES", name, window.grabWindow());
    }
};

// Sizes follow a grid of 140 by 120 cells with gaps of 10: three columns are 3 * 140 + 2 * 10 =
// 440 wide, two rows 2 * 120 + 10 = 250 high. A name not in the table gives an invalid QSize, so a
// new size needs an entry here.
QSize cardSize(const QString& size)
{
    const QHash<QString, QSize> sizes{{"half", {140, 120}},    {"vertical", {140, 250}}, {"full", {290, 120}},
                                      {"tall", {290, 250}},    {"wide3", {440, 120}},   {"tall3", {440, 250}},
                                      {"wide4", {590, 120}},   {"tall4", {590, 250}}};
    return sizes.value(size);
}

// Members are destroyed in reverse order, so the host and its card go first, while the model and
// dock that the QML refers to still exist. Keep host last.
struct RemindersFixture : EventsFixture {
    std::unique_ptr<UtilityDockState> dock;
    std::unique_ptr<ReminderDockStore> model;
    CardHost host;

    explicit RemindersFixture(const QList<DurevTodo>& legacy = {})
    {
        // Old tasks are stored before the dock and the model are built on the same defaults, as
        // they would be found at a launch.
        if (!legacy.isEmpty())
            defaults.setData(UtilityDockState::todosKey, DurevTodo::encode(legacy));
        dock = std::make_unique<UtilityDockState>(defaults, clock);
        model = std::make_unique<ReminderDockStore>(store, defaults, clock, system, dates);
    }
    QString load(const QString& size)
    {
        return host.load("RemindersGridWidget.qml",
                         {{"size", size},
                          {"shown", true},
                          {"store", QVariant::fromValue(model.get())},
                          {"dock", QVariant::fromValue<QObject*>(dock.get())}},
                         cardSize(size));
    }
};

// Each call makes a new id, so tasks stay distinct even with equal titles.
DurevTodo legacyTodo(const QString& title, bool completed = false)
{
    return DurevTodo{QUuid::createUuid(), title, completed, QDateTime(QDate(2025, 1, 1), QTime(9, 0), Qt::UTC)};
}

// The card gets no model from outside, so the services reach it through a static call. They point
// into this fixture, so every calendar test needs its own fixture, built before the card is
// loaded.
struct CalendarFixture : EventsFixture {
    CardHost host;
    CalendarFixture() { CalendarDockModel::setServices({&store, &clock, &system, &dates}); }
    QString load(const QString& size)
    {
        return host.load("CalendarGridWidget.qml", {{"size", size}, {"shown", true}}, cardSize(size));
    }
    // Valid only after load(), since it is read from the card's root item; null if the property
    // holds no such model.
    CalendarDockModel* model() const { return host.root->property("model").value<CalendarDockModel*>(); }
};

} // namespace

class EventCardsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() before every data row, not just once per function.
    void init() { failOnQmlWarnings(); }
    // Expected texts such as "2:30 PM" and "Tue, Mar 10" depend on the locale, so it is fixed
    // rather than taken from the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void remindersBySize_data();
    void remindersBySize();
    void remindersPrompts_data();
    void remindersPrompts();
    void grantShowsTheListWithoutReopening();
    void addField();
    void legacyImportKeepsFailedTasksOffered();
    void legacyDismissLastsAcrossLaunches();
    void calendarBySize_data();
    void calendarBySize();
    void calendarPrompts_data();
    void calendarPrompts();
    void calendarLoopFollowsShown();
};

// The header counts what matters today: reminders completed today plus open ones due today or
// earlier. With Later, Today and Overdue open and one done, that is 1 of 3; Later and the undated
// ones do not count. The footer counts every open reminder without a row: five open and four rows
// give "+1 more reminders". An empty footer means it must be hidden.
void EventCardsTest::remindersBySize_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<QStringList>("open");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("footer");
    QTest::addColumn<bool>("today");
    QTest::addColumn<bool>("addField");
    const QStringList three{"Later", "Today", "Undated 1"};
    const QStringList dated{"Later", "Today", "Overdue"};
    const QStringList all{"Undated 1", "Later", "Today", "Overdue", "Undated 2"};
    QTest::newRow("half: says which is due") << "half" << three << QStringList{"Today"} << "1/2 done"
                                             << "+2 more reminders" << false << false;
    QTest::newRow("full: the first in timeline order") << "full" << dated << QStringList{"Overdue"} << "1/3 done"
                                                       << "+2 more reminders" << false << false;
    // The completed reminder is added in every row, so a card with nothing open still reads "1/1
    // done".
    QTest::newRow("tall, nothing open") << "tall" << QStringList{} << QStringList{} << "1/1 done" << "All clear today"
                                        << true << true;
    // Dated reminders come first, earliest due first, then the undated. Undated 2 is the one left
    // over for the footer.
    QTest::newRow("vertical: four rows") << "vertical" << all << QStringList{"Overdue", "Today", "Later", "Undated 1"}
                                         << "1/3 done" << "+1 more reminders" << false << false;
    QTest::newRow("tall4: all fit") << "tall4" << dated << QStringList{"Overdue", "Today", "Later"} << "1/3 done"
                                    << QString() << false << false;
}

void EventCardsTest::remindersBySize()
{
    QFETCH(QString, size);
    QFETCH(QStringList, open);
    QFETCH(QStringList, rows);
    QFETCH(QString, header);
    QFETCH(QString, footer);
    QFETCH(bool, today);
    QFETCH(bool, addField);
    RemindersFixture f;
    // Deliberately not in due order, so the expected rows appear only if the card's data is
    // sorted.
    const QList<StoredReminder> all{reminder("u1", "Undated 1"), reminder("l", "Later", at(2026, 3, 12)),
                                    reminder("t", "Today", at(2026, 3, 10, 17)), reminder("o", "Overdue", at(2026, 3, 1)),
                                    reminder("u2", "Undated 2")};
    for (const StoredReminder& r : all) {
        // The open column only selects; the order in the store is that of the list above, whatever
        // order the column has.
        if (open.contains(r.title))
            f.store.reminders << r;
    }
    // Completed at 8:00, an hour before the fixture's time, so it counts as done today.
    f.store.reminders << doneReminder("d", at(2026, 3, 10, 8));
    QCOMPARE(f.load(size), QString());
    f.settle();
    QCOMPARE(f.host.texts("reminderTitle"), rows);
    QCOMPARE(f.host.shows("footer"), !footer.isEmpty());
    if (!footer.isEmpty())
        QCOMPARE(f.host.text("footer"), footer);
    QCOMPARE(f.host.shows("todayLabel"), today);
    QCOMPARE(f.host.shows("addField"), addField);
    QCOMPARE(f.host.text("header"), header);
    f.host.picture("reminders-" + size);
}

// An undecided user can still be asked, so that button requests access; after a refusal the button
// leads to the settings instead.
void EventCardsTest::remindersPrompts_data()
{
    QTest::addColumn<int>("access");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("button");
    QTest::newRow("undecided") << int(EventStore::Access::NotDetermined) << "tall" << "Connect Reminders"
                               << "Allow access";
    QTest::newRow("denied") << int(EventStore::Access::Denied) << "full" << "Reminders access is off" << "Open Settings";
}

void EventCardsTest::remindersPrompts()
{
    QFETCH(int, access);
    QFETCH(QString, size);
    QFETCH(QString, prompt);
    QFETCH(QString, button);
    RemindersFixture f;
    // The fixture's constructor grants full access, so this must come before load().
    f.store.access = EventStore::Access(access);
    QCOMPARE(f.load(size), QString());
    // The store's answer is still waiting to be delivered; after settle() this label would have
    // given way to the prompt.
    QCOMPARE(f.host.text("checking"), QStringLiteral("Checking Reminders…"));
    f.settle();
    QCOMPARE(f.host.texts("promptTitle"), QStringList{prompt});
    QCOMPARE(f.host.texts("promptButton"), QStringList{button});
    QVERIFY(!f.host.shows("reminders"));
    f.host.picture("reminders-prompt-" + size);
}

void EventCardsTest::grantShowsTheListWithoutReopening()
{
    RemindersFixture f;
    f.store.access = EventStore::Access::NotDetermined;
    f.store.reminders = {reminder("a", "Water plants", at(2026, 3, 10, 18))};
    QCOMPARE(f.load("tall"), QString());
    f.settle();
    // value(0) is null when no button is visible, which the next check catches before the click.
    QQuickItem* button = f.host.visible("promptButton").value(0);
    QVERIFY(button);
    QMetaObject::invokeMethod(button, "clicked");
    f.settle();
    QCOMPARE(f.store.accessRequests, 1);
    // Still the card loaded above: the list has to replace the prompt without a second load().
    QCOMPARE(f.host.texts("reminderTitle"), QStringList{"Water plants"});
    QCOMPARE(f.host.text("header"), QStringLiteral("0/1 done"));
}

void EventCardsTest::addField()
{
    RemindersFixture f;
    QCOMPARE(f.load("tall"), QString());
    f.settle();
    QQuickItem* field = f.host.find("newTitleField");
    QVERIFY(field);
    // Sets the title on the root and raises the field's accepted signal, as pressing Enter would.
    // A title of spaces alone must not reach the store.
    f.host.root->setProperty("newTitle", "   ");
    QMetaObject::invokeMethod(field, "accepted");
    f.settle();
    QVERIFY(f.store.added.isEmpty());
    f.host.root->setProperty("newTitle", "Book dentist");
    QMetaObject::invokeMethod(field, "accepted");
    f.settle();
    QCOMPARE(f.store.added.size(), 1);
    // The text is cleared after a successful addition, ready for the next one.
    QCOMPARE(f.host.root->property("newTitle").toString(), QString());
    QCOMPARE(f.host.texts("reminderTitle"), QStringList{"Book dentist"});
    // A refused addition leaves the text where it was.
    f.store.saveFailure = EventStore::Failure{EventStore::Failure::Kind::Store, "refused"};
    f.host.root->setProperty("newTitle", "Call Ann");
    QMetaObject::invokeMethod(field, "accepted");
    f.settle();
    QCOMPARE(f.host.root->property("newTitle").toString(), QStringLiteral("Call Ann"));
}

// Of the four old tasks the banner offers three. The first import saves only "Renew passport": the
// blank and completed ones are neither added nor offered again, and the refused one stays for
// another try.
void EventCardsTest::legacyImportKeepsFailedTasksOffered()
{
    RemindersFixture f({legacyTodo("Renew passport"), legacyTodo("  "), legacyTodo("Done long ago", true),
                        legacyTodo("Fix bike")});
    f.store.refusedTitles = {"Fix bike"};
    QCOMPARE(f.load("tall"), QString());
    f.settle();
    QVERIFY(f.host.shows("legacyBanner"));
    QCOMPARE(f.host.text("bannerText"), QStringLiteral("3 tasks from 1.0"));
    QMetaObject::invokeMethod(f.host.find("importButton"), "clicked");
    f.settle();
    QCOMPARE(f.store.added.size(), 1);
    QCOMPARE(f.store.added[0].title, QStringLiteral("Renew passport"));
    // The failed one is still offered, alone; the import is not marked done.
    QVERIFY(f.host.shows("legacyBanner"));
    QCOMPARE(f.host.text("bannerText"), QStringLiteral("1 task from 1.0"));
    // A key that was never written counts as not handled, the same as a stored false.
    QVERIFY(!f.defaults.boolValue(UtilityDockState::todosImportHandledKey).value_or(false));

    // With the refusal lifted, the second import takes only what was left. The total goes from 1
    // to 2; 3 would mean "Renew passport" was added twice.
    f.store.refusedTitles.clear();
    QMetaObject::invokeMethod(f.host.find("importButton"), "clicked");
    f.settle();
    QCOMPARE(f.store.added.size(), 2);
    QVERIFY(!f.host.shows("legacyBanner"));
    // Compared as an optional, so a missing key fails too: the mark must really have been written.
    QCOMPARE(f.defaults.boolValue(UtilityDockState::todosImportHandledKey), std::optional<bool>(true));
}

void EventCardsTest::legacyDismissLastsAcrossLaunches()
{
    RemindersFixture f({legacyTodo("Renew passport")});
    QCOMPARE(f.load("full"), QString());
    f.settle();
    QVERIFY(f.host.shows("legacyBanner"));
    f.host.picture("reminders-banner-full");
    f.dock->markLegacyImportHandled();
    // No settle() in between: the banner has to follow the dock's change at once.
    QVERIFY(!f.host.shows("legacyBanner"));
    // A second state over the same defaults plays the part of the next launch, so the dismissal
    // has to come from what was stored.
    UtilityDockState nextLaunch(f.defaults, f.clock);
    QVERIFY(nextLaunch.pendingLegacyTodos().isEmpty());
    QVERIFY(f.store.added.isEmpty());
}

// The two Yoga entries, which share the id "d", count once in the expected results. That leaves
// four events besides the current one: "full" shows 2 of 5 and says "+3 more events", "half" shows
// 2 of 4 and says "+2 more events", and "tall" shows all 5 with no such line.
void EventCardsTest::calendarBySize_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("current");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("more");
    QTest::newRow("one row with a current event") << "full" << true << QStringList{"NOW", "12:00 PM"}
                                                  << "+3 more events";
    QTest::newRow("one row without") << "half" << false << QStringList{"12:00 PM", "2:30 PM"} << "+2 more events";
    QTest::newRow("two rows show all four") << "tall" << true
                                            << QStringList{"NOW", "12:00 PM", "2:30 PM", "4:00 PM", "ALL DAY"}
                                            << QString();
}

void EventCardsTest::calendarBySize()
{
    QFETCH(QString, size);
    QFETCH(bool, current);
    QFETCH(QStringList, labels);
    QFETCH(QString, more);
    CalendarFixture f;
    // Runs from 8:30 to 10:00, around the fixture's 9:00, which is what earns the "NOW" label.
    if (current)
        f.store.events << storedEvent("now", "Design review", at(2026, 3, 10, 8, 30), at(2026, 3, 10, 10));
    // Trip is stored before Yoga but starts at the following midnight, so its "ALL DAY" label has
    // to come after "4:00 PM".
    f.store.events << storedEvent("a", "Team lunch", at(2026, 3, 10, 12), at(2026, 3, 10, 13))
                   << storedEvent("b", "Dentist", at(2026, 3, 10, 14, 30), at(2026, 3, 10, 15))
                   << storedEvent("c", "Trip", at(2026, 3, 11), at(2026, 3, 12), true)
                   << storedEvent("d", "Yoga", at(2026, 3, 10, 16), at(2026, 3, 10, 17))
                   << storedEvent("d", "Yoga", at(2026, 3, 11, 16), at(2026, 3, 11, 17));
    QCOMPARE(f.load(size), QString());
    f.settle();
    QVERIFY(f.host.shows("agenda"));
    QCOMPARE(f.host.texts("eventLabel"), labels);
    QCOMPARE(f.host.shows("moreEvents"), !more.isEmpty());
    if (!more.isEmpty())
        QCOMPARE(f.host.text("moreEvents"), more);
    QCOMPARE(f.host.text("dateLabel"), QStringLiteral("Tue, Mar 10"));
    f.host.picture("calendar-" + size);
}

// The tall and tall3 rows differ only in size and in the caption, which belongs to tall alone. The
// failed row has full access, so its prompt comes from the store's error and not from a missing
// permission.
void EventCardsTest::calendarPrompts_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("access");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("tallExtras");
    QTest::newRow("tall, undecided") << "tall" << int(EventStore::Access::NotDetermined) << QString()
                                     << "See today's schedule" << "Enable Calendar" << true;
    QTest::newRow("tall3, undecided") << "tall3" << int(EventStore::Access::NotDetermined) << QString()
                                      << "See today's schedule" << "Enable Calendar" << false;
    QTest::newRow("denied") << "full" << int(EventStore::Access::Denied) << QString() << "Calendar access is off"
                            << "Open Settings" << false;
    QTest::newRow("failed") << "half" << int(EventStore::Access::Full) << "disk on fire" << "Calendar unavailable"
                            << "Try again" << false;
}

void EventCardsTest::calendarPrompts()
{
    QFETCH(QString, size);
    QFETCH(int, access);
    QFETCH(QString, error);
    QFETCH(QString, title);
    QFETCH(QString, button);
    QFETCH(bool, tallExtras);
    CalendarFixture f;
    f.store.access = EventStore::Access(access);
    f.store.eventsError = error;
    QCOMPARE(f.load(size), QString());
    // Checked before settle(), while the first answer is still on its way.
    QVERIFY(f.host.shows("loading"));
    f.settle();
    QCOMPARE(f.host.texts("promptTitle"), QStringList{title});
    QCOMPARE(f.host.texts("promptButton"), QStringList{button});
    // The caption is looked up by its text among all child items. isVisible() is also false when a
    // parent is hidden, so a caption in a hidden prompt does not count.
    const QList<QQuickItem*> texts = f.host.root->findChildren<QQuickItem*>();
    const bool caption = std::any_of(texts.begin(), texts.end(), [](QQuickItem* i) {
        return i->isVisible() && i->property("text").toString() == QStringLiteral("Your day, at a glance");
    });
    QCOMPARE(caption, tallExtras);
    QVERIFY(!f.host.texts("promptTitle").contains(error));
    f.host.picture("calendar-prompt-" + size);
    if (access == int(EventStore::Access::NotDetermined)) {
        // While the request runs the card shows the loading label.
        f.store.holding = true;
        QMetaObject::invokeMethod(f.host.visible("promptButton").value(0), "clicked");
        QVERIFY(f.host.shows("loading"));
    }
}

// Loading fetches once and a minute on the clock brings the second fetch. Once the card is hidden,
// five more minutes must bring none, and the model must report that it has stopped.
void EventCardsTest::calendarLoopFollowsShown()
{
    CalendarFixture f;
    QCOMPARE(f.load("tall"), QString());
    f.settle();
    QCOMPARE(f.store.eventFetches, 1);
    f.clock.advance(60 * 1000);
    // Advancing the clock is not enough: the answers it sets off still have to be delivered.
    f.settle();
    QCOMPARE(f.store.eventFetches, 2);
    f.host.root->setProperty("shown", false);
    f.clock.advance(5 * 60 * 1000);
    f.settle();
    QCOMPARE(f.store.eventFetches, 2);
    QVERIFY(!f.model()->running());
}

// The test class is declared in a .cpp file, so moc's output for it has to be included below.
QTEST_MAIN(EventCardsTest)
#include "EventCardsTest.moc"
