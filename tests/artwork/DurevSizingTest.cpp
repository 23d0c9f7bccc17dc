/*
 * Checks the sizing values and the arithmetic that turns them into a notch on a display. A profile
 * is first clamped by sanitized, is written and read as JSON by toJson and fromJson, and is
 * finally turned into an outline and an artwork rectangle by DurevSizingEngine::resolve. The tests
 * start from tunedProfile, from the default profile or from a preset, and mostly change one value
 * at a time, so that a failure points to one field.
 */
#include "DurevSizing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cmath>

// Qt Test can store these two types in data columns once the meta-type system knows them.
Q_DECLARE_METATYPE(DurevDisplaySizingProfile)
Q_DECLARE_METATYPE(std::optional<QSizeF>)

namespace {

using NumberField = double DurevDisplaySizingProfile::*;

// Lets a data row name a field as text and the test then read or write it through a member
// pointer. An unknown name gives a null pointer, which must not be applied to a profile.
NumberField numberField(const QString& name)
{
    static const QHash<QString, NumberField> fields {
        {QStringLiteral("virtualWidth"), &DurevDisplaySizingProfile::virtualWidth},
        {QStringLiteral("virtualHeight"), &DurevDisplaySizingProfile::virtualHeight},
        {QStringLiteral("artworkScale"), &DurevDisplaySizingProfile::artworkScale},
        {QStringLiteral("sideInset"), &DurevDisplaySizingProfile::sideInset},
        {QStringLiteral("topInset"), &DurevDisplaySizingProfile::topInset},
        {QStringLiteral("bottomInset"), &DurevDisplaySizingProfile::bottomInset},
        {QStringLiteral("horizontalOffset"), &DurevDisplaySizingProfile::horizontalOffset},
        {QStringLiteral("verticalOffset"), &DurevDisplaySizingProfile::verticalOffset},
    };
    return fields.value(name);
}

// Serves two tests: the keys a written profile must have, no more and no fewer, and the keys whose
// absence must make decoding fail.
const QStringList profileKeys {
    QStringLiteral("formatVersion"), QStringLiteral("preset"),           QStringLiteral("virtualWidth"),
    QStringLiteral("virtualHeight"), QStringLiteral("artworkScale"),     QStringLiteral("sideInset"),
    QStringLiteral("topInset"),      QStringLiteral("bottomInset"),      QStringLiteral("horizontalOffset"),
    QStringLiteral("verticalOffset"),
};

// Every field away from its default, so a field lost or swapped shows.
DurevDisplaySizingProfile tunedProfile()
{
    // Apart from the version, the values lie within the permitted ranges, so sanitized leaves them
    // alone. The clamping test relies on this when it compares the fields it did not touch.
    DurevDisplaySizingProfile p;
    p.formatVersion = 3;
    p.preset = DurevSizingPreset::Custom;
    p.virtualWidth = 220.5;
    p.virtualHeight = 38;
    p.artworkScale = 0.93;
    p.sideInset = 4.25;
    p.topInset = 1;
    p.bottomInset = 2.5;
    p.horizontalOffset = -3.5;
    p.verticalOffset = 7;
    return p;
}

// The result can be unwrapped without a check because the tuned numbers are all finite, and toJson
// refuses only numbers that are not.
QJsonObject validProfileJson()
{
    return *tunedProfile().toJson();
}

DurevDisplayDescriptor builtInDisplay()
{
    DurevDisplayDescriptor d;
    d.id = QStringLiteral("37D8832A-2D66-02CA-B9F7-8F30A301B230");
    d.name = QStringLiteral("Built-in Display");
    d.frameSize = QSizeF(1512, 982);
    d.backingScale = 2;
    // The test for resolve overwrites this with the cutout of each row; the other details stay
    // fixed.
    d.detectedCutoutSize = QSizeF(212, 38);
    d.menuBarHeight = 38;
    d.builtIn = true;
    d.mirrored = false;
    return d;
}

// Works on its own copy of the object. An undefined value stands for removing the key, so one
// column can describe both a wrong entry and a missing one.
QJsonObject replaced(QJsonObject json, const QString& key, const QJsonValue& value)
{
    if (value.isUndefined())
        json.remove(key);
    else
        json.insert(key, value);
    return json;
}

// Compares position and size separately, so an error in the width is not hidden by an opposite one
// in x. Anything that is not a number makes the result false.
bool rectNear(const QRectF& a, const QRectF& b, double tolerance)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance
        && std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}

QString describe(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

DurevDisplaySizingProfile withPreset(DurevSizingPreset preset)
{
    DurevDisplaySizingProfile p;
    // Custom has no values, so unwrapping throws for it; this helper is meant for the other
    // presets. The size and offsets stay at their defaults.
    const DurevSizingPresetValues v = durevSizingPresetValues(preset).value();
    p.preset = preset;
    p.artworkScale = v.artworkScale;
    p.sideInset = v.sideInset;
    p.topInset = v.topInset;
    p.bottomInset = v.bottomInset;
    return p;
}

} // namespace

class DurevSizingTest : public QObject {
    Q_OBJECT
private slots:
    void presetsKeepTheirRawValuesAndOrder();

    void sanitizedClampsEachNumber_data();
    void sanitizedClampsEachNumber();
    void sanitizedSetsFormatVersionAndKeepsPreset();

    void profileSurvivesJson();
    void profileWithNonFiniteNumberIsNotWritten_data();
    void profileWithNonFiniteNumberIsNotWritten();
    void profileDecodingFails_data();
    void profileDecodingFails();
    void profileDecodingAccepts_data();
    void profileDecodingAccepts();


    void resolve_data();
    void resolve();
};

void DurevSizingTest::presetsKeepTheirRawValuesAndOrder()
{
    const QStringList raw {QStringLiteral("edgeToEdge"), QStringLiteral("balanced"), QStringLiteral("compact"),
                           QStringLiteral("custom")};
    // Comparing the sizes first keeps the loop below within both lists.
    QCOMPARE(int(allDurevSizingPresets.size()), raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        // The texts are what profiles store, so changing one would make saved profiles unreadable.
        // Both directions are checked, and the lookup is exact: a different case or an empty text
        // finds nothing.
        QCOMPARE(rawValue(allDurevSizingPresets[i]), raw[i]);
        QCOMPARE(durevSizingPresetFromRawValue(raw[i]), std::optional(allDurevSizingPresets[i]));
    }
    QVERIFY(!durevSizingPresetFromRawValue(QStringLiteral("wide")));
    QVERIFY(!durevSizingPresetFromRawValue(QStringLiteral("EdgeToEdge")));
    QVERIFY(!durevSizingPresetFromRawValue(QString()));
    // Custom stands for values tuned one by one, so applying it writes nothing.
    QVERIFY(!durevSizingPresetValues(DurevSizingPreset::Custom));
}

// Finite values outside the range move to the nearest limit, so a width of 1000 becomes 360 and
// one of 10 becomes 80. Values that are not finite go back to the default and not to a limit: an
// infinite height gives 32 and not 64, and a scale of minus infinity gives 1 and not 0.8.
void DurevSizingTest::sanitizedClampsEachNumber_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("virtualWidth above range") << "virtualWidth" << 1000.0 << 360.0;
    QTest::newRow("virtualWidth below range") << "virtualWidth" << 10.0 << 80.0;
    QTest::newRow("virtualWidth not a number") << "virtualWidth" << qQNaN() << 185.0;
    QTest::newRow("virtualWidth in range") << "virtualWidth" << 212.0 << 212.0;
    QTest::newRow("virtualHeight infinite") << "virtualHeight" << qInf() << 32.0;
    QTest::newRow("virtualHeight above range") << "virtualHeight" << 100.0 << 64.0;
    QTest::newRow("virtualHeight below range") << "virtualHeight" << 5.0 << 12.0;
    QTest::newRow("artworkScale below range") << "artworkScale" << 0.5 << 0.8;
    QTest::newRow("artworkScale above range") << "artworkScale" << 1.5 << 1.0;
    QTest::newRow("artworkScale minus infinity") << "artworkScale" << -qInf() << 1.0;
    QTest::newRow("sideInset negative") << "sideInset" << -3.0 << 0.0;
    QTest::newRow("sideInset above range") << "sideInset" << 30.0 << 24.0;
    QTest::newRow("topInset above range") << "topInset" << 20.0 << 12.0;
    QTest::newRow("topInset not a number") << "topInset" << qQNaN() << 0.0;
    QTest::newRow("bottomInset above range") << "bottomInset" << 20.0 << 16.0;
    QTest::newRow("bottomInset negative") << "bottomInset" << -1.0 << 0.0;
    QTest::newRow("horizontalOffset below range") << "horizontalOffset" << -20.0 << -12.0;
    QTest::newRow("horizontalOffset above range") << "horizontalOffset" << 20.0 << 12.0;
    QTest::newRow("verticalOffset below range") << "verticalOffset" << -20.0 << -6.0;
    QTest::newRow("verticalOffset above range") << "verticalOffset" << 20.0 << 12.0;
    QTest::newRow("verticalOffset not a number") << "verticalOffset" << qQNaN() << 0.0;
    QTest::newRow("verticalOffset in range") << "verticalOffset" << -5.5 << -5.5;
}

void DurevSizingTest::sanitizedClampsEachNumber()
{
    QFETCH(QString, field);
    QFETCH(double, value);
    QFETCH(double, expected);
    const NumberField member = numberField(field);
    // Stops at a misspelt field name in a row before the null pointer is used.
    QVERIFY(member);

    DurevDisplaySizingProfile profile = tunedProfile();
    profile.*member = value;
    const DurevDisplaySizingProfile clean = profile.sanitized();
    QCOMPARE(clean.*member, expected);

    // Only that field changes (the tuned values are all in range).
    DurevDisplaySizingProfile others = tunedProfile().sanitized();
    // Gives the comparison profile the expected number in the same field. The two then agree as a
    // whole only if nothing else was altered.
    others.*member = expected;
    QCOMPARE(clean, others);

    // Cleaning a clean profile must change nothing, so it does no harm to apply it again at each
    // stage.
    QCOMPARE(clean.sanitized(), clean);
}

// Spoils all the numbers at once, unlike the rows above. The huge but finite values have to be
// clamped, while those that are not finite are replaced. The version becomes 1 whatever it was,
// and the preset stays even though the numbers no longer match it.
void DurevSizingTest::sanitizedSetsFormatVersionAndKeepsPreset()
{
    DurevDisplaySizingProfile wild;
    wild.formatVersion = -7;
    wild.preset = DurevSizingPreset::Compact;
    wild.virtualWidth = qQNaN();
    wild.virtualHeight = -qInf();
    wild.artworkScale = 0;
    wild.sideInset = 1e300;
    wild.topInset = -1e300;
    wild.bottomInset = qInf();
    wild.horizontalOffset = qQNaN();
    wild.verticalOffset = 13;

    const DurevDisplaySizingProfile clean = wild.sanitized();
    QCOMPARE(clean.formatVersion, 1);
    QCOMPARE(clean.preset, DurevSizingPreset::Compact);
    QCOMPARE(clean.sanitized(), clean);
    // The defaults themselves have to lie within the ranges, since they replace values that are
    // not finite.
    QCOMPARE(DurevDisplaySizingProfile().sanitized(), DurevDisplaySizingProfile());
}

void DurevSizingTest::profileSurvivesJson()
{
    const DurevDisplaySizingProfile profile = tunedProfile();
    const std::optional<QJsonObject> json = profile.toJson();
    QVERIFY(json);

    QStringList keys = json->keys();
    QStringList expectedKeys = profileKeys;
    // Both lists are sorted because the order of keys does not matter here, while the list above
    // is in reading order.
    keys.sort();
    expectedKeys.sort();
    QCOMPARE(keys, expectedKeys);
    QCOMPARE(json->value(QStringLiteral("preset")).toString(), QStringLiteral("custom"));

    // Through the text form, as the store keeps it.
    const QByteArray text = QJsonDocument(*json).toJson(QJsonDocument::Compact);
    const QJsonObject reread = QJsonDocument::fromJson(text).object();
    QString error;
    const auto decoded = DurevDisplaySizingProfile::fromJson(reread, &error);
    QVERIFY2(decoded, qPrintable(error));
    QCOMPARE(*decoded, profile);

    // The tuned profile covers custom alone, so this takes each preset through JSON once.
    for (DurevSizingPreset preset : allDurevSizingPresets) {
        DurevDisplaySizingProfile p;
        p.preset = preset;
        QCOMPARE(DurevDisplaySizingProfile::fromJson(*p.toJson()), std::optional(p));
    }
}

// JSON has no notation for infinity or for a value that is not a number. toJson therefore has to
// give up and name the field instead of writing something that could not be read back.
void DurevSizingTest::profileWithNonFiniteNumberIsNotWritten_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("value");
    QTest::newRow("virtualWidth not a number") << "virtualWidth" << qQNaN();
    QTest::newRow("artworkScale infinite") << "artworkScale" << qInf();
    QTest::newRow("verticalOffset minus infinity") << "verticalOffset" << -qInf();
}

void DurevSizingTest::profileWithNonFiniteNumberIsNotWritten()
{
    QFETCH(QString, field);
    QFETCH(double, value);
    DurevDisplaySizingProfile profile;
    profile.*numberField(field) = value;
    QString error;
    QVERIFY(!profile.toJson(&error));
    QVERIFY2(error.contains(field), qPrintable(error));
}

void DurevSizingTest::profileDecodingFails_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value"); // undefined removes the key
    // Adds one row for each key, so no key may quietly fall back to its default when it is absent.
    for (const QString& key : profileKeys)
        QTest::addRow("missing %s", qPrintable(key)) << key << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("unknown preset") << "preset" << QJsonValue("wide");
    QTest::newRow("preset in the wrong case") << "preset" << QJsonValue("Balanced");
    QTest::newRow("preset as a number") << "preset" << QJsonValue(1);
    QTest::newRow("preset null") << "preset" << QJsonValue(QJsonValue::Null);
    // The version has to be a whole number that fits a 32-bit integer. 1.5 has a fraction, and
    // 1e12 is far above 2147483647.
    QTest::newRow("formatVersion with a fraction") << "formatVersion" << QJsonValue(1.5);
    QTest::newRow("formatVersion as text") << "formatVersion" << QJsonValue("1");
    QTest::newRow("formatVersion beyond Int") << "formatVersion" << QJsonValue(1e12);
    QTest::newRow("formatVersion true") << "formatVersion" << QJsonValue(true);
    QTest::newRow("virtualWidth as text") << "virtualWidth" << QJsonValue("185");
    QTest::newRow("virtualHeight null") << "virtualHeight" << QJsonValue(QJsonValue::Null);
    QTest::newRow("artworkScale Boolean") << "artworkScale" << QJsonValue(false);
    QTest::newRow("sideInset array") << "sideInset" << QJsonValue(QJsonArray {2});
    QTest::newRow("horizontalOffset object") << "horizontalOffset" << QJsonValue(QJsonObject {{"x", 1}});
    // JSON text cannot contain an infinity, so this value reaches the decoder only when it is
    // built in memory, as here.
    QTest::newRow("verticalOffset infinite") << "verticalOffset" << QJsonValue(qInf());
}

void DurevSizingTest::profileDecodingFails()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QString error;
    // Each row spoils a single key of an otherwise valid object, so the failure must come from
    // that key, and the message has to name it.
    QVERIFY(!DurevDisplaySizingProfile::fromJson(replaced(validProfileJson(), key, value), &error));
    QVERIFY2(error.contains(key), qPrintable(error));
}

void DurevSizingTest::profileDecodingAccepts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<DurevDisplaySizingProfile>("expected");

    // A default profile with one change. The text spells out the remaining defaults, so the
    // comparison also pins them: version 1, edgeToEdge and a height of 32.
    DurevDisplaySizingProfile wholeNumbers;
    wholeNumbers.virtualWidth = 200;
    QTest::newRow("whole numbers for lengths, 1.0 for the version")
        << QByteArray(R"({"formatVersion":1.0,"preset":"edgeToEdge","virtualWidth":200,"virtualHeight":32,)"
                      R"("artworkScale":1,"sideInset":0,"topInset":0,"bottomInset":0,"horizontalOffset":0,)"
                      R"("verticalOffset":0})")
        << wholeNumbers;

    // Decoding does not clamp. The width of 1000, the offset of −40 and the version 9 come through
    // unchanged, because limiting them is the task of sanitized.
    DurevDisplaySizingProfile outOfRange;
    outOfRange.formatVersion = 9;
    outOfRange.preset = DurevSizingPreset::Balanced;
    outOfRange.virtualWidth = 1000;
    outOfRange.horizontalOffset = -40;
    QTest::newRow("values out of range are read as they stand, unknown keys ignored")
        << QByteArray(R"({"formatVersion":9,"preset":"balanced","virtualWidth":1000,"virtualHeight":32,)"
                      R"("artworkScale":1,"sideInset":0,"topInset":0,"bottomInset":0,"horizontalOffset":-40,)"
                      R"("verticalOffset":0,"comment":"later versions may add keys"})")
        << outOfRange;
}

void DurevSizingTest::profileDecodingAccepts()
{
    QFETCH(QByteArray, text);
    QFETCH(DurevDisplaySizingProfile, expected);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    // Catches a slip in the row's own JSON here, before it could look like a failure to decode the
    // profile.
    QCOMPARE(parseError.error, QJsonParseError::NoError);
    QString error;
    const auto decoded = DurevDisplaySizingProfile::fromJson(doc.object(), &error);
    QVERIFY2(decoded, qPrintable(error));
    QCOMPARE(*decoded, expected);
}

// Each expected artwork rectangle follows the same steps. The shoulder radius is 6 times the
// smaller of width / 185 and height / 32. The content box is the notch less the shoulder and side
// inset on both sides and less the top and bottom insets. The artwork is that box scaled, centred
// in it, moved by the offsets and then held inside it.
void DurevSizingTest::resolve_data()
{
    QTest::addColumn<DurevDisplaySizingProfile>("profile");
    QTest::addColumn<std::optional<QSizeF>>("cutout");
    QTest::addColumn<QSizeF>("durevSize");
    QTest::addColumn<QRectF>("artworkRect");
    QTest::addColumn<double>("shoulderRadius");
    QTest::addColumn<bool>("usesHardwareCutout");

    const std::optional<QSizeF> reference = QSizeF(185, 32);
    const std::optional<QSizeF> none;

    QTest::newRow("default profile on the reference cutout")
        << DurevDisplaySizingProfile() << reference << QSizeF(185, 32) << QRectF(6, 0, 173, 32) << 6.0 << true;
    // The insets are 2 at the sides, 0 above and 1 below, so the content box starts at x = 6 + 2 =
    // 8 and measures 169 × 31. Scaled by 0.96 that is 162.24 × 29.76, and centring adds 3.38 to x
    // and 0.62 to y.
    QTest::newRow("balanced preset") << withPreset(DurevSizingPreset::Balanced) << reference << QSizeF(185, 32)
                                     << QRectF(11.38, 0.62, 162.24, 29.76) << 6.0 << true;
    // The content box here is 161 × 29, starting at (12, 1). At a scale of 0.9 the artwork is
    // 144.9 × 26.1, centred at x = 12 + 8.05 and y = 1 + 1.45.
    QTest::newRow("compact preset") << withPreset(DurevSizingPreset::Compact) << reference << QSizeF(185, 32)
                                    << QRectF(20.05, 2.45, 144.9, 26.1) << 6.0 << true;
    QTest::newRow("edge-to-edge preset") << withPreset(DurevSizingPreset::EdgeToEdge) << reference << QSizeF(185, 32)
                                         << QRectF(6, 0, 173, 32) << 6.0 << true;

    DurevDisplaySizingProfile shifted;
    shifted.artworkScale = 0.8;
    shifted.horizontalOffset = 12;
    shifted.verticalOffset = 12;
    // At a scale of 0.8 the artwork is 138.4 × 25.6 and starts centred at (23.3, 3.2). The shift
    // of 12 fits sideways and gives 35.3. Downwards it would give 15.2, but the room ends at 32 −
    // 25.6 = 6.4.
    QTest::newRow("shift down is cut to the room in the content box")
        << shifted << reference << QSizeF(185, 32) << QRectF(35.3, 6.4, 138.4, 25.6) << 6.0 << true;
    // The rows hold copies, so the same profile can be changed for the next one.
    shifted.horizontalOffset = -12;
    shifted.verticalOffset = -6;
    // To the left there is room for the whole shift, 23.3 − 12 = 11.3, while 3.2 − 6 would lie
    // above the box and is held at 0.
    QTest::newRow("shift up and left stays inside the content box")
        << shifted << reference << QSizeF(185, 32) << QRectF(11.3, 0, 138.4, 25.6) << 6.0 << true;

    DurevDisplaySizingProfile compactShifted = withPreset(DurevSizingPreset::Compact);
    compactShifted.horizontalOffset = -12;
    compactShifted.verticalOffset = -6;
    // Here the shift runs out of room both ways: 20.05 − 12 would be 8.05, but the content box
    // starts at 12, and its top is at 1.
    QTest::newRow("shift stops at the side and top insets")
        << compactShifted << reference << QSizeF(185, 32) << QRectF(12, 1, 144.9, 26.1) << 6.0 << true;
    compactShifted.horizontalOffset = 12;
    compactShifted.verticalOffset = 12;
    // The far limits are the box's end less the artwork's size: 12 + 161 − 144.9 = 28.1 and 1 + 29
    // − 26.1 = 3.9.
    QTest::newRow("shift stops at the side and bottom insets")
        << compactShifted << reference << QSizeF(185, 32) << QRectF(28.1, 3.9, 144.9, 26.1) << 6.0 << true;

    DurevDisplaySizingProfile smallest;
    smallest.virtualWidth = 80;
    smallest.virtualHeight = 12;
    smallest.sideInset = 24;
    smallest.topInset = 12;
    smallest.bottomInset = 16;
    // The height decides the radius, 6 × 12 / 32 = 2.25, so the box starts at x = 26.25 and is 80
    // − 2 × 26.25 = 27.5 wide. Its height would be 12 − 12 − 16 = −16 and is held at 0.
    QTest::newRow("insets leave a content box of height 0")
        << smallest << none << QSizeF(80, 12) << QRectF(26.25, 12, 27.5, 0) << 2.25 << false;

    DurevDisplaySizingProfile wide;
    wide.virtualWidth = 220;
    wide.virtualHeight = 38;
    // A cutout that has a zero or unusable dimension must not reach the arithmetic, so the virtual
    // size of 220 × 38 applies. There the height decides the radius, 6 × 38 / 32 = 7.125, which
    // leaves a width of 220 − 14.25 = 205.75.
    QTest::newRow("cutout of zero width counts as none")
        << wide << std::optional<QSizeF>(QSizeF(0, 32)) << QSizeF(220, 38) << QRectF(7.125, 0, 205.75, 38) << 7.125
        << false;
    QTest::newRow("cutout not a number counts as none")
        << wide << std::optional<QSizeF>(QSizeF(qQNaN(), 32)) << QSizeF(220, 38) << QRectF(7.125, 0, 205.75, 38)
        << 7.125 << false;
    QTest::newRow("no cutout: the virtual size")
        << wide << none << QSizeF(220, 38) << QRectF(7.125, 0, 205.75, 38) << 7.125 << false;

    // Width decides the radius: 6 × 212 / 185.
    const double shoulder = 6 * 212.0 / 185;
    // The cutout measured on the display wins over the virtual 220 × 38, since artwork has to fit
    // the real opening.
    QTest::newRow("a hardware cutout overrides the virtual size")
        << wide << std::optional<QSizeF>(QSizeF(212, 38)) << QSizeF(212, 38)
        << QRectF(shoulder, 0, 212 - 2 * shoulder, 38) << shoulder << true;

    DurevDisplaySizingProfile unsanitized;
    unsanitized.virtualWidth = qQNaN();
    unsanitized.virtualHeight = 1000;
    unsanitized.artworkScale = 3;
    unsanitized.sideInset = -10;
    unsanitized.verticalOffset = qInf();
    // Cleaning gives a width of 185, a height of 64, a scale of 1 and zero for the inset and the
    // offset. The doubled height does not enlarge the radius, because the width's factor of 1 is
    // the smaller one.
    QTest::newRow("the profile is sanitized first")
        << unsanitized << none << QSizeF(185, 64) << QRectF(6, 0, 173, 64) << 6.0 << false;
}

void DurevSizingTest::resolve()
{
    QFETCH(DurevDisplaySizingProfile, profile);
    QFETCH(std::optional<QSizeF>, cutout);
    QFETCH(QSizeF, durevSize);
    QFETCH(QRectF, artworkRect);
    QFETCH(double, shoulderRadius);
    QFETCH(bool, usesHardwareCutout);

    DurevDisplayDescriptor display = builtInDisplay();
    display.detectedCutoutSize = cutout;
    const ResolvedDurevSizing r = DurevSizingEngine::resolve(profile, display);

    // The notch is resolved in its own coordinates with the origin at its top left, so the outline
    // is the bare size placed at (0, 0).
    const QRectF outline(QPointF(0, 0), durevSize);
    QVERIFY2(rectNear(QRectF(QPointF(0, 0), r.durevSize), outline, 0.01), qPrintable(describe(QRectF({}, r.durevSize))));
    QVERIFY2(rectNear(r.outlineRect, outline, 0.01), qPrintable(describe(r.outlineRect)));
    // The expected coordinates are rounded to a few decimals, and the tolerance of 0.01 absorbs
    // that.
    QVERIFY2(rectNear(r.artworkRect, artworkRect, 0.01), qPrintable(describe(r.artworkRect)));
    QVERIFY2(std::abs(r.shoulderRadius - shoulderRadius) <= 0.01, qPrintable(QString::number(r.shoulderRadius)));
    QCOMPARE(r.usesHardwareCutout, usesHardwareCutout);
}

QTEST_APPLESS_MAIN(DurevSizingTest)
#include "DurevSizingTest.moc"
