/*
 * Tests how a composition becomes an ordered list of drawing steps and how the item paints those
 * steps on screen. The first half works on the composition and its painter directly, checking
 * layer choice, ring lanes, order, transforms and masking. The second half hosts an item in a real
 * window on a manually advanced clock and checks when it subscribes to frames, how little it
 * repaints and whether its split drawing equals drawing everything at once. Fakes installed for
 * the length of a test stand behind the live renderer and the services, recording calls and
 * filling known colours. They are declared before the stage and the item, so they outlive both.
 */
#include "Clock.h"
#include "CompositionArtwork.h"
#include "CompositionArtworkItem.h"
#include "CompositionServices.h"
#include "FrameClock.h"
#include "LiveArtworkRenderer.h"
#include "RenderProbe.h"

#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include <memory>
#include <utility>
#include <vector>

namespace {

// The display that composition() assigns. The other one is there to show that an open dock
// elsewhere has no effect.
const QString thisDisplay = QStringLiteral("DISP-1");
const QString otherDisplay = QStringLiteral("DISP-2");

// Dereferences the lookup without a check, so the ids must be in the catalog.
QList<Theme> themes(const QList<int>& ids)
{
    QList<Theme> out;
    for (int id : ids)
        out << *Theme::find(id);
    return out;
}

// The way back from themes(), so that results can be compared and printed as plain numbers.
QList<int> ids(const QList<Theme>& themes)
{
    QList<int> out;
    for (const Theme& t : themes)
        out << t.id;
    return out;
}

// The charging model and the dock as a composition reads them.
class FakeServices : public CompositionServices {
public:
    bool rimVisible = false;
    QStringList expandedDisplays;
    // Mutable because the query that records into it is const.
    mutable QList<QDateTime> askedAt;

    bool rimIsVisible(const QDateTime& at) const override
    {
        askedAt << at;
        return rimVisible;
    }
    bool dockExpanded(const QString& displayID) const override { return expandedDisplays.contains(displayID); }

    // Stores the new state before emitting, since a listener may ask for it again from within the
    // signal.
    void publish(bool rim, const QStringList& expanded = {})
    {
        rimVisible = rim;
        expandedDisplays = expanded;
        emit changed();
    }
};

// Installs the fake for the life of the object. The destructor body runs before the member is
// destroyed, so the global pointer is cleared while the fake still exists.
struct InstalledServices {
    FakeServices services;
    InstalledServices() { CompositionServices::install(&services); }
    ~InstalledServices() { CompositionServices::install(nullptr); }
};

// Live designs draw nothing without a renderer: this one writes down every
// drawing with the painter's transform, and fills the canvas for the designs
// given a colour.
class RecordingLiveRenderer : public LiveArtworkRenderer {
public:
    // Copies of what one draw call received. The transform is read from the painter at that
    // moment, so it shows the scaling and offset applied around the design.
    struct Call {
        ThemeArtworkOptions options;
        QTransform transform;
        double time = 0;
    };
    std::vector<Call> calls;
    // A design without a colour is still recorded but paints nothing.
    QHash<int, QColor> fills;
    // Where a design stays: it fills only that, and says so as its extent.
    QHash<int, QRectF> extents;
    QSet<int> still;  // designs that never animate
    // Designs drawn as a square gliding along their extent, which say where
    // it moved as the change between frames.
    QSet<int> gliding;
    // A design without an entry here uses the base class's frame interval.
    QHash<int, int> intervals;
    // What a moving frame of a design reads apart from its time; none known
    // for the others.
    QHash<int, QByteArray> movingStates;

    // Moves at 40 pixels a second and wraps at the extent's width less the square's own 10, so it
    // stays inside. In a band 400 wide, 0.1 seconds moves it 4 pixels, and it starts over after
    // 390.
    static QRectF square(const QRectF& extent, double time)
    {
        return QRectF(extent.left() + std::fmod(time * 40, extent.width() - 10), extent.top() + 10, 10, 10);
    }
    void draw(QPainter& painter, QSizeF size, double time, const ThemeArtworkOptions& options) override
    {
        // Recorded before anything is painted, so designs without a fill show up in the list too.
        calls.push_back({options, painter.worldTransform(), time});
        if (gliding.contains(options.theme.id))
            painter.fillRect(square(extent(size, options), time), fills.value(options.theme.id));
        else if (fills.contains(options.theme.id))
            painter.fillRect(extent(size, options), fills.value(options.theme.id));
    }
    // For a gliding design the change is the rectangle around the old and the new square, since
    // both places need repainting. For the others the whole extent counts as changed.
    QRectF frameChange(QSizeF size, const ThemeArtworkOptions& options, double from, double to) const override
    {
        if (!gliding.contains(options.theme.id))
            return extent(size, options);
        return square(extent(size, options), from) | square(extent(size, options), to);
    }
    int frameInterval(QSizeF size, const ThemeArtworkOptions& options) const override
    {
        return intervals.value(options.theme.id, LiveArtworkRenderer::frameInterval(size, options));
    }
    bool animates(const ThemeArtworkOptions& options) const override
    {
        // The options can forbid animation but cannot force it on a design marked as still.
        return options.animate && !still.contains(options.theme.id);
    }
    QByteArray movingState(const ThemeArtworkOptions& options) const override
    {
        // An unlisted design gives an empty array, meaning that nothing is known about what it
        // reads.
        return movingStates.value(options.theme.id);
    }
    QRectF extent(QSizeF size, const ThemeArtworkOptions& options) const override
    {
        // Without an entry a design covers the whole canvas.
        return extents.value(options.theme.id, QRectF(QPointF(), size));
    }
    bool drew(int themeID) const { return find(themeID) != nullptr; }

    // Returns the first matching call. The pointer refers into the vector and is no longer valid
    // once another call is recorded or the list is cleared.
    const Call* find(int themeID) const
    {
        for (const Call& c : calls) {
            if (c.options.theme.id == themeID)
                return &c;
        }
        return nullptr;
    }
};

// Works like the installer for the services. A test that wants no renderer simply does not create
// one.
struct InstalledRenderer {
    RecordingLiveRenderer renderer;
    InstalledRenderer() { LiveArtworkRenderer::install(&renderer); }
    ~InstalledRenderer() { LiveArtworkRenderer::install(nullptr); }
};

// Draws in one pass with the painter alone, without an item. The steps come straight from the
// selected layers, so the automatic rim is not considered here.
QImage render(const CompositionArtwork& composition, QSize canvas = QSize(400, 120), double time = 0)
{
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, and the pixel checks depend on untouched places being
    // transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    CompositionPainter composer;
    composer.draw(painter, QSizeF(canvas), time, composition,
                  CompositionPainter::steps(composition, composition.layerThemes));
    return image;
}

CompositionArtwork composition(const QList<int>& layers)
{
    CompositionArtwork c;
    c.layerThemes = themes(layers);
    c.displayID = thisDisplay;
    return c;
}

// A frame clock on manual time and a shown window to host items in.
struct Stage {
    // The order matters: the frame clock refers to the manual clock, and members are destroyed in
    // reverse, so the window and items still in it go before the two clocks they use.
    ManualClock clock;
    FrameClock frames{clock};
    QQuickWindow window;

    Stage()
    {
        // The same size as the items and the default canvas of render(), so pixels of both can be
        // compared one to one.
        window.resize(400, 120);
        window.show();
    }

    // Owned by the window's content item; deleted by the caller or with it.
    CompositionArtworkItem* add(const CompositionArtwork& composition)
    {
        // Parented to the content item at once, so the item is in a shown window by the time it
        // gets its composition.
        auto* item = new CompositionArtworkItem(window.contentItem());
        item->setFrameClock(&frames);
        item->setSize(QSizeF(400, 120));
        item->setComposition(composition);
        return item;
    }
};

} // namespace

// The tests down to the hardware notch need no item. Those from itemFollowsTheServices() on use a
// window, and time moves there just when a test advances the clock.
class CompositionArtworkTest : public QObject {
    Q_OBJECT
private slots:
    void automaticRim_data();
    void automaticRim();
    void rimIsAskedAboutTheGivenMoment();
    void chargingRimLayers_data();
    void chargingRimLayers();
    void ringLanes_data();
    void ringLanes();
    void automaticRimShiftsRingLanes();
    void layerGroups_data();
    void layerGroups();
    void lampIsTheFirstLampLayer();
    void drawsBackToFrontWithEachLayersOptions();
    void perimeterLayersAreNeitherScaledNorMoved();
    void contentScaleIsClamped_data();
    void contentScaleIsClamped();
    void maskStaticTopHidesOnlyTheBase();
    void hardwareNotchScalesWithItsWidth_data();
    void hardwareNotchScalesWithItsWidth();

    void durevGuideOutlinesTheNotchOverTheLayers();
    void itemFollowsTheServices();
    void itemSubscribesOnlyWhileVisibleAndAnimating_data();
    void itemSubscribesOnlyWhileVisibleAndAnimating();
    void itemSubscriptionFollowsVisibility();
    void itemTicksAdvanceLiveLayers();
    void itemKeepsStillBaseOnItsFirstFrame();
    void framesRepaintOnlyTheMovingPart();
    void framesRepaintOnlyWhereTheMotionChanged();
    void motionLayerFollowsTheContentTransform_data();
    void motionLayerFollowsTheContentTransform();
    void splitDrawingLooksAsOneDrawing_data();
    void splitDrawingLooksAsOneDrawing();
};

// The rim, design 60, is added when four things hold: the composition allows it, services are
// given, they report it visible, and this display's dock is closed. The rows break one condition
// at a time.
void CompositionArtworkTest::automaticRim_data()
{
    QTest::addColumn<QList<int>>("layers");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("servicesInstalled");
    QTest::addColumn<bool>("rimVisible");
    QTest::addColumn<QStringList>("expandedDisplays");
    QTest::addColumn<QList<int>>("rendered");

    // Neither id is the rim, so its appearance in a result is due to the automatic rule.
    const QList<int> eqFocus{57, 61};
    QTest::newRow("allowed, dock closed, rim visible") << eqFocus << true << true << true << QStringList()
                                                       << QList<int>{60, 57, 61};
    // The rule asks about the composition's own display, so another display's open dock changes
    // nothing.
    QTest::newRow("another display's dock open") << eqFocus << true << true << true << QStringList{otherDisplay}
                                                 << QList<int>{60, 57, 61};
    QTest::newRow("this display's dock open") << eqFocus << true << true << true
                                              << QStringList{otherDisplay, thisDisplay} << eqFocus;
    QTest::newRow("rim not visible") << eqFocus << true << true << false << QStringList() << eqFocus;
    QTest::newRow("not allowed") << eqFocus << false << true << true << QStringList() << eqFocus;
    // A rim the user has chosen already is neither doubled nor moved to the front.
    QTest::newRow("already selected second keeps its place")
        << QList<int>{57, 60} << true << true << true << QStringList() << QList<int>{57, 60};
    QTest::newRow("no services installed") << eqFocus << true << false << true << QStringList() << eqFocus;
    // The rim does not need another layer to join; it can be the whole list.
    QTest::newRow("no layers") << QList<int>() << true << true << true << QStringList() << QList<int>{60};
}

void CompositionArtworkTest::automaticRim()
{
    QFETCH(QList<int>, layers);
    QFETCH(bool, allowed);
    QFETCH(bool, servicesInstalled);
    QFETCH(bool, rimVisible);
    QFETCH(QStringList, expandedDisplays);
    QFETCH(QList<int>, rendered);

    FakeServices services;
    services.rimVisible = rimVisible;
    services.expandedDisplays = expandedDisplays;
    CompositionArtwork c = composition(layers);
    c.automaticChargingRim = allowed;
    // The services are passed in directly, so this test does not touch the installed global.
    const QList<Theme> out =
        c.renderedLayers(servicesInstalled ? &services : nullptr, QDateTime::currentDateTimeUtc());
    QCOMPARE(ids(out), rendered);
    // A longer result means that the rim was added, and it then has to be the catalog's entry in
    // first place.
    if (out.size() > layers.size())
        QCOMPARE(out.first(), *Theme::find(60));
}

// The moment is handed in by the caller. Reading the clock inside would make the answer differ
// between one drawing's parts.
void CompositionArtworkTest::rimIsAskedAboutTheGivenMoment()
{
    FakeServices services;
    services.rimVisible = true;
    CompositionArtwork c = composition({57});
    c.automaticChargingRim = true;
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    c.renderedLayers(&services, at);
    // Comparing the whole list also shows that the services were asked exactly once.
    QCOMPARE(services.askedAt, QList<QDateTime>{at});
}

// Tests the rule for placing the rim by itself, with the decision already made and passed in as a
// flag.
void CompositionArtworkTest::chargingRimLayers_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("automatic, rim missing") << QList<int>{57, 61} << true << QList<int>{60, 57, 61};
    QTest::newRow("automatic, nothing selected") << QList<int>() << true << QList<int>{60};
    // Being present anywhere in the list is enough; the rim is not brought forward.
    QTest::newRow("automatic, rim already last") << QList<int>{61, 60} << true << QList<int>{61, 60};
    QTest::newRow("not automatic") << QList<int>{57, 61} << false << QList<int>{57, 61};
}

void CompositionArtworkTest::chargingRimLayers()
{
    QFETCH(QList<int>, selected);
    QFETCH(bool, automatic);
    QFETCH(QList<int>, expected);
    const QList<Theme> out = ChargingRimComposition::layers(themes(selected), automatic);
    QCOMPARE(ids(out), expected);
    // Compares the themes as a whole, where the line above compares just their ids for a readable
    // message.
    QCOMPARE(out, themes(expected));
}

// A ring's lane is the number of rings before it in the rendered list. Designs that are not rings
// neither take a lane nor move others outward, and they get 0 themselves.
void CompositionArtworkTest::ringLanes_data()
{
    QTest::addColumn<QList<int>>("rendered");
    QTest::addColumn<int>("themeID");
    QTest::addColumn<int>("lane");

    const QList<int> withRim{60, 57, 61};
    QTest::newRow("automatic rim is innermost") << withRim << 60 << 0;
    QTest::newRow("ring after the rim") << withRim << 61 << 1;
    QTest::newRow("not a ring") << withRim << 57 << 0;
    QTest::newRow("single ring") << QList<int>{57, 61} << 61 << 0;
    // Traced: 61 takes lane 0, 59 is not a ring and is skipped, 66 takes lane 1, and 68 gets lane
    // 2.
    QTest::newRow("third ring") << QList<int>{61, 59, 66, 68} << 68 << 2;
    QTest::newRow("comet is not a ring") << QList<int>{61, 71} << 71 << 0;
    // The comet is a perimeter layer but not a ring, so 61 stays innermost although the comet
    // comes first.
    QTest::newRow("comet takes no lane") << QList<int>{71, 61} << 61 << 0;
    // A ring that is not in the list gives 0, not an error value.
    QTest::newRow("ring not rendered") << QList<int>{60, 57} << 66 << 0;
    // Found at the first match; counting up to the last one would give 2.
    QTest::newRow("repeat takes its first place") << QList<int>{61, 66, 61} << 61 << 0;
}

void CompositionArtworkTest::ringLanes()
{
    QFETCH(QList<int>, rendered);
    QFETCH(int, themeID);
    QFETCH(int, lane);
    QCOMPARE(CompositionArtwork::ringIndex(*Theme::find(themeID), themes(rendered)), lane);
}

// Lanes have to come from the layers as rendered, including the automatic rim. Using the selected
// layers would put the rim and the focus timer in the same lane.
void CompositionArtworkTest::automaticRimShiftsRingLanes()
{
    InstalledServices installed;
    installed.services.rimVisible = true;
    CompositionArtwork c = composition({57, 61});
    c.automaticChargingRim = true;

    // Works out the layers anew at each call, so it sees the current state of the services. It
    // gives -1 when the design has no step at all.
    const auto laneOf = [&](int themeID) {
        const QList<Theme> rendered = c.renderedLayers(&installed.services, QDateTime::currentDateTimeUtc());
        for (const CompositionStep& s : CompositionPainter::steps(c, rendered)) {
            if (s.options.theme.id == themeID)
                return s.options.ringIndex;
        }
        return -1;
    };
    QCOMPARE(laneOf(60), 0);
    QCOMPARE(laneOf(61), 1);

    // With the dock open on this display the rim disappears and the focus timer moves back to the
    // innermost lane.
    installed.services.expandedDisplays = {thisDisplay};
    QCOMPARE(laneOf(60), -1);
    QCOMPARE(laneOf(61), 0);
}

// Foreground layers belong to the content group and perimeter layers follow the screen's edge; the
// lamp is handled apart from both.
void CompositionArtworkTest::layerGroups_data()
{
    QTest::addColumn<QList<int>>("rendered");
    QTest::addColumn<QList<int>>("foreground");
    QTest::addColumn<QList<int>>("perimeter");

    QTest::newRow("rim, equalizer, focus timer") << QList<int>{60, 57, 61} << QList<int>{57} << QList<int>{60, 61};
    QTest::newRow("lamp is in neither") << QList<int>{62, 66} << QList<int>() << QList<int>{66};
    QTest::newRow("comet is perimeter") << QList<int>{71, 59} << QList<int>{59} << QList<int>{71};
    // Each group keeps the order of the rendered list, even where layers of the two groups
    // alternate.
    QTest::newRow("order kept") << QList<int>{66, 57, 60, 58, 72} << QList<int>{57, 58, 72} << QList<int>{66, 60};
}

void CompositionArtworkTest::layerGroups()
{
    QFETCH(QList<int>, rendered);
    QFETCH(QList<int>, foreground);
    QFETCH(QList<int>, perimeter);
    QCOMPARE(ids(CompositionArtwork::foregroundLayers(themes(rendered))), foreground);
    QCOMPARE(ids(CompositionArtwork::perimeterLayers(themes(rendered))), perimeter);
}

void CompositionArtworkTest::lampIsTheFirstLampLayer()
{
    // Without a lamp among the layers there is no lamp theme, so callers have to check before
    // using it.
    QVERIFY(!composition({57, 66}).lampTheme());
    QCOMPARE(composition({66, 62, 57}).lampTheme(), Theme::find(62));

    // Drawn twice, never as a foreground layer.
    const CompositionArtwork c = composition({62, 66});
    // Collects the steps in drawing order, with the part of the lamp each one covers.
    QList<std::pair<int, LampRenderPart>> drawn;
    for (const CompositionStep& s : CompositionPainter::steps(c, c.layerThemes))
        drawn << std::pair{s.options.theme.id, s.options.lampRenderPart};
    const QList<std::pair<int, LampRenderPart>> expected{
        {62, LampRenderPart::GlowOnly}, {62, LampRenderPart::CordOnly}, {66, LampRenderPart::All}};
    QCOMPARE(drawn, expected);
}

// Fixes the drawing order and what each step is told. The lamp is split so that its glow lies
// under the base and its cord over the foreground.
void CompositionArtworkTest::drawsBackToFrontWithEachLayersOptions()
{
    InstalledRenderer live;
    CompositionArtwork c = composition({62, 57, 68});
    // A live design as the base is drawn as its live style.
    c.baseTheme = Theme::find(68);
    // Changed from the preferred values so that the check below can tell it from a default. The
    // other layers have no entry and must get their preferred appearance.
    Appearance custom = Appearance::preferred(57);
    custom.scale = 1.3;
    custom.accent = 4;
    c.appearances.insert(57, custom);
    c.durevWidth = 220;
    c.durevHeight = 38;
    // Switched on to show that the flag is not passed on to the designs; the steps below must
    // carry it as false.
    c.showHardware = true;
    c.animate = true;
    c.reduceTransparency = true;
    c.forceLampCordVisible = true;
    c.lampInteractionID = QStringLiteral("cord-1");
    // Adds the rim in front without any services, giving 60, 62, 57 and 68.
    const QList<Theme> rendered = ChargingRimComposition::layers(c.layerThemes, true);

    // Left unfilled because just the recorded calls are looked at, not the pixels.
    QImage image(400, 120, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    CompositionPainter composer;
    composer.draw(painter, QSizeF(400, 120), 100, c, CompositionPainter::steps(c, rendered));

    // One expected step. Design 68 occurs twice, as the base and as a ring, and the two differ in
    // lane and in the cord settings.
    struct Expected {
        int id;
        LampRenderPart part;
        int lane;
        bool layer;  // takes the cord settings
    };
    // Lamp glow, base, foreground, lamp cord, then the perimeter layers.
    const std::vector<Expected> expected{
        {62, LampRenderPart::GlowOnly, 0, true}, {68, LampRenderPart::All, 0, false},
        {57, LampRenderPart::All, 0, true},      {62, LampRenderPart::CordOnly, 0, true},
        {60, LampRenderPart::All, 0, true},      {68, LampRenderPart::All, 1, true},
    };
    // Checked first, because the loop indexes the calls by the expected count.
    QCOMPARE(live.renderer.calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ThemeArtworkOptions& o = live.renderer.calls[i].options;
        const Expected& e = expected[i];
        // Names the step and its design, as the checks below would otherwise not say which one
        // failed.
        const QByteArray where = QByteArray::number(qulonglong(i)) + ": design " + QByteArray::number(o.theme.id);
        QVERIFY2(o.theme.id == e.id, where.constData());
        QVERIFY2(o.lampRenderPart == e.part, where.constData());
        QVERIFY2(o.ringIndex == e.lane, where.constData());
        QVERIFY2(o.forceLampCordVisible == e.layer, where.constData());
        // The base gets no interaction id, even though the same design gets one as a layer.
        QVERIFY2(o.lampInteractionID == (e.layer ? std::optional(QStringLiteral("cord-1")) : std::nullopt),
                 where.constData());
        QVERIFY2(o.appearance == (e.id == 57 ? custom : Appearance::preferred(e.id)), where.constData());
        QVERIFY2(o.durevWidth == 220 && o.durevHeight == 38, where.constData());
        QVERIFY2(!o.showHardware && !o.showDurevGuide, where.constData());
        QVERIFY2(o.animate && o.reduceTransparency, where.constData());
        QVERIFY2(o.displayID == thisDisplay, where.constData());
        // All steps of one drawing must see the same time, or parts of the lamp or the rings could
        // drift apart.
        QVERIFY2(live.renderer.calls[i].time == 100, where.constData());
    }
}

void CompositionArtworkTest::perimeterLayersAreNeitherScaledNorMoved()
{
    InstalledRenderer live;
    CompositionArtwork c = composition({62, 57, 71});
    c.baseTheme = Theme::find(72);
    // On a canvas 400 wide, scaling by 0.5 about x 200 shifts the content by 100, and the offset
    // adds 10, which gives the 110 expected below. Vertically the scaling starts at the top, so
    // just the offset of 5 remains.
    c.contentScaleX = 0.5;
    c.contentScaleY = 2;
    c.contentOffset = QPointF(10, 5);
    render(c, QSize(400, 120));

    // The group scales about the top centre, then moves by the offset.
    const QTransform group(0.5, 0, 0, 2, 110, 5);
    // Five calls: lamp glow, base, foreground, lamp cord and comet.
    QCOMPARE(live.renderer.calls.size(), size_t(5));
    for (const RecordingLiveRenderer::Call& call : live.renderer.calls) {
        const int id = call.options.theme.id;
        // The comet, design 71, follows the screen's edge and so must be drawn with an identity
        // transform; the other four share the group's.
        QVERIFY2(call.transform == (id == 71 ? QTransform() : group), QByteArray::number(id).constData());
    }
}

// Scales are raised to at least 0.01. A zero scale could not be inverted, and a negative one would
// mirror the content; the row with -2 shows that the sign is not kept.
void CompositionArtworkTest::contentScaleIsClamped_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("drawn");

    QTest::newRow("zero") << 0.0 << 0.01;
    QTest::newRow("just below the floor") << 0.005 << 0.01;
    QTest::newRow("negative") << -2.0 << 0.01;
    QTest::newRow("the floor") << 0.01 << 0.01;
    QTest::newRow("ordinary") << 0.8 << 0.8;
}

void CompositionArtworkTest::contentScaleIsClamped()
{
    QFETCH(double, scale);
    QFETCH(double, drawn);

    InstalledRenderer live;
    CompositionArtwork c = composition({57});
    // Each axis is tested alone with the other at 1, so that clamping one by the other's value
    // would show.
    c.contentScaleX = scale;
    c.contentScaleY = 1;
    render(c);
    c.contentScaleX = 1;
    c.contentScaleY = scale;
    render(c);

    QCOMPARE(live.renderer.calls.size(), size_t(2));
    // The recorded transform holds the horizontal scale in m11 and the vertical one in m22.
    QCOMPARE(live.renderer.calls[0].transform.m11(), drawn);
    QCOMPARE(live.renderer.calls[0].transform.m22(), 1.0);
    // Still about the top centre.
    QCOMPARE(live.renderer.calls[0].transform.map(QPointF(200, 0)), QPointF(200, 0));
    QCOMPARE(live.renderer.calls[1].transform.m11(), 1.0);
    QCOMPARE(live.renderer.calls[1].transform.m22(), drawn);
}

void CompositionArtworkTest::maskStaticTopHidesOnlyTheBase()
{
    // Soft Chin: a still silhouette that fills the notch's own band.
    CompositionArtwork c = composition({});
    c.baseTheme = Theme::find(13);
    // Sets the height of the top band, which the pixel checks below use as their boundary.
    c.durevHeight = 32;

    const QImage unmasked = render(c);
    const QRect unmaskedBounds = RenderProbe::drawnBounds(unmasked);
    // Guards the rest of the test: with nothing drawn, the comparisons below would mean little.
    QVERIFY(!unmaskedBounds.isEmpty());
    QVERIFY2(unmaskedBounds.top() < 32, "the base draws in the top band, else the mask shows nothing");

    c.maskStaticTop = true;
    const QImage masked = render(c);
    const QRect maskedBounds = RenderProbe::drawnBounds(masked, 1);
    QVERIFY(!maskedBounds.isEmpty());
    QVERIFY2(maskedBounds.top() >= 32, qPrintable(QString::number(maskedBounds.top())));
    // Below the band the base is untouched.
    for (int y = 32; y < masked.height(); ++y) {
        // Exact equality, since the mask must not soften or shift what lies beneath the band.
        for (int x = 0; x < masked.width(); ++x)
            QCOMPARE(masked.pixel(x, y), unmasked.pixel(x, y));
    }

    // Live layers drawn over it are not masked.
    InstalledRenderer live;
    // Design 57 has no extent set and therefore fills the canvas, including the band hidden for
    // the base.
    live.renderer.fills.insert(57, Qt::red);
    c.layerThemes = themes({57});
    const QImage withLayer = render(c);
    // One point inside the band near the centre and one on the very top row near the corner.
    QCOMPARE(RenderProbe::colorAt(withLayer, 200, 5), QColor(Qt::red));
    QCOMPARE(RenderProbe::colorAt(withLayer, 10, 0), QColor(Qt::red));
}

// The hardware drawing is scaled by the notch's width against 185, so sample points have to move
// with it.
void CompositionArtworkTest::hardwareNotchScalesWithItsWidth_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<QPoint>("lens");       // inside the lens
    QTest::addColumn<QPoint>("notch");      // inside the notch, beside the lens
    QTest::addColumn<QPoint>("beside");     // just outside the notch

    // k = w / 185: the lens is 4k wide, its top 8k down.
    QTest::newRow("reference width") << 185.0 << QPoint(300, 10) << QPoint(300, 18) << QPoint(205, 2);
    // Here k is 2 on a canvas 600 wide: the lens starts 16 down, so y 20 is in it and y 12 above
    // it. The notch spans 370 about x 300 and starts at 115, so x 113 is just outside. At width
    // 185 it starts at 207.5, hence the 205 above.
    QTest::newRow("twice as wide") << 370.0 << QPoint(302, 20) << QPoint(300, 12) << QPoint(113, 2);
}

void CompositionArtworkTest::hardwareNotchScalesWithItsWidth()
{
    QFETCH(double, width);
    QFETCH(QPoint, lens);
    QFETCH(QPoint, notch);
    QFETCH(QPoint, beside);

    InstalledRenderer live;
    // The comet fills the canvas and is not part of the content group, so whatever is not red at a
    // sample point was drawn by the hardware.
    live.renderer.fills.insert(71, Qt::red);
    CompositionArtwork c = composition({71});
    c.durevWidth = width;
    c.durevHeight = 40;
    // The notch stays where it is when the content group is scaled and moved.
    c.contentScaleX = 0.5;
    c.contentOffset = QPointF(0, 60);
    c.showHardware = true;
    const QImage image = render(c, QSize(600, 120));

    // 0.12 of 255 is 30.6, rounded to 31.
    const QColor lensGrey(31, 31, 31);  // white level 0.12
    QCOMPARE(RenderProbe::colorAt(image, lens.x(), lens.y()), lensGrey);
    QCOMPARE(RenderProbe::colorAt(image, notch.x(), notch.y()), QColor(Qt::black));
    QCOMPARE(RenderProbe::colorAt(image, beside.x(), beside.y()), QColor(Qt::red));

    // The same points turn red again, which shows that the notch and its lens came from the
    // hardware drawing and not from a layer.
    c.showHardware = false;
    const QImage bare = render(c, QSize(600, 120));
    QCOMPARE(RenderProbe::colorAt(bare, lens.x(), lens.y()), QColor(Qt::red));
    QCOMPARE(RenderProbe::colorAt(bare, notch.x(), notch.y()), QColor(Qt::red));
}

void CompositionArtworkTest::durevGuideOutlinesTheNotchOverTheLayers()
{
    InstalledRenderer live;
    live.renderer.fills.insert(71, Qt::red);
    CompositionArtwork c = composition({71});
    c.durevWidth = 185;
    c.durevHeight = 32;
    // Pixels of the dashed outline along the notch's bottom edge.
    const auto guidePixels = [](const QImage& image) {
        // Looks at a few rows around y 32, the notch's bottom edge. The notch spans about 207 to
        // 393, so staying within 230 to 370 keeps clear of its corners.
        int count = 0;
        for (int y = 29; y <= 33; ++y) {
            for (int x = 230; x <= 370; ++x) {
                const QColor color = RenderProbe::colorAt(image, x, y);
                // The red layer has no green; the cyan dashes, even half covering a pixel, do.
                count += color.green() > 40 ? 1 : 0;
            }
        }
        return count;
    };

    QCOMPARE(guidePixels(render(c, QSize(600, 120))), 0);
    c.showDurevGuide = true;
    const QImage guided = render(c, QSize(600, 120));
    // A lower bound and not an exact count, because the gaps between dashes and the antialiasing
    // depend on the painter.
    QVERIFY(guidePixels(guided) > 20);
    // An outline only: the notch is not filled, and nothing animates for it.
    QCOMPARE(RenderProbe::colorAt(guided, 300, 16), QColor(Qt::red));
    // Takes the last step, the one drawn over the others, and asks about it alone in a list of
    // one.
    QVERIFY(!CompositionPainter::animates({CompositionPainter::steps(c, c.layerThemes).back()}));
}

void CompositionArtworkTest::itemFollowsTheServices()
{
    InstalledServices installed;
    InstalledRenderer live;
    live.renderer.fills.insert(60, Qt::red);
    Stage stage;
    stage.window.setColor(Qt::white);
    // Design 57 has no colour in the renderer and so leaves the white window visible; the rim
    // would cover it in red.
    CompositionArtwork c = composition({57});
    c.automaticChargingRim = true;
    // Declared after the stage, so the item is deleted first and removes itself from the window.
    std::unique_ptr<CompositionArtworkItem> item(stage.add(c));
    QVERIFY(QTest::qWaitForWindowExposed(&stage.window));

    // Read from the item anew each time, so a change by the services must already have reached it.
    const auto stepIDs = [&] {
        QList<int> out;
        for (const CompositionStep& s : item->steps())
            out << s.options.theme.id;
        return out;
    };
    // Grabbing renders a frame. The point is in logical pixels and has to be multiplied by the
    // device pixel ratio to find it in the image.
    const auto shown = [&] {
        const QImage frame = stage.window.grabWindow();
        return frame.pixelColor(int(5 * frame.devicePixelRatio()), int(5 * frame.devicePixelRatio()));
    };
    QCOMPARE(stepIDs(), QList<int>{57});
    QCOMPARE(shown(), QColor(Qt::white));

    installed.services.publish(true);
    // The rim comes first in the rendered layers but last among the steps, because perimeter
    // layers are drawn after the foreground.
    QCOMPARE(stepIDs(), (QList<int>{57, 60}));
    QCOMPARE(shown(), QColor(Qt::red));

    // The rim is still reported visible here; it is the open dock on this display that takes it
    // away.
    installed.services.publish(true, {thisDisplay});
    QCOMPARE(stepIDs(), QList<int>{57});
    QCOMPARE(shown(), QColor(Qt::white));
}

// An item should use the frame clock just when something in it can move: with permission to
// animate, and a moving layer or base.
void CompositionArtworkTest::itemSubscribesOnlyWhileVisibleAndAnimating_data()
{
    QTest::addColumn<QList<int>>("layers");
    QTest::addColumn<int>("base");  // 0: none
    QTest::addColumn<bool>("animate");
    QTest::addColumn<bool>("rendererInstalled");
    QTest::addColumn<bool>("animating");

    QTest::newRow("live layer") << QList<int>{57} << 0 << true << true << true;
    QTest::newRow("live layer, animation not allowed") << QList<int>{57} << 0 << false << true << false;
    // Live designs draw nothing without a renderer, so frames for them would be wasted.
    QTest::newRow("live layer without a renderer") << QList<int>{57} << 0 << true << false << false;
    QTest::newRow("animated base") << QList<int>() << 24 << true << true << true;
    QTest::newRow("still base") << QList<int>() << 23 << true << true << false;
    // The notch is drawn but does not move, so it is no reason to subscribe.
    QTest::newRow("hardware only") << QList<int>() << 0 << true << true << false;
}

void CompositionArtworkTest::itemSubscribesOnlyWhileVisibleAndAnimating()
{
    QFETCH(QList<int>, layers);
    QFETCH(int, base);
    QFETCH(bool, animate);
    QFETCH(bool, rendererInstalled);
    QFETCH(bool, animating);

    // Optional so that a row can run with no renderer installed. It has to be in place before the
    // item is given its composition.
    std::optional<InstalledRenderer> live;
    if (rendererInstalled)
        live.emplace();
    Stage stage;
    CompositionArtwork c = composition(layers);
    if (base)
        c.baseTheme = Theme::find(base);
    c.animate = animate;
    c.showHardware = true;
    std::unique_ptr<CompositionArtworkItem> item(stage.add(c));

    QCOMPARE(item->isAnimating(), animating);
    // Checks the clock's side too: the item could report that it animates without having
    // subscribed.
    QCOMPARE(stage.frames.subscriberCount(), animating ? 1 : 0);
    QCOMPARE(stage.frames.isRunning(), animating);

    // Destroying the item must end its subscription, or the clock would go on running with a
    // subscriber that is gone.
    item.reset();
    QCOMPARE(stage.frames.subscriberCount(), 0);
    QVERIFY(!stage.frames.isRunning());
}

void CompositionArtworkTest::itemSubscriptionFollowsVisibility()
{
    InstalledServices installed;
    InstalledRenderer live;
    Stage stage;
    CompositionArtwork c = composition({});
    c.animate = true;
    c.automaticChargingRim = true;
    // A plain pointer, because the test deletes the item itself while it is still subscribed.
    CompositionArtworkItem* item = stage.add(c);
    // Connected after the composition was set, so the count below starts at zero with the item not
    // animating.
    QSignalSpy animatingChanged(item, &CompositionArtworkItem::animatingChanged);
    QVERIFY(!stage.frames.isRunning());

    // The automatic rim is the only layer that moves.
    installed.services.publish(true);
    QVERIFY(stage.frames.isRunning());

    // Four ways to go out of view follow: the item hidden, its ancestor hidden, the window hidden,
    // and the item taken out of the scene. Each must stop the clock, and undoing it must start it
    // again.
    item->setVisible(false);
    QVERIFY(!stage.frames.isRunning());
    item->setVisible(true);
    QVERIFY(stage.frames.isRunning());

    stage.window.contentItem()->setVisible(false);
    QVERIFY(!stage.frames.isRunning());
    stage.window.contentItem()->setVisible(true);
    QVERIFY(stage.frames.isRunning());

    stage.window.hide();
    QVERIFY(!stage.frames.isRunning());
    stage.window.show();
    QVERIFY(stage.frames.isRunning());

    // Without a parent the item has no window, so nothing could show its frames.
    item->setParentItem(nullptr);
    QVERIFY(!stage.frames.isRunning());
    item->setParentItem(stage.window.contentItem());
    QVERIFY(stage.frames.isRunning());

    installed.services.publish(false);
    QVERIFY(!stage.frames.isRunning());
    // Ten changes: one when the rim appeared, two for each of the four ways out of view and back,
    // and one when the rim went. More would mean needless signals.
    QCOMPARE(animatingChanged.count(), 10);

    installed.services.publish(true);
    QVERIFY(stage.frames.isRunning());
    // Deleted in mid-animation to show that the destructor unsubscribes without being stopped
    // first.
    delete item;
    QCOMPARE(stage.frames.subscriberCount(), 0);
    QVERIFY(!stage.frames.isRunning());
}

// Calls recorded by the renderer show which time the item draws at: the frame's time while
// animating, the time of the paint otherwise.
void CompositionArtworkTest::itemTicksAdvanceLiveLayers()
{
    InstalledRenderer live;
    Stage stage;
    CompositionArtwork c = composition({57});
    c.animate = true;
    std::unique_ptr<CompositionArtworkItem> item(stage.add(c));

    // While it animates, the moving layer is drawn by the item's motion
    // layer, at the tick or else when it paints.
    live.renderer.calls.clear();
    // Paints both the item and its motion layer, then takes the recorded calls and leaves the list
    // empty for the next round. It gives -1 if nothing was drawn or the calls disagree on the
    // time.
    const auto paintOnce = [&] {
        QImage image(400, 120, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        item->paint(&painter);
        item->paintMotion(&painter);
        // Drawn at the tick, at the paint, or both: one frame time either way.
        const auto calls = std::exchange(live.renderer.calls, {});
        // The check for an empty list comes first because front() needs at least one call.
        const bool oneTime = !calls.empty() && std::all_of(calls.cbegin(), calls.cend(), [&](const auto& call) {
            return call.time == calls.front().time;
        });
        return oneTime ? calls.front().time : -1;
    };
    const double start = Clock::secondsSinceReferenceDate(stage.clock.now());
    QCOMPARE(paintOnce(), start);
    stage.clock.advance(FrameClock::intervalMs);
    // One interval on the manual clock must move the drawing by exactly that much, converted from
    // milliseconds.
    QCOMPARE(paintOnce(), start + FrameClock::intervalMs / 1000.0);

    // Not animating, a live layer is drawn at the time of the paint.
    c.animate = false;
    item->setComposition(c);
    QVERIFY(!item->isAnimating());
    // No frames arrive while nothing animates, so a stale time from the last frame would be 5
    // seconds behind here.
    stage.clock.advance(5000);
    QCOMPARE(paintOnce(), Clock::secondsSinceReferenceDate(stage.clock.now()));
}

// Time may pass, and frames may run for another layer, but a still base has to look as it did at
// its first paint.
void CompositionArtworkTest::itemKeepsStillBaseOnItsFirstFrame()
{
    InstalledServices installed;
    InstalledRenderer live;
    Stage stage;
    // Barcode is still but its bars read the time: neither a live layer
    // moving over it nor the rim coming and going may make them move.
    CompositionArtwork c = composition({});
    c.baseTheme = Theme::find(23);
    c.animate = true;
    c.automaticChargingRim = true;
    std::unique_ptr<CompositionArtworkItem> item(stage.add(c));
    QVERIFY(!item->isAnimating());

    // Paints the item without its motion layer, so the rim is not in the picture while it
    // animates.
    const auto paintOnce = [&] {
        QImage image(400, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        item->paint(&painter);
        return image;
    };
    const QImage first = paintOnce();
    // Two empty images would also be equal, so the first must show something.
    QVERIFY(!RenderProbe::drawnBounds(first).isEmpty());
    stage.clock.advance(1000);
    QVERIFY(paintOnce() == first);

    installed.services.publish(true);
    QVERIFY(item->isAnimating());
    for (int frame = 0; frame < 10; ++frame) {
        // Several intervals at a time, so a base that followed the clock would have moved far
        // enough to show.
        stage.clock.advance(FrameClock::intervalMs * 3);
        QVERIFY2(paintOnce() == first, qPrintable(QStringLiteral("frame %1").arg(frame)));
    }

    installed.services.publish(false);
    QVERIFY(!item->isAnimating());
    stage.clock.advance(1000);
    // Going back to a single item for everything must not draw the base at a new time either.
    QVERIFY(paintOnce() == first);
}

// With an equalizer over a still layer under it, a frame repaints the
// equalizer's part of the panel and nothing else.
void CompositionArtworkTest::framesRepaintOnlyTheMovingPart()
{
    InstalledRenderer live;
    // Design 72 never animates and 57 does, and their extents overlap, so the split has to be made
    // by layer and not by area.
    live.renderer.still = {72};
    live.renderer.extents = {{57, QRectF(150, 20, 100, 60)}, {72, QRectF(100, 0, 200, 40)}};
    live.renderer.fills = {{57, QColor(255, 0, 0, 160)}, {72, QColor(0, 0, 255, 160)}};
    Stage stage;
    CompositionArtwork c = composition({72, 57});
    c.animate = true;
    c.showHardware = true;
    std::unique_ptr<CompositionArtworkItem> item(stage.add(c));
    QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
    QVERIFY(item->isAnimating());
    // The moving part is the extent of design 57 alone, although 72 reaches beyond it.
    QCOMPARE(item->motionRect(), QRect(150, 20, 100, 60));
    QCOMPARE(item->motionLayer()->position(), QPointF(150, 20));
    QCOMPARE(item->motionLayer()->size(), QSizeF(100, 60));
    QVERIFY(item->motionLayer()->isVisible());

    // Takes the first full painting out of the way, so that the loop sees just what a frame adds.
    stage.window.grabWindow();
    for (int frame = 0; frame < 3; ++frame) {
        // Cleared before the clock advances, because the motion layer may draw at the tick and not
        // when the window is grabbed.
        live.renderer.calls.clear();
        stage.clock.advance(FrameClock::intervalMs);
        stage.window.grabWindow();
        // Both halves are needed: an item that drew nothing at all would pass the second check.
        QVERIFY(live.renderer.drew(57));
        QVERIFY2(!live.renderer.drew(72), "a frame repainted the still part of the panel");
    }

    // Still again: one item draws everything.
    c.animate = false;
    // The motion layer is emptied and hidden, so the moving design is not drawn twice.
    item->setComposition(c);
    QVERIFY(!item->isAnimating());
    QVERIFY(item->motionRect().isEmpty());
    QVERIFY(!item->motionLayer()->isVisible());
    live.renderer.calls.clear();
    stage.window.grabWindow();
    QVERIFY(live.renderer.drew(57));
    QVERIFY(live.renderer.drew(72));
}

// A small shape gliding along a wide band: each frame repaints the tiles it
// left and entered, at the pace the design asks for, and the panel still
// shows the whole composition as drawn at once.
void CompositionArtworkTest::framesRepaintOnlyWhereTheMotionChanged()
{
    InstalledRenderer live;
    // The square glides through the whole band, while the still ring lies over part of it. Both
    // colours are partly transparent, so a tile painted twice or not cleared would show.
    live.renderer.gliding = {57};
    live.renderer.still = {66};
    live.renderer.extents = {{57, QRectF(0, 40, 400, 30)}, {66, QRectF(100, 30, 200, 50)}};
    live.renderer.fills = {{57, QColor(255, 0, 0, 200)}, {66, QColor(0, 0, 255, 120)}};
    live.renderer.intervals = {{57, 100}};
    Stage stage;
    stage.window.setColor(Qt::black);
    CompositionArtwork c = composition({57, 66});
    c.animate = true;
    c.showHardware = true;
    std::unique_ptr<CompositionArtworkItem> item(stage.add(c));
    QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
    QVERIFY(item->isAnimating());
    // The design asks for 100 milliseconds, and the clock has to slow down to that when this item
    // is its one subscriber.
    QCOMPARE(item->frameInterval(), 100);
    QCOMPARE(stage.frames.interval(), 100);
    // The moving part is the whole band, since the square travels along it. What a single frame
    // repaints is checked separately.
    QCOMPARE(item->motionRect(), QRect(0, 40, 400, 30));
    stage.window.grabWindow();

    for (int frame = 0; frame < 8; ++frame) {
        stage.clock.advance(100);
        const QImage shown = stage.window.grabWindow().convertToFormat(QImage::Format_RGB32);
        // The square moved 4 pixels: the tiles under its old and new place.
        const QRect repainted = item->lastFrameRegion().boundingRect();
        // The old and new squares together are 14 wide. The limit of 70 leaves room for whole
        // tiles and is still far below the band's 400.
        QVERIFY2(!repainted.isEmpty() && repainted.width() <= 70,
                 qPrintable(QStringLiteral("frame %1 repainted %2").arg(frame).arg(QDebug::toString(repainted))));

        // The same moment drawn in one pass and laid over black, as the window does.
        QImage expected(400, 120, QImage::Format_RGB32);
        expected.fill(Qt::black);
        {
            // The block ends the painter before the image is read.
            QPainter painter(&expected);
            painter.drawImage(0, 0, render(c, QSize(400, 120), Clock::secondsSinceReferenceDate(stage.clock.now())));
        }
        int worst = 0;
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        }
        // Blending in separate layers rounds differently from blending in one pass, so up to 3
        // levels per channel are allowed.
        QVERIFY2(worst <= 3, qPrintable(QStringLiteral("frame %1 differs by %2").arg(frame).arg(worst)));
    }

    // New live data may change the whole moving layer: the next frame repaints all of it.
    const QRect whole(QPoint(), item->motionRect().size());
    emit live.renderer.changed();
    stage.clock.advance(100);
    QCOMPARE(item->lastFrameRegion().boundingRect(), whole);

    // Unless the designs drawn in the layer read none of it: the still ring
    // above the square and the square itself say what they show is the same.
    live.renderer.movingStates = {{57, "square"}, {66, "ring"}};
    // The first notice after the states are given still repaints everything, as there is no
    // earlier state to compare with.
    emit live.renderer.changed();
    stage.clock.advance(100);
    QCOMPARE(item->lastFrameRegion().boundingRect(), whole);  // their first word on it
    // With both states unchanged, notices must go back to costing no more than an ordinary frame.
    for (int second = 0; second < 3; ++second) {
        emit live.renderer.changed();
        stage.clock.advance(100);
        const QRect repainted = item->lastFrameRegion().boundingRect();
        QVERIFY2(!repainted.isEmpty() && repainted.width() <= 70, qPrintable(QDebug::toString(repainted)));
    }
    // A change to either, the moving design or the still one over it, repaints it all.
    for (int id : {57, 66}) {
        // Appending a character is enough to make the state differ from the last one seen.
        live.renderer.movingStates[id] += "'";
        emit live.renderer.changed();
        stage.clock.advance(100);
        QCOMPARE(item->lastFrameRegion().boundingRect(), whole);
    }
}

// Rows give the moving part of an extent of 100 by 60 at 150, 20 after the content's scale and
// offset and the view's scale. For the sizing profile, x 150 is 50 left of the centre, becomes 75
// left, and moves by 10 to 135. In the fractional row, 150.5 to 250.5 takes the pixels from 150 to
// 251, so 101.
void CompositionArtworkTest::motionLayerFollowsTheContentTransform_data()
{
    QTest::addColumn<double>("contentScale");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<double>("viewScale");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("as drawn") << 1.0 << QPointF() << 1.0 << QRect(150, 20, 100, 60);
    // Scaled about the top centre (x 200), then moved.
    QTest::newRow("sizing profile") << 1.5 << QPointF(10, 5) << 1.0 << QRect(135, 35, 150, 90);
    // Laid out in 800 x 240 and shown at half size about the top centre.
    QTest::newRow("view at half size") << 1.0 << QPointF() << 0.5 << QRect(75, 10, 50, 30);
    // A fractional edge takes the whole pixel.
    QTest::newRow("fractional") << 1.0 << QPointF(0.5, 0.25) << 1.0 << QRect(150, 20, 101, 61);
}

void CompositionArtworkTest::motionLayerFollowsTheContentTransform()
{
    QFETCH(double, contentScale);
    QFETCH(QPointF, offset);
    QFETCH(double, viewScale);
    QFETCH(QRect, expected);

    InstalledRenderer live;
    // Design 57 is the only layer, so the motion part has to equal its mapped extent.
    live.renderer.extents = {{57, QRectF(150, 20, 100, 60)}};
    Stage stage;
    CompositionArtwork c = composition({57});
    c.animate = true;
    c.contentScaleX = contentScale;
    c.contentScaleY = contentScale;
    c.contentOffset = offset;
    std::unique_ptr<CompositionArtworkItem> item(stage.add(c));
    item->setViewScale(viewScale);
    // The part is also cut to the item. In the sizing profile it would reach from 35 to 125, so 5
    // rows go and the height becomes 85.
    QCOMPARE(item->motionRect(), expected.intersected(QRect(0, 0, 400, 120)));
    // The child must sit at the same whole pixels as the rectangle, or its content would be
    // shifted or blurred.
    QCOMPARE(item->motionLayer()->position(), QPointF(item->motionRect().topLeft()));
    QCOMPARE(item->motionLayer()->size(), QSizeF(item->motionRect().size()));
}

// While animating, the item paints its still part and its motion layer separately. The rows put
// still layers under, over and between the moving ones, where a wrong split would change the
// blending.
void CompositionArtworkTest::splitDrawingLooksAsOneDrawing_data()
{
    QTest::addColumn<QList<int>>("layers");
    QTest::addColumn<int>("base");  // 0: none
    QTest::addColumn<double>("contentScale");
    QTest::addColumn<double>("viewScale");
    QTest::addColumn<double>("cornerRadius");

    // The ring (66) is drawn after the other layers: over the moving one
    // inside the moving part, once and only once. The signal layer (69) is
    // still and drawn first or between.
    QTest::newRow("still ring over a moving layer") << QList<int>{57, 66} << 0 << 1.0 << 1.0 << 0.0;
    QTest::newRow("moving layer over a still one") << QList<int>{69, 57} << 0 << 1.0 << 1.0 << 0.0;
    QTest::newRow("two moving layers apart") << QList<int>{57, 69, 72, 66} << 0 << 1.0 << 1.0 << 0.0;
    // The moving base is drawn by the project's own painter here, not by the recording renderer,
    // and may take the full width.
    QTest::newRow("moving base under still layers") << QList<int>{69, 66} << 24 << 1.0 << 1.0 << 0.0;
    QTest::newRow("sizing profile") << QList<int>{69, 57, 66} << 0 << 1.3 << 1.0 << 0.0;
    // Half size and rounded corners together, since both parts have to be scaled and clipped in
    // the same way.
    QTest::newRow("small rounded card") << QList<int>{57, 69, 72, 66} << 0 << 1.0 << 0.5 << 14.0;
}

// Grabs the split drawing from the window, then makes the same item paint everything in one pass
// and compares the two pixel by pixel.
void CompositionArtworkTest::splitDrawingLooksAsOneDrawing()
{
    QFETCH(QList<int>, layers);
    QFETCH(int, base);
    QFETCH(double, contentScale);
    QFETCH(double, viewScale);
    QFETCH(double, cornerRadius);

    InstalledRenderer live;
    live.renderer.still = {66, 69};
    // The half pixels in the extent of 57 put the edge of the moving part inside a pixel, where
    // the two parts meet.
    live.renderer.extents = {{57, QRectF(150.5, 20, 100, 60.5)}, {66, QRectF(120, 0, 160, 45)},
                             {69, QRectF(80, 30, 120, 70)}, {72, QRectF(300, 50, 60, 50)}};
    // All colours are partly transparent, so a layer drawn twice, left out or drawn in another
    // order changes the result.
    live.renderer.fills = {{57, QColor(255, 0, 0, 150)}, {66, QColor(0, 0, 255, 130)},
                           {69, QColor(250, 250, 0, 120)}, {72, QColor(0, 200, 0, 170)}};
    Stage stage;
    stage.window.setColor(Qt::black);
    CompositionArtwork c = composition(layers);
    if (base)
        c.baseTheme = Theme::find(base);
    c.animate = true;
    c.showHardware = true;
    c.contentScaleX = contentScale;
    c.contentScaleY = contentScale;
    std::unique_ptr<CompositionArtworkItem> item(stage.add(c));
    item->setViewScale(viewScale);
    item->setCornerRadius(cornerRadius);
    QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
    QVERIFY(item->isAnimating());
    QVERIFY(!item->motionRect().isEmpty());
    // Without a base the moving layers end well before the item's edge. A part as wide as the item
    // would mean that nothing was split.
    if (!base)
        QVERIFY(item->motionRect().width() < 400);
    // The clock is not advanced after this, so the single pass below draws the same moment.
    const QImage shown = stage.window.grabWindow().convertToFormat(QImage::Format_RGB32);

    // The same composition at the same moment, drawn in one pass.
    item->setVisible(false);
    // Hiding the item ends the animation and with it the split, so paint() now draws the moving
    // layers too.
    QVERIFY(item->motionRect().isEmpty());
    // Drawn on transparent first and then laid over black, as the item's own picture is laid over
    // the window.
    QImage single(400, 120, QImage::Format_ARGB32_Premultiplied);
    single.fill(Qt::transparent);
    {
        // Set up as the scene graph sets up the painter of an antialiased item.
        QPainter painter(&single);
        // The hints have to match the item's, or the edges would differ by more than the
        // tolerance.
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        item->paint(&painter);
    }
    QImage expected(400, 120, QImage::Format_RGB32);
    expected.fill(Qt::black);
    {
        QPainter painter(&expected);
        painter.drawImage(0, 0, single);
    }
    // The pixel loops use one size for both images, so a window at another device pixel ratio has
    // to fail here.
    QCOMPARE(shown.size(), expected.size());
    int worst = 0;
    QPoint at;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            // Keeps the place of the largest difference, so that a failure can say where to look.
            if (d > worst) {
                worst = d;
                at = QPoint(x, y);
            }
        }
    }
    // The same tolerance of 3 levels as in the frame test, for rounding between one pass and two.
    QVERIFY2(worst <= 3, qPrintable(QStringLiteral("differs by %1 at %2,%3").arg(worst).arg(at.x()).arg(at.y())));
}

// Unlike the appearance tests, these create windows, so the main that sets up an application
// object is needed.
QTEST_MAIN(CompositionArtworkTest)
#include "CompositionArtworkTest.moc"
