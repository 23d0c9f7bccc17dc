/*
 * Checks what the model puts on screen and how the overlay, the lamp and the dock talk back to it.
 * Rendering has two steps: render() makes a new plan at once, and a later turn of the event loop,
 * or flushRender(), shows the latest one. Tests therefore flush or wait before they look at the
 * overlay, but can read the model's own plan directly. Pointer tests set a position and then
 * advance the manual clock so that the model's timer makes a pass. The last tests cover stored
 * appearances that cannot be read, from loading through the first change that replaces them.
 */
#include "AppModelFixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Design 5 is the still base; layer 62 is what brings the lamp and its cord. The lamp's own switch
// is not kept here but in the display's preferences under design 62.
QJsonObject lampProfile(bool withLamp)
{
    Appearance a = Appearance::preferred(5);
    a.enabled = true;
    if (withLamp)
        a.compositionLayerThemeIDs = QList<int>{62};
    return a.toJson();
}

// Display A is notched (its notch is 194 points wide, centred at x 756); B has none.
void seedProfiles(Fixture& f, bool withLamp, bool dockEnabled)
{
    // The last two keys mark the migrations as done, so the start does not save on their account.
    seed(f.defaults, {{"profiles.v1", QJsonObject{{"A", lampProfile(withLamp)}}},
                      {"utility.dockEnabled", dockEnabled},
                      {"artworkCorrections.v2", true},
                      {"selectedFigmaDefaults.v1", true}});
}

} // namespace

class AppModelOverlayTest : public QObject {
    Q_OBJECT
private slots:
    void rendersOfOneTurnAreShownOnce();
    void everyShownRenderForgetsHoverState();
    void renderRegistersEachDockWithItsPointerSwitch();
    void pointerTimerRunsOnlyWhileSomethingListens_data();
    void pointerTimerRunsOnlyWhileSomethingListens();
    void pointerPassFollowsTheLampHotZone();
    void cordOfADisplayWithoutAProfileStaysTransparent();
    void toggleLamp_data();
    void toggleLamp();
    void toggleWithoutALampDoesNothing();
    void cordEventsReachTheModel();
    void sleepOrdersPanelsOutThenLetsSleepGoOn();
    void quitClosesEveryPanel();
    void unreadableAppearanceShowsTheDefaultDesignAndDock_data();
    void unreadableAppearanceShowsTheDefaultDesignAndDock();
    void unreadableProfilesShowTheDefaultDesignEverywhere();
};

// The plan counts as rendered at once but is shown once per turn: three calls raise the render
// count from 2 to 5 and the shows from 1 to 2.
void AppModelOverlayTest::rendersOfOneTurnAreShownOnce()
{
    Fixture f;
    seedProfiles(f, false, true);
    AppModel& model = f.start();
    // Start-up renders twice and shows once, before the model is handed out.
    QCOMPARE(model.renderCount(), 2);
    QCOMPARE(f.overlay.shows(), 1);
    QVERIFY(planned(f.overlay.plan(), "A")->composition);

    model.render();
    model.render();
    model.render();
    QCOMPARE(model.renderCount(), 5);
    QCOMPARE(f.overlay.shows(), 1);
    QTRY_COMPARE(f.overlay.shows(), 2);
    // Gives a second, unwanted show the chance to arrive before the count is compared again.
    QTest::qWait(0);
    QCOMPARE(f.overlay.shows(), 2);
    QCOMPARE(f.overlay.plan(), model.overlayPlan());
}

// Start-up has already cleared hover state, so the counts are compared with those taken after it.
// One shown render adds exactly one to both.
void AppModelOverlayTest::everyShownRenderForgetsHoverState()
{
    Fixture f;
    seedProfiles(f, true, true);
    AppModel& model = f.start();
    const int unregisters = f.dock.unregisters;
    const int clears = f.live.lampClears;
    model.render();
    model.flushRender();
    QCOMPARE(f.dock.unregisters, unregisters + 1);
    QCOMPARE(f.live.lampClears, clears + 1);
}

// The model hands the dock a callback along with the panels, and that callback decides whether the
// overlay's dock panel takes the pointer. After another show the panel is transparent again until
// the callback asks anew.
void AppModelOverlayTest::renderRegistersEachDockWithItsPointerSwitch()
{
    Fixture f;
    seedProfiles(f, false, true);
    AppModel& model = f.start();
    QCOMPARE(f.dock.registered.keys(), QStringList{"A"});
    QCOMPARE(f.dock.registered.value("A"), *planned(model.overlayPlan(), "A")->dock);
    f.dock.pointerSwitches.value("A")(true);
    QVERIFY(f.overlay.dockTakesPointer("A"));
    // A new render hands the panel back to the desktop.
    model.render();
    model.flushRender();
    QVERIFY(!f.overlay.dockTakesPointer("A"));
    f.dock.pointerSwitches.value("A")(false);
    QVERIFY(!f.overlay.dockTakesPointer("A"));
}

void AppModelOverlayTest::pointerTimerRunsOnlyWhileSomethingListens_data()
{
    QTest::addColumn<bool>("lamp");
    QTest::addColumn<bool>("dockEnabled");
    QTest::addColumn<bool>("running");

    QTest::newRow("still design, dock off") << false << false << false;
    QTest::newRow("lamp, dock off") << true << false << true;
    QTest::newRow("still design, dock on") << false << true << true;
}

// The model's own answer is checked against the clock, which must hold no active timer at all when
// neither a lamp nor a dock needs the pointer.
void AppModelOverlayTest::pointerTimerRunsOnlyWhileSomethingListens()
{
    QFETCH(bool, lamp);
    QFETCH(bool, dockEnabled);
    QFETCH(bool, running);

    Fixture f;
    seedProfiles(f, lamp, dockEnabled);
    AppModel& model = f.start();
    QCOMPARE(model.pointerTimerActive(), running);
    QCOMPARE(f.clock.activeTimerCount() > 0, running);
}

// The notch spans x 659 to 853. The first point, x 602 and y 125, is 57 points left of it and 93
// below, just inside the limits of 58 and 94; the second, x 600, is 59 points away and just
// outside. Advancing the clock by 50 lets the timer make its pass.
void AppModelOverlayTest::pointerPassFollowsTheLampHotZone()
{
    Fixture f;
    seedProfiles(f, true, false);
    AppModel& model = f.start();
    QVERIFY(planned(model.overlayPlan(), "A")->lamp);
    QVERIFY(!f.overlay.cordTakesPointer("A"));

    // Inside the hot zone: 58 points beside the 194-point notch, 94 below it.
    f.pointer.setPosition(QPointF(756 - 97 - 57, 32 + 93));
    f.clock.advance(50);
    QVERIFY(f.live.lampNearby("A"));
    QVERIFY(f.overlay.cordTakesPointer("A"));

    // Leaving schedules one retraction; the cord keeps the pointer until it fires.
    f.pointer.setPosition(QPointF(756 - 97 - 59, 32 + 93));
    f.clock.advance(50);
    f.clock.advance(50);
    QCOMPARE(f.live.retractions.value("A"), 1.4);
    QVERIFY(f.overlay.cordTakesPointer("A"));
    // The recorder has no timing, so the test itself ends the nearness. The next pass reads it
    // back and releases the cord.
    f.live.setLampNearby(false, "A", f.clock.now());
    f.clock.advance(50);
    QVERIFY(!f.overlay.cordTakesPointer("A"));

    // The dock hears every pass, wherever the pointer is.
    QCOMPARE(f.dock.pointer.last(), QPointF(756 - 97 - 59, 32 + 93));
}

// A preview can put a lamp into the plan of a display that has no stored profile. The pointer is
// placed on the notch itself, and still the pass must neither mark the lamp as near nor let the
// cord take the pointer.
void AppModelOverlayTest::cordOfADisplayWithoutAProfileStaysTransparent()
{
    Fixture f;
    seed(f.defaults, {{"utility.dockEnabled", false}});
    AppModel& model = f.start();
    QCOMPARE(model.selectedDisplay(), QStringLiteral("A"));
    Appearance preview = Appearance::preferred(5);
    preview.enabled = true;
    preview.compositionLayerThemeIDs = QList<int>{62};
    model.render(preview);
    model.flushRender();
    QVERIFY(planned(model.overlayPlan(), "A")->lamp);
    f.pointer.setPosition(QPointF(756, 10));
    f.clock.advance(50);
    QVERIFY(!f.live.nearby.contains("A"));
    QVERIFY(!f.overlay.cordTakesPointer("A"));
}

void AppModelOverlayTest::toggleLamp_data()
{
    QTest::addColumn<std::optional<bool>>("stored");
    QTest::addColumn<bool>("expected");

    // An unset switch counts as lit, so the first toggle stores false and not true.
    QTest::newRow("never switched: a lit lamp turns off") << std::optional<bool>() << false;
    QTest::newRow("lit") << std::optional<bool>(true) << false;
    QTest::newRow("off") << std::optional<bool>(false) << true;
}

// One toggle changes the preference, renders once and saves without waiting for a turn. The second
// toggle must bring back the opposite value, which shows that it starts from the stored switch.
void AppModelOverlayTest::toggleLamp()
{
    QFETCH(std::optional<bool>, stored);
    QFETCH(bool, expected);

    Fixture f;
    seedProfiles(f, true, false);
    if (stored) {
        Appearance lamp = Appearance::preferred(62);
        lamp.lampEnabled = stored;
        // Preferences nest by display and then by design number, the number being a text key as
        // JSON requires.
        seed(f.defaults, {{"themePreferences.v1", QJsonObject{{"A", QJsonObject{{"62", lamp.toJson()}}}}}});
    }
    AppModel& model = f.start();
    const int renders = model.renderCount();
    model.toggleLamp(QStringLiteral("A"));
    QCOMPARE(model.themePreferences().value("A").value(62).lampEnabled, std::optional<bool>(expected));
    QCOMPARE(model.renderCount(), renders + 1);
    // Stored at once.
    const QJsonObject stored62 = f.stored("themePreferences.v1").value("A").toObject().value("62").toObject();
    QCOMPARE(stored62.value("lampEnabled"), QJsonValue(expected));
    // The selected display is the default target.
    model.toggleLamp();
    QCOMPARE(model.themePreferences().value("A").value(62).lampEnabled, std::optional<bool>(!expected));
}

// B has a profile but no lamp layer, and the other id belongs to no display. Both calls must leave
// without a render or a new preference.
void AppModelOverlayTest::toggleWithoutALampDoesNothing()
{
    Fixture f;
    seed(f.defaults, {{"profiles.v1", QJsonObject{{"A", lampProfile(true)}, {"B", lampProfile(false)}}}});
    AppModel& model = f.start();
    const int renders = model.renderCount();
    const ThemePreferenceMap before = model.themePreferences();
    model.toggleLamp(QStringLiteral("B"));
    model.toggleLamp(QStringLiteral("unknown"));
    QCOMPARE(model.renderCount(), renders);
    QCOMPARE(model.themePreferences(), before);
}

// The signals are emitted straight from the overlay, in place of a user pulling the cord. The pull
// goes on to the live data; the toggle lands in the preferences, false because the lamp was never
// switched.
void AppModelOverlayTest::cordEventsReachTheModel()
{
    Fixture f;
    seedProfiles(f, true, false);
    AppModel& model = f.start();
    emit f.overlay.lampPullChanged(QStringLiteral("A"), 12.5);
    QCOMPARE(f.live.pulls.last(), qMakePair(QStringLiteral("A"), 12.5));
    emit f.overlay.lampToggleRequested(QStringLiteral("A"));
    QCOMPARE(model.themePreferences().value("A").value(62).lampEnabled, std::optional<bool>(false));
}

// The system waits for word that the sleep work is done, so exactly one such answer must come,
// along with hidden panels and stopped audio. Waking shows the panels again.
void AppModelOverlayTest::sleepOrdersPanelsOutThenLetsSleepGoOn()
{
    Fixture f;
    seedProfiles(f, false, false);
    f.start();
    f.events.sleep();
    QTRY_VERIFY(f.overlay.hidden());
    QCOMPARE(f.events.sleepWorkDoneCount(), 1);
    QCOMPARE(f.live.stops, 1);
    f.events.wake();
    QTRY_VERIFY(!f.overlay.hidden());
}

void AppModelOverlayTest::quitClosesEveryPanel()
{
    Fixture f;
    seedProfiles(f, true, true);
    AppModel& model = f.start();
    QVERIFY(!f.overlay.plan().displays.isEmpty());
    // Leaves a render waiting for its turn when the quit begins.
    model.render();
    // The panels leave the screen before the dock's shutdown, which may wait on the bus.
    bool hiddenAtShutdown = false;
    f.dock.onShutdown = [&f, &hiddenAtShutdown] { hiddenAtShutdown = f.overlay.hidden(); };
    model.quitCleanup();
    QVERIFY(hiddenAtShutdown);
    QVERIFY(f.overlay.plan().displays.isEmpty());
    QVERIFY(!model.pointerTimerActive());
    // A render asked for before the quit does not bring panels back.
    QTest::qWait(0);
    QVERIFY(f.overlay.plan().displays.isEmpty());
}

// The four rows break the entry in different places: a wrong type, a missing field, a number no
// int can hold, and an array where an object belongs. Each names the reason expected in the
// warning.
void AppModelOverlayTest::unreadableAppearanceShowsTheDefaultDesignAndDock_data()
{
    QTest::addColumn<QJsonValue>("storedB");
    QTest::addColumn<QString>("problem");
    QJsonObject text = appearanceJson(33, true);
    text["themeID"] = "33";
    QJsonObject noMotion = appearanceJson(33, true);
    noMotion.remove("motion");
    QJsonObject huge = appearanceJson(33, true);
    huge["themeID"] = 1e20;
    QTest::newRow("a design id that is text") << QJsonValue(text) << "\"themeID\" is not an integer";
    QTest::newRow("a required field missing") << QJsonValue(noMotion) << "\"motion\" is missing";
    QTest::newRow("a design id out of range") << QJsonValue(huge) << "\"themeID\" is not an integer";
    QTest::newRow("not a record at all") << QJsonValue(QJsonArray{33}) << "not an object";
}

void AppModelOverlayTest::unreadableAppearanceShowsTheDefaultDesignAndDock()
{
    QFETCH(QJsonValue, storedB);
    QFETCH(QString, problem);
    Fixture f;
    // B has no notch of its own; its migrations are pending, so the start saves.
    seed(f.defaults, {{"profiles.v1", QJsonObject{{"A", appearanceJson(33, true)}, {"B", storedB}}}});
    // Has to come before the start, where the warning is issued. Qt Test fails the test if the
    // message never arrives, so this also checks its text; the problem is escaped because it is
    // matched literally.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Skipped an unreadable stored appearance: profiles\\.v1 of display B: "
                                                          + QRegularExpression::escape(problem)));
    AppModel& model = f.start();
    const DisplayOverlayPlan* b = planned(f.overlay.plan(), "B");
    QVERIFY(b && b->dock && b->composition && b->composition->baseTheme);
    QCOMPARE(b->composition->baseTheme->id, Appearance::defaultThemeID);
    QCOMPARE(planned(f.overlay.plan(), "A")->composition->baseTheme->id, 33);
    // The start has saved by now, yet B's entry is still the unreadable one: the default design is
    // shown, not written over it.
    QCOMPARE(f.stored("profiles.v1").value("B"), storedB);
    QCOMPARE(model.activeCount(), 2);

    // The gallery edits what B shows.
    model.selectDisplay("B");
    QCOMPARE(model.draft().themeID, Appearance::defaultThemeID);
    QVERIFY(model.draft().enabled);

    // Changes to another display keep B's entry as it was.
    model.selectDisplay("A");
    model.toggleEnabled();
    model.flushRender();
    QVERIFY(!planned(f.overlay.plan(), "A")->composition);
    QCOMPARE(f.stored("profiles.v1").value("B"), storedB);

    // Switching B off is the user's change of it: that replaces the entry,
    // and B keeps its notch and dock.
    model.selectDisplay("B");
    model.toggleEnabled();
    model.flushRender();
    // Looked up again because the pointer leads into the plan of an earlier render.
    b = planned(f.overlay.plan(), "B");
    QVERIFY(b->dock);
    QVERIFY(!b->composition);
    const auto savedB = Appearance::fromJson(f.stored("profiles.v1").value("B").toObject());
    QVERIFY(savedB);
    QCOMPARE(savedB->themeID, Appearance::defaultThemeID);
    QVERIFY(!savedB->enabled);
}

// The whole dictionary is cut-off JSON, so both displays fall back to design 6, and the crash
// guard then switches them off. That leaves the stored bytes alone, and the docks are planned even
// without a design.
void AppModelOverlayTest::unreadableProfilesShowTheDefaultDesignEverywhere()
{
    Fixture f;
    // After a crash the crash guard saves; a sizing profile that cannot be read sits beside.
    seed(f.defaults, {{"profiles.v1", QByteArray("{\"A\":")},
                      {"session.running", true},
                      {"durevSizing.profiles.v1", QJsonObject{{"B", QJsonObject{{"preset", 7}}}}}});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Skipped an unreadable stored appearance: profiles\\.v1: "));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Skipping the unreadable sizing profile of B"));
    AppModel& model = f.start();
    QCOMPARE(summary(model.profiles()), (QStringList{"A=6/off", "B=6/off"}));
    QCOMPARE(model.message(), AppModel::crashMessage);
    for (const QString id : {"A", "B"})
        QVERIFY2(planned(f.overlay.plan(), id)->dock, qPrintable(id));
    QCOMPARE(f.defaults.dataValue("profiles.v1"), std::optional<QByteArray>("{\"A\":"));

    // The first change replaces the whole value; the other display keeps
    // what it shows.
    model.selectDisplay("B");
    model.apply();
    model.flushRender();
    // Applying on B turns on B only. A is written too, still off, since the broken value it
    // replaces held nothing to keep for it.
    QCOMPARE(summary(model.profiles()), (QStringList{"A=6/off", "B=6/on"}));
    QCOMPARE(f.stored("profiles.v1").keys(), (QStringList{"A", "B"}));
    QCOMPARE(planned(f.overlay.plan(), "B")->composition->baseTheme->id, Appearance::defaultThemeID);
    QVERIFY(planned(f.overlay.plan(), "B")->dock);
}

QTEST_MAIN(AppModelOverlayTest)
#include "AppModelOverlayTest.moc"
