/*
 * Checks the overlay's planning rules as plain calculations: a display and an appearance go in,
 * and the frames, layers and notch transform that come out are compared with numbers worked out by
 * hand. Small helpers build the display, the enabled design and the inputs around them, and a test
 * changes those inputs before it asks for a plan. Most cases use a sizing store that resolves
 * nothing, so the notch size comes from the display or the appearance, while two tests store a
 * sizing profile to check the transform. In the table-driven tests an empty rectangle or a false
 * flag stands for a panel that must not exist, and the test then returns before it reads the
 * absent value.
 */
#include "Defaults.h"
#include "DurevSizingStore.h"
#include "OverlayPlan.h"

#include <QTest>

#include <memory>

namespace {

// The defaults describe an external display without a notch. A row may leave out trailing members,
// so {true, true, false} keeps the 1512 x 982 screen, whose centre at x = 756 is the base of most
// expected frames.
struct DisplaySpec {
    bool notched = false;
    bool builtIn = false;
    bool mirrored = false;
    QSizeF screen{1512, 982};
};

// The id serves as display name and screen id too, so profiles and sizing keyed by it find this
// display. originX moves the screen, its visible area and its notch together, which lets a second
// display stand beside the first.
DisplayInfo display(const QString& id, const DisplaySpec& spec, double originX = 0)
{
    DisplayInfo d;
    d.id = id;
    d.name = id;
    d.screen.id = id;
    d.screen.displayNumber = 1;
    d.screen.frame = QRectF(QPointF(originX, 0), spec.screen);
    // A desktop panel 25 points tall.
    d.screen.visibleFrame = QRectF(originX, 25, spec.screen.width(), spec.screen.height() - 25);
    d.notched = spec.notched;
    d.builtIn = spec.builtIn;
    d.mirrored = spec.mirrored;
    // The notch is 185 x 32 around the screen's centre: on the default screen it runs from 756 -
    // 92.5 = 663.5 to 848.5. Without a notch the rectangle keeps its default.
    if (spec.notched)
        d.durev = QRectF(originX + spec.screen.width() / 2 - 92.5, 0, 185, 32);
    return d;
}

// A false virtualDurev leaves the preferred value as it is instead of writing false, so the field
// can stay unset. That is why artworkPanel reads it with value_or(false).
Appearance enabledDesign(int themeID, bool virtualDurev = false)
{
    Appearance a = Appearance::preferred(themeID);
    a.enabled = true;
    if (virtualDurev)
        a.virtualDurev = true;
    return a;
}

// A sizing store that knows no display, so nothing resolves.
struct Sizing {
    // Must be declared before the store, whose initializer uses it: members are built in the order
    // of declaration and destroyed in reverse.
    MemoryDefaults defaults;
    DurevSizingStore store{defaults, nullptr, false, QList<DurevDisplayDescriptor>{}};
};

// The appearance is filed under the display's own id and that display is selected. The remaining
// fields keep their defaults until a test sets them.
OverlayInputs inputs(const DisplayInfo& d, const Appearance& a)
{
    OverlayInputs in;
    in.displays = {d};
    in.selectedDisplay = d.id;
    in.profiles.insert(d.id, a);
    return in;
}

// Keeps the order of the list, so a comparison with the result checks the order of the layers as
// well as which ones are present.
QList<int> layerIDs(const CompositionArtwork& c)
{
    QList<int> ids;
    for (const Theme& t : c.layerThemes)
        ids << t.id;
    return ids;
}

} // namespace

// Lets a whole DisplaySpec be a column of test data. It has to stand at global scope, outside the
// unnamed namespace, because the macro specialises one of Qt's own templates.
Q_DECLARE_METATYPE(DisplaySpec)

class OverlayPlanTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row
    // added there. Renaming one of a pair without the other leaves the test without its rows.
    void artworkPanel_data();
    void artworkPanel();
    void dockPanels_data();
    void dockPanels();
    void lampPanels_data();
    void lampPanels();
    void lampHotZone_data();
    void lampHotZone();
    void dockDrivenLayers_data();
    void dockDrivenLayers();
    void compositionAppearances();
    void storedSizingTransform();
    void storedFitOnAPlainDisplay_data();
    void storedFitOnAPlainDisplay();
    void previewPrecedence();
    void displaysAreIndependent();
};

void OverlayPlanTest::artworkPanel_data()
{
    QTest::addColumn<bool>("notched");
    QTest::addColumn<bool>("builtIn");
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<Appearance>("appearance");
    QTest::addColumn<QRectF>("expected"); // empty: no artwork panel

    // A panel is 1.4 times as wide as the notch plus 180 points, here 365 * 1.4 = 511, so it
    // starts at 756 - 255.5 = 500.5. Its height is that of the notch plus 200, here 232.
    const double notchedWidth = (185 + 180) * 1.4;
    QTest::newRow("notched 185 x 32")
        << true << true << false << enabledDesign(5) << QRectF(756 - notchedWidth / 2, 0, notchedWidth, 232);

    Appearance tallLamp = enabledDesign(5);
    tallLamp.compositionLayerThemeIDs = QList<int>{62};
    // Without a preference the lamp's defaults size it.
    const Appearance lampDefaults = Appearance::preferred(62);
    // The lamp asks for 125 points times scale times reach at this notch width, but never gets
    // less than the usual 200. It makes the panel taller once scale times reach exceeds 1.6.
    const double lampExtra = std::max(185.0 * 125 / 185 * lampDefaults.scale * lampDefaults.reach, 200.0);
    QTest::newRow("lamp at its defaults")
        << true << true << false << tallLamp << QRectF(756 - notchedWidth / 2, 0, notchedWidth, 32 + lampExtra);

    QTest::newRow("virtual notch at its default size")
        << false << false << false << enabledDesign(5, true) << QRectF(756 - notchedWidth / 2, 0, notchedWidth, 232);

    // A width of 400 is cut to 300 and a height of 5 raised to 12. The panel is then 480 * 1.4 =
    // 672 wide, starting at 420, and 212 high.
    Appearance clamped = enabledDesign(5, true);
    clamped.simulatedWidth = 400;
    clamped.simulatedHeight = 5;
    QTest::newRow("simulated size clamped") << false << false << false << clamped
                                            << QRectF(756 - (300 + 180) * 1.4 / 2, 0, (300 + 180) * 1.4, 12 + 200);

    // Values that are not finite fall back to the default 185 x 32 instead of being clamped. An
    // infinite height must not end up at the upper limit, so the panel is 232 high as in the plain
    // case.
    Appearance notFinite = enabledDesign(5, true);
    notFinite.simulatedWidth = qQNaN();
    notFinite.simulatedHeight = qInf();
    QTest::newRow("simulated size not finite")
        << false << false << false << notFinite << QRectF(756 - notchedWidth / 2, 0, notchedWidth, 232);

    // Design 2 floats under the desktop panel of a display with no notch at all.
    QTest::newRow("external display, no virtual notch")
        << false << false << false << enabledDesign(2) << QRectF(756 - (100 + 180) * 1.4 / 2, 25, (100 + 180) * 1.4, 224);
    // Differs from the row before in builtIn alone: design 2 floats on an external display but
    // gets no panel on a built-in one. The rows that follow show that a real notch rules it out
    // too, even with a virtual notch asked for.
    QTest::newRow("built-in display, no virtual notch, design 2") << false << true << false << enabledDesign(2) << QRectF();
    QTest::newRow("no notch, no virtual notch, design 5") << false << false << false << enabledDesign(5) << QRectF();
    QTest::newRow("design 2 on a notched display") << true << true << false << enabledDesign(2) << QRectF();
    QTest::newRow("design 2 with a virtual notch on a notched display")
        << true << true << false << enabledDesign(2, true) << QRectF();
    QTest::newRow("mirrored") << true << true << true << enabledDesign(5) << QRectF();
    QTest::newRow("disabled") << true << true << false << Appearance::preferred(5) << QRectF();

    Appearance liveOnly = enabledDesign(57);
    // A base of 0 leaves the live layer as the whole composition. The panel must still appear,
    // with the same frame as a design that has a base.
    liveOnly.compositionBaseThemeID = 0;
    QTest::newRow("live layer without a base")
        << true << true << false << liveOnly << QRectF(756 - notchedWidth / 2, 0, notchedWidth, 232);
}

void OverlayPlanTest::artworkPanel()
{
    QFETCH(bool, notched);
    QFETCH(bool, builtIn);
    QFETCH(bool, mirrored);
    QFETCH(Appearance, appearance);
    QFETCH(QRectF, expected);

    Sizing sizing;
    const OverlayPlan plan =
        OverlayRules::plan(inputs(display("D", {notched, builtIn, mirrored}), appearance), sizing.store);
    QCOMPARE(plan.displays.size(), 1);
    const DisplayOverlayPlan& d = plan.displays.first();
    // The frame and the composition must come and go together, since a panel needs both its place
    // and its content.
    QCOMPARE(d.artworkFrame.has_value(), !expected.isNull());
    QCOMPARE(d.composition.has_value(), !expected.isNull());
    if (expected.isNull())
        return;
    QCOMPARE(*d.artworkFrame, expected);
    QCOMPARE(d.composition->durevWidth, d.durev.width);
    QCOMPARE(d.composition->durevHeight, d.durev.height);
    // The two flags exclude each other: a real notch has the static top masked, and a virtual one
    // is drawn where there is no real one. Design 2 on an external display has neither, so both
    // flags are false there.
    QCOMPARE(d.composition->maskStaticTop, notched);
    QCOMPARE(d.composition->showHardware, !notched && appearance.virtualDurev.value_or(false));
    QVERIFY(d.composition->animate);
}

void OverlayPlanTest::dockPanels_data()
{
    QTest::addColumn<DisplaySpec>("spec");
    QTest::addColumn<Appearance>("appearance");
    QTest::addColumn<bool>("dockEnabled");
    QTest::addColumn<QRectF>("dock");        // empty: no dock panels
    QTest::addColumn<QRectF>("activation");

    // The activation area reaches 18 points past the 185-point notch on either side and 16 below
    // its 32 points: 185 + 36 = 221 and 32 + 16 = 48. A virtual notch of the same size gets the
    // same area.
    const QRectF activation(756 - 110.5, 0, 221, 48);
    QTest::newRow("notched, 1512 x 982") << DisplaySpec{true, true, false} << enabledDesign(5) << true
                                        << QRectF(756 - 373, 0, 746, 766) << activation;
    // The content is 564 wide, 36 less than the screen, and 76 more are added around it. The
    // resulting 640 exceeds the 600-point screen, so the frame runs from -20 to 620; the
    // activation area does not shrink.
    QTest::newRow("narrow screen caps the width")
        << DisplaySpec{true, true, false, {600, 982}} << enabledDesign(5) << true
        << QRectF(300 - (564 + 76) / 2.0, 0, 564 + 76, 766) << QRectF(300 - 110.5, 0, 221, 48);
    // Here 652 is 48 less than the 700-point screen, and 46 are added to make 698 in place of 766.
    // The width is unaffected.
    QTest::newRow("short screen caps the height")
        << DisplaySpec{true, true, false, {1512, 700}} << enabledDesign(5) << true
        << QRectF(756 - 373, 0, 746, 652 + 46) << activation;
    // The dock does not depend on the profile's enabled switch, nor, in the next row, on
    // mirroring. Either one takes away the artwork panel in artworkPanel_data.
    QTest::newRow("disabled profile keeps its dock")
        << DisplaySpec{true, true, false} << Appearance::preferred(5) << true << QRectF(756 - 373, 0, 746, 766)
        << activation;
    QTest::newRow("mirrored and notched keeps its dock")
        << DisplaySpec{true, true, true} << enabledDesign(5) << true << QRectF(756 - 373, 0, 746, 766) << activation;
    QTest::newRow("virtual notch") << DisplaySpec{} << enabledDesign(5, true) << true
                                   << QRectF(756 - 373, 0, 746, 766) << activation;
    // The dock needs a notch, real or virtual. The same display and design do get an artwork
    // panel, so one cannot be inferred from the other.
    QTest::newRow("no notch of either kind") << DisplaySpec{} << enabledDesign(2) << true << QRectF() << QRectF();
    QTest::newRow("dock switched off") << DisplaySpec{true, true, false} << enabledDesign(5) << false << QRectF()
                                       << QRectF();
}

void OverlayPlanTest::dockPanels()
{
    QFETCH(DisplaySpec, spec);
    QFETCH(Appearance, appearance);
    QFETCH(bool, dockEnabled);
    QFETCH(QRectF, dock);
    QFETCH(QRectF, activation);

    Sizing sizing;
    OverlayInputs in = inputs(display("D", spec), appearance);
    in.utilityDockEnabled = dockEnabled;
    const DisplayOverlayPlan d = OverlayRules::plan(in, sizing.store).displays.first();
    QCOMPARE(d.dock.has_value(), !dock.isNull());
    if (dock.isNull())
        return;
    QCOMPARE(d.dock->dockFrame, dock);
    QCOMPARE(d.dock->activationFrame, activation);
}

void OverlayPlanTest::lampPanels_data()
{
    QTest::addColumn<bool>("notched");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("reach");
    QTest::addColumn<QRectF>("click");
    QTest::addColumn<QRectF>("cord");

    // The cord hangs 58/185 of the notch width right of the centre; its grip
    // lies 40 points (scaled) below the anchor, the panel 16 above and 12 below it.
    QTest::newRow("notched, lamp at 1 x 1")
        << true << false << 1.0 << 1.0 << QRectF(756 - 92.5, 0, 185, 37) << QRectF(756 + 58 - 12, 32 + 40 - 16, 24, 28);
    // The grip drops by 40 * 1.4 * 1.5 = 84 instead of 40, which puts the panel's top at 32 + 84 -
    // 16 = 100. Scale and reach change neither its size of 24 x 28 nor its horizontal place.
    QTest::newRow("notched, lamp at 1.4 x 1.5") << true << false << 1.4 << 1.5 << QRectF(756 - 92.5, 0, 185, 37)
                                                << QRectF(756 + 58 - 12, 32 + 40 * 1.4 * 1.5 - 16, 24, 28);
    QTest::newRow("virtual notch shown") << false << false << 1.0 << 1.0 << QRectF(756 - 92.5, 0, 185, 37)
                                         << QRectF(756 + 58 - 12, 32 + 40 - 16, 24, 28);
    // A hidden virtual notch moves the anchor up to 2.6 points below the edge.
    QTest::newRow("virtual notch hidden") << false << true << 1.0 << 1.0 << QRectF(756 - 92.5, 0, 185, 37)
                                          << QRectF(756 + 58 - 12, 2.6 + 40 - 16, 24, 28);
}

void OverlayPlanTest::lampPanels()
{
    QFETCH(bool, notched);
    QFETCH(bool, hidden);
    QFETCH(double, scale);
    QFETCH(double, reach);
    QFETCH(QRectF, click);
    QFETCH(QRectF, cord);

    // A display without a notch gets a virtual one, so every row has a notch for the lamp to hang
    // from.
    Appearance a = enabledDesign(5, !notched);
    if (hidden)
        a.virtualDurevHidden = true;
    a.compositionLayerThemeIDs = QList<int>{62};
    Sizing sizing;
    OverlayInputs in = inputs(display("D", {notched, true, false}), a);
    Appearance lamp = Appearance::preferred(62);
    lamp.scale = scale;
    lamp.reach = reach;
    // The lamp's scale and reach are read from the preferences kept per display and theme, not
    // from the profile that lists it as a layer. Setting them on the profile would size the base
    // design instead.
    in.themePreferences["D"].insert(62, lamp);
    const DisplayOverlayPlan d = OverlayRules::plan(in, sizing.store).displays.first();
    QVERIFY(d.lamp);
    QCOMPARE(d.lamp->clickFrame, click);
    // The cord's place comes from fractions and products, so it is compared within a tiny
    // tolerance that absorbs floating-point rounding.
    QVERIFY2(qAbs(d.lamp->cordFrame.x() - cord.x()) < 1e-9 && qAbs(d.lamp->cordFrame.y() - cord.y()) < 1e-9,
             qPrintable(QStringLiteral("cord at %1, %2").arg(d.lamp->cordFrame.x()).arg(d.lamp->cordFrame.y())));
    QCOMPARE(d.lamp->cordFrame.size(), cord.size());
    // At 1 x 1 the lamp's 125 points give way to the floor of 200, for a height of 232; at 1.4 x
    // 1.5 it takes 262.5, for 294.5. Hiding the virtual notch moves the cord but leaves this
    // height counted from 32.
    QCOMPARE(d.artworkFrame->height(), 32 + std::max(185 * 125 / 185.0 * scale * reach, 200.0));
    QVERIFY(d.composition->lampTheme());
    QVERIFY(!d.composition->showHardware || !hidden);
}

void OverlayPlanTest::lampHotZone_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("reach");
    QTest::addColumn<QRectF>("zone");

    // The zone reaches 58 points past the notch on both sides, 185 + 116 = 301, and starts 12
    // above the screen. Below the notch it takes 82 times scale times reach, but at least 94, so
    // the height is 12 + 32 + 94 = 138.
    QTest::newRow("1 x 1: the 94-point floor") << 1.0 << 1.0 << QRectF(756 - 92.5 - 58, -12, 301, 138);
    // 82 * 2.1 = 172.2 is above the floor, which gives a height of 216.2.
    QTest::newRow("1.4 x 1.5") << 1.4 << 1.5 << QRectF(756 - 92.5 - 58, -12, 301, 32 + 82 * 1.4 * 1.5 + 12);
}

void OverlayPlanTest::lampHotZone()
{
    QFETCH(double, scale);
    QFETCH(double, reach);
    QFETCH(QRectF, zone);

    Sizing sizing;
    // The hot zone is computed from the notch frame alone, so the test asks for that frame
    // directly and needs no whole plan or lamp layer.
    const DurevFrame frame = OverlayRules::durevFrame(display("D", {true, true, false}), enabledDesign(5), sizing.store);
    const QRectF hot = OverlayRules::lampHotZone(frame, scale, reach);
    QCOMPARE(hot.topLeft(), zone.topLeft());
    QVERIFY(qAbs(hot.width() - zone.width()) < 1e-9);
    QVERIFY(qAbs(hot.height() - zone.height()) < 1e-9);
}

void OverlayPlanTest::dockDrivenLayers_data()
{
    QTest::addColumn<bool>("notched");
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<Appearance>("appearance");
    QTest::addColumn<bool>("dockEnabled");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<bool>("panel");
    QTest::addColumn<QList<int>>("layers");
    QTest::addColumn<bool>("automaticRim");

    // Of these tabs, reminders brings layer 68 and focus layer 61, in the order the tabs are
    // listed. Charging allows the rim instead of adding a layer, and playback adds nothing here.
    const QStringList all{"playback", "charging", "reminders", "focus"};
    // A disabled profile shows no design of its own, yet the dock's layers are enough to bring up
    // a panel.
    QTest::newRow("disabled profile, focus and reminders")
        << true << false << Appearance::preferred(5) << true << QStringList{"focus", "reminders"} << true << QList<int>{61, 68}
        << false;
    // The profile's own layers come first and keep their order. Reminders would add 68 again and
    // is skipped; focus then appends 61, giving 68, 57, 61.
    QTest::newRow("kinds in the dock's order, no repeat")
        << true << false << [] {
               Appearance a = enabledDesign(57);
               a.compositionLayerThemeIDs = QList<int>{68, 57};
               return a;
           }() << true << QStringList{"focus", "reminders"} << true << QList<int>{68, 57, 61} << false;
    QTest::newRow("charging allows the rim") << true << false << enabledDesign(5) << true << all
                                             << true << QList<int>{68, 61} << true;
    QTest::newRow("charging alone: rim only")
        << true << false << Appearance::preferred(5) << true << QStringList{"charging"} << true << QList<int>{} << true;
    // With no panel expected the test stops early, so the layer and rim columns of this row are
    // never compared. The same goes for the last row.
    QTest::newRow("mirrored: no rim and no panel")
        << true << true << enabledDesign(5) << true << all << false << QList<int>{} << false;
    QTest::newRow("dock off drops the dock's layers and the rim")
        << true << false << enabledDesign(5) << false << all << true << QList<int>{} << false;
    QTest::newRow("no notch of either kind: the dock's layers do not fit")
        << false << false << Appearance::preferred(5) << true << all << false << QList<int>{} << false;
}

void OverlayPlanTest::dockDrivenLayers()
{
    QFETCH(bool, notched);
    QFETCH(bool, mirrored);
    QFETCH(Appearance, appearance);
    QFETCH(bool, dockEnabled);
    QFETCH(QStringList, tabs);
    QFETCH(bool, panel);
    QFETCH(QList<int>, layers);
    QFETCH(bool, automaticRim);

    Sizing sizing;
    OverlayInputs in = inputs(display("D", {notched, true, mirrored}), appearance);
    in.utilityDockEnabled = dockEnabled;
    in.enabledTabs = tabs;
    const DisplayOverlayPlan d = OverlayRules::plan(in, sizing.store).displays.first();
    QCOMPARE(d.composition.has_value(), panel);
    if (!d.composition)
        return;
    QCOMPARE(layerIDs(*d.composition), layers);
    QCOMPARE(d.composition->automaticChargingRim, automaticRim);
    // The rim is not a layer of its own: the composition adds it while it shows.
    QCOMPARE(d.composition->appearances.contains(60), automaticRim);
}

void OverlayPlanTest::compositionAppearances()
{
    Appearance a = enabledDesign(5, true);
    a.virtualDurevHidden = true;
    a.simulatedWidth = 200;
    a.simulatedHeight = 30;
    a.compositionLayerThemeIDs = QList<int>{57};
    Sizing sizing;
    OverlayInputs in = inputs(display("D", {}), a);
    in.enabledTabs = {"focus"};
    in.energySaving = true;
    Appearance ownFive = Appearance::preferred(5);
    ownFive.scale = 1.3;
    ownFive.accent = 3;
    in.themePreferences["D"].insert(5, ownFive);

    const DisplayOverlayPlan d = OverlayRules::plan(in, sizing.store).displays.first();
    QVERIFY(d.composition);
    // The base 5, the profile's layer 57 and the dock's focus layer 61. The charging tab is not
    // enabled, so the rim adds no fourth entry.
    QCOMPARE(d.composition->appearances.keys().size(), 3);
    const Appearance five = d.composition->appearances.value(5);
    // The design keeps its own look; the display-wide switches come from the display.
    QCOMPARE(five.scale, 1.3);
    QCOMPARE(five.accent, 3);
    QCOMPARE(five.enabled, true);
    QCOMPARE(five.virtualDurevHidden, std::optional<bool>(true));
    QCOMPARE(five.simulatedWidth, std::optional<double>(200));
    QCOMPARE(five.compositionBaseThemeID, std::optional<int>(5));
    // Without the focus layer the dock contributed.
    QCOMPARE(five.compositionLayerThemeIDs, std::optional<QList<int>>(QList<int>{57}));
    // Energy saving stills every design.
    QCOMPARE(five.motion, false);
    QCOMPARE(d.composition->appearances.value(61).motion, false);
    // The simulated 200 x 30 still sets the notch size while the virtual notch is hidden; hiding
    // affects only whether it is drawn.
    QCOMPARE(d.composition->durevWidth, 200.0);
    QCOMPARE(d.composition->durevHeight, 30.0);
    QVERIFY(!d.composition->showHardware);
}

void OverlayPlanTest::storedSizingTransform()
{
    MemoryDefaults defaults;
    DurevDisplayDescriptor descriptor;
    descriptor.id = "D";
    descriptor.name = "D";
    descriptor.frameSize = QSizeF(1512, 982);
    // The store must know the display by the same id as the plan's, or the stored profile would
    // not resolve and the dereference below would have nothing to read.
    DurevSizingStore store(defaults, nullptr, false, QList<DurevDisplayDescriptor>{descriptor});
    DurevDisplaySizingProfile profile;
    profile.virtualWidth = 220;
    profile.virtualHeight = 38;
    profile.horizontalOffset = 6;
    store.setProfile("D", profile);
    const ResolvedDurevSizing r = *store.resolved("D");

    const DisplayOverlayPlan d =
        OverlayRules::plan(inputs(display("D", {}), enabledDesign(5, true)), store).displays.first();
    QCOMPARE(d.durev.width, r.durevSize.width());
    QCOMPARE(d.durev.height, r.durevSize.height());
    // The horizontal scale is measured against the notch's body without its two rounded shoulders,
    // with at least 1 as divisor so that a very narrow notch cannot divide by zero. The vertical
    // scale uses the full height.
    QCOMPARE(d.durev.scaleX, r.artworkRect.width() / std::max(r.durevSize.width() - 2 * r.shoulderRadius, 1.0));
    QCOMPARE(d.durev.scaleY, r.artworkRect.height() / r.durevSize.height());
    // Sideways the offset is the distance between the centres of artwork and notch; downwards it
    // is simply the artwork's top, because the content hangs from the upper edge.
    QCOMPARE(d.durev.offsetX, r.artworkRect.center().x() - r.durevSize.width() / 2);
    QCOMPARE(d.durev.offsetY, r.artworkRect.top());
    QCOMPARE(d.composition->contentOffset, QPointF(d.durev.offsetX, d.durev.offsetY));

    // Without a stored profile the simulated size counts and nothing is transformed.
    store.reset("D");
    const DisplayOverlayPlan plain =
        OverlayRules::plan(inputs(display("D", {}), enabledDesign(5, true)), store).displays.first();
    QCOMPARE(plain.durev.width, 185.0);
    QCOMPARE(plain.durev.scaleX, 1.0);
    QCOMPARE(plain.durev.offsetY, 0.0);
}

// A display that shows no notch hangs its designs in a 100 x 24 box; a fit
// stored for it applies to that box, not to the profile's virtual notch.
void OverlayPlanTest::storedFitOnAPlainDisplay_data()
{
    QTest::addColumn<double>("artworkScale");
    QTest::addColumn<double>("horizontalOffset");
    QTest::addColumn<QRectF>("transform");  // offset x, offset y, scale x, scale y
    QTest::newRow("edge to edge") << 1.0 << 0.0 << QRectF(0, 0, 1, 1);
    // At 0.8 the 24-point box shrinks to 19.2, and half of the 4.8 left over pushes the artwork
    // down by 2.4. The horizontal offset of 6 is taken as it is, not scaled.
    QTest::newRow("smaller, shifted right") << 0.8 << 6.0 << QRectF(6, 2.4, 0.8, 0.8);
}

void OverlayPlanTest::storedFitOnAPlainDisplay()
{
    QFETCH(double, artworkScale);
    QFETCH(double, horizontalOffset);
    QFETCH(QRectF, transform);
    MemoryDefaults defaults;
    DurevDisplayDescriptor descriptor;
    descriptor.id = "D";
    descriptor.name = "D";
    descriptor.frameSize = QSizeF(1512, 982);
    DurevSizingStore store(defaults, nullptr, false, QList<DurevDisplayDescriptor>{descriptor});
    DurevDisplaySizingProfile profile;
    profile.preset = DurevSizingPreset::Custom;
    profile.artworkScale = artworkScale;
    profile.horizontalOffset = horizontalOffset;
    store.setProfile("D", profile);

    const DisplayOverlayPlan d = OverlayRules::plan(inputs(display("D", {}), enabledDesign(2)), store).displays.first();
    QCOMPARE(d.durev.width, 100.0);
    QCOMPARE(d.durev.height, 24.0);
    // Shifted by 1 so that a zero offset compares within rounding.
    QCOMPARE(d.durev.offsetX + 1, transform.x() + 1);
    QCOMPARE(d.durev.offsetY + 1, transform.y() + 1);
    QCOMPARE(d.durev.scaleX, transform.width());
    QCOMPARE(d.durev.scaleY, transform.height());
    QCOMPARE(d.composition->contentOffset, QPointF(d.durev.offsetX, d.durev.offsetY));
}

// The order of precedence is preview, transient preview, stored profile, blank appearance. Both
// previews apply to the selected display alone, so the other one keeps its profile 7 throughout.
void OverlayPlanTest::previewPrecedence()
{
    Sizing sizing;
    const DisplayInfo selected = display("S", {true, true, false});
    const DisplayInfo other = display("O", {true, true, false}, 1512);
    OverlayInputs in;
    in.displays = {selected, other};
    in.selectedDisplay = "S";
    in.profiles.insert("S", enabledDesign(5));
    in.profiles.insert("O", enabledDesign(7));
    in.transientPreview = enabledDesign(8);
    QCOMPARE(OverlayRules::chosenAppearance(in, selected).themeID, 8);
    QCOMPARE(OverlayRules::chosenAppearance(in, other).themeID, 7);
    // The transient preview is still set here, which shows that the preview wins over it.
    in.preview = enabledDesign(9);
    QCOMPARE(OverlayRules::chosenAppearance(in, selected).themeID, 9);
    // Without a profile the other display falls back to blank; it takes neither the previews nor
    // the selected display's profile.
    in.profiles.remove("O");
    QCOMPARE(OverlayRules::chosenAppearance(in, other), Appearance::blank());
}

void OverlayPlanTest::displaysAreIndependent()
{
    Sizing sizing;
    OverlayInputs in;
    // The second display begins where the first ends, so its artwork must be centred at 1512 + 756
    // = 2268 in desktop coordinates.
    in.displays = {display("mirror", {true, true, true}), display("plain", {true, true, false}, 1512)};
    in.profiles.insert("mirror", enabledDesign(5));
    in.profiles.insert("plain", enabledDesign(5));
    const OverlayPlan plan = OverlayRules::plan(in, sizing.store);
    QCOMPARE(plan.displays.size(), 2);
    // A mirrored display stays in the plan without a composition, so the list keeps one entry per
    // display in the order given.
    QVERIFY(!plan.displays[0].composition);
    QVERIFY(plan.displays[1].composition);
    QCOMPARE(plan.displays[1].artworkFrame->center().x(), 1512 + 756.0);
    QCOMPARE(plan.displays[1].displayID, QStringLiteral("plain"));
}

// The plan is plain geometry and needs no window system, so the test runs on a core application. A
// case that creates windows or other GUI objects would need a different main.
QTEST_GUILESS_MAIN(OverlayPlanTest)
#include "OverlayPlanTest.moc"
