/*
 * Checks the model's state and rules: what it loads and migrates at start, what it saves and
 * leaves alone, which designs a display can draw, and how it reacts to screens, sleep and energy
 * settings. Most tests seed the defaults, start the model and compare both its state and the
 * stored JSON. The drawing and notch rules are called directly, without a model. Screen and system
 * events are handled in a later turn of the event loop, so those tests wait for the result with
 * the QTRY checks. A restart is played by resetting the fixture's model and starting again over
 * the same defaults.
 */
#include "AppModelFixture.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

// Qt Test pairs a slot ending in _data with the slot of the same name and runs the latter once per
// row. A new test has to be declared here among the private slots, or it is not run.
class AppModelTest : public QObject {
    Q_OBJECT
private slots:
    void startsFromStoredSettings_data();
    void startsFromStoredSettings();
    void normalRestartWritesNoAppearanceData();
    void crashGuardLogsAFault();
    void migrationsRewriteStoredAppearances();
    void profilesBecomePreferences();
    void unreadableEntriesSurviveASave();
    void unreadableValuesStayStoredUntilChanged_data();
    void unreadableValuesStayStoredUntilChanged();
    void quitCleanUp();
    void dockSwitchReadsAnyStoredObject_data();
    void dockSwitchReadsAnyStoredObject();
    void failedSettingsWriteShowsInTheStatusLine();

    void drawableRule_data();
    void drawableRule();
    void notchFromTheAreasBesideIt_data();
    void notchFromTheAreasBesideIt();
    void selectionFollowsDisplays();
    void compatibleAndActiveCount();
    void systemEventsRefreshAndRenderTwice();
    void sleepHidesAndStopsAudio();
    void energySaving_data();
    void energySaving();
    void disableAllSwitchesEveryDisplayOff();
};

// Expected values are what the model holds after the start, which can differ from what was stored.
// The rows build on copies of earlier ones, so a change to the normal row also changes the crashed
// one.
void AppModelTest::startsFromStoredSettings_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QStringList>("profiles");
    QTest::addColumn<QList<int>>("favorites");
    QTest::addColumn<bool>("dockEnabled");
    QTest::addColumn<QString>("message");

    const QVariantMap migrated{{"artworkCorrections.v2", true}, {"selectedFigmaDefaults.v1", true}};
    const QJsonObject twoProfiles{{"A", appearanceJson(33, true)}, {"B", appearanceJson(2, false)}};

    // With nothing stored the dock is on, while no display gets a profile.
    QTest::newRow("empty") << QVariantMap{} << QStringList{} << QList<int>{} << true << QString();

    QVariantMap normal = migrated;
    normal.insert("profiles.v1", twoProfiles);
    normal.insert("favorites", QJsonArray{57, 6});
    normal.insert("utility.dockEnabled", false);
    normal.insert("session.running", false);
    QTest::newRow("normal restart") << normal << QStringList{"A=33/on", "B=2/off"} << QList<int>{6, 57} << false
                                    << QString();

    QVariantMap crashed = normal;
    // Identical to a normal restart except for the flag a clean quit would have cleared. The guard
    // turns A from on to off; favourites and the dock switch keep their values.
    crashed.insert("session.running", true);
    QTest::newRow("after a crash") << crashed << QStringList{"A=33/off", "B=2/off"} << QList<int>{6, 57} << false
                                   << AppModel::crashMessage;

    QVariantMap pending{{"profiles.v1", twoProfiles}};
    QTest::newRow("migrations pending") << pending << QStringList{"A=33/on", "B=2/off"} << QList<int>{} << true
                                        << QString();

    QVariantMap badFavorites = migrated;
    // One bad element costs the whole list: the expected result is empty, not 1 and 3. The
    // fraction in the next case does the same to the 1 beside it.
    badFavorites.insert("favorites", QJsonArray{1, "two", 3});
    QTest::newRow("a string among the favourites") << badFavorites << QStringList{} << QList<int>{} << true << QString();
    QVariantMap fractional = migrated;
    fractional.insert("favorites", QJsonArray{1, 2.5});
    QTest::newRow("a fraction among the favourites") << fractional << QStringList{} << QList<int>{} << true << QString();

    QJsonObject oneCorrupt = twoProfiles;
    // Profiles are judged one by one, unlike favourites. C lacks a required field and D is text,
    // so both are left out while A and B load as usual.
    QJsonObject broken = appearanceJson(4, true);
    broken.remove("autoAdapt");
    oneCorrupt.insert("C", broken);
    oneCorrupt.insert("D", QStringLiteral("not an appearance"));
    QVariantMap corrupt = migrated;
    corrupt.insert("profiles.v1", oneCorrupt);
    QTest::newRow("one corrupt profile among good ones") << corrupt << QStringList{"A=33/on", "B=2/off"}
                                                         << QList<int>{} << true << QString();

    // Every display shows the default design while none can be read.
    QVariantMap notJson = migrated;
    notJson.insert("profiles.v1", QByteArray("{\"A\":"));
    QTest::newRow("profiles not JSON") << notJson << QStringList{"A=6/on", "B=6/on"} << QList<int>{} << true
                                       << QString();
}

// Whatever was stored, the session is marked as running and both migrations as done once the model
// is up.
void AppModelTest::startsFromStoredSettings()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QStringList, profiles);
    QFETCH(QList<int>, favorites);
    QFETCH(bool, dockEnabled);
    QFETCH(QString, message);

    Fixture f;
    seed(f.defaults, stored);
    AppModel& model = f.start();

    QCOMPARE(summary(model.profiles()), profiles);
    // Favourites come without a dependable order, so they are sorted: 57 and 6 are expected as 6
    // and 57.
    QList<int> favs = model.favorites().values();
    std::sort(favs.begin(), favs.end());
    QCOMPARE(favs, favorites);
    QCOMPARE(model.utilityDockEnabled(), dockEnabled);
    QCOMPARE(model.message(), message);
    QCOMPARE(f.defaults.boolValue("session.running"), std::optional<bool>(true));
    QCOMPARE(f.defaults.boolValue("artworkCorrections.v2"), std::optional<bool>(true));
    QCOMPARE(f.defaults.boolValue("selectedFigmaDefaults.v1"), std::optional<bool>(true));
    // A first start saves both dictionaries, empty, with its migrations.
    if (stored.isEmpty()) {
        QCOMPARE(f.defaults.dataValue("profiles.v1"), std::optional<QByteArray>("{}"));
        QCOMPARE(f.defaults.dataValue("themePreferences.v1"), std::optional<QByteArray>("{}"));
    }
    // What is stored and reads is what the model holds.
    const QJsonObject saved = f.stored("profiles.v1");
    for (auto it = saved.constBegin(); it != saved.constEnd(); ++it) {
        // Entries that do not read, such as C and D, are passed over, as they stay in the store
        // without being in the model. A value that is no JSON at all gives an empty object and no
        // comparisons.
        if (const auto read = Appearance::fromJson(it->toObject()))
            QCOMPARE(read->enabled, model.profiles().value(it.key()).enabled);
    }
    // The first display (built-in, notched) is selected with its profile as draft.
    QCOMPARE(model.selectedDisplay(), QString("A"));
    // When A has no profile the draft must be the blank appearance.
    QCOMPARE(model.draft(), model.profiles().value("A", Appearance::blank()));
}

// Other keys may be written at start, the running flag among them, so only the two appearance
// dictionaries are checked.
void AppModelTest::normalRestartWritesNoAppearanceData()
{
    Fixture f;
    seed(f.defaults, {{"artworkCorrections.v2", true}, {"selectedFigmaDefaults.v1", true},
                      {"profiles.v1", QJsonObject{{"A", appearanceJson(33, true)}}}});
    // Created after seeding, so the test's own writes are not counted.
    QSignalSpy writes(&f.defaults, &Defaults::valueChanged);
    f.start();
    for (const auto& args : writes)
        QVERIFY2(!args.first().toString().startsWith("profiles") && !args.first().toString().startsWith("themePreferences"),
                 qPrintable(args.first().toString()));
}

// The guard acts on the profiles, which decide what is shown, and leaves a fault in the log. The
// preference for design 33 is seeded as on and must still be on.
void AppModelTest::crashGuardLogsAFault()
{
    Fixture f;
    seed(f.defaults, {{"session.running", true},
                      {"themePreferences.v1", QJsonObject{{"A", QJsonObject{{"33", appearanceJson(33, true)}}}}}});
    AppModel& model = f.start();
    bool logged = false;
    for (const LogEntry& e : f.log.recentEntries()) {
        if (e.category == "lifecycle" && e.level == LogLevel::Fault && e.message == AppLogMessage::previousSessionCrashed)
            logged = true;
    }
    QVERIFY(logged);
    // Design preferences keep their own switch.
    QVERIFY(model.themePreferences().value("A").value(33).enabled);
}

// The migration flags are absent, so both migrations run. Each appearance starts with a value they
// replace: the spacing of 34 goes from 10 to -21, the clipping of 44 from true to false, and the
// scale of 75 from 1.3 to 0.94. Designs 73 and 76 end at scale 0.95 with spacings of 18 and 16.
// Profiles and preferences are both covered.
void AppModelTest::migrationsRewriteStoredAppearances()
{
    Fixture f;
    QJsonObject moustache = appearanceJson(34, true);
    moustache["artworkTopSpacing"] = 10;
    QJsonObject haircut = appearanceJson(44, false);
    haircut["artworkClipToEdges"] = true;
    QJsonObject flame = appearanceJson(75, true);
    flame["scale"] = 1.3;
    QJsonObject spiky = appearanceJson(73, false);
    spiky["scale"] = 1.2;
    QJsonObject embers = appearanceJson(76, false);
    embers["artworkTopSpacing"] = -5;
    seed(f.defaults, {{"profiles.v1", QJsonObject{{"A", moustache}, {"B", flame}}},
                      {"themePreferences.v1", QJsonObject{{"A", QJsonObject{{"44", haircut}, {"73", spiky}, {"76", embers}}}}}});
    AppModel& model = f.start();
    QCOMPARE(model.themePreferences().value("A").value(73).scale, 0.95);
    QCOMPARE(model.themePreferences().value("A").value(73).artworkTopSpacing, std::optional<double>(18));
    QCOMPARE(model.themePreferences().value("A").value(76).scale, 0.95);
    QCOMPARE(model.themePreferences().value("A").value(76).artworkTopSpacing, std::optional<double>(16));
    QCOMPARE(model.profiles().value("A").artworkTopSpacing, std::optional<double>(-21));
    QCOMPARE(model.themePreferences().value("A").value(44).artworkClipToEdges, std::optional<bool>(false));
    QCOMPARE(model.profiles().value("B").scale, 0.94);
    QCOMPARE(model.profiles().value("B").artworkTopSpacing, std::optional<double>(20));
    // ... and so are they stored.
    QCOMPARE(f.stored("profiles.v1").value("A").toObject().value("artworkTopSpacing").toDouble(), -21.0);
    QCOMPARE(f.stored("themePreferences.v1").value("A").toObject().value("44").toObject().value("artworkClipToEdges"),
             QJsonValue(false));
    // No preference for design 75 was seeded. It comes from B's profile and holds the migrated
    // scale, not the 1.3 that was stored.
    QCOMPARE(f.stored("themePreferences.v1").value("B").toObject().value("75").toObject().value("scale").toDouble(), 0.94);

    // Composition bases and layers are not what the migrations match on.
    Appearance layered = Appearance::preferred(1);
    // Only the appearance's own design number counts. This one is design 1 with 34 as its base, so
    // its spacing of 10 must survive, though 34 itself would get -21.
    layered.compositionBaseThemeID = 34;
    layered.artworkTopSpacing = 10;
    QCOMPARE(AppModel::corrected(layered), layered);
}

// At start a profile is copied into the preferences of its display unless that design already has
// one there. A's older preference keeps its intensity of 0.2 although the profile differs; B has
// none and receives the whole profile.
void AppModelTest::profilesBecomePreferences()
{
    Fixture f;
    QJsonObject stale = appearanceJson(33, false);
    stale["intensity"] = 0.2;
    seed(f.defaults, {{"artworkCorrections.v2", true}, {"selectedFigmaDefaults.v1", true},
                      {"profiles.v1", QJsonObject{{"A", appearanceJson(33, true)}, {"B", appearanceJson(2, true)}}},
                      {"themePreferences.v1", QJsonObject{{"A", QJsonObject{{"33", stale}}}}}});
    AppModel& model = f.start();
    QCOMPARE(model.themePreferences().value("A").value(33).intensity, 0.2); // existing preference kept
    QCOMPARE(model.themePreferences().value("B").value(2), model.profiles().value("B"));
}

// A save must carry along what the model could not load. There is one case per level: a profile
// with text for its scale, a preference whose key is not a number, and a display whose preferences
// are an array. A's switch going to false proves that the save took place.
void AppModelTest::unreadableEntriesSurviveASave()
{
    Fixture f;
    QJsonObject broken = appearanceJson(4, true);
    broken["scale"] = "big";
    seed(f.defaults, {{"profiles.v1", QJsonObject{{"A", appearanceJson(33, true)}, {"Z", broken}}},
                      {"themePreferences.v1", QJsonObject{{"A", QJsonObject{{"33", appearanceJson(33, true)},
                                                                            {"x7", appearanceJson(7, true)}}},
                                                          {"Q", QJsonArray{1, 2}}}}});
    AppModel& model = f.start(); // the pending migrations save
    model.disableAll();          // and so does this
    QCOMPARE(f.stored("profiles.v1").value("Z").toObject(), broken);
    QCOMPARE(f.stored("themePreferences.v1").value("A").toObject().value("x7").toObject(), appearanceJson(7, true));
    QCOMPARE(f.stored("profiles.v1").value("A").toObject().value("enabled"), QJsonValue(false));
    QCOMPARE(f.stored("themePreferences.v1").value("Q"), QJsonValue(QJsonArray{1, 2}));
}

// Three kinds of unreadable value for each of the two dictionaries. The last holds valid JSON, but
// as text where data is expected, so its type alone makes it unreadable.
void AppModelTest::unreadableValuesStayStoredUntilChanged_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");  // data, or text where data is read
    for (const QString key : {"profiles.v1", "themePreferences.v1"}) {
        QTest::addRow("%s not JSON", qPrintable(key)) << key << QVariant(QByteArray("{\"A\":"));
        QTest::addRow("%s a JSON array", qPrintable(key)) << key << QVariant(QByteArray("[1,2]"));
        QTest::addRow("%s text, not data", qPrintable(key)) << key << QVariant(QString("{}"));
    }
}

// While the whole value is unreadable, start, favourites, the dock switch and the quit must leave
// it exactly as it was. Only a change to the appearances themselves may replace it, and that is
// tried after a restart.
void AppModelTest::unreadableValuesStayStoredUntilChanged()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    const Defaults::Value value = stored.typeId() == QMetaType::QString ? Defaults::Value(stored.toString())
                                                                        : Defaults::Value(stored.toByteArray());
    Fixture f;
    // Pending migrations and a crash to guard against: both save at start.
    seed(f.defaults, {{"session.running", true}});
    // Set directly because the type has to be kept, and seed() refuses text.
    f.defaults.setValue(key, value);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Skipped an unreadable stored appearance: "));
    AppModel& model = f.start();
    model.favorite(6);
    model.setUtilityDockEnabled(false);
    model.quitCleanup();
    QVERIFY(f.defaults.value(key) == value);

    f.model.reset();
    // One call covers one message, and the second start warns again.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Skipped an unreadable stored appearance: "));
    AppModel& again = f.start();
    QVERIFY(f.defaults.value(key) == value);

    // A design the user applies to a display is a change of both.
    again.selectDisplay("B");
    // The design is chosen into the draft first; apply() then puts it on B, which changes the
    // profile and the preference. That is why B must turn up under whichever key the row names.
    again.selectTheme(*Theme::find(33));
    again.apply();
    QCOMPARE(again.profiles().value("B").themeID, 33);
    QVERIFY(f.stored(key).contains("B"));
}

// The quit stops the timer, the audio and the dock, and clears the running flag. Running it twice
// has to be harmless to that flag, because the next start reads it to tell a clean quit from a
// crash.
void AppModelTest::quitCleanUp()
{
    Fixture f;
    AppModel& model = f.start();
    // No profile is stored, but the dock is on by default and keeps the timer going.
    QVERIFY(model.pointerTimerActive());
    model.quitCleanup();
    QVERIFY(!model.pointerTimerActive());
    QCOMPARE(f.defaults.boolValue("session.running"), std::optional<bool>(false));
    QCOMPARE(f.live.stops, 1);
    QCOMPARE(f.dock.shutdowns, 1);
    model.quitCleanup(); // the delegate runs it too
    QCOMPARE(f.defaults.boolValue("session.running"), std::optional<bool>(false));

    // The next start is not taken for a crash.
    f.model.reset();
    AppModel& again = f.start();
    QCOMPARE(again.message(), QString());
}

// Only a value that reads as false turns the dock off: false itself, 0 or the text NO. A missing
// value, text without a Boolean meaning and an array leave it on.
void AppModelTest::dockSwitchReadsAnyStoredObject_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("absent") << QVariant() << true;
    QTest::newRow("false") << QVariant(false) << false;
    QTest::newRow("the number 0") << QVariant(qint64(0)) << false;
    QTest::newRow("the number 1") << QVariant(qint64(1)) << true;
    QTest::newRow("the string NO") << QVariant(QString("NO")) << false;
    QTest::newRow("a string with no Boolean value") << QVariant(QString("sometimes")) << true;
    QTest::newRow("an array") << QVariant(QJsonArray{false}) << true;
}

void AppModelTest::dockSwitchReadsAnyStoredObject()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, enabled);
    Fixture f;
    // The type of the cell picks the setter, so the store holds a real number, text or array. The
    // empty variant of the first row has no type and leaves the key unset.
    switch (stored.typeId()) {
    case QMetaType::UnknownType: break;
    case QMetaType::Bool: f.defaults.setBool(AppModel::dockEnabledKey, stored.toBool()); break;
    case QMetaType::LongLong: f.defaults.setInt(AppModel::dockEnabledKey, stored.toLongLong()); break;
    case QMetaType::QString: f.defaults.setString(AppModel::dockEnabledKey, stored.toString()); break;
    case QMetaType::QJsonArray: f.defaults.setArray(AppModel::dockEnabledKey, stored.toJsonArray()); break;
    default: QFAIL("unsupported row");
    }
    QCOMPARE(f.start().utilityDockEnabled(), enabled);
}

// The failure is announced by the store's signal, emitted here directly. The reason goes into the
// status line with a full stop added, the change is signalled once, and the log gets an error.
void AppModelTest::failedSettingsWriteShowsInTheStatusLine()
{
    Fixture f;
    AppModel& model = f.start();
    QSignalSpy changed(&model, &AppModel::messageChanged);
    emit f.defaults.writeFailed("/home/u/.config/Zorvane/defaults.json cannot be written (No space left on device)");
    QCOMPARE(changed.count(), 1);
    QVERIFY(model.message().startsWith(
        "Settings could not be saved: /home/u/.config/Zorvane/defaults.json cannot be written (No space left on device)."));
    const auto entries = f.log.recentEntries();
    QVERIFY(std::any_of(entries.cbegin(), entries.cend(), [](const LogEntry& e) {
        return e.message == AppLogMessage::settingsNotSaved && e.level == LogLevel::Error;
    }));
}

// The rules in order of strength: a mirrored display draws nothing, whatever else is set. A
// virtual notch lets a plain display draw both kinds of design. Without it, capsule design 2 needs
// a display that has no notch and is not built in, while the others need a real notch. A virtual
// notch does not open a notched display to the capsule.
void AppModelTest::drawableRule_data()
{
    QTest::addColumn<int>("themeID");
    QTest::addColumn<bool>("notched");
    QTest::addColumn<bool>("builtIn");
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<bool>("virtualDurev");
    QTest::addColumn<bool>("drawable");
    //                                        id  notch  built  mirror virtual
    QTest::newRow("mirrored, any design")  << 33 << true << true << true << true << false;
    QTest::newRow("mirrored capsule")      << 2 << false << false << true << false << false;
    QTest::newRow("virtual notch, plain")  << 33 << false << false << false << true << true;
    QTest::newRow("virtual capsule plain") << 2 << false << false << false << true << true;
    QTest::newRow("virtual on notched")    << 2 << true << true << false << true << false;
    QTest::newRow("capsule on external")   << 2 << false << false << false << false << true;
    QTest::newRow("capsule on built-in")   << 2 << false << true << false << false << false;
    QTest::newRow("capsule on notched")    << 2 << true << true << false << false << false;
    QTest::newRow("design on notched")     << 33 << true << true << false << false << true;
    QTest::newRow("design on external")    << 33 << false << false << false << false << false;
    // Notched but not built in: the notch is what decides for designs other than the capsule.
    QTest::newRow("live style on notched") << 60 << true << false << false << false << true;
}

void AppModelTest::drawableRule()
{
    QFETCH(int, themeID);
    QFETCH(bool, notched);
    QFETCH(bool, builtIn);
    QFETCH(bool, mirrored);
    QFETCH(bool, virtualDurev);
    QFETCH(bool, drawable);
    DisplayInfo d;
    d.notched = notched;
    d.builtIn = builtIn;
    d.mirrored = mirrored;
    QCOMPARE(DisplayRules::drawable(themeID, d, virtualDurev), drawable);
}

// The notch is the gap between the two areas, widened by 2 points on both sides: 661 to 851
// becomes 659 to 853, so 194 wide. Touching areas at 700 leave 698 to 702. If they overlap, 720
// against 700, the width counts as zero around the midpoint 710, giving 708 to 712. Without a safe
// area or without one of the side areas there is no notch.
void AppModelTest::notchFromTheAreasBesideIt_data()
{
    QTest::addColumn<double>("safeTop");
    QTest::addColumn<double>("leftEnd");
    QTest::addColumn<double>("rightStart");
    QTest::addColumn<bool>("bothAreas");
    QTest::addColumn<QRectF>("durev");
    QTest::newRow("gap between the areas") << 32.0 << 661.0 << 851.0 << true << QRectF(659, 0, 194, 32);
    QTest::newRow("areas touching") << 32.0 << 700.0 << 700.0 << true << QRectF(698, 0, 4, 32);
    QTest::newRow("areas overlapping") << 32.0 << 720.0 << 700.0 << true << QRectF(708, 0, 4, 32);
    QTest::newRow("no safe area") << 0.0 << 661.0 << 851.0 << true << QRectF();
    QTest::newRow("one area missing") << 32.0 << 661.0 << 851.0 << false << QRectF();
}

// Starts from a plain screen and sets the areas by hand, so that one can be left out. The right
// area runs to the screen's edge at 1512.
void AppModelTest::notchFromTheAreasBesideIt()
{
    QFETCH(double, safeTop);
    QFETCH(double, leftEnd);
    QFETCH(double, rightStart);
    QFETCH(bool, bothAreas);
    QFETCH(QRectF, durev);
    ScreenInfo s = screen("A", 1, false, true);
    s.safeAreaTopInset = safeTop;
    s.auxiliaryTopLeftArea = QRectF(0, 0, leftEnd, 32);
    if (bothAreas)
        s.auxiliaryTopRightArea = QRectF(rightStart, 0, 1512 - rightStart, 32);
    const auto info = DisplayRules::displayInfo(s);
    QVERIFY(info);
    QCOMPARE(info->durev, durev);
    QCOMPARE(info->notched, !durev.isEmpty());

    // A screen numbered 0 yields no display at all, even with good areas.
    s.displayNumber = 0;
    QVERIFY(!DisplayRules::displayInfo(s));
}

void AppModelTest::selectionFollowsDisplays()
{
    Fixture f;
    seed(f.defaults, {{"profiles.v1", QJsonObject{{"A", appearanceJson(33, true)}, {"B", appearanceJson(2, true)}}}});
    AppModel& model = f.start();
    QCOMPARE(model.selectedDisplay(), QString("A"));

    // Unplugging another display leaves selection and draft alone.
    f.screens.setScreens({screen("A", 1, true, true)});
    // The selection does not change in this step, so the wait is on the number of displays;
    // otherwise the checks below could pass before the change was handled.
    QTRY_COMPARE(model.displays().size(), 1);
    QCOMPARE(model.selectedDisplay(), QString("A"));
    QCOMPARE(model.draft().themeID, 33);

    // Unplugging the selected one selects the first remaining and loads its profile.
    f.screens.setScreens({screen("B", 2, false)});
    QTRY_COMPARE(model.selectedDisplay(), QString("B"));
    QCOMPARE(model.draft().themeID, 2);

    // With no display left the selection is an empty id, the draft is blank and nothing counts as
    // active or compatible.
    f.screens.setScreens({});
    QTRY_COMPARE(model.selectedDisplay(), QString());
    QCOMPARE(model.draft(), Appearance::blank());
    QVERIFY(!model.compatible());
    QCOMPARE(model.activeCount(), 0);
    // The profiles of the displays that went away stay.
    QCOMPARE(model.profiles().size(), 2);
}

// The count is of displays that really show something, not of profiles switched on. A's base and
// layer together count once. B is on, but its base 0 and layer 99 add nothing, so the total is 1.
void AppModelTest::compatibleAndActiveCount()
{
    Fixture f;
    Appearance composed = Appearance::preferred(33);
    composed.enabled = true;
    composed.compositionLayerThemeIDs = QList<int>{60};
    Appearance onlyUnknown = Appearance::preferred(1);
    onlyUnknown.enabled = true;
    onlyUnknown.compositionBaseThemeID = 0;
    onlyUnknown.compositionLayerThemeIDs = QList<int>{99};
    seed(f.defaults, {{"profiles.v1", QJsonObject{{"A", composed.toJson()}, {"B", onlyUnknown.toJson()}}}});
    AppModel& model = f.start();
    QVERIFY(model.compatible()); // design 33 on the notched built-in display
    QCOMPARE(model.activeCount(), 1);

    // On the plain external display, 33 needs a virtual notch.
    f.screens.setScreens({screen("B", 2, false)});
    QTRY_COMPARE(model.selectedDisplay(), QString("B"));
    QCOMPARE(model.draft().themeID, 1);
    QVERIFY(!model.compatible());
    // A's profile is still stored and still on, but a display that is gone is not counted.
    QCOMPARE(model.activeCount(), 0); // nothing of B's composition is in the catalog
}

// An event only asks for a refresh, which follows in a later turn and renders twice. A thermal
// change, a wake and a new sizing preset in the same turn must still give two renders, not six.
void AppModelTest::systemEventsRefreshAndRenderTwice()
{
    Fixture f;
    AppModel& model = f.start();
    QCOMPARE(model.renderCount(), 2); // displays, then accessibility
    QSignalSpy renders(&model, &AppModel::rendered);

    f.events.activate();
    QCOMPARE(renders.count(), 0); // deferred to a later turn
    QTRY_COMPARE(renders.count(), 2);

    // Several events of one turn share one refresh.
    renders.clear();
    f.settings.setThermalState(ThermalState::Fair);
    f.events.wake();
    f.sizing->applyPreset(DurevSizingPreset::Compact, "A");
    QTRY_COMPARE(renders.count(), 2);
    // Leaves time for a surplus refresh to show itself before the second count.
    QTest::qWait(20);
    QCOMPARE(renders.count(), 2);
}

// Going to sleep takes the panels off the screen without building a new plan, hence no render.
// Waking goes through the usual refresh with its two renders, and showing the result brings the
// panels back.
void AppModelTest::sleepHidesAndStopsAudio()
{
    Fixture f;
    AppModel& model = f.start();
    QSignalSpy renders(&model, &AppModel::rendered);
    f.events.sleep();
    QVERIFY(!f.overlay.hidden()); // deferred to a later turn
    QTRY_COMPARE(f.live.stops, 1);
    QVERIFY(f.overlay.hidden());
    QCOMPARE(renders.count(), 0); // hidden, not rebuilt

    f.events.wake();
    QTRY_COMPARE(renders.count(), 2);
    QTRY_VERIFY(!f.overlay.hidden());
}

void AppModelTest::energySaving_data()
{
    QTest::addColumn<bool>("lowPower");
    // Held as an int and cast back in the test, so the enum need not be known to Qt's meta-type
    // system.
    QTest::addColumn<int>("thermal");
    QTest::addColumn<bool>("saving");
    QTest::newRow("nominal") << false << int(ThermalState::Nominal) << false;
    QTest::newRow("fair") << false << int(ThermalState::Fair) << false;
    // Saving begins at the serious level; fair is not enough. Low power mode switches it on by
    // itself, even at a nominal temperature.
    QTest::newRow("serious") << false << int(ThermalState::Serious) << true;
    QTest::newRow("critical") << false << int(ThermalState::Critical) << true;
    QTest::newRow("low power") << true << int(ThermalState::Nominal) << true;
}

// The settings are changed before the start, so this checks the first reading and not a later
// event. Reduced motion is on in every row and must not depend on the energy state; reduced
// transparency was not set.
void AppModelTest::energySaving()
{
    QFETCH(bool, lowPower);
    QFETCH(int, thermal);
    QFETCH(bool, saving);
    Fixture f;
    f.settings.setLowPowerMode(lowPower);
    f.settings.setThermalState(ThermalState(thermal));
    f.settings.setReduceMotion(true);
    AppModel& model = f.start();
    QCOMPARE(model.energySaving(), saving);
    QVERIFY(model.reducedMotion());
    QVERIFY(!model.reducedTransparency());
}

// Turns off both profiles and the open draft, keeps their designs, clears the music intros, stops
// the audio and saves right away.
void AppModelTest::disableAllSwitchesEveryDisplayOff()
{
    Fixture f;
    seed(f.defaults, {{"profiles.v1", QJsonObject{{"A", appearanceJson(33, true)}, {"B", appearanceJson(2, true)}}}});
    AppModel& model = f.start();
    QCOMPARE(model.draft().enabled, true);
    model.disableAll();
    QCOMPARE(summary(model.profiles()), QStringList({"A=33/off", "B=2/off"}));
    QVERIFY(!model.draft().enabled);
    QCOMPARE(model.message(), QString("All effects disabled."));
    QCOMPARE(f.live.introClears, 1);
    QCOMPARE(f.live.stops, 1);
    // This preference was copied from A's profile at start, while the profile was still on, and
    // stays that way.
    QVERIFY(model.themePreferences().value("A").value(33).enabled); // preferences untouched
    QCOMPARE(f.stored("profiles.v1").value("A").toObject().value("enabled"), QJsonValue(false));
}

// Creates a QCoreApplication: the QTRY checks need an event loop, but no windowing system has to
// be present.
QTEST_GUILESS_MAIN(AppModelTest)
#include "AppModelTest.moc"
