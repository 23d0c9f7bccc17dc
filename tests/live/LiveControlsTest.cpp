/*
 * Tests the live controls on two levels: as a bare LiveControlsModel over a draft, and as the QML
 * inspector in a window that takes clicks. Each test builds its own LiveControlsFixture, puts a
 * theme into editing, makes one or more changes and reads the outcome from the app model's draft,
 * the profile saved for display "A" or the live state. The view tests wrap the fixture in an
 * Inspector, whose load has to succeed before items are looked up by name or clicked. Countdowns
 * and previews run on the fixture's own clock, which moves by hand, so the tests advance it
 * instead of waiting.
 */
#include "LiveControlsFixture.h"
#include "LiveControlsModel.h"
#include "QmlViewHost.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QStyleHints>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include "QmlWarnings.h"

#include <limits>

// The plugins are linked in statically. These lines refer to them so that the linker keeps them
// and their QML types are registered; without that the import of the module would fail at load.
Q_IMPORT_QML_PLUGIN(Zorvane_LivePlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ResourcesPlugin)

namespace {
const QUrl controlsUrl(QStringLiteral("qrc:/Zorvane/Live/LiveControls.qml"));

// The inspector over the fixture's models, in a window that takes input.
struct Inspector {
    // Borrowed, not owned. The view receives raw pointers to the fixture's models, so the fixture
    // must be declared before the Inspector and outlive it.
    LiveControlsFixture& f;
    QmlViewHost host;

    explicit Inspector(LiveControlsFixture& fixture) : f(fixture) {}

    // False stands for two failures: the QML did not load, in which case its error is printed, or
    // the window was not exposed within Qt Test's time limit. Callers check it with QVERIFY, since
    // going on would look up items in an empty window.
    bool load()
    {
        const QString error = host.load(controlsUrl,
                                        {{QStringLiteral("appModel"), QVariant::fromValue(f.model.get())},
                                         {QStringLiteral("liveState"), QVariant::fromValue(f.live.get())},
                                         {QStringLiteral("systemAudio"), QVariant::fromValue(f.audio.get())},
                                         {QStringLiteral("reminders"), QVariant::fromValue(&f.reminders)}},
                                        QSize(300, 640), Qt::white);
        if (!error.isEmpty()) {
            qWarning().noquote() << error;
            return false;
        }
        // The wait for exposure makes sure that the clicks of the tests go to a window that is
        // really on screen.
        host.window.show();
        return QTest::qWaitForWindowExposed(&host.window);
    }
    // The search starts at the window's content item and not at the loaded root, because a popup's
    // items hang under the window's overlay, outside the root. That is how the buttons of the
    // audio notice are found.
    QQuickItem* item(const QString& name) const { return findItem(host.window.contentItem(), name); }
    QString text(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<none>");
    }
    bool shown(const QString& name) const
    {
        // isVisible takes hidden parents into account. A missing item counts as not shown too, so
        // a negative check cannot tell a hidden item from a name that does not exist.
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    // Every visible text of the section, in drawing order.
    QStringList sectionTexts() const
    {
        QStringList texts;
        // Without a section the list is empty, because collect accepts a null item.
        collect(item(QStringLiteral("section")), texts);
        return texts;
    }
    // Clicks an item at a fraction of its width, at mid height.
    void click(const QString& name, double fraction = 0.5)
    {
        QQuickItem* target = item(name);
        // A failure here marks the test as failed but returns only from click; the calling test
        // runs on to its next check.
        QVERIFY2(target, qPrintable(name));
        // Two clicks in quick succession would be taken for a double click.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
        // The ends stay a point inside, so a full-width item's end is still in the window.
        const QPointF local(qBound(1.0, target->width() * fraction, target->width() - 1), target->height() / 2);
        // The scene position is what mouseClick expects for a window. On an item 200 wide,
        // fraction 0 gives x = 1, 0.5 gives 100 and 1 gives 199.
        QTest::mouseClick(&host.window, Qt::LeftButton, {}, target->mapToScene(local).toPoint());
    }

private:
    // Walks depth first, a parent's text before its children's. A hidden item ends the walk for
    // its whole subtree.
    static void collect(QQuickItem* item, QStringList& texts)
    {
        if (!item || !item->isVisible())
            return;
        // The check goes by class name because QQuickText is not part of Qt's public C++ API.
        // Types derived from it match as well.
        if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty())
            texts << item->property("text").toString();
        for (QQuickItem* child : item->childItems())
            collect(child, texts);
    }
};

int opens(LiveControlsFixture& f)
{
    // The count is copied out while the script's mutex is held, so the read cannot overlap a
    // change made under the same lock.
    std::lock_guard lock(f.script->mutex);
    return f.script->opens;
}
} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row.
class LiveControlsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before every test function and every data row, so the rule about QML
    // warnings is set up anew for each of them.
    void init() { failOnQmlWarnings(); }
    // The controls over the draft.
    void untouchedDraftShowsDefaultsAndWritesNothing();
    void writesAreNormalisedAndSaved_data();
    void writesAreNormalisedAndSaved();
    void withoutDisplayAWriteStaysInTheDraft();
    void dragCostsOneRenderATurnAndNoWriteAStep();
    void focusFollowsTheOneCountdown();
    void previewCaptionEndsWithTheIntroduction();
    void soundSettingsSayWhatIsTrueWhenNoneOpen();

    // The views.
    void readingSectionsLoadAndTheBrightnessSliderWrites_data();
    void readingSectionsLoadAndTheBrightnessSliderWrites();
    void audioSectionAsksBeforeCapturing();
    void audioSectionColourStyleAndSensitivity();
    void lampSectionSwitchesTheLamp();
    void focusSectionStartsWithThePickedLength();
    void remindersSectionStartsTheStore();
    void rippleSectionSendsARipple();
};

void LiveControlsTest::untouchedDraftShowsDefaultsAndWritesNothing()
{
    LiveControlsFixture f;
    AppModel& app = f.startEditing(57);
    // Taken before the controls exist, so that a write made by their constructor would show in the
    // comparison below as well.
    const Appearance before = app.draft();
    LiveControlsModel controls(&app, f.live.get(), f.audio.get());
    QCOMPARE(controls.brightnessText(), QStringLiteral("75%"));
    QCOMPARE(controls.brightness(), 0.75);
    QCOMPARE(controls.gainText(), QStringLiteral("1.0×"));
    QVERIFY(controls.multicolor());
    QVERIFY(controls.lampOn());
    QCOMPARE(controls.minutes(), 25.0);
    QCOMPARE(controls.section(), QStringLiteral("audio"));
    QCOMPARE(app.draft(), before);
    // The 75% shown above is a fallback, not a stored value: the draft's own field is still empty
    // after the getters have been read.
    QVERIFY(!app.draft().liveBrightness);
}

void LiveControlsTest::writesAreNormalisedAndSaved_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("written");
    QTest::addColumn<double>("stored");
    // NaN gets rows of its own because it compares false with both ends of a range, so clamping
    // alone would let it through. It is expected to become the default, 0.75 or 1.0, and not one
    // of the ends, whereas -3 becomes 0.1 and a gain of 7 becomes 2.5.
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("brightness at the slider's low end") << "brightness" << 0.1 << 0.1;
    QTest::newRow("brightness at the slider's high end") << "brightness" << 1.0 << 1.0;
    QTest::newRow("brightness below the range") << "brightness" << -3.0 << 0.1;
    QTest::newRow("brightness not a number") << "brightness" << notANumber << 0.75;
    QTest::newRow("gain at the low end") << "gain" << 0.25 << 0.25;
    QTest::newRow("gain above the range") << "gain" << 7.0 << 2.5;
    QTest::newRow("gain not a number") << "gain" << notANumber << 1.0;
    QTest::newRow("focus length") << "minutes" << 45.0 << 45.0;
}

// Each write lands in the draft and in the selected display's saved profile.
void LiveControlsTest::writesAreNormalisedAndSaved()
{
    QFETCH(QString, field);
    QFETCH(double, written);
    QFETCH(double, stored);
    LiveControlsFixture f;
    AppModel& app = f.startEditing(57);
    LiveControlsModel controls(&app, f.live.get(), f.audio.get());
    // The spy has to be connected before the write, or the signal would be missed.
    QSignalSpy changed(&controls, &LiveControlsModel::draftChanged);
    // A pointer to member lets the same three comparisons read whichever field the row names, from
    // the draft, the profile and the theme preferences. A field name other than the first two is
    // taken as the focus length, so a new kind of row needs a branch of its own.
    std::optional<double> Appearance::*member = nullptr;
    if (field == QLatin1String("brightness")) {
        controls.setBrightness(written);
        member = &Appearance::liveBrightness;
    } else if (field == QLatin1String("gain")) {
        controls.setGain(written);
        member = &Appearance::liveGain;
    } else {
        controls.setMinutes(written);
        member = &Appearance::focusMinutes;
    }
    // Both sides are optionals, so they are compared exactly and without the tolerance QCOMPARE
    // gives plain doubles; an empty field fails too.
    QCOMPARE(app.draft().*member, std::optional<double>(stored));
    QCOMPARE(app.profiles().value(QStringLiteral("A")).*member, std::optional<double>(stored));
    // The value is also kept per theme, looked up by display and then by theme ID.
    QCOMPARE(app.themePreferences().value(QStringLiteral("A")).value(57).*member, std::optional<double>(stored));
    QCOMPARE(app.message(), QStringLiteral("Changes saved automatically for %1.").arg(app.theme().name));
    QVERIFY(!changed.isEmpty());
}

void LiveControlsTest::withoutDisplayAWriteStaysInTheDraft()
{
    LiveControlsFixture f;
    AppModel& app = f.start();
    // An empty name leaves no display selected, so there is no profile for a write to go to.
    app.selectDisplay(QString());
    Appearance draft = app.draft();
    draft.themeID = 60;
    app.setDraft(draft);
    // Copied after the theme was set, so the comparison at the end covers the brightness write
    // alone.
    const AppearanceMap profiles = app.profiles();
    // The controls also have to take a write when there is no live state and no system audio.
    LiveControlsModel controls(&app, nullptr, nullptr);
    controls.setBrightness(0.4);
    QCOMPARE(app.draft().liveBrightness, std::optional<double>(0.4));
    QCOMPARE(app.profiles(), profiles);
}

// A drag sends many values; the draft follows each at once, the overlay is
// rebuilt once per event-loop turn and the settings file is written at most
// about once a second.
void LiveControlsTest::dragCostsOneRenderATurnAndNoWriteAStep()
{
    // The file has a clock of its own, so its write interval can pass without moving the fixture's
    // live time.
    ManualClock fileClock;
    QTemporaryDir dir;
    // Declared before the fixture, which keeps a pointer to it, so that it is destroyed after the
    // fixture.
    FileDefaults file(dir.filePath(QStringLiteral("defaults.json")), fileClock);
    LiveControlsFixture f;
    // Put in place before startEditing, so that the edits below are saved through this file and
    // its write count can be watched.
    f.defaultsService = &file;
    AppModel& app = f.startEditing(57);
    LiveControlsModel controls(&app, f.live.get(), f.audio.get());
    // Starting to edit leaves a render and possibly a write to be done. Both are finished here, so
    // that they are not counted as part of the drag.
    QCoreApplication::processEvents();
    fileClock.advance(0);
    QTRY_VERIFY(!file.writePending());
    fileClock.advance(5000);  // a quiet spell
    // Counted after the quiet spell, when the interval since the last write has passed. The drag's
    // first write can therefore go out without further time on the clock, while the later ones
    // have to wait.
    const int shows = f.overlay.shows();
    const int writes = file.writeCount();

    // Thirty steps from 0.12 to 0.70 with no event processed in between, so they all fall in one
    // turn of the event loop. The expected value repeats the same expression because the optionals
    // must match to the last bit.
    for (int step = 1; step <= 30; ++step) {
        controls.setBrightness(0.1 + step * 0.02);
        QCOMPARE(app.draft().liveBrightness, std::optional<double>(0.1 + step * 0.02));
    }
    // Nothing is rebuilt while the values arrive; the thirty changes share the single rebuild that
    // runs with the next turn.
    QCOMPARE(f.overlay.shows(), shows);
    QCoreApplication::processEvents();
    QCOMPARE(f.overlay.shows(), shows + 1);
    fileClock.advance(0);
    QTRY_COMPARE(file.writeCount(), writes + 1);

    // The drag goes on over more turns within the same second: one rebuild a
    // turn, and the file waits.
    for (int turn = 0; turn < 5; ++turn) {
        // Two values a turn, of which the second is the one to last: 0.3 then 0.35 in the first
        // turn, 0.7 then 0.75 in the fifth. The five turns take 50 ms on the file's clock.
        controls.setBrightness(0.3 + turn * 0.1);
        controls.setBrightness(0.35 + turn * 0.1);
        QCoreApplication::processEvents();
        fileClock.advance(10);
    }
    // One rebuild from the first burst and five from these turns.
    QCOMPARE(f.overlay.shows(), shows + 6);
    QCOMPARE(file.writeCount(), writes + 1);
    // Once the interval has passed, the waiting changes go out as one write and not as five.
    fileClock.advance(FileDefaults::writeIntervalMs);
    QTRY_COMPARE(file.writeCount(), writes + 2);
    QTRY_VERIFY(!file.writePending());
    // A second reader on the same path sees what was written to disk, not what the first one still
    // holds in memory.
    FileDefaults reread(file.filePath(), fileClock);
    const auto saved = AppModel::decodeProfiles(reread.dataValue(AppModel::profilesKey).value_or(QByteArray()));
    QVERIFY(saved);
    // The last value of the drag is the one saved: 0.35 + 4 × 0.1 = 0.75. A missing value would
    // read as 0 and fail.
    QCOMPARE(saved->values.value(QStringLiteral("A")).liveBrightness.value_or(0), 0.75);
}

void LiveControlsTest::focusFollowsTheOneCountdown()
{
    LiveControlsFixture f;
    AppModel& app = f.startEditing(61);
    LiveControlsModel controls(&app, f.live.get(), f.audio.get());
    controls.setMinutes(40);  // an imported length, none of the options
    // An index of -1 means that no option is selected; the length of 40 is kept all the same and
    // used by the start below.
    QCOMPARE(controls.minutesIndex(), -1);
    QCOMPARE(controls.focusTime(), QStringLiteral("Ready"));

    // One button does it all: it starts the countdown, pauses it while it runs and is titled
    // "Resume" while it is paused.
    controls.focusPrimary();
    QVERIFY(f.live->focusEnd());
    QCOMPARE(f.live->focusRemaining(), 40 * 60.0);
    QCOMPARE(controls.focusButtonTitle(), QStringLiteral("Pause"));
    QVERIFY(!controls.focusLengthEditable());

    // 90 seconds off 2400 leave 2310, which is 38:30. No tick comes in between, so pausing has to
    // read the clock itself instead of using the last time shown.
    f.clock.advance(90'000);
    controls.focusPrimary();  // pause
    // A pause drops the end time and keeps the remaining time. An empty end therefore does not
    // mean that the countdown was reset.
    QVERIFY(!f.live->focusEnd());
    QCOMPARE(controls.focusTime(), QStringLiteral("38:30"));
    QCOMPARE(controls.focusButtonTitle(), QStringLiteral("Resume"));
    // The length stays locked during a pause too; only the reset below frees it.
    QVERIFY(!controls.focusLengthEditable());
    QVERIFY(controls.focusShowsReset());

    // A further minute and a tick would take a running countdown to 37:30.
    f.clock.advance(60'000);
    f.live->tick(f.clock.now());
    QCOMPARE(controls.focusTime(), QStringLiteral("38:30"));  // paused time stands still

    controls.resetFocus();
    QCOMPARE(controls.focusTime(), QStringLiteral("Ready"));
    QVERIFY(controls.focusLengthEditable());
    QVERIFY(!controls.focusShowsReset());
}

void LiveControlsTest::previewCaptionEndsWithTheIntroduction()
{
    LiveControlsFixture f;
    AppModel& app = f.startEditing(58);
    LiveControlsModel controls(&app, f.live.get(), f.audio.get());
    const QString idle = QStringLiteral("Hidden when silent. Selecting a style previews it for 3 seconds.");
    QCOMPARE(controls.previewCaption(), idle);
    QSignalSpy readings(&controls, &LiveControlsModel::readingsChanged);

    controls.previewMusic();
    // A preview belongs to one display and one theme, here "A" and 58.
    QVERIFY(f.live->isPreviewingMusic(QStringLiteral("A"), 58, f.clock.now()));
    QCOMPARE(controls.previewCaption(),
             QStringLiteral("Previewing sample audio. Live audio takes over after 3 seconds."));
    QVERIFY(!readings.isEmpty());

    // The next clock tick after the end flips it back.
    readings.clear();
    // Half a second past the end of the preview. Moving the clock tells nobody; the tick is what
    // makes the live state notice the end and the controls announce it.
    f.clock.advance(3'500);
    f.live->tick(f.clock.now());
    QVERIFY(!readings.isEmpty());
    QCOMPARE(controls.previewCaption(), idle);
}

void LiveControlsTest::soundSettingsSayWhatIsTrueWhenNoneOpen()
{
    LiveControlsFixture f;
    AppModel& app = f.startEditing(57);
    LiveControlsModel controls(&app, f.live.get(), f.audio.get());
    controls.openSoundSettings();
    QCOMPARE(f.settingsLinks.opened, QList<SettingsLinks::Pane>{SettingsLinks::Pane::Sound});
    // When the settings do open, the status is left as it was; the hint is for the case below,
    // where they cannot.
    QCOMPARE(f.audio->status(), SystemAudio::idleText);

    f.settingsLinks.available = false;
    controls.openSoundSettings();
    QCOMPARE(f.audio->status(), SettingsLinks::hint(SettingsLinks::Pane::Sound));
    QVERIFY(f.audio->status().contains(QStringLiteral("no permission is needed")));
}

// Views

void LiveControlsTest::readingSectionsLoadAndTheBrightnessSliderWrites_data()
{
    // The texts are those the section has to contain; others may appear beside them. The numbers
    // come from the readings the test sets: a battery at 13, memory at 0.93, processor at 0.25,
    // and 1500 and 600 bytes a second.
    QTest::addColumn<int>("themeID");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("figure");  // the machine's figure the section shows
    QTest::newRow("battery") << 60 << QStringList{"BATTERY", "13", "%", "Live charge · Pink-red at 20% and below."}
                             << int(LiveState::BatteryFigure);
    QTest::newRow("memory") << 66 << QStringList{"MEMORY RING", "93", "%", "High memory load."}
                            << int(LiveState::MemoryFigure);
    QTest::newRow("processor") << 67
                               << QStringList{"PROCESSOR", "25", "%",
                                              "Total processor activity, refreshed once per second."}
                               << int(LiveState::ProcessorFigure);
    QTest::newRow("network")
        << 69
        << QStringList{"NETWORK", "1.5 kB/s", "600 bytes/s",
                       "Live history from active non-loopback interfaces. Cyan is download; pink is upload."}
        << int(LiveState::NetworkFigure);
    // A figure of 0 means that nothing is sampled, as for designs that are only decoration.
    QTest::newRow("comet") << 71
                           << QStringList{"ORBITING COMET",
                                          "A decorative light follows the notch edge. It contains no live system data."}
                           << 0;
    QTest::newRow("rain") << 72
                          << QStringList{"RAIN CURTAIN", "Decorative rain stays connected to the notch. It does not use "
                                                         "weather or location data."}
                          << 0;
    // With no texts listed, the test expects the section itself to be hidden.
    QTest::newRow("a still design has no section") << 3 << QStringList{} << 0;
}

void LiveControlsTest::readingSectionsLoadAndTheBrightnessSliderWrites()
{
    QFETCH(int, themeID);
    QFETCH(QStringList, texts);
    QFETCH(int, figure);
    LiveControlsFixture f;
    AppModel& app = f.startEditing(themeID);
    // The readings are set before the view loads, so the first texts it shows already carry them.
    f.setBattery(13, false);
    f.sampleMetrics(0.93, 0.25, 1500, 600);
    Inspector inspector(f);
    QVERIFY(inspector.load());
    const QStringList shown = inspector.sectionTexts();
    for (const QString& text : texts)
        QVERIFY2(shown.contains(text), qPrintable(QStringLiteral("%1 not in %2").arg(text, shown.join(" | "))));
    // For the row without texts the loop above checks nothing, so this comparison is what covers
    // it.
    QCOMPARE(inspector.shown(QStringLiteral("section")), !texts.isEmpty());
    QVERIFY(!inspector.shown(QStringLiteral("sensitivity")));
    QVERIFY(!inspector.shown(QStringLiteral("colorStyle")));
    QCOMPARE(inspector.text(QStringLiteral("brightnessText")), QStringLiteral("75%"));

    // The slider's ends write exactly its range's ends.
    inspector.click(QStringLiteral("brightnessSlider"), 1.0);
    // The click lands a point short of the slider's end, yet the value stored has to be exactly
    // 1.0. The row without a section goes through this too, as the brightness slider does not
    // depend on one.
    QCOMPARE(app.draft().liveBrightness, std::optional<double>(1.0));
    QCOMPARE(app.profiles().value(QStringLiteral("A")).liveBrightness, std::optional<double>(1.0));
    QTRY_COMPARE(inspector.text(QStringLiteral("brightnessText")), QStringLiteral("100%"));
    inspector.click(QStringLiteral("brightnessSlider"), 0.0);
    QCOMPARE(app.draft().liveBrightness, std::optional<double>(0.1));
    QTRY_COMPARE(inspector.text(QStringLiteral("brightnessText")), QStringLiteral("10%"));
    renderItemIfAsked(inspector.host.root.get(), QStringLiteral("live-controls-%1").arg(themeID));

    // The figure is sampled while the section is on screen, and only then.
    QCOMPARE(f.live->figuresRead(), figure);
    // Hiding the root has to stop the sampling, and showing it again has to ask for the same
    // figure as before.
    inspector.host.root->setVisible(false);
    QCOMPARE(f.live->figuresRead(), 0);
    inspector.host.root->setVisible(true);
    QCOMPARE(f.live->figuresRead(), figure);
    // A change to a still design ends the sampling although the inspector stays visible.
    app.selectTheme(Theme::findOrBlank(3));
    QCOMPARE(f.live->figuresRead(), 0);
}

void LiveControlsTest::audioSectionAsksBeforeCapturing()
{
    LiveControlsFixture f;
    f.startEditing(57);
    Inspector inspector(f);
    QVERIFY(inspector.load());
    QCOMPARE(inspector.text(QStringLiteral("listeningStatus")), QStringLiteral("Not connected"));
    QCOMPARE(inspector.text(QStringLiteral("audioStatus")), SystemAudio::idleText);
    QCOMPARE(inspector.text(QStringLiteral("audioButton")), QStringLiteral("Connect system audio"));
    QVERIFY(inspector.shown(QStringLiteral("soundSettingsButton")));

    // The button only asks; "Not now" leaves everything as it was. The
    // inspector is scrolled, as in the gallery's column.
    inspector.host.root->setY(-160);
    inspector.click(QStringLiteral("audioButton"));
    QTRY_VERIFY(inspector.shown(QStringLiteral("noticeCancel")));
    QVERIFY(inspector.host.root->property("confirmAudio").toBool());
    // Asking must not open anything yet, so both the starting and the running state are ruled out.
    QVERIFY(!f.audio->starting() && !f.audio->active());
    // An alert over the whole window, whatever part of the inspector shows.
    const auto* notice = inspector.host.root->findChild<QObject*>(QStringLiteral("audioNotice"));
    QVERIFY(notice);
    // The popup's own item holds its content; its place in the window is the notice's.
    const auto* content = notice->property("contentItem").value<QQuickItem*>();
    QVERIFY(content && content->parentItem());
    const QQuickItem* popup = content->parentItem();
    // Mapped to the scene, so the scrolled position of the inspector does not enter into the
    // comparison with the window.
    const QRectF frame = popup->mapRectToScene(QRectF(0, 0, popup->width(), popup->height()));
    const QRectF window(QPointF(0, 0), QSizeF(inspector.host.window.size()));
    QVERIFY2(window.contains(frame), "the notice reaches outside the window");
    // A point of tolerance leaves room for a centre that falls on half a point.
    QVERIFY(qAbs(frame.center().x() - window.center().x()) <= 1);
    QVERIFY(qAbs(frame.center().y() - window.center().y()) <= 1);
    renderItemIfAsked(inspector.host.window.contentItem(), QStringLiteral("live-controls-notice"));
    inspector.click(QStringLiteral("noticeCancel"));
    QTRY_VERIFY(!inspector.host.root->property("confirmAudio").toBool());
    QVERIFY(!f.audio->starting() && !f.audio->active());
    // Counts attempts to open the capture, which would also reveal one that had ended again by
    // now.
    QCOMPARE(opens(f), 0);
    QCOMPARE(inspector.text(QStringLiteral("listeningStatus")), QStringLiteral("Not connected"));

    // "Connect" starts capture; while it starts, the button is disabled and
    // the settings link stays.
    inspector.click(QStringLiteral("audioButton"));
    QTRY_VERIFY(inspector.shown(QStringLiteral("noticeConnect")));
    inspector.click(QStringLiteral("noticeConnect"));
    QTRY_VERIFY(!inspector.host.root->property("confirmAudio").toBool());
    // The script has not answered yet, so the capture stays in its starting state for as long as
    // these checks need.
    QVERIFY(f.audio->starting());
    QCOMPARE(inspector.text(QStringLiteral("listeningStatus")), QStringLiteral("Connecting…"));
    QVERIFY(!inspector.item(QStringLiteral("audioButton"))->isEnabled());
    QVERIFY(inspector.shown(QStringLiteral("soundSettingsButton")));

    // Lets the pending opening succeed. Being connected does not yet mean that there is sound, as
    // the status text below says.
    f.script->answerOpen();
    QTRY_VERIFY(f.audio->active());
    QCOMPARE(inspector.text(QStringLiteral("listeningStatus")), QStringLiteral("Connected · Waiting for sound"));
    QCOMPARE(inspector.text(QStringLiteral("audioButton")), QStringLiteral("Disconnect audio"));
    QVERIFY(!inspector.shown(QStringLiteral("soundSettingsButton")));
    inspector.click(QStringLiteral("audioButton"));
    // Checked without a retry: disconnecting has to take effect within the click itself.
    QVERIFY(!f.audio->active());
    QCOMPARE(inspector.text(QStringLiteral("audioStatus")), SystemAudio::stoppedText);
}

void LiveControlsTest::audioSectionColourStyleAndSensitivity()
{
    LiveControlsFixture f;
    AppModel& app = f.startEditing(64);
    Inspector inspector(f);
    QVERIFY(inspector.load());
    QCOMPARE(inspector.text(QStringLiteral("multicolorOption")), QStringLiteral("Classic LED"));
    QCOMPARE(inspector.text(QStringLiteral("sensitivityText")), QStringLiteral("1.0×"));

    inspector.click(QStringLiteral("solidOption"));
    QCOMPARE(app.draft().liveMulticolor, std::optional<bool>(false));
    inspector.click(QStringLiteral("sensitivitySlider"), 1.0);
    // 2.5 is the upper end of the gain, the same value that a written 7.0 is cut down to.
    QCOMPARE(app.draft().liveGain, std::optional<double>(2.5));
    QTRY_COMPARE(inspector.text(QStringLiteral("sensitivityText")), QStringLiteral("2.5×"));

    inspector.click(QStringLiteral("previewButton"));
    QVERIFY(f.live->isPreviewingMusic(QStringLiteral("A"), 64, f.clock.now()));
    QTRY_COMPARE(inspector.text(QStringLiteral("previewCaption")),
                 QStringLiteral("Previewing sample audio. Live audio takes over after 3 seconds."));
    renderItemIfAsked(inspector.host.root.get(), QStringLiteral("live-controls-64"));
}

void LiveControlsTest::lampSectionSwitchesTheLamp()
{
    LiveControlsFixture f;
    AppModel& app = f.startEditing(62);
    Inspector inspector(f);
    QVERIFY(inspector.load());
    QVERIFY(inspector.sectionTexts().contains(QStringLiteral("DUREV LIGHT")));
    // The lamp counts as on before anything has been written for it.
    QVERIFY(inspector.item(QStringLiteral("lampSwitch"))->property("checked").toBool());

    inspector.click(QStringLiteral("lampSwitch"));
    QCOMPARE(app.draft().lampEnabled, std::optional<bool>(false));
    QCOMPARE(app.profiles().value(QStringLiteral("A")).lampEnabled, std::optional<bool>(false));
    renderItemIfAsked(inspector.host.root.get(), QStringLiteral("live-controls-62"));
}

void LiveControlsTest::focusSectionStartsWithThePickedLength()
{
    LiveControlsFixture f;
    AppModel& app = f.startEditing(61);
    Inspector inspector(f);
    QVERIFY(inspector.load());
    QQuickItem* picker = inspector.item(QStringLiteral("durationPicker"));
    // Index 1 is the default of 25 minutes, and index 2, used below, is 45.
    QCOMPARE(picker->property("currentIndex").toInt(), 1);
    QCOMPARE(picker->property("displayText").toString(), QStringLiteral("25 minutes"));
    QCOMPARE(inspector.text(QStringLiteral("focusTime")), QStringLiteral("Ready"));
    QVERIFY(!inspector.shown(QStringLiteral("resetButton")));

    // Emits the picker's signal directly, as if the third option had been chosen, without opening
    // its list.
    QVERIFY(QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 2)));
    QCOMPARE(app.draft().focusMinutes, std::optional<double>(45));
    inspector.click(QStringLiteral("focusButton"));
    // Exactly 2700 seconds, although click waits in real time: the fixture's clock has not moved.
    QCOMPARE(f.live->focusRemaining(), 45 * 60.0);
    QTRY_COMPARE(inspector.text(QStringLiteral("focusTime")), QStringLiteral("45:00"));
    QCOMPARE(inspector.text(QStringLiteral("focusButton")), QStringLiteral("Pause"));
    QVERIFY(!picker->isEnabled());
    QVERIFY(inspector.shown(QStringLiteral("resetButton")));
    renderItemIfAsked(inspector.host.root.get(), QStringLiteral("live-controls-61"));
}

void LiveControlsTest::remindersSectionStartsTheStore()
{
    LiveControlsFixture f;
    f.startEditing(68);
    // One against two gives 33 percent, that is 1 of 3, so the second number is not the total.
    f.reminders.set(QStringLiteral("full"), 1, 2);
    Inspector inspector(f);
    QVERIFY(inspector.load());
    // Loading the section is what starts the store, and it must do so once.
    QCOMPARE(f.reminders.starts, 1);
    QStringList texts = inspector.sectionTexts();
    QVERIFY(texts.contains(QStringLiteral("REMINDERS · TODAY")));
    QVERIFY(texts.contains(QStringLiteral("33")));
    QVERIFY(texts.contains(QStringLiteral("%")));

    f.reminders.set(QStringLiteral("denied"), 0, 0);
    // Without access there is no share to show: a dash takes the number's place, and the percent
    // sign has to go with it.
    QTRY_VERIFY(inspector.sectionTexts().contains(QStringLiteral("—")));
    texts = inspector.sectionTexts();
    QVERIFY(!texts.contains(QStringLiteral("%")));
    QVERIFY(texts.contains(LiveControlsRules::reminderCaption(false, 0, 0)));
    renderItemIfAsked(inspector.host.root.get(), QStringLiteral("live-controls-68"));
}

void LiveControlsTest::rippleSectionSendsARipple()
{
    LiveControlsFixture f;
    f.startEditing(70);
    Inspector inspector(f);
    QVERIFY(inspector.load());
    QVERIFY(!f.live->notificationPulse());
    inspector.click(QStringLiteral("rippleButton"));
    // The pulse carries the time of the click on the fixture's clock, which stands still, so it
    // can be compared exactly.
    QCOMPARE(f.live->notificationPulse(), std::optional<QDateTime>(f.clock.now()));
    renderItemIfAsked(inspector.host.root.get(), QStringLiteral("live-controls-70"));
}

// Supplies main with a GUI application, which the windows need. The moc file has to be included
// after it because the test class is declared in a source file and not in a header.
QTEST_MAIN(LiveControlsTest)
#include "LiveControlsTest.moc"
