/*
 * Tests the settings page of the dock's widgets on stores, players, cameras and settings links
 * that the tests control. PageHost loads the QML page over a StudioFixture; a test then sets the
 * fixture's state, triggers a button through its signal and reads back which named items show and
 * what the models did. Answers from the event store can be held and released by hand, which makes
 * the states between a request and its answer visible. State that the first reading depends on is
 * set before the page opens, and EventsFixture::settle() lets pending answers land. Some tests use
 * only the rules or the page's model, without a window.
 */
#include "QmlViewHost.h"
#include "StudioFixture.h"
#include "WidgetSettingsRules.h"
#include "QmlWarnings.h"

#include <QRegularExpression>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Zorvane_StudioPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_DockPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_AgentsPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ResourcesPlugin)

namespace {
const QUrl pageUrl("qrc:/Zorvane/Studio/DockWidgetSettingsView.qml");
const QUrl sheetUrl("qrc:/Zorvane/Studio/WidgetSettingsSheet.qml");

// Every text the page shows, in drawing order.
QStringList shownTexts(QQuickItem* item)
{
    // A hidden item ends the walk for its whole subtree. Text is taken from whatever item has a
    // non-empty text property, so a control and the label it draws may both add the same string;
    // the tests only search the list or check that it is empty.
    QStringList out;
    if (!item->isVisible())
        return out;
    const QVariant text = item->property("text");
    if (text.isValid() && !text.toString().isEmpty())
        out << text.toString();
    for (QQuickItem* child : item->childItems())
        out << shownTexts(child);
    return out;
}

// The page of a kind in a window of its own, over the fixture's dock.
struct PageHost : QmlViewHost {
    // Returns the loader's error, empty on success, and shows the window only then. The kind is
    // the raw name, such as calendar, not the enum. The fixture must outlive the host, since the
    // page works on its dock.
    QString open(StudioFixture& f, const QString& kind)
    {
        const QString error = load(pageUrl, {{"kind", kind}, {"dock", QVariant::fromValue<QObject*>(&f.dock())}},
                                   QSize(572, 520), QColor::fromRgbF(0.95, 0.94, 0.91));
        if (error.isEmpty())
            window.show();
        return error;
    }
    DockWidgetSettingsModel* model() const
    {
        return qvariant_cast<DockWidgetSettingsModel*>(root->property("model"));
    }
    // False also for an item that is missing, so a check for a disabled button means something
    // only once the button has been found, as the tests do beforehand.
    bool enabled(const QString& name) const { return find(name) && find(name)->isEnabled(); }
    // Emits the signal itself rather than sending a mouse click, so the handler runs even while
    // the button is disabled. That lets a test check that the model, too, refuses a second
    // request.
    void click(const QString& name) const { QMetaObject::invokeMethod(find(name), "clicked"); }
};
} // namespace

// The settings page of each widget kind: what it shows by the models'
// states, the requests its buttons start, and the sheet that holds it.
class DockWidgetSettingsTest : public QObject {
    Q_OBJECT
private slots:
    // No fixture is shared between tests: those that need one build their own, and declare it
    // before the page or its host so that the page is destroyed first.
    void init() { failOnQmlWarnings(); }
    void pageContent_data();
    void pageContent();
    void textsAreTrueOnLinux();
    void emptyAndAgentPages_data();
    void emptyAndAgentPages();

    void calendarByAccess_data();
    void calendarByAccess();
    void retryAfterGrantResetsTheStore();
    void remindersByAccess_data();
    void remindersByAccess();
    void cameraByAccess();
    void buttonDisabledWhileItsRequestRuns_data();
    void buttonDisabledWhileItsRequestRuns();
    void cameraButtonDisabledWhileAsking();
    void lateResultsAfterThePageClosed();
    void privacySettingsOrAHint();

    void playbackPage();
    void powerPageWithoutLidMode();
    void powerPageCutoffSlider();
    void focusPage();

    void sheetFrameAndTitle_data();
    void sheetFrameAndTitle();
};

void DockWidgetSettingsTest::pageContent_data()
{
    QTest::addColumn<Tab>("kind");
    QTest::addColumn<QString>("introTitle");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("hasNote");

    QTest::newRow("playback") << Tab::Playback << "Playback" << "playback" << false;
    QTest::newRow("charging") << Tab::Charging << "Charging" << "charging" << false;
    QTest::newRow("calendar") << Tab::Calendar << "Calendar" << "calendar" << false;
    QTest::newRow("month dots") << Tab::MonthDots << "Month dots" << "dateNote" << true;
    QTest::newRow("year dots") << Tab::YearDots << "Year dots" << "dateNote" << true;
    QTest::newRow("reminders") << Tab::Reminders << "Reminders" << "reminders" << false;
    QTest::newRow("mirror") << Tab::Mirror << "Mirror" << "mirror" << false;
    QTest::newRow("shelf") << Tab::Shelf << "Shelf" << "shelfNote" << true;
    QTest::newRow("focus") << Tab::Focus << "Focus" << "focus" << false;
    QTest::newRow("power: its own title, not the kind's") << Tab::Power << "Agent tools" << "power" << false;
    QTest::newRow("codex usage: setup alone") << Tab::CodexUsage << "" << "codexSetup" << false;
    QTest::newRow("claude usage: setup alone") << Tab::ClaudeUsage << "" << "claudeSetup" << false;
    QTest::newRow("display fit: nothing") << Tab::Sizing << "" << "" << false;
    QTest::newRow("agent usage: nothing") << Tab::AgentUsage << "" << "" << false;
    QTest::newRow("system HUD: nothing") << Tab::SystemHUD << "" << "" << false;
}

void DockWidgetSettingsTest::pageContent()
{
    QFETCH(Tab, kind);
    QFETCH(QString, introTitle);
    QFETCH(QString, body);
    QFETCH(bool, hasNote);

    const WidgetSettingsRules::SettingsPage page = WidgetSettingsRules::settingsPage(kind);
    QCOMPARE(page.introTitle, introTitle);
    QCOMPARE(page.introSentence.isEmpty(), introTitle.isEmpty());
    QCOMPARE(WidgetSettingsRules::pageBodyName(page.body), body);
    QCOMPARE(!page.note.isEmpty(), hasNote);
}

void DockWidgetSettingsTest::textsAreTrueOnLinux()
{
    // Every page in its richest state: what it says must hold on Linux.
    StudioFixture f;
    // With access granted the calendar and reminders pages get past their request buttons and show
    // their connected texts; with playback off its page shows the line for that state.
    f.events.store.access = EventStore::Access::Full;
    f.playback.model->setEnabled(false);
    // The match is case-sensitive and, for the short names, bound to whole words: Mac is caught
    // when it stands alone, but not inside a longer word such as Macro.
    const QRegularExpression untrue(
        QStringLiteral("\\bMac\\b|macOS|Apple|AirDrop|Spotify|\\bMusic\\b|System Settings|may ask for an administrator"));
    for (const Tab kind : UtilityDock::allTabs()) {
        PageHost host;
        const QString error = host.open(f, UtilityDock::rawValue(kind));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Lets the page's first readings land, so that its settled texts are read and not the
        // progress line.
        EventsFixture::settle();
        for (const QString& text : shownTexts(host.root.get()))
            QVERIFY2(!untrue.match(text).hasMatch(), qPrintable(UtilityDock::rawValue(kind) + ": " + text));
    }
}

void DockWidgetSettingsTest::emptyAndAgentPages_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("provider"); // empty: nothing at all below the header

    QTest::newRow("display fit") << "sizing" << "";
    QTest::newRow("agent usage") << "agentUsage" << "";
    QTest::newRow("system HUD") << "systemHUD" << "";
    QTest::newRow("codex usage") << "codexUsage" << "codex";
    QTest::newRow("claude usage") << "claudeUsage" << "claude";
}

void DockWidgetSettingsTest::emptyAndAgentPages()
{
    QFETCH(QString, kind);
    QFETCH(QString, provider);

    StudioFixture f;
    PageHost host;
    const QString error = host.open(f, kind);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!host.shows("intro"));
    if (provider.isEmpty()) {
        QVERIFY(shownTexts(host.root.get()).isEmpty());
        return;
    }
    QVERIFY(host.shows("agentSetup"));
    // agentSetup hands out the real setup view through its item property, as a Loader does, so the
    // provider is read from there.
    QQuickItem* setup = qobject_cast<QQuickItem*>(host.find("agentSetup")->property("item").value<QObject*>());
    QVERIFY(setup);
    QCOMPARE(setup->property("provider").toString(), provider);
}

void DockWidgetSettingsTest::calendarByAccess_data()
{
    QTest::addColumn<EventStore::Access>("access");
    QTest::addColumn<QString>("eventsError");
    QTest::addColumn<QStringList>("shown");

    // The four states exclude one another: a read error wins over granted access and replaces the
    // connected line.
    QTest::newRow("not asked yet") << EventStore::Access::NotDetermined << "" << QStringList{"enableCalendar"};
    QTest::newRow("connected") << EventStore::Access::Full << ""
                               << QStringList{"calendarConnected", "refreshEvents"};
    QTest::newRow("denied") << EventStore::Access::Denied << ""
                            << QStringList{"calendarNeedsAccess", "openCalendarSettings"};
    QTest::newRow("failed") << EventStore::Access::Full << "The calendar folder could not be read."
                            << QStringList{"calendarFailure", "retryCalendar"};
}

void DockWidgetSettingsTest::calendarByAccess()
{
    QFETCH(EventStore::Access, access);
    QFETCH(QString, eventsError);
    QFETCH(QStringList, shown);

    StudioFixture f;
    f.events.store.access = access;
    f.events.store.eventsError = eventsError;
    // Held before the page opens, so that its first reading stays unanswered and the progress line
    // can be seen.
    f.events.store.holding = true;
    PageHost host;
    const QString error = host.open(f, "calendar");
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Until the page's first reading lands: the progress line alone.
    QVERIFY(host.shows("calendarChecking"));
    QCOMPARE(f.events.store.held(), 1);

    f.events.store.release();
    EventsFixture::settle();
    // Each name is checked both ways, so an item left over from another state fails as well. For
    // the connected row two of the eight must show and the other six, the progress line among
    // them, must not.
    const QStringList all{"calendarChecking", "enableCalendar", "calendarConnected", "refreshEvents",
                          "calendarNeedsAccess", "openCalendarSettings", "calendarFailure", "retryCalendar"};
    for (const QString& name : all)
        QVERIFY2(host.shows(name) == shown.contains(name), qPrintable(name));
    if (!eventsError.isEmpty())
        QCOMPARE(host.text("calendarFailure"), eventsError);
    renderItemIfAsked(host.root.get(), "calendar-" + QString(QTest::currentDataTag()).replace(' ', '-'));
}

void DockWidgetSettingsTest::retryAfterGrantResetsTheStore()
{
    StudioFixture f;
    f.events.store.access = EventStore::Access::Full;
    f.events.store.eventsError = "Unreadable";
    PageHost host;
    QVERIFY(host.open(f, "calendar").isEmpty());
    EventsFixture::settle();
    QVERIFY(host.shows("retryCalendar"));
    // Counted after the page has settled, so resets made by opening it do not blur the check for
    // exactly one more.
    const int resets = f.events.store.resets;

    f.events.store.eventsError.clear();
    host.click("retryCalendar");
    EventsFixture::settle();
    QCOMPARE(f.events.store.resets, resets + 1);
    QVERIFY(host.shows("calendarConnected"));
}

void DockWidgetSettingsTest::remindersByAccess_data()
{
    QTest::addColumn<EventStore::Access>("access");
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("not asked yet") << EventStore::Access::NotDetermined << false << QStringList{"enableReminders"};
    QTest::newRow("connected") << EventStore::Access::Full << false
                               << QStringList{"remindersConnected", "newReminderDue", "refreshReminders"};
    QTest::newRow("denied") << EventStore::Access::Denied << false
                            << QStringList{"remindersNeedAccess", "openRemindersSettings"};
    // Unlike the calendar, a failed reading here keeps the connected line and the controls and
    // adds the error to them.
    QTest::newRow("connected, but the folder fails")
        << EventStore::Access::Full << true
        << QStringList{"remindersConnected", "newReminderDue", "refreshReminders", "remindersError"};
}

void DockWidgetSettingsTest::remindersByAccess()
{
    QFETCH(EventStore::Access, access);
    QFETCH(bool, unreadable);
    QFETCH(QStringList, shown);

    StudioFixture f;
    f.events.store.access = access;
    f.events.store.remindersUnreadable = unreadable;
    PageHost host;
    QVERIFY(host.open(f, "reminders").isEmpty());
    // Opening the page starts the store.
    EventsFixture::settle();
    // Exactly one fetch in every row, even where access is denied or was never asked for.
    QCOMPARE(f.events.store.reminderFetches, 1);
    const QStringList all{"remindersChecking", "enableReminders", "remindersNeedAccess", "openRemindersSettings",
                          "remindersConnected", "newReminderDue", "refreshReminders", "remindersError"};
    for (const QString& name : all)
        QVERIFY2(host.shows(name) == shown.contains(name), qPrintable(name));
    if (unreadable)
        QCOMPARE(host.text("remindersError"), QStringLiteral("Could not load Reminders. Try refreshing."));
    if (shown.contains("newReminderDue")) {
        // The store keeps each choice itself.
        QMetaObject::invokeMethod(host.find("newReminderDue"), "activated", Q_ARG(int, 2));
        // Choice 2 is the one named noDate. The signal only reports a pick, so the index read back
        // afterwards has to come from the store through the page.
        QCOMPARE(f.reminders->newReminderDueName(), QStringLiteral("noDate"));
        QCOMPARE(host.find("newReminderDue")->property("currentIndex").toInt(), 2);
    }
}

void DockWidgetSettingsTest::cameraByAccess()
{
    StudioFixture f;
    MirrorCameraModel& mirror = f.remakeCamera(CameraAccess::Authorized);
    PageHost host;
    QVERIFY(host.open(f, "mirror").isEmpty());
    QVERIFY(host.shows("cameraConnected"));
    QVERIFY(host.shows("noCamera"));
    QVERIFY(host.shows("cameraOnlyWhileOpen"));
    QVERIFY(!host.shows("cameraPicker"));

    // A camera arrives: the picker takes the note's place, on the first one.
    f.camera.camera.setDevices({MirrorCameraFixture::device("front"), MirrorCameraFixture::device("desk")});
    QTRY_VERIFY(host.shows("cameraPicker"));
    QVERIFY(!host.shows("noCamera"));
    QCOMPARE(host.find("cameraPicker")->property("currentIndex").toInt(), 0);
    // Chosen through the model, not the picker: the picker must follow a change made elsewhere.
    // The desk camera is the second device, hence index 1.
    mirror.selectCamera("desk");
    QCOMPARE(host.find("cameraPicker")->property("currentIndex").toInt(), 1);

    f.remakeCamera(CameraAccess::Denied);
    PageHost denied;
    QVERIFY(denied.open(f, "mirror").isEmpty());
    QVERIFY(denied.shows("cameraOff"));
    QVERIFY(denied.shows("openCameraSettings"));
    QVERIFY(!denied.shows("cameraConnected"));
}

void DockWidgetSettingsTest::buttonDisabledWhileItsRequestRuns_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<EventStore::Access>("access");
    QTest::addColumn<QString>("eventsError");
    QTest::addColumn<QString>("button");

    QTest::newRow("refresh events") << "calendar" << EventStore::Access::Full << "" << "refreshEvents";
    QTest::newRow("try again") << "calendar" << EventStore::Access::Full << "Unreadable" << "retryCalendar";
    QTest::newRow("enable reminders") << "reminders" << EventStore::Access::NotDetermined << "" << "enableReminders";
    QTest::newRow("refresh reminders") << "reminders" << EventStore::Access::Full << "" << "refreshReminders";
}

void DockWidgetSettingsTest::buttonDisabledWhileItsRequestRuns()
{
    QFETCH(QString, kind);
    QFETCH(EventStore::Access, access);
    QFETCH(QString, eventsError);
    QFETCH(QString, button);

    StudioFixture f;
    f.events.store.access = access;
    f.events.store.eventsError = eventsError;
    f.events.store.grant = false;
    PageHost host;
    QVERIFY(host.open(f, kind).isEmpty());
    EventsFixture::settle();
    QVERIFY(host.shows(button));
    QVERIFY(host.enabled(button));

    // Holding starts only now: the readings made by opening the page have already been answered,
    // so what is held from here on comes from the button.
    f.events.store.holding = true;
    // The three counters are added up so that one check fits every button, whichever kind of
    // request it starts.
    const auto asked = [&f] {
        return f.events.store.eventFetches + f.events.store.reminderFetches + f.events.store.accessRequests;
    };
    const int before = asked();
    host.click(button);
    QCOMPARE(asked(), before + 1);
    // Checked without settling, so the button has to go off within the click itself.
    QVERIFY(!host.enabled(button));
    // A second press while the first runs starts nothing.
    host.click(button);
    QCOMPARE(asked(), before + 1);

    // Answers that lead on to a reload keep the button off until it lands.
    while (f.events.store.held() > 0) {
        QVERIFY(!host.enabled(button));
        // If the answer starts another request, held() is above zero again and the loop goes round
        // once more; with a single request it ends after one pass.
        f.events.store.release();
        EventsFixture::settle();
    }
    QVERIFY(host.enabled(button));
}

void DockWidgetSettingsTest::cameraButtonDisabledWhileAsking()
{
    StudioFixture f;
    f.remakeCamera(CameraAccess::NotDetermined, {"front"});
    PageHost host;
    QVERIFY(host.open(f, "mirror").isEmpty());
    QVERIFY(host.enabled("enableCamera"));
    host.click("enableCamera");
    QVERIFY(f.camera.camera.accessRequested());
    QVERIFY(!host.enabled("enableCamera"));
    // The answer acts at once: the connected line is expected with no settling in between.
    QVERIFY(f.camera.camera.answerAccess(true));
    QVERIFY(host.shows("cameraConnected"));
}

// A request may outlive the page that made it. The model is used without a window here, so that
// the moment of its destruction is under the test's control.
void DockWidgetSettingsTest::lateResultsAfterThePageClosed()
{
    StudioFixture f;
    f.events.store.access = EventStore::Access::Full;
    auto page = std::make_unique<DockWidgetSettingsModel>(f.models());
    page->setKind("calendar");
    EventsFixture::settle();
    // A QPointer turns null when its object is destroyed, which is how the test sees the calendar
    // model go with the page.
    QPointer<CalendarDockModel> calendar = page->calendar();
    QVERIFY(calendar);
    QCOMPARE(calendar->accessName(), QStringLiteral("authorized"));

    f.events.store.holding = true;
    page->refreshEvents();
    page->refreshReminders();
    QVERIFY(page->calendarRequestRunning());
    QVERIFY(page->remindersRequestRunning());
    QCOMPARE(f.events.store.held(), 2);

    // The page's calendar model (and what it watches) goes with the page;
    // the shared store lives on and still takes its answer.
    page.reset();
    QVERIFY(!calendar);
    // Both answers arrive with their page gone. Nothing may touch the destroyed models, and the
    // shared reminders model must still end up with its access.
    f.events.store.release();
    EventsFixture::settle();
    QCOMPARE(f.reminders->accessName(), QStringLiteral("full"));
    f.events.store.notifyChanged();
    EventsFixture::settle();
}

void DockWidgetSettingsTest::privacySettingsOrAHint()
{
    StudioFixture f;
    DockWidgetSettingsModel page(f.models());
    page.openPrivacySettings("camera");
    QCOMPARE(f.settingsLinks.opened, QList<SettingsLinks::Pane>{SettingsLinks::Pane::Camera});
    QVERIFY(page.settingsHint().isEmpty());

    // From here on the links cannot be opened, and the page has to offer its hint instead. The
    // attempt is still recorded by the fixture.
    f.settingsLinks.available = false;
    page.openPrivacySettings("reminders");
    QCOMPARE(page.settingsHint(), SettingsLinks::hint(SettingsLinks::Pane::Reminders));
    page.openPrivacySettings("anything else");
    // Camera and reminders make two; the unknown name was not passed on.
    QCOMPARE(f.settingsLinks.opened.size(), 2);

    f.events.store.access = EventStore::Access::Denied;
    PageHost host;
    QVERIFY(host.open(f, "calendar").isEmpty());
    EventsFixture::settle();
    host.click("openCalendarSettings");
    QCOMPARE(f.settingsLinks.opened.last(), SettingsLinks::Pane::Calendars);
    QVERIFY(host.shows("settingsHint"));
}

void DockWidgetSettingsTest::playbackPage()
{
    StudioFixture f;
    PlaybackLiveActivityModel& playback = *f.playback.model;
    PageHost host;
    QVERIFY(host.open(f, "playback").isEmpty());
    QVERIFY(host.enabled("checkPlayback"));

    QQuickItem* monitor = host.find("monitorPlayback");
    // toggle() changes the checked state from code, and Qt Quick Controls emits toggled only for a
    // user's action, so the signal is emitted by hand to run the page's handler.
    QMetaObject::invokeMethod(monitor, "toggle");
    QMetaObject::invokeMethod(monitor, "toggled");
    QVERIFY(!playback.isEnabled());
    QCOMPARE(host.text("playbackStatus"), QStringLiteral("Playback activity is off"));
    QVERIFY(!host.enabled("checkPlayback"));

    // On again with no card on screen: stored, but nothing polls.
    QMetaObject::invokeMethod(monitor, "toggle");
    QMetaObject::invokeMethod(monitor, "toggled");
    QVERIFY(playback.isEnabled());
    QCOMPARE(f.playback.defaults.boolValue("playback.liveActivity.enabled"), std::optional<bool>(true));
    QVERIFY(!playback.isPolling());
    QVERIFY(host.enabled("checkPlayback"));

    f.playback.players.setPlayer("org.mpris.MediaPlayer2.test", PlaybackModelFixture::player("Playing", "Song"));
    // The click runs inside settle(), which has to report success. The check by hand is a single
    // look at the player and must not switch polling on.
    QVERIFY(f.playback.settle([&host] { host.click("checkPlayback"); }));
    QVERIFY(!playback.isPolling());
}

void DockWidgetSettingsTest::powerPageWithoutLidMode()
{
    StudioFixture f(false);
    // Lid-closed mode is chosen here although the build has none, so the page has to disable the
    // switch and hide the cutoff parts regardless of the choice.
    f.dock().setLidClosedAwake(true);
    PageHost host;
    QVERIFY(host.open(f, "power").isEmpty());
    QVERIFY(host.shows("lidClosedAgent"));
    QVERIFY(!host.enabled("lidClosedAgent"));
    for (const char* name : {"batteryCutoff", "batteryCutoffSlider", "lidNote"})
        QVERIFY2(!host.shows(name), name);
    QCOMPARE(host.text("powerMessage"), QStringLiteral("Lid-closed mode is unavailable in this build."));
}

void DockWidgetSettingsTest::powerPageCutoffSlider()
{
    StudioFixture f;
    // Stored before start(), so the state starts out with 23 rather than having it set later.
    f.power.defaults.setInt(UtilityDockState::lidBatteryFloorKey, 23);
    f.power.start();
    UtilityDockState::setShared(f.power.state.get());
    PageHost host;
    QVERIFY(host.open(f, "power").isEmpty());
    // A stored floor off the slider's steps shows as stored.
    QCOMPARE(host.text("batteryCutoffValue"), QStringLiteral("23%"));
    QVERIFY(host.shows("lidNote"));

    // 37.4 is brought to the step at 35, and 80 is cut to the upper limit of 50. Both show at
    // once.
    host.model()->setBatteryFloorFromSlider(37.4);
    QCOMPARE(f.dock().lidBatteryFloor(), 35);
    QCOMPARE(host.text("batteryCutoffValue"), QStringLiteral("35%"));
    host.model()->setBatteryFloorFromSlider(80);
    QCOMPARE(host.text("batteryCutoffValue"), QStringLiteral("50%"));
    // Stored once the slider rests.
    QCOMPARE(f.power.defaults.intValue(UtilityDockState::lidBatteryFloorKey), std::optional<qint64>(23));
    // The test clock is moved by the whole delay, which makes the write due. Until then 23 is
    // still stored, and afterwards it is 50, the last value set; the 35 in between is passed over.
    f.power.clock.advance(UtilityDockState::floorStoreDelayMs);
    QCOMPARE(f.power.defaults.intValue(UtilityDockState::lidBatteryFloorKey), std::optional<qint64>(50));

    QMetaObject::invokeMethod(host.find("lidClosedAgent"), "toggle");
    QMetaObject::invokeMethod(host.find("lidClosedAgent"), "toggled");
    QVERIFY(f.dock().keepLidClosedAwake());
    QCOMPARE(host.text("powerMessage"),
             QStringLiteral("Lid-closed agent mode is active. Safety cutoff: 50% battery or serious heat."));
}

void DockWidgetSettingsTest::focusPage()
{
    StudioFixture f;
    PageHost host;
    QVERIFY(host.open(f, "focus").isEmpty());
    // The segments are made by a repeater: items of the page, not its children.
    const auto segment = [&host](int minutes) { return findItem(host.root.get(), "focus" + QString::number(minutes)); };
    QVERIFY(segment(15) && segment(25) && segment(50));
    QVERIFY(segment(25)->property("checked").toBool());
    QMetaObject::invokeMethod(segment(50), "clicked");
    QCOMPARE(f.dock().focusMinutes(), 50);
    // Picking 50 has to release 25: only one segment is checked at a time.
    QVERIFY(segment(50)->property("checked").toBool());
    QVERIFY(!segment(25)->property("checked").toBool());
    QCOMPARE(host.text("focusNote"), QStringLiteral("The timer and its notch progress ring share this duration."));
}

void DockWidgetSettingsTest::sheetFrameAndTitle_data()
{
    QTest::addColumn<Tab>("kind");
    QTest::newRow("power") << Tab::Power;
    QTest::newRow("reminders") << Tab::Reminders;
    QTest::newRow("month dots") << Tab::MonthDots;
    QTest::newRow("claude usage") << Tab::ClaudeUsage;
}

void DockWidgetSettingsTest::sheetFrameAndTitle()
{
    QFETCH(Tab, kind);
    StudioFixture f;
    const Widget first = widget(kind, UtilityDockState::preferredSize(kind));
    const Widget second = widget(kind, UtilityDockState::preferredSize(kind));
    // Both tabs hold a single widget of the same kind, so the first widget of the selected tab is
    // the one whose settings are opened, whichever tab that is.
    f.dock().applyImportedLayout({page("Tab", {first}), page("Other", {second})}, std::nullopt);
    for (const Widget& w : {first, second}) {
        f.dock().setSelectedPageID(f.dock().pages()[&w == &first ? 0 : 1].id);
        QmlViewHost host;
        const QString error = host.load(sheetUrl,
                                        {{"dock", QVariant::fromValue<QObject*>(&f.dock())},
                                         {"widgetID", UtilityDock::uuidText(f.dock().selectedPage().widgets[0].id)}},
                                        QSize(620, 580));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        host.window.show();
        EventsFixture::settle();
        // The implicit size is what the sheet asks for by itself, so it is checked apart from the
        // window, which was given the same 620 by 580.
        QCOMPARE(host.root->implicitWidth(), 620.);
        QCOMPARE(host.root->implicitHeight(), 580.);
        QCOMPARE(host.text("sheetTitle"), UtilityDock::title(kind) + " settings");
        QCOMPARE(host.find("settingsPage")->property("kind").toString(), UtilityDock::rawValue(kind));
        // done is a signal of the QML root, so there is no C++ member pointer for it and the spy
        // is given its signature as text. It is set up before the click, or the signal would be
        // missed.
        QSignalSpy done(host.root.get(), SIGNAL(done()));
        QMetaObject::invokeMethod(host.find("doneButton"), "clicked");
        QCOMPARE(done.count(), 1);
        renderItemIfAsked(host.root.get(), "sheet-" + UtilityDock::rawValue(kind));
    }
}

QTEST_MAIN(DockWidgetSettingsTest)
#include "DockWidgetSettingsTest.moc"
