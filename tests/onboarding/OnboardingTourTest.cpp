/*
 * Takes the onboarding tour through its pages, choices and endings over the app model and services
 * held in memory, and checks what is previewed, stored and undone. TourFixture::begin() puts
 * stored settings in place, starts the model, selects the display and only then builds the tour,
 * which reads all of these at creation. The preview is read back through shown() as a short text.
 * Timers are moved by advancing the fixture's clock, while work put off to a later turn of the
 * event loop needs processEvents() or a QTRY wait.
 */
#include "AppModelFixture.h"
#include "OnboardingTour.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Builds an enabled appearance on top of the preferred one for the theme. A base of nullopt stays
// absent, which the tests keep apart from a stored 0.
Appearance stored(int themeID, std::optional<int> base, QList<int> layers)
{
    Appearance a = Appearance::preferred(themeID);
    a.enabled = true;
    a.compositionBaseThemeID = base;
    a.compositionLayerThemeIDs = layers;
    return a;
}

// The app model over the platform in memory, display `selected` chosen, and
// a tour of it. Displays: A notched and built in, B plain, M mirrored.
struct TourFixture : Fixture {
    // Being a member of the derived fixture, the tour is destroyed before the base's model and
    // services that it was given.
    std::unique_ptr<OnboardingTour> tour;
    // Whether the dock is open, by display ID. The tour asks through a callback, so a test changes
    // this and then calls dockExpansionChanged().
    QHash<QString, bool> expanded;
    bool batteryAbsent = false;

    TourFixture()
    {
        screens.setScreens({screen("A", 1, true, true), screen("B", 2, false), screen("M", 3, false, false, true)});
    }

    // The order of steps matters: the profile is seeded before start(), and the display is
    // selected before the tour is made. Without a notchless value the tour judges by the display
    // itself. The reference returned is good until the tour member is reset.
    OnboardingTour& begin(const QString& selected, std::optional<Appearance> profile = std::nullopt,
                          std::optional<bool> notchless = std::nullopt)
    {
        if (profile)
            seed(defaults, {{"profiles.v1", QJsonObject{{selected, profile->toJson()}}}});
        start();
        model->selectDisplay(selected);
        tour = std::make_unique<OnboardingTour>(
            OnboardingTour::Services{*model, defaults, *sizing, clock, &live,
                                     [this](const QString& id) { return expanded.value(id); },
                                     [this] { return batteryAbsent; }},
            notchless);
        return *tour;
    }

    // The base and the layers of the preview now shown.
    QString shown() const
    {
        // "6+60,71" means base 6 with layers 60 and 71 in that order. A missing base reads as 0, a
        // preview without layers ends in the plus sign, and no preview at all gives "none".
        const auto& p = model->transientPreview();
        if (!p)
            return QStringLiteral("none");
        QStringList layers;
        for (int id : p->layerThemeIDs())
            layers << QString::number(id);
        return QStringLiteral("%1+%2").arg(p->compositionBaseThemeID.value_or(0)).arg(layers.join(','));
    }
};

} // namespace

class OnboardingTourTest : public QObject {
    Q_OBJECT
private slots:
    void pagesFollowTheDisplay_data();
    void pagesFollowTheDisplay();
    void creationReadsTheStoredAppearance_data();
    void creationReadsTheStoredAppearance();
    void rimIsOfferedOnlyWithABattery_data();
    void rimIsOfferedOnlyWithABattery();
    void finalLayersPutTheRimFirstAndKeepFour_data();
    void finalLayersPutTheRimFirstAndKeepFour();
    void navigationStopsAtBothEnds();
    void showcaseRotatesOnlyOnTheWelcomePage();
    void showcaseTimerRunsOnlyWhileWelcomeShowsWithMotion();
    void sampleEndsAfterItsLatestStart();
    void sampleDiesWithTheTour();
    void sizingIsClampedStoredAndWrittenOncePerTurn();
    void endings_data();
    void endings();
    void endingsAreOneShot();
    void finishRegistersLoginOnlyWhenItDiffers_data();
    void finishRegistersLoginOnlyWhenItDiffers();
    void quittingLeavesTheTour();
    void wallpaperHeldOnlyWhileShown();
    void dockOpenedOnlyOnTheDockPage();
    void hardwareSize_data();
    void hardwareSize();
    void eyebrowsAndFooterTexts();
};

void OnboardingTourTest::pagesFollowTheDisplay_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<int>("notchless"); // -1: not given
    QTest::addColumn<QStringList>("steps");
    const QStringList five{"welcome", "look", "life", "dock", "finish"};
    // The one page more is "durev", in second place, for a display that needs a notch drawn.
    const QStringList six{"welcome", "durev", "look", "life", "dock", "finish"};
    QTest::newRow("notched") << "A" << -1 << five;
    QTest::newRow("no notch reported, not mirrored") << "B" << -1 << six;
    // A mirrored display gets the short tour although it has no notch.
    QTest::newRow("mirrored without a notch") << "M" << -1 << five;
    // A value handed in wins over what the display reports, in both directions.
    QTest::newRow("told notchless on a notched display") << "A" << 1 << six;
    QTest::newRow("told notched on a plain display") << "B" << 0 << five;
    // An unknown display falls back to the short tour.
    QTest::newRow("no such display") << "gone" << -1 << five;
}

void OnboardingTourTest::pagesFollowTheDisplay()
{
    QFETCH(QString, display);
    QFETCH(int, notchless);
    QFETCH(QStringList, steps);
    TourFixture f;
    // -1 becomes "not given", 0 false and 1 true.
    OnboardingTour& tour = f.begin(display, std::nullopt, notchless < 0 ? std::nullopt : std::optional(notchless == 1));
    QCOMPARE(tour.stepNames(), steps);
    QCOMPARE(tour.needsDurevSetup(), steps.size() == 6);
}

void OnboardingTourTest::creationReadsTheStoredAppearance_data()
{
    QTest::addColumn<bool>("hasProfile");
    QTest::addColumn<int>("themeID");
    QTest::addColumn<int>("base"); // -1: absent
    QTest::addColumn<QList<int>>("layers");
    QTest::addColumn<int>("virtualDurev"); // -1 absent, 0, 1
    QTest::addColumn<int>("hidden");
    QTest::addColumn<int>("chosenBase");
    QTest::addColumn<int>("currentBase"); // 0: none
    QTest::addColumn<bool>("rim");
    QTest::addColumn<bool>("addsDurev");
    QTest::addColumn<QList<int>>("lookOptions");
    const QList<int> starters{6, 44, 56, 34, 33, 21, 32};
    // Without a profile the tour proposes base 6 with the rim on, and no card is marked as
    // current.
    QTest::newRow("no stored appearance") << false << 0 << -1 << QList<int>{} << -1 << -1 << 6 << 0 << true << false << starters;
    // Theme 60 is the rim, a live layer that cannot serve as a base. So base 6 is only proposed
    // and not marked as current, while the layer 60 turns the rim on.
    QTest::newRow("live style, no base") << true << 60 << -1 << QList<int>{60} << -1 << -1 << 6 << 0 << true << false << starters;
    // A base that is not among the seven starters is put in front of them as an eighth option, so
    // the user's present look can still be chosen.
    QTest::newRow("base outside the starters")
        << true << 1 << 1 << QList<int>{71} << -1 << -1 << 1 << 1 << false << false
        << QList<int>{1, 6, 44, 56, 34, 33, 21, 32};
    QTest::newRow("base among the starters") << true << 44 << 44 << QList<int>{} << -1 << -1 << 44 << 44 << false << false << starters;
    // Unlike 60, theme 21 can be a base, so the theme's own ID stands in for the absent one.
    QTest::newRow("design without base falls to its id") << true << 21 << -1 << QList<int>{} << -1 << -1 << 21 << 21 << false << false << starters;
    QTest::newRow("no base at all (0)") << true << 60 << 0 << QList<int>{60} << -1 << -1 << 6 << 0 << true << false << starters;
    // An absent hidden flag counts as not hidden; in the next row the flag is set and wins over
    // the virtual notch.
    QTest::newRow("virtual notch shown, hidden absent") << true << 6 << 6 << QList<int>{} << 1 << -1 << 6 << 6 << false << true << starters;
    QTest::newRow("virtual notch hidden") << true << 6 << 6 << QList<int>{} << 1 << 1 << 6 << 6 << false << false << starters;
}

void OnboardingTourTest::creationReadsTheStoredAppearance()
{
    QFETCH(bool, hasProfile);
    QFETCH(int, themeID);
    QFETCH(int, base);
    QFETCH(QList<int>, layers);
    QFETCH(int, virtualDurev);
    QFETCH(int, hidden);
    TourFixture f;
    std::optional<Appearance> profile;
    if (hasProfile) {
        Appearance a = stored(themeID, base < 0 ? std::nullopt : std::optional(base), layers);
        if (virtualDurev >= 0)
            a.virtualDurev = virtualDurev == 1;
        if (hidden >= 0)
            a.virtualDurevHidden = hidden == 1;
        profile = a;
    }
    OnboardingTour& tour = f.begin("B", profile);
    QTEST(tour.chosenBase(), "chosenBase");
    int current = 0;
    // A card marked as current is looked up by its ID; without one, the value stays 0 as the rows
    // expect.
    for (const QVariant& card : tour.lookCards()) {
        if (card.toMap().value(QStringLiteral("current")).toBool())
            current = card.toMap().value(QStringLiteral("id")).toInt();
    }
    QTEST(current, "currentBase");
    QTEST(tour.addBatteryRim(), "rim");
    QTEST(tour.addsDurev(), "addsDurev");
    QTEST(tour.lookOptions(), "lookOptions");
    // The eighth card makes all of them narrower: 8 x 84 = 672 takes about the room of 7 x 98 =
    // 686.
    QCOMPARE(tour.lookCardWidth(), tour.lookOptions().size() == 8 ? 84.0 : 98.0);
}

void OnboardingTourTest::rimIsOfferedOnlyWithABattery_data()
{
    QTest::addColumn<bool>("storedRim");     // a stored design with the rim
    QTest::addColumn<QString>("known");      // when the missing battery is known: "start", "later", "never"
    QTest::addColumn<bool>("userTurnsItOn"); // before the reading arrives
    QTest::addColumn<bool>("rim");
    QTest::newRow("battery") << false << "never" << false << true;
    QTest::newRow("no battery at creation") << false << "start" << false << false;
    QTest::newRow("no battery read after creation") << false << "later" << false << false;
    // The reading arrives after the user's call and must not undo it.
    QTest::newRow("the user's choice stands") << false << "later" << true << true;
    // The missing battery affects only the proposed rim, not one that the user had already stored.
    QTest::newRow("a stored design keeps its rim") << true << "start" << false << true;
}

void OnboardingTourTest::rimIsOfferedOnlyWithABattery()
{
    QFETCH(bool, storedRim);
    QFETCH(QString, known);
    QFETCH(bool, userTurnsItOn);
    TourFixture f;
    f.batteryAbsent = known == "start";
    OnboardingTour& tour = f.begin("B", storedRim ? std::optional(stored(6, 6, {60})) : std::nullopt);
    QCOMPARE(tour.batteryAbsent(), known == "start");
    // The rim is already on here by default, so the value does not change: the call itself is what
    // makes it the user's choice.
    if (userTurnsItOn)
        tour.setAddBatteryRim(true);
    QSignalSpy absent(&tour, &OnboardingTour::batteryAbsentChanged);
    if (known == "later") {
        // The tour does not notice this by itself. batteryChanged() makes it ask the callback
        // again.
        f.batteryAbsent = true;
        tour.batteryChanged();
        QCOMPARE(absent.count(), 1);
        QVERIFY(tour.batteryAbsent());
    }
    QTEST(tour.addBatteryRim(), "rim");
}

void OnboardingTourTest::finalLayersPutTheRimFirstAndKeepFour_data()
{
    QTest::addColumn<bool>("hasProfile");
    QTest::addColumn<QList<int>>("layers");
    QTest::addColumn<bool>("rim");
    QTest::addColumn<QList<int>>("expected");
    // The rim comes to the front and the others keep their order.
    QTest::newRow("rim moves first") << true << QList<int>{71, 60, 57} << true << QList<int>{60, 71, 57};
    QTest::newRow("rim removed") << true << QList<int>{71, 60, 57} << false << QList<int>{71, 57};
    // Four layers are the limit: 60 goes in front, 71, 57 and 63 follow, and 64 falls off the end.
    QTest::newRow("four others and the rim: the last goes")
        << true << QList<int>{71, 57, 63, 64} << true << QList<int>{60, 71, 57, 63};
    QTest::newRow("no stored appearance, rim") << false << QList<int>{} << true << QList<int>{60};
    QTest::newRow("no stored appearance, no rim") << false << QList<int>{} << false << QList<int>{};
}

void OnboardingTourTest::finalLayersPutTheRimFirstAndKeepFour()
{
    QFETCH(bool, hasProfile);
    QFETCH(QList<int>, layers);
    QFETCH(bool, rim);
    TourFixture f;
    OnboardingTour& tour = f.begin("A", hasProfile ? std::optional(stored(6, 6, layers)) : std::nullopt);
    tour.setAddBatteryRim(rim);
    QTEST(tour.finalLayers(), "expected");
}

void OnboardingTourTest::navigationStopsAtBothEnds()
{
    TourFixture f;
    OnboardingTour& tour = f.begin("A");
    // Moves the rotation off its first picture, so that a back() which restarted it would show.
    tour.advanceShowcase();
    QCOMPARE(f.shown(), QStringLiteral("73+60"));
    QSignalSpy steps(&tour, &OnboardingTour::stepChanged);
    tour.back();
    QCOMPARE(tour.step(), OnboardingStep::Welcome);
    QCOMPARE(f.shown(), QStringLiteral("73+60")); // nothing changed, not even the rotation
    QCOMPARE(steps.count(), 0);

    tour.next();
    QCOMPARE(tour.step(), OnboardingStep::Look);
    // The look page previews the base alone; the rim joins on the next page.
    QCOMPARE(f.shown(), QStringLiteral("6+"));
    tour.next();
    QCOMPARE(f.shown(), QStringLiteral("6+60")); // life: the rim is on without a stored appearance
    tour.next();
    tour.next();
    QVERIFY(tour.isLast());
    // At the last page next() must neither move nor report a change.
    const int before = steps.count();
    tour.next();
    QCOMPARE(tour.step(), OnboardingStep::Finish);
    QCOMPARE(steps.count(), before);
    tour.back();
    QCOMPARE(tour.step(), OnboardingStep::Dock);
}

void OnboardingTourTest::showcaseRotatesOnlyOnTheWelcomePage()
{
    TourFixture f;
    OnboardingTour& tour = f.begin("A");
    // Shows the first picture without turning the rotation.
    tour.showStep();
    QStringList seen{f.shown()};
    for (int i = 0; i < 5; ++i) {
        tour.advanceShowcase();
        seen << f.shown();
    }
    // Four pictures, then the first again.
    QCOMPARE(seen, (QStringList{"6+", "73+60", "56+71", "33+62", "6+", "73+60"}));

    tour.next();
    const QString look = f.shown();
    // Away from the welcome page a call to turn the rotation has no effect.
    tour.advanceShowcase();
    QCOMPARE(f.shown(), look);
    // Leaving the page started the rotation over.
    tour.back();
    QCOMPARE(f.shown(), QStringLiteral("6+"));
}

void OnboardingTourTest::showcaseTimerRunsOnlyWhileWelcomeShowsWithMotion()
{
    TourFixture f;
    OnboardingTour& tour = f.begin("A");
    // Beside what runs before the tour is shown, the rotation is its only timer.
    const int idle = f.clock.activeTimerCount();
    const auto running = [&] { return f.clock.activeTimerCount() > idle; };
    const QString first = f.shown();
    // Two whole intervals pass without a change, because the timer waits for setShown(true).
    f.clock.advance(OnboardingTour::showcaseIntervalMs * 2);
    QCOMPARE(f.shown(), first); // not shown yet

    tour.setShown(true);
    QVERIFY(running());
    f.clock.advance(OnboardingTour::showcaseIntervalMs);
    QCOMPARE(f.shown(), QStringLiteral("73+60"));

    tour.setReduceMotion(true);
    QVERIFY(!running());
    f.clock.advance(OnboardingTour::showcaseIntervalMs * 3);
    // Reduced motion freezes the picture that is showing and does not go back to the first.
    QCOMPARE(f.shown(), QStringLiteral("73+60"));
    tour.setReduceMotion(false);

    // The second source of reduced motion is the system setting, which the model takes over in
    // updateAccessibility(). Either source is enough to stop the timer.
    f.settings.setReduceMotion(true);
    f.model->updateAccessibility();
    QVERIFY(f.model->reducedMotion());
    QVERIFY(!running());
    f.settings.setReduceMotion(false);
    f.model->updateAccessibility();
    QVERIFY(running());

    // Leaving the page stops the timer, and coming back starts it again.
    tour.next();
    QVERIFY(!running());
    tour.back();
    QVERIFY(running());
    tour.setShown(false);
    QVERIFY(!running());
}

void OnboardingTourTest::sampleEndsAfterItsLatestStart()
{
    TourFixture f;
    OnboardingTour& tour = f.begin("A");
    tour.next();
    tour.next(); // life
    tour.playMusicSample();
    QVERIFY(tour.playingSample());
    // During the sample, layer 57 stands alone on the base, although the rim is on.
    QCOMPARE(f.shown(), QStringLiteral("6+57"));
    QCOMPARE(f.live.musicPreviews, QStringList{"A:57"});

    f.clock.advance(1000);
    tour.playMusicSample();
    // The page's own preview waits for the sample, even after a change.
    tour.setAddBatteryRim(false);
    tour.showStep();
    QCOMPARE(f.shown(), QStringLiteral("6+57"));

    // 1000 + 2300 = 3300 ms have passed since the first start, beyond the 3200 ms of a sample, but
    // only 2300 since the second. The second start must have replaced the first one's end.
    f.clock.advance(2300); // 3.3 s after the first start
    QVERIFY(tour.playingSample());
    // 2300 + 899 = 3199 ms, one short of the end.
    f.clock.advance(899);
    QVERIFY(tour.playingSample());
    f.clock.advance(1); // 3.2 s after the second
    QVERIFY(!tour.playingSample());
    // The rim was turned off during the sample, so the page's preview returns without layer 60.
    QCOMPARE(f.shown(), QStringLiteral("6+"));
}

void OnboardingTourTest::sampleDiesWithTheTour()
{
    TourFixture f;
    OnboardingTour& tour = f.begin("A");
    const int idle = f.clock.activeTimerCount();
    tour.playMusicSample();
    // One timer more, for the end of the sample; the rotation is not running, since the tour has
    // not been shown.
    QCOMPARE(f.clock.activeTimerCount(), idle + 1);
    f.tour.reset();
    // Destroying the tour must take the timer with it.
    QCOMPARE(f.clock.activeTimerCount(), idle);
    f.clock.advance(OnboardingTour::sampleDurationMs * 2); // nothing left to fire into a gone tour
}

void OnboardingTourTest::sizingIsClampedStoredAndWrittenOncePerTurn()
{
    TourFixture f;
    OnboardingTour& tour = f.begin("B");
    QCOMPARE(tour.durevWidth(), 185.0);
    QCOMPARE(tour.durevHeight(), 32.0);
    // The spies are set up after begin(), so what starting the model emits is not counted.
    QSignalSpy written(f.sizing.get(), &DurevSizingStore::durevSizingDidChange);
    QSignalSpy rendered(f.model.get(), &AppModel::rendered);

    // Twelve steps in one turn of the event loop, followed by a size outside the limits: 400 x 5
    // becomes 300 x 12.
    for (int w = 150; w <= 260; w += 10)
        tour.setDurevSize(w, 30);
    tour.setDurevSize(400, 5);
    QCOMPARE(tour.durevWidth(), 300.0);
    QCOMPARE(tour.durevHeight(), 12.0);
    const DurevDisplaySizingProfile profile = f.sizing->profiles().value("B");
    QCOMPARE(profile.preset, DurevSizingPreset::Custom);
    QCOMPARE(profile.virtualWidth, 300.0);
    QCOMPARE(profile.virtualHeight, 12.0);
    // The store already holds the new size, but the signal for it waits for the event loop.
    QCOMPARE(written.count(), 0);

    // Several turns, so that a second write or a follow-up in a later turn would be caught too.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(written.count(), 1);
    QVERIFY(f.defaults.dataValue(DurevSizingStore::persistenceKey));
    // A whole drag in one turn costs the overlay what a single step does.
    TourFixture single;
    OnboardingTour& one = single.begin("B");
    QSignalSpy renderedOnce(single.model.get(), &AppModel::rendered);
    // Goes straight to the size at which the drag above ended.
    one.setDurevSize(300, 12);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // Without this, two counts of zero would pass as equal.
    QVERIFY(renderedOnce.count() > 0);
    QCOMPARE(rendered.count(), renderedOnce.count());
    tour.setDurevSize(220, 38);
    const OnboardingDurevPreset& preset = OnboardingTour::durevPresets().at(1);
    QCOMPARE(QSizeF(tour.durevWidth(), tour.durevHeight()), QSizeF(preset.width, preset.height));
}

void OnboardingTourTest::endings_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("completed");
    QTest::addColumn<bool>("loginSeen");
    QTest::addColumn<bool>("sizingKept");
    QTest::addColumn<bool>("applied");
    QTest::newRow("finish") << "finish" << true << true << true << true;
    // Skipping marks the tour as completed but puts the size back, applies no look and leaves the
    // login prompt unseen. Abandoning differs in not marking the tour either.
    QTest::newRow("skip") << "skip" << true << false << false << false;
    QTest::newRow("abandon") << "abandon" << false << false << false << false;
}

void OnboardingTourTest::endings()
{
    QFETCH(QString, ending);
    TourFixture f;
    DurevDisplaySizingProfile original;
    // A stored width that differs from the default 185 tells restoring the old size apart from
    // merely dropping the new one.
    original.virtualWidth = 200;
    seed(f.defaults, {{DurevSizingStore::persistenceKey, QByteArray("{\"B\":") + json(*original.toJson()) + "}"}});
    OnboardingTour& tour = f.begin("B", stored(21, 21, {71}));
    QCOMPARE(tour.durevWidth(), 200.0);
    // From the welcome page to the notch page, and with the next call on to the look page, since B
    // has six pages.
    tour.next();
    tour.setAddsDurev(true);
    tour.setDurevSize(220, 38);
    tour.next();
    tour.setChosenBase(44);
    tour.showStep();
    QCoreApplication::processEvents();
    // A preview must exist now, or its absence after the ending would prove nothing.
    QVERIFY(f.model->transientPreview());

    // The row names the method, which is called through the meta-object.
    QMetaObject::invokeMethod(&tour, ending.toLatin1().constData());
    QCoreApplication::processEvents();

    QTEST(f.defaults.boolValue(OnboardingTour::completedKey).value_or(false), "completed");
    QTEST(f.defaults.boolValue(OnboardingTour::loginPromptSeenKey).value_or(false), "loginSeen");
    QVERIFY(!f.model->transientPreview());
    QFETCH(bool, sizingKept);
    // 220 is the tour's width, 200 the one stored before it.
    QCOMPARE(f.sizing->profiles().value("B").virtualWidth, sizingKept ? 220.0 : 200.0);
    QFETCH(bool, applied);
    const Appearance saved = f.model->profiles().value("B");
    QCOMPARE(saved.compositionBaseThemeID.value_or(0), applied ? 44 : 21);
    if (applied) {
        // The stored layer survives the new base, and no rim is added, because the stored design
        // had none.
        QCOMPARE(saved.layerThemeIDs(), (QList<int>{71}));
        QVERIFY(saved.enabled);
        // The notch chosen in the tour is stored as present and as not hidden; both values are
        // needed for it to show.
        QCOMPARE(saved.virtualDurev, std::optional(true));
        QCOMPARE(saved.virtualDurevHidden, std::optional(false));
    }
}

void OnboardingTourTest::endingsAreOneShot()
{
    TourFixture f;
    OnboardingTour& tour = f.begin("B");
    tour.setDurevSize(220, 38);
    tour.finish();
    const Appearance saved = f.model->profiles().value("B");
    // With the key gone, a later ending that still did its work would give itself away by writing
    // it again.
    f.defaults.remove(OnboardingTour::completedKey);
    tour.finish();
    tour.skip();
    tour.abandon();
    QVERIFY(!f.defaults.boolValue(OnboardingTour::completedKey));
    QCOMPARE(f.sizing->profiles().value("B").virtualWidth, 220.0); // abandon after finish keeps the size
    QCOMPARE(f.model->profiles().value("B"), saved);

    // Abandoning twice restores twice and never marks the tour as seen.
    TourFixture g;
    OnboardingTour& again = g.begin("B");
    again.setDurevSize(150, 26);
    again.showStep();
    again.abandon();
    // No size was stored before this tour, so restoring means removing the entry, not writing a
    // default.
    QVERIFY(!g.sizing->profiles().contains("B"));
    again.showStep();
    again.abandon();
    QVERIFY(!g.model->transientPreview());
    QVERIFY(!g.defaults.boolValue(OnboardingTour::completedKey));
}

void OnboardingTourTest::finishRegistersLoginOnlyWhenItDiffers_data()
{
    QTest::addColumn<bool>("registered");
    QTest::addColumn<bool>("choice");
    QTest::addColumn<int>("changes");
    QTest::newRow("same, off") << false << false << 0;
    QTest::newRow("same, on") << true << true << 0;
    QTest::newRow("turned on") << false << true << 1;
    QTest::newRow("turned off") << true << false << 1;
}

void OnboardingTourTest::finishRegistersLoginOnlyWhenItDiffers()
{
    QFETCH(bool, registered);
    QFETCH(bool, choice);
    QFETCH(int, changes);
    TourFixture f;
    // Set before begin(), so that the model finds this status when it reads it.
    f.loginItem.setStatus(registered ? LoginItem::Status::Enabled : LoginItem::Status::NotRegistered);
    OnboardingTour& tour = f.begin("A");
    // The model reads the status off the GUI thread; the switch follows it until touched.
    QTRY_COMPARE(tour.launchAtLogin(), registered);
    // From here on the switch is the user's choice, even when the value stays the same.
    tour.setLaunchAtLogin(choice);
    tour.finish();
    QTRY_COMPARE(f.loginItem.changes(), changes);
    // In the rows that expect 0 the check above passes at once, so an unwanted change gets time to
    // appear before the second check.
    QTest::qWait(20);
    QCOMPARE(f.loginItem.changes(), changes);
    QTRY_COMPARE(f.model->launchAtLogin(), choice);
}

void OnboardingTourTest::wallpaperHeldOnlyWhileShown()
{
    TourFixture f;
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const QString picture = f.dir.filePath("blue.png");
    // A real file, since the wallpaper is given as a path.
    QVERIFY(blue.save(picture));
    f.wallpaper.setPicture("A", picture);
    OnboardingTour& tour = f.begin("A");
    QVERIFY(f.model->wallpaper().isNull());
    tour.setShown(true);
    // The picture arrives some time after the tour is shown, hence the wait. Letting it go is
    // immediate and is checked without one.
    QTRY_VERIFY(!f.model->wallpaper().isNull());
    tour.setShown(false);
    QVERIFY(f.model->wallpaper().isNull());
    // A tour gone while still shown lets it go too.
    f.tour->setShown(true);
    QTRY_VERIFY(!f.model->wallpaper().isNull());
    f.tour.reset();
    QVERIFY(f.model->wallpaper().isNull());
}

void OnboardingTourTest::quittingLeavesTheTour()
{
    TourFixture f;
    OnboardingTour& tour = f.begin("B");
    tour.setDurevSize(220, 38);
    tour.showStep();
    QVERIFY(f.model->transientPreview());
    // A quit (SIGTERM becomes one) ends the loop; the tour must put the size back first.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    // quit() has no effect before the loop runs, so the zero timer posts it to fire inside exec().
    QCoreApplication::exec();
    // There was no size for B before the tour, so nothing may be left of it.
    QVERIFY(!f.sizing->profiles().contains("B"));
    QVERIFY(!f.model->transientPreview());
    QVERIFY(!f.defaults.boolValue(OnboardingTour::completedKey));
    // Left for good: what the window does while it goes away changes nothing more.
    tour.setDurevSize(150, 26);
    tour.showStep();
    QVERIFY(!f.sizing->profiles().contains("B"));
    QVERIFY(!f.model->transientPreview());
}

void OnboardingTourTest::dockOpenedOnlyOnTheDockPage()
{
    TourFixture f;
    OnboardingTour& tour = f.begin("A");
    tour.next(); // look
    // An opening on another page must not count, even though it is the right display.
    f.expanded["A"] = true;
    tour.dockExpansionChanged();
    QVERIFY(!tour.dockOpened());
    tour.next();
    tour.next(); // dock, while the dock is already open: only a new opening counts
    tour.dockExpansionChanged();
    QVERIFY(!tour.dockOpened());
    // B opens while A closes. The tour follows A alone, and closing A makes its next opening a new
    // one.
    f.expanded["B"] = true;
    f.expanded["A"] = false;
    tour.dockExpansionChanged();
    QVERIFY(!tour.dockOpened()); // another display
    f.expanded["A"] = true;
    tour.dockExpansionChanged();
    QVERIFY(tour.dockOpened());
    f.expanded["A"] = false;
    tour.dockExpansionChanged();
    tour.back();
    QVERIFY(tour.dockOpened()); // never set back
}

void OnboardingTourTest::hardwareSize_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<int>("notchless");
    QTest::addColumn<QSizeF>("expected");
    // A default QSizeF is invalid, which sends this row to the branch that compares with the
    // model's display.
    QTest::newRow("measured notch, unclamped") << "W" << -1 << QSizeF(); // the measured one
    QTest::newRow("notch choice: the tour's size") << "B" << -1 << QSizeF(150, 26);
    // Told that the display has a notch, the tour ignores the size set below and stays at 185 x
    // 32.
    QTest::newRow("no notch choice: the draft's default") << "B" << 0 << QSizeF(185, 32);
}

void OnboardingTourTest::hardwareSize()
{
    QFETCH(QString, display);
    QFETCH(int, notchless);
    TourFixture f;
    ScreenInfo wide = screen("W", 4, true);
    wide.safeAreaTopInset = 60; // deeper than any virtual notch may be
    // The notch is the gap between the two side areas: from 656 to 856, so 200 wide, and 60 high.
    wide.auxiliaryTopLeftArea = QRectF(0, 0, 656, 60);
    wide.auxiliaryTopRightArea = QRectF(856, 0, 656, 60);
    // Has to come before begin(), which starts the model and selects one of these displays.
    f.screens.setScreens({screen("A", 1, true, true), screen("B", 2, false), wide});
    OnboardingTour& tour = f.begin(display, std::nullopt, notchless < 0 ? std::nullopt : std::optional(notchless == 1));
    // Set in every row: it must show only where the tour offers a notch choice.
    tour.setDurevSize(150, 26);
    QFETCH(QSizeF, expected);
    if (!expected.isValid()) {
        QCOMPARE(tour.hardwareSize(), f.model->display()->durev.size());
        // Still 60, so the limits for a virtual notch are not applied to a measured one.
        QCOMPARE(tour.hardwareSize().height(), 60.0);
    } else {
        QCOMPARE(tour.hardwareSize(), expected);
    }
}

void OnboardingTourTest::eyebrowsAndFooterTexts()
{
    TourFixture f;
    OnboardingTour& tour = f.begin("B");
    QCOMPARE(tour.primaryText(), QStringLiteral("Let\u2019s begin"));
    QCOMPARE(tour.stepLabel(), QStringLiteral("Step 1 of 6"));
    tour.next();
    // The eyebrow does not count the welcome page while the step label does: page 2 reads "STEP
    // 1", and page 3 reads "STEP 2" beside "Step 3 of 6".
    QCOMPARE(tour.eyebrow("YOUR DUREV"), QStringLiteral("STEP 1 \u00b7 YOUR DUREV"));
    QCOMPARE(tour.primaryText(), QStringLiteral("Continue"));
    tour.next();
    QCOMPARE(tour.eyebrow("YOUR LOOK"), QStringLiteral("STEP 2 \u00b7 YOUR LOOK"));
    QCOMPARE(tour.stepLabel(), QStringLiteral("Step 3 of 6"));
    // From page 3 to page 6, the last.
    for (int i = 0; i < 3; ++i)
        tour.next();
    QCOMPARE(tour.primaryText(), QStringLiteral("Start using Zorvane"));
    QCOMPARE(tour.previewCaption(), QStringLiteral("LIVE AT THE TOP OF YOUR SCREEN"));
    // Without a stored appearance these are the proposed base 6 and the rim, 60.
    QCOMPARE(tour.previewLabel(), "Preview of " + Theme::find(6)->name + " with " + Theme::find(60)->name);
    // With the preview gone the label turns general and the base reads 0.
    f.model->clearTransient();
    QCOMPARE(tour.previewLabel(), QStringLiteral("Preview of your notch"));
    QCOMPARE(tour.previewBaseID(), 0);
}

QTEST_MAIN(OnboardingTourTest)
#include "OnboardingTourTest.moc"
