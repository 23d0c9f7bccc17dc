/*
 * Tests an appearance record in four ways: the repair done by sanitized(), the readings that
 * repair or default a value as it is read, the per-design defaults, and JSON encoding and
 * decoding. Most rows are data-driven and build their records from blank() or full(), changing a
 * few fields through an edit lambda, then compare whole records so that an unintended change
 * elsewhere fails too. An absent optional, an explicit zero and an empty list mean different
 * things throughout, and many rows exist to keep them apart. The two key lists drive the decoding
 * tests and must stay in step with full() and the encoder.
 */
#include "Appearance.h"
#include "Theme.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <climits>
#include <functional>
#include <limits>

using Attachment = Appearance::Attachment;
using Edit = std::function<void(Appearance&)>;

namespace QTest {
// QCOMPARE picks up this specialization to print both records when they differ, so it must stand
// before the first comparison of two records. Qt Test frees the result with delete[], hence
// qstrdup. Text comes from toJson(), which is expected to replace non-finite numbers, so a NaN
// field prints as its replacement and two unequal records can look alike.
template <>
char* toString(const Appearance& appearance)
{
    return qstrdup(QJsonDocument(appearance.toJson()).toJson(QJsonDocument::Compact).constData());
}
} // namespace QTest

namespace {

// NaN is unequal to itself, so it belongs in input records and not in expected ones.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Takes the record by value and returns the changed copy, so calls do not affect one another. The
// default argument is evaluated anew at each call that omits it.
Appearance edited(const Edit& edit, Appearance a = Appearance::blank())
{
    edit(a);
    return a;
}

// A record with every optional field set, each to a value sanitized() keeps.
Appearance full()
{
    // When a field is added to the record, set it here as well as in the key lists below;
    // encodingOmitsAbsentOptionals() compares this record's keys with those lists.
    Appearance a;
    a.themeID = 33;
    a.enabled = true;
    a.compositionBaseThemeID = 21;
    // Two distinct live ids, fewer than the limit of four, so sanitized() drops neither and keeps
    // their order.
    a.compositionLayerThemeIDs = QList<int>{60, 57};
    // The numbers lie inside the ranges the sanitizing rows establish, for example scale 1.2
    // within 0.7 to 1.4 and top spacing -12.5 within -40 to 60. A value outside would break the
    // row that expects this record to come back unchanged.
    a.scale = 1.2;
    a.reach = 0.8;
    a.artworkTopSpacing = -12.5;
    a.artworkClipToEdges = false;
    a.artworkAttachment = Attachment::OriginalFit;
    a.intensity = 0.35;
    a.motion = false;
    a.accent = 4;
    a.autoAdapt = false;
    a.liveGain = 1.75;
    a.liveBrightness = 0.5;
    a.liveDemo = true;
    a.liveMulticolor = false;
    a.lampEnabled = true;
    a.focusMinutes = 50;
    a.taskMinutes = 12;
    a.virtualDurev = true;
    a.virtualDurevHidden = false;
    a.simulatedWidth = 200;
    a.simulatedHeight = 38;
    return a;
}

// Goes through bytes instead of handing the object straight back, so number formatting and parsing
// are part of what the round trip tests. If the text does not parse, the result is an empty
// object, which then fails to decode because the required keys are gone.
QJsonObject roundTripThroughText(const QJsonObject& json)
{
    const QByteArray text = QJsonDocument(json).toJson();
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(text, &error);
    // The warning shows the offending text; the later decoding error would name just a key.
    if (error.error != QJsonParseError::NoError)
        qWarning("unparseable JSON written: %s", text.constData());
    return parsed.object();
}

// Decoding fails when one of these is missing or null. They are also exactly what a blank record
// writes.
const QStringList requiredKeys = {"themeID", "enabled", "scale", "reach", "intensity", "motion", "accent", "autoAdapt"};
// Missing and null both read as absent for these. Adding a key here gives it a decoding row
// without further code, but full() must then set it, or the key comparison fails.
const QStringList optionalKeys = {"compositionBaseThemeID", "compositionLayerThemeIDs", "artworkTopSpacing",
                                  "artworkClipToEdges", "artworkAttachment", "liveGain", "liveBrightness", "liveDemo",
                                  "liveMulticolor", "lampEnabled", "focusMinutes", "taskMinutes", "virtualDurev",
                                  "virtualDurevHidden", "simulatedWidth", "simulatedHeight"};

} // namespace

// Qt Test finds the private slots through the meta-object and pairs each test with the slot of the
// same name ending in _data. The test body runs once per row, and QFETCH reads that row's columns
// by name and exact type.
class AppearanceTest : public QObject {
    Q_OBJECT

private slots:
    void sanitizes_data();
    void sanitizes();
    // Shares the rows of sanitizes(), so a new repair case is checked for idempotence as well. The
    // expected column goes unread there.
    void sanitizedIsIdempotent_data() { sanitizes_data(); }
    void sanitizedIsIdempotent();
    void sanitizedKeepsSwitches();

    void baseThemeID_data();
    void baseThemeID();
    void layerThemeIDs_data();
    void layerThemeIDs();
    void repairedReadings_data();
    void repairedReadings();
    void clipToEdgesFollowsDesign_data();
    void clipToEdgesFollowsDesign();

    void blankAppearance();
    void preferred_data();
    void preferred();
    void defaultAttachment_data();
    void defaultAttachment();
    void attachmentRawValues();
    void designTables();

    void jsonRoundTrip_data();
    void jsonRoundTrip();
    void encodingOmitsAbsentOptionals();
    void encodingNeverWritesNonFiniteNumbers();
    void decodingReadsMissingAndNullAsAbsent_data();
    void decodingReadsMissingAndNullAsAbsent();
    void decodingFails_data();
    void decodingFails();
};

// Rows give a record and what sanitized() must make of it. Between them they fix each range, the
// replacement for a non-finite number and the treatment of unknown ids.
void AppearanceTest::sanitizes_data()
{
    QTest::addColumn<Appearance>("input");
    QTest::addColumn<Appearance>("expected");

    // Both edits start from their own blank record, so the expected edit has to name just the
    // fields that end up different from blank().
    auto row = [](const char* name, const Edit& input, const Edit& expected) {
        QTest::newRow(name) << edited(input) << edited(expected);
    };
    // For records that must come through untouched: the one edit builds both input and
    // expectation.
    auto same = [](const char* name, const Edit& input) {
        QTest::newRow(name) << edited(input) << edited(input);
    };

    same("blank is already clean", [](Appearance&) {});
    QTest::newRow("full record is already clean") << full() << full();
    // Replacing the design also switches the record off, so an unknown id cannot turn into an
    // enabled design 1. Together with the next rows this puts the known ids between 1 and 78.
    row("unknown design 0 falls back to 1, disabled",
        [](Appearance& a) { a.themeID = 0; a.enabled = true; },
        [](Appearance& a) { a.themeID = 1; a.enabled = false; });
    row("design past the catalog", [](Appearance& a) { a.themeID = 79; a.enabled = true; },
        [](Appearance& a) { a.themeID = 1; a.enabled = false; });
    same("known design keeps enabled", [](Appearance& a) { a.themeID = 78; a.enabled = true; });

    // A base must be a known design that is not live; 60 is live. The repair writes 0 and not an
    // absent value, because absent would let the design itself act as the base again.
    row("live base becomes no base", [](Appearance& a) { a.compositionBaseThemeID = 60; },
        [](Appearance& a) { a.compositionBaseThemeID = 0; });
    row("unknown base becomes no base", [](Appearance& a) { a.compositionBaseThemeID = 99; },
        [](Appearance& a) { a.compositionBaseThemeID = 0; });
    row("negative base becomes no base", [](Appearance& a) { a.compositionBaseThemeID = -4; },
        [](Appearance& a) { a.compositionBaseThemeID = 0; });
    same("no base stays", [](Appearance& a) { a.compositionBaseThemeID = 0; });
    same("silhouette base stays", [](Appearance& a) { a.compositionBaseThemeID = 33; });

    // Traced: 60 is kept, the second 60 is a repeat, 5 is not live, 99 is unknown, then 57, 61 and
    // 62 fill the four places and 63 is cut. Cutting to four first would leave 60 alone.
    row("layers filtered before the limit of four",
        [](Appearance& a) { a.compositionLayerThemeIDs = QList<int>{60, 60, 5, 99, 57, 61, 62, 63}; },
        [](Appearance& a) { a.compositionLayerThemeIDs = QList<int>{60, 57, 61, 62}; });
    // An empty list says there are no layers, while an absent one falls back to the design.
    // Turning one into the other would change what is shown.
    row("layers without a live id become empty, not absent",
        [](Appearance& a) { a.compositionLayerThemeIDs = QList<int>{1, 0, -3}; },
        [](Appearance& a) { a.compositionLayerThemeIDs = QList<int>{}; });
    same("absent layers stay absent for a live design", [](Appearance& a) { a.themeID = 66; });

    // A finite value is clamped to the nearest bound, here 1.4. The other bound, 0.7, is in the
    // next row.
    row("scale above range", [](Appearance& a) { a.scale = 2.0; }, [](Appearance& a) { a.scale = 1.4; });
    row("scale below range", [](Appearance& a) { a.scale = 0.1; }, [](Appearance& a) { a.scale = 0.7; });
    // A value that is not finite has no nearest bound, so it becomes the field's default instead.
    row("scale not a number", [](Appearance& a) { a.scale = notANumber; }, [](Appearance& a) { a.scale = 1; });
    row("scale minus infinity is a stand-in, not the lower bound", [](Appearance& a) { a.scale = -infinity; },
        [](Appearance& a) { a.scale = 1; });
    row("reach below range", [](Appearance& a) { a.reach = 0.1; }, [](Appearance& a) { a.reach = 0.5; });
    row("reach above range", [](Appearance& a) { a.reach = 3; }, [](Appearance& a) { a.reach = 1.5; });
    row("reach infinite", [](Appearance& a) { a.reach = infinity; }, [](Appearance& a) { a.reach = 1; });
    // The optional stays present after the repair: the result is an explicit 0, not an absent
    // spacing.
    row("top spacing not a number", [](Appearance& a) { a.artworkTopSpacing = notANumber; },
        [](Appearance& a) { a.artworkTopSpacing = 0; });
    row("top spacing above range", [](Appearance& a) { a.artworkTopSpacing = 100; },
        [](Appearance& a) { a.artworkTopSpacing = 60; });
    row("top spacing below range", [](Appearance& a) { a.artworkTopSpacing = -100; },
        [](Appearance& a) { a.artworkTopSpacing = -40; });
    row("intensity below range", [](Appearance& a) { a.intensity = -3; }, [](Appearance& a) { a.intensity = 0; });
    // The fallback here is 0.7, the blank record's intensity, and not the upper bound of 1 that
    // clamping infinity would give.
    row("intensity infinite", [](Appearance& a) { a.intensity = infinity; }, [](Appearance& a) { a.intensity = 0.7; });
    // An accent is an index from 0 to 4, so an invalid one goes back to the first colour. Clamping
    // 5 to 4 would pick an arbitrary colour.
    row("accent past the five colours", [](Appearance& a) { a.accent = 5; }, [](Appearance& a) { a.accent = 0; });
    row("negative accent", [](Appearance& a) { a.accent = -1; }, [](Appearance& a) { a.accent = 0; });
    same("last accent stays", [](Appearance& a) { a.accent = 4; });
    row("gain above range", [](Appearance& a) { a.liveGain = 9; }, [](Appearance& a) { a.liveGain = 2.5; });
    row("gain not a number", [](Appearance& a) { a.liveGain = notANumber; }, [](Appearance& a) { a.liveGain = 1; });
    row("brightness below range", [](Appearance& a) { a.liveBrightness = 0; },
        [](Appearance& a) { a.liveBrightness = 0.1; });
    // The fallback of 0.75 differs from the lower bound of 0.1, so this row can tell a fallback
    // from a clamp.
    row("brightness not a number", [](Appearance& a) { a.liveBrightness = notANumber; },
        [](Appearance& a) { a.liveBrightness = 0.75; });
    row("focus minutes below range", [](Appearance& a) { a.focusMinutes = 0; },
        [](Appearance& a) { a.focusMinutes = 1; });
    // Focus time falls back to 25 and task time to 5, so the two fields cannot share one default.
    row("focus minutes not a number", [](Appearance& a) { a.focusMinutes = notANumber; },
        [](Appearance& a) { a.focusMinutes = 25; });
    row("task minutes above range", [](Appearance& a) { a.taskMinutes = 500; },
        [](Appearance& a) { a.taskMinutes = 120; });
    row("task minutes minus infinity", [](Appearance& a) { a.taskMinutes = -infinity; },
        [](Appearance& a) { a.taskMinutes = 5; });
    // Width falls back to 185 and height to 32; their tested bounds are 300 at the top for width
    // and 12 at the bottom for height.
    row("virtual width not a number", [](Appearance& a) { a.simulatedWidth = notANumber; },
        [](Appearance& a) { a.simulatedWidth = 185; });
    row("virtual width above range", [](Appearance& a) { a.simulatedWidth = 500; },
        [](Appearance& a) { a.simulatedWidth = 300; });
    row("virtual height below range", [](Appearance& a) { a.simulatedHeight = 5; },
        [](Appearance& a) { a.simulatedHeight = 12; });
    row("virtual height not a number", [](Appearance& a) { a.simulatedHeight = notANumber; },
        [](Appearance& a) { a.simulatedHeight = 32; });
    // Repairs must not depend on one another, so many faults are put in one record.
    row("every fault at once",
        [](Appearance& a) {
            a.themeID = -7;
            a.enabled = true;
            a.compositionBaseThemeID = 72;
            // Traced: 72 is kept, 1 is not live, the second 72 is a repeat, then 71, 70 and 69
            // complete the four and 68 is cut.
            a.compositionLayerThemeIDs = QList<int>{72, 1, 72, 71, 70, 69, 68};
            a.scale = infinity;
            a.reach = notANumber;
            a.intensity = 2;
            a.accent = INT_MAX;
            a.liveGain = 0;
        },
        [](Appearance& a) {
            // Scale, reach, accent and the switch are not named because their repaired values, 1,
            // 1, 0 and off, are those of the blank record.
            a.themeID = 1;
            a.compositionBaseThemeID = 0;
            a.compositionLayerThemeIDs = QList<int>{72, 71, 70, 69};
            a.intensity = 1;
            a.liveGain = 0.25;
        });
}

// Compares the whole record, so a repair that disturbs a neighbouring field fails as well.
void AppearanceTest::sanitizes()
{
    QFETCH(Appearance, input);
    QFETCH(Appearance, expected);
    QCOMPARE(input.sanitized(), expected);
}

// Repairing twice must give the same as repairing once. A fallback outside its own range, or a
// filter that lets something through for the second pass, would show up here.
void AppearanceTest::sanitizedIsIdempotent()
{
    QFETCH(Appearance, input);
    const Appearance once = input.sanitized();
    QCOMPARE(once.sanitized(), once);
}

void AppearanceTest::sanitizedKeepsSwitches()
{
    // The switches are copied as they are, including on a record whose design
    // had to be replaced.
    Appearance a = full();
    // An unknown id makes sanitized() replace the design. The enabled flag is left out of the
    // comparisons below because that replacement turns it off.
    a.themeID = 500;
    const Appearance clean = a.sanitized();
    QCOMPARE(clean.artworkClipToEdges, a.artworkClipToEdges);
    QCOMPARE(clean.artworkAttachment, a.artworkAttachment);
    QCOMPARE(clean.motion, a.motion);
    QCOMPARE(clean.autoAdapt, a.autoAdapt);
    QCOMPARE(clean.liveDemo, a.liveDemo);
    QCOMPARE(clean.liveMulticolor, a.liveMulticolor);
    QCOMPARE(clean.lampEnabled, a.lampEnabled);
    QCOMPARE(clean.virtualDurev, a.virtualDurev);
    QCOMPARE(clean.virtualDurevHidden, a.virtualDurevHidden);
}

// Covers how the base is chosen: an explicit valid base, else the design itself if it is not live,
// else none. The last column repeats the question after sanitized(), which may change the design.
void AppearanceTest::baseThemeID_data()
{
    QTest::addColumn<int>("themeID");
    QTest::addColumn<std::optional<int>>("compositionBase");
    QTest::addColumn<std::optional<int>>("expected");
    QTest::addColumn<std::optional<int>>("afterSanitizing");
    using Id = std::optional<int>;
    QTest::newRow("silhouette design is its own base") << 33 << Id() << Id(33) << Id(33);
    QTest::newRow("live design has no base") << 60 << Id() << Id() << Id();
    // Design 0 is unknown and gives no base, but sanitized() turns it into design 1, which is a
    // silhouette and so its own base.
    QTest::newRow("unknown design has no base, its stand-in has") << 0 << Id() << Id() << Id(1);
    QTest::newRow("explicit base wins") << 60 << Id(21) << Id(21) << Id(21);
    // An explicit 0 blocks the fallback; without that rule design 33 would be returned.
    QTest::newRow("zero means no base") << 33 << Id(0) << Id() << Id();
    // An invalid explicit base does not fall back to design 33 either. Sanitizing stores 0 for it,
    // which again reads as none, so both columns agree.
    QTest::newRow("live base is ignored") << 33 << Id(60) << Id() << Id();
    QTest::newRow("unknown base is ignored") << 33 << Id(99) << Id() << Id();
}

// Reads the unsanitized record first, since baseThemeID() has to cope with bad ids on its own.
void AppearanceTest::baseThemeID()
{
    QFETCH(int, themeID);
    QFETCH(std::optional<int>, compositionBase);
    QFETCH(std::optional<int>, expected);
    QFETCH(std::optional<int>, afterSanitizing);
    Appearance a;
    a.themeID = themeID;
    a.compositionBaseThemeID = compositionBase;
    QCOMPARE(a.baseThemeID(), expected);
    QCOMPARE(a.sanitized().baseThemeID(), afterSanitizing);
}

// Covers the choice between the explicit layer list and the design itself, which counts as a layer
// if it is live and no list is stored.
void AppearanceTest::layerThemeIDs_data()
{
    QTest::addColumn<int>("themeID");
    QTest::addColumn<std::optional<QList<int>>>("layers");
    QTest::addColumn<QList<int>>("expected");
    using Layers = std::optional<QList<int>>;
    QTest::newRow("live design is its own layer") << 66 << Layers() << QList<int>{66};
    QTest::newRow("silhouette design has no layer") << 33 << Layers() << QList<int>{};
    QTest::newRow("unknown design has no layer") << 99 << Layers() << QList<int>{};
    QTest::newRow("explicit layers replace the design") << 66 << Layers(QList<int>{57}) << QList<int>{57};
    // Design 66 would be its own layer, so an empty list has to be told apart from an absent one.
    QTest::newRow("empty layers mean none") << 66 << Layers(QList<int>{}) << QList<int>{};
    // The same list as in the sanitizing rows, but 63 survives: this reading drops repeats and ids
    // that are not live, and the limit of four belongs to sanitized().
    QTest::newRow("first occurrence wins, no length limit")
        << 1 << Layers(QList<int>{60, 60, 5, 99, 57, 61, 62, 63}) << QList<int>{60, 57, 61, 62, 63};
}

void AppearanceTest::layerThemeIDs()
{
    QFETCH(int, themeID);
    QFETCH(std::optional<QList<int>>, layers);
    QFETCH(QList<int>, expected);
    Appearance a;
    a.themeID = themeID;
    a.compositionLayerThemeIDs = layers;
    QCOMPARE(a.layerThemeIDs(), expected);
}

// One stored number is put into two fields with different ranges, -40 to 60 for the spacing and
// 0.25 to 2.5 for the gain.
void AppearanceTest::repairedReadings_data()
{
    QTest::addColumn<std::optional<double>>("stored");
    QTest::addColumn<double>("topSpacing");
    QTest::addColumn<double>("gain");
    using Stored = std::optional<double>;
    QTest::newRow("absent") << Stored() << 0.0 << 1.0;
    QTest::newRow("not a number") << Stored(notANumber) << 0.0 << 1.0;
    QTest::newRow("infinite") << Stored(infinity) << 0.0 << 1.0;
    // Both readings must pass the number through unchanged, so it has to lie where the two ranges
    // overlap.
    QTest::newRow("in both ranges") << Stored(2.0) << 2.0 << 2.0;
    // The same -90 is clamped to a different lower bound in each field: -40 for the spacing, 0.25
    // for the gain.
    QTest::newRow("below both ranges") << Stored(-90.0) << -40.0 << 0.25;
    QTest::newRow("above both ranges") << Stored(90.0) << 60.0 << 2.5;
}

// The final check concerns presence: a stored NaN is still a stored value after sanitizing, and an
// absent one is not filled in.
void AppearanceTest::repairedReadings()
{
    QFETCH(std::optional<double>, stored);
    QFETCH(double, topSpacing);
    QFETCH(double, gain);
    Appearance a;
    a.artworkTopSpacing = stored;
    a.liveGain = stored;
    QCOMPARE(a.topSpacing(), topSpacing);
    QCOMPARE(a.gain(), gain);
    // The readings repair; the record itself is left for sanitized().
    QCOMPARE(a.sanitized().liveGain.has_value(), stored.has_value());
}

// A stored choice wins in both directions; with none stored, the answer depends on whether the
// design is in the edge-clipped list. Designs 6 and 49 are in it and 44 is not.
void AppearanceTest::clipToEdgesFollowsDesign_data()
{
    QTest::addColumn<int>("themeID");
    QTest::addColumn<std::optional<bool>>("stored");
    QTest::addColumn<bool>("expected");
    QTest::newRow("edge-clipped ink by default") << 6 << std::optional<bool>() << true;
    QTest::newRow("wave by default") << 49 << std::optional<bool>() << true;
    QTest::newRow("haircut not clipped by default") << 44 << std::optional<bool>() << false;
    QTest::newRow("explicit off wins") << 6 << std::optional<bool>(false) << false;
    QTest::newRow("explicit on wins") << 44 << std::optional<bool>(true) << true;
}

void AppearanceTest::clipToEdgesFollowsDesign()
{
    QFETCH(int, themeID);
    QFETCH(std::optional<bool>, stored);
    QFETCH(bool, expected);
    Appearance a;
    a.themeID = themeID;
    a.artworkClipToEdges = stored;
    QCOMPARE(a.clipToEdges(), expected);
}

// The other tests build on this record, so its values are spelled out here and not derived. A
// changed default then fails here under its own name.
void AppearanceTest::blankAppearance()
{
    const Appearance blank = Appearance::blank();
    QCOMPARE(blank.themeID, 1);
    QCOMPARE(blank.enabled, false);
    QCOMPARE(blank.scale, 1.0);
    QCOMPARE(blank.reach, 1.0);
    QCOMPARE(blank.intensity, 0.7);
    QCOMPARE(blank.motion, true);
    QCOMPARE(blank.accent, 0);
    QCOMPARE(blank.autoAdapt, true);
    // The reading gives true although the optional behind it is unset, as the key comparison below
    // shows.
    QCOMPARE(blank.multicolor(), true);
    // Every optional unset: only the required keys are written.
    QStringList keys = blank.toJson().keys();
    // The required keys are listed in another order than the object returns them, so both lists
    // are sorted before comparing.
    keys.sort();
    QStringList required = requiredKeys;
    required.sort();
    QCOMPARE(keys, required);
}

// Rows give the scale and top spacing a design starts with. Designs without an entry of their own
// get 1 and 0.
void AppearanceTest::preferred_data()
{
    QTest::addColumn<int>("themeID");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("topSpacing");
    QTest::newRow("design without spacing has 0, present") << 1 << 1.0 << 0.0;
    // The two -25 designs, 77 and 78, have no entry in the table that designTables() checks, so
    // their spacing has to come from somewhere else.
    QTest::newRow("handlebar moustache") << 77 << 1.0 << -25.0;
    QTest::newRow("imperial moustache") << 78 << 1.0 << -25.0;
    QTest::newRow("classic moustache moves up") << 34 << 1.0 << -21.0;
    QTest::newRow("flame") << 56 << 0.95 << 55.0;
    QTest::newRow("curling wave") << 47 << 0.94 << 19.0;
    QTest::newRow("wild flame") << 75 << 0.94 << 20.0;
    QTest::newRow("layered fringe") << 73 << 0.95 << 18.0;
    QTest::newRow("ember fringe") << 76 << 0.95 << 16.0;
    QTest::newRow("bedhead has no spacing entry") << 74 << 1.0 << 0.0;
    QTest::newRow("low tide") << 32 << 1.0 << 11.0;
    QTest::newRow("live style") << 60 << 1.0 << 0.0;
    // preferred() does not check the id. A caller with an unknown one gets it back and relies on
    // sanitized() to replace it.
    QTest::newRow("id outside the catalog is kept") << 500 << 1.0 << 0.0;
}

// Expected starts from the blank record, so preferred() may change just the id, the scale and the
// spacing. In particular the result is not enabled.
void AppearanceTest::preferred()
{
    QFETCH(int, themeID);
    QFETCH(double, scale);
    QFETCH(double, topSpacing);
    Appearance expected = Appearance::blank();
    expected.themeID = themeID;
    expected.scale = scale;
    expected.artworkTopSpacing = topSpacing;
    QCOMPARE(Appearance::preferred(themeID), expected);
}

// Each row lists ids that share one default attachment.
void AppearanceTest::defaultAttachment_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<Attachment>("expected");
    // Exactly these three ids are also tested as moustaches in the tables here, and they are the
    // designs tested with a negative spacing.
    QTest::newRow("moustaches keep their drawing") << QList<int>{34, 77, 78} << Attachment::OriginalFit;
    QTest::newRow("edge-clipped designs, haircut and flame hang from the notch")
        << QList<int>{32, 6, 41, 21, 53, 54, 55, 56, 45, 47, 52, 44} << Attachment::DurevEdge;
    QTest::newRow("everything else hangs from the screen top")
        << QList<int>{1, 33, 60, 73, 74, 75, 76, 0, -1, 79} << Attachment::ScreenTop;
}

void AppearanceTest::defaultAttachment()
{
    QFETCH(QList<int>, ids);
    QFETCH(Attachment, expected);
    // The message names the id because a row holds many, and the row stops at the first failure.
    for (int id : ids)
        QVERIFY2(Appearance::defaultAttachment(id) == expected, qPrintable(QString::number(id)));
}

// The raw strings are what JSON stores. Changing one would make existing records fail to decode,
// since an unknown attachment is an error and not a default.
void AppearanceTest::attachmentRawValues()
{
    QCOMPARE(Appearance::allAttachments(),
             (QList<Attachment>{Attachment::ScreenTop, Attachment::DurevEdge, Attachment::OriginalFit}));
    QCOMPARE(Appearance::rawValue(Attachment::ScreenTop), QStringLiteral("Screen top"));
    QCOMPARE(Appearance::rawValue(Attachment::DurevEdge), QStringLiteral("Durev bottom"));
    QCOMPARE(Appearance::rawValue(Attachment::OriginalFit), QStringLiteral("Original fit"));
    for (Attachment attachment : Appearance::allAttachments()) {
        QCOMPARE(Appearance::attachmentFromRawValue(Appearance::rawValue(attachment)), attachment);
        // The hash must be that of the raw string under the same seed, so an attachment hashes as
        // its stored text does.
        QCOMPARE(qHash(attachment, 3), qHash(Appearance::rawValue(attachment), 3));
    }
    // Matching is case-sensitive: the stored text is "Screen top".
    QVERIFY(!Appearance::attachmentFromRawValue(QStringLiteral("screen top")));
    QVERIFY(!Appearance::attachmentFromRawValue(QString()));
}

// Pins the two tables the defaults depend on, so that an edit to one has to be made on purpose in
// both places.
void AppearanceTest::designTables()
{
    // A list comparison takes order into account, so the single ids come first and 45 to 52 are
    // appended after them.
    QList<int> clipped = {32, 6, 41, 21, 53, 54, 55, 56};
    for (int id = 45; id <= 52; ++id)
        clipped << id;
    QCOMPARE(Appearance::edgeClippedIDs(), clipped);

    // A map compares by key and value, so the order written here does not matter. Design 44 has a
    // spacing although it is not edge-clipped, so the two tables cannot be derived from each
    // other.
    const QMap<int, double> spacing = {{32, 11}, {45, 6},  {46, 5},  {47, 19}, {48, 1},  {49, 16}, {50, 4},
                                       {51, 36}, {52, 18}, {6, 35},  {41, 35}, {21, 18}, {53, 18}, {54, 22},
                                       {55, 31}, {34, -21}, {44, 31}, {56, 55}, {73, 18}, {75, 20}, {76, 16}};
    QCOMPARE(Appearance::preferredTopSpacing(), spacing);
}

// Records that have to come back from JSON text equal to what was written, whether or not their
// values are in range.
void AppearanceTest::jsonRoundTrip_data()
{
    QTest::addColumn<Appearance>("record");
    QTest::newRow("blank") << Appearance::blank();
    QTest::newRow("preferred with spacing") << Appearance::preferred(56);
    QTest::newRow("every optional set") << full();
    // Zero and the empty list must be written out. Dropping them as if they were absent would
    // bring back the design's own base or layers.
    QTest::newRow("no base and empty layers") << edited([](Appearance& a) {
        a.compositionBaseThemeID = 0;
        a.compositionLayerThemeIDs = QList<int>{};
    });
    // Stored records are read as they are; clamping is the reader's business.
    QTest::newRow("out of range values survive") << edited([](Appearance& a) {
        a.themeID = 500;
        a.accent = -9;
        a.scale = 9;
        // The extreme int values check that ids survive being stored as JSON numbers, which are
        // doubles; the repeated 60 checks that decoding does not filter.
        a.compositionLayerThemeIDs = QList<int>{INT_MAX, INT_MIN, 60, 60};
        a.simulatedHeight = -1e300;
    });
    QTest::newRow("fractional numbers keep their precision") << edited([](Appearance& a) {
        // The sum is not exactly 0.3 in binary, so writing too few digits would give a different
        // number back.
        a.intensity = 0.1 + 0.2;
        a.liveBrightness = 1.0 / 3.0;
        a.artworkAttachment = Attachment::DurevEdge;
    });
}

void AppearanceTest::jsonRoundTrip()
{
    QFETCH(Appearance, record);
    QString error;
    const std::optional<Appearance> decoded = Appearance::fromJson(roundTripThroughText(record.toJson()), &error);
    // Checked before the value is dereferenced; on failure the row stops with the decoder's own
    // message.
    QVERIFY2(decoded, qPrintable(error));
    QCOMPARE(*decoded, record);
}

void AppearanceTest::encodingOmitsAbsentOptionals()
{
    // The full record must write exactly the required and optional keys, neither more nor fewer,
    // which also checks the two lists themselves.
    const QJsonObject json = full().toJson();
    QStringList keys = json.keys();
    keys.sort();
    QStringList all = requiredKeys + optionalKeys;
    all.sort();
    QCOMPARE(keys, all);
    QCOMPARE(json.value("artworkAttachment").toString(), QStringLiteral("Original fit"));
    QCOMPARE(json.value("compositionLayerThemeIDs").toArray(), (QJsonArray{60, 57}));

    Appearance someAbsent = full();
    someAbsent.liveGain.reset();
    someAbsent.compositionLayerThemeIDs.reset();
    const QJsonObject partial = someAbsent.toJson();
    QVERIFY(!partial.contains("liveGain"));
    QVERIFY(!partial.contains("compositionLayerThemeIDs"));
    // Two optionals were reset, so exactly two keys go away; a count catches others lost along
    // with them.
    QCOMPARE(partial.size(), json.size() - 2);
}

// JSON has no notation for NaN or infinity, and Qt writes such a number as null. For a required
// key like scale a null makes the whole record undecodable, so the encoder has to substitute a
// value first.
void AppearanceTest::encodingNeverWritesNonFiniteNumbers()
{
    Appearance a;
    a.scale = notANumber;
    a.reach = -infinity;
    a.intensity = infinity;
    a.artworkTopSpacing = notANumber;
    a.liveGain = notANumber;
    a.liveBrightness = infinity;
    a.focusMinutes = notANumber;
    a.taskMinutes = -infinity;
    a.simulatedWidth = infinity;
    a.simulatedHeight = notANumber;

    const QByteArray text = QJsonDocument(a.toJson()).toJson(QJsonDocument::Compact);
    // Searching the text for null also covers the optional fields, where a null would decode
    // quietly as absent and lose the value.
    QVERIFY2(!text.contains("null"), text.constData());
    const std::optional<Appearance> decoded = Appearance::fromJson(QJsonDocument::fromJson(text).object());
    QVERIFY2(decoded, text.constData());
    // What comes back is the stand-in sanitized() would have used.
    QCOMPARE(*decoded, a.sanitized());
}

// One row for each optional key, named after it.
void AppearanceTest::decodingReadsMissingAndNullAsAbsent_data()
{
    QTest::addColumn<QString>("key");
    for (const QString& key : optionalKeys)
        QTest::newRow(qPrintable(key)) << key;
}

void AppearanceTest::decodingReadsMissingAndNullAsAbsent()
{
    QFETCH(QString, key);
    // Starts from the full record, where the key is set, so that taking it away has a visible
    // effect.
    QJsonObject withNull = full().toJson();
    withNull.insert(key, QJsonValue::Null);
    QJsonObject missing = full().toJson();
    missing.remove(key);

    QString error;
    const std::optional<Appearance> fromNull = Appearance::fromJson(withNull, &error);
    QVERIFY2(fromNull, qPrintable(error));
    const std::optional<Appearance> fromMissing = Appearance::fromJson(missing, &error);
    QVERIFY2(fromMissing, qPrintable(error));
    QCOMPARE(*fromNull, *fromMissing);
    // Guards against a decoder that ignores the null and fills in something else, or a key that
    // full() never set. Encoding the result again must leave the key out too.
    QVERIFY(!(*fromNull == full()));
    QVERIFY(!fromNull->toJson().contains(key));
}

// Each row names one key and the bad value to put there. An undefined value stands for removing
// the key.
void AppearanceTest::decodingFails_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");  // undefined: the key is removed
    const QJsonValue removed(QJsonValue::Undefined);

    for (const QString& key : requiredKeys)
        QTest::addRow("%s missing", qPrintable(key)) << key << removed;
    for (const QString& key : requiredKeys)
        QTest::addRow("%s null", qPrintable(key)) << key << QJsonValue(QJsonValue::Null);

    QTest::newRow("integer with a fraction") << "themeID" << QJsonValue(1.5);
    QTest::newRow("integer as a string") << "themeID" << QJsonValue("3");
    QTest::newRow("integer as a Boolean") << "themeID" << QJsonValue(true);
    // This is INT_MAX plus one, and the next row INT_MIN minus one: whole numbers that a double
    // holds exactly but an int does not.
    QTest::newRow("integer past int range") << "themeID" << QJsonValue(2147483648.0);
    QTest::newRow("integer below int range") << "accent" << QJsonValue(-2147483649.0);
    QTest::newRow("huge integer") << "accent" << QJsonValue(1e300);
    // Numbers and Booleans are not converted into each other in either direction.
    QTest::newRow("Boolean as a number") << "enabled" << QJsonValue(1);
    QTest::newRow("Boolean as a string") << "motion" << QJsonValue("true");
    QTest::newRow("number as a string") << "scale" << QJsonValue("1");
    QTest::newRow("number as a Boolean") << "intensity" << QJsonValue(false);
    QTest::newRow("number as an array") << "reach" << QJsonValue(QJsonArray{1});

    // Optional means that the key may be missing or null. A value of the wrong type is still an
    // error and must not be read as absent.
    QTest::newRow("optional integer as a string") << "compositionBaseThemeID" << QJsonValue("5");
    QTest::newRow("optional integer with a fraction") << "compositionBaseThemeID" << QJsonValue(2.5);
    QTest::newRow("layers not an array") << "compositionLayerThemeIDs" << QJsonValue(60);
    QTest::newRow("layer as a string") << "compositionLayerThemeIDs" << QJsonValue(QJsonArray{60, "61"});
    QTest::newRow("layer with a fraction") << "compositionLayerThemeIDs" << QJsonValue(QJsonArray{60, 1.5});
    // A null entry inside the list is an error, although a null in place of the whole list reads
    // as absent.
    QTest::newRow("layer null") << "compositionLayerThemeIDs" << QJsonValue(QJsonArray{QJsonValue::Null});
    QTest::newRow("unknown attachment") << "artworkAttachment" << QJsonValue("screen top");
    QTest::newRow("empty attachment") << "artworkAttachment" << QJsonValue("");
    QTest::newRow("attachment as a number") << "artworkAttachment" << QJsonValue(0);
    QTest::newRow("optional number as a string") << "liveGain" << QJsonValue("1");
    QTest::newRow("optional number as a Boolean") << "simulatedWidth" << QJsonValue(true);
    QTest::newRow("optional Boolean as a number") << "liveDemo" << QJsonValue(1);
    QTest::newRow("optional Boolean as a string") << "artworkClipToEdges" << QJsonValue("yes");
    QTest::newRow("optional Boolean as an object") << "virtualDurevHidden" << QJsonValue(QJsonObject{});
}

// Puts a single fault into the full record and expects decoding to fail with a message that names
// the key.
void AppearanceTest::decodingFails()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QJsonObject json = full().toJson();
    if (value.isUndefined())
        json.remove(key);
    else
        json.insert(key, value);

    QString error;
    QVERIFY(!Appearance::fromJson(json, &error));
    // Without the name, a row could pass because decoding failed over something unrelated. Faults
    // inside the layer list must name the list's key as well.
    QVERIFY2(error.contains(key), qPrintable(error));
    QVERIFY(!Appearance::fromJson(json));  // without an error out-parameter too

    // The same record with the key set right decodes, so the row tests one fault.
    QVERIFY(Appearance::fromJson(full().toJson()));
}

// The tests need no application object, so the appless main is enough. Because the Q_OBJECT class
// is declared in a source file, its generated moc code has to be included at the end.
QTEST_APPLESS_MAIN(AppearanceTest)
#include "AppearanceTest.moc"
