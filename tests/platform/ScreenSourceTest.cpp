/*
 * Checks how screens get their ids, names, numbers and mirror flags. Most tests feed made-up
 * descriptions or rectangles straight into ScreenRules and DisplayNumbering and need no real
 * screen. The last test reads QtScreenSource, whose screens come from a configuration for Qt's
 * offscreen platform. main() has to write that configuration and set the environment before it
 * creates the application, which is why it replaces the usual QtTest macro.
 */
#include "ScreenSource.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class ScreenSourceTest : public QObject {
    Q_OBJECT
private slots:
    void displayId_data();
    void displayId();
    void edidIdIsStableAndDistinct();
    void clonedEdidsGetDistinctIds_data();
    void clonedEdidsGetDistinctIds();
    void builtInConnectors_data();
    void builtInConnectors();
    void mirroredWhenGeometriesMatch_data();
    void mirroredWhenGeometriesMatch();
    void displayName_data();
    void displayName();
    void numbersSurviveHotplugsWithoutGrowing();
    void qtScreensPrimaryFirstWithRulesApplied();
};

namespace {
// Accepts upper-case UUIDs of version 5, the name-based kind: the third group starts with 5 and
// the fourth with 8, 9, A or B.
const QRegularExpression upperUuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-5[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
}

void ScreenSourceTest::displayId_data()
{
    QTest::addColumn<QString>("connector");
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("expected");  // "uuid" for a name-based UUID
    QTest::newRow("full EDID") << "DP-1" << "Dell Inc." << "DELL U2720Q" << "ABC123" << "uuid";
    // The maker may be missing as long as there is a model beside the serial.
    QTest::newRow("serial and model only") << "DP-1" << "" << "U2720Q" << "ABC123" << "uuid";
    QTest::newRow("no serial: the connector decides") << "HDMI-A-1" << "Dell Inc." << "DELL U2720Q" << "" << "HDMI-A-1";
    QTest::newRow("blank serial counts as none") << "HDMI-A-1" << "Dell Inc." << "DELL U2720Q" << "  " << "HDMI-A-1";
    // A serial such as "0" says little by itself, so without maker and model the connector is
    // used.
    QTest::newRow("serial alone is not an identity") << "DP-2" << "" << "" << "0" << "DP-2";
    // The 3 is the display number that the test passes in for every row.
    QTest::newRow("nothing known") << "" << "" << "" << "" << "display-3";
}

void ScreenSourceTest::displayId()
{
    QFETCH(QString, connector);
    QFETCH(QString, manufacturer);
    QFETCH(QString, model);
    QFETCH(QString, serial);
    QFETCH(QString, expected);
    const QString id = ScreenRules::displayId({connector, manufacturer, model, serial, {}}, 3);
    // The rows only ask for the form of the UUID; that it is stable and distinct is tested
    // separately below.
    if (expected == QLatin1String("uuid"))
        QVERIFY2(upperUuid.match(id).hasMatch(), qPrintable(id));
    else
        QCOMPARE(id, expected);
}

void ScreenSourceTest::edidIdIsStableAndDistinct()
{
    const ScreenDescription a{QStringLiteral("DP-1"), QStringLiteral("Dell Inc."), QStringLiteral("U2720Q"), QStringLiteral("ABC123"), {}};
    ScreenDescription samePanelOtherPort = a;
    samePanelOtherPort.connector = QStringLiteral("HDMI-A-2");
    ScreenDescription spacedOut = a;
    // Extra spaces at the ends and between words must not matter: this still counts as "Dell
    // Inc.".
    spacedOut.manufacturer = QStringLiteral("  Dell   Inc. ");
    ScreenDescription otherSerial = a;
    otherSerial.serialNumber = QStringLiteral("ABC124");
    // Fields are separated, so moving text between them is another monitor.
    ScreenDescription shifted = a;
    // Maker and model joined by a mere space would give "Dell Inc. U2720Q" both here and for the
    // original, and so the same id.
    shifted.manufacturer = QStringLiteral("Dell Inc. U2720Q");
    shifted.model = QString();

    const QString id = ScreenRules::displayId(a, 1);
    // Connector and display number both differ here, so neither may enter an id built from the
    // serial.
    QCOMPARE(ScreenRules::displayId(samePanelOtherPort, 2), id);
    QCOMPARE(ScreenRules::displayId(spacedOut, 1), id);
    QVERIFY(ScreenRules::displayId(otherSerial, 1) != id);
    QVERIFY(ScreenRules::displayId(shifted, 1) != id);
    // Stored settings are keyed by it: a known input keeps its known id.
    QCOMPARE(id, ScreenRules::displayId(a, 7));
}

void ScreenSourceTest::clonedEdidsGetDistinctIds_data()
{
    QTest::addColumn<QStringList>("connectors");
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<QStringList>("suffixes");  // "" for an id left as it is
    QTest::newRow("distinct serials keep their ids") << QStringList{"DP-1", "DP-2"} << QStringList{"1", "2"} << QStringList{"", ""};
    // Both clones get a suffix, not just the second, so neither id depends on which screen is
    // listed first.
    QTest::newRow("cloned serials get the connector") << QStringList{"DP-1", "DP-2"} << QStringList{"7", "7"} << QStringList{"-DP-1", "-DP-2"};
    QTest::newRow("clones without connector get the number") << QStringList{"", ""} << QStringList{"7", "7"} << QStringList{"-1", "-2"};
    // Screens one and three share serial 7 and are told apart by connector; the one between them
    // has serial 8 and keeps its plain id.
    QTest::newRow("only the clones change") << QStringList{"DP-1", "DP-2", "DP-3"} << QStringList{"7", "8", "7"} << QStringList{"-DP-1", "", "-DP-3"};
}

void ScreenSourceTest::clonedEdidsGetDistinctIds()
{
    QFETCH(QStringList, connectors);
    QFETCH(QStringList, serials);
    QFETCH(QStringList, suffixes);
    QList<ScreenDescription> screens;
    QList<quint32> numbers;
    for (qsizetype i = 0; i < connectors.size(); ++i) {
        screens << ScreenDescription{connectors[i], QStringLiteral("Acme"), QStringLiteral("View 24"), serials[i], {}};
        // Numbers start at 1, which is where the suffixes "-1" and "-2" of the row without
        // connectors come from.
        numbers << quint32(i + 1);
    }
    const QStringList ids = ScreenRules::displayIds(screens, numbers);
    QCOMPARE(ids.size(), screens.size());
    for (qsizetype i = 0; i < ids.size(); ++i)
        QCOMPARE(ids[i], ScreenRules::displayId(screens[i], numbers[i]) + suffixes[i]);
    // A set drops duplicates, so equal sizes mean that no two ids are the same.
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
}

// Taken together, the rows ask for eDP, LVDS or DSI at the start in either case, followed by
// nothing, a digit or a dash. "eDPI" fails because a letter follows, and "DP-1" because it lacks
// the leading e.
void ScreenSourceTest::builtInConnectors_data()
{
    QTest::addColumn<QString>("connector");
    QTest::addColumn<bool>("builtIn");
    QTest::newRow("eDP-1") << "eDP-1" << true;
    QTest::newRow("eDP1 (X11 naming)") << "eDP1" << true;
    QTest::newRow("eDP-1-1 (hybrid graphics)") << "eDP-1-1" << true;
    QTest::newRow("LVDS-1") << "LVDS-1" << true;
    QTest::newRow("LVDS bare") << "LVDS" << true;
    QTest::newRow("DSI-1") << "DSI-1" << true;
    QTest::newRow("lower case") << "edp-1" << true;
    QTest::newRow("DP-1") << "DP-1" << false;
    QTest::newRow("HDMI-A-1") << "HDMI-A-1" << false;
    QTest::newRow("DisplayPort-0") << "DisplayPort-0" << false;
    QTest::newRow("prefix inside a word") << "eDPI" << false;
    QTest::newRow("XWAYLAND0") << "XWAYLAND0" << false;
    QTest::newRow("empty") << "" << false;
}

void ScreenSourceTest::builtInConnectors()
{
    QFETCH(QString, connector);
    QFETCH(bool, builtIn);
    QCOMPARE(ScreenRules::isBuiltInConnector(connector), builtIn);
}

// A screen is mirrored when another one has exactly the same rectangle. The flags answer by
// position, so in the row with three screens the first and third are true and the second is false.
void ScreenSourceTest::mirroredWhenGeometriesMatch_data()
{
    QTest::addColumn<QList<QRect>>("geometries");
    QTest::addColumn<QList<bool>>("mirrored");
    QTest::newRow("one screen") << QList<QRect>{{0, 0, 1920, 1080}} << QList<bool>{false};
    QTest::newRow("side by side") << QList<QRect>{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}} << QList<bool>{false, false};
    QTest::newRow("cloned") << QList<QRect>{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}} << QList<bool>{true, true};
    QTest::newRow("same origin, other size") << QList<QRect>{{0, 0, 1920, 1080}, {0, 0, 1280, 720}} << QList<bool>{false, false};
    QTest::newRow("two of three cloned") << QList<QRect>{{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}, {0, 0, 1920, 1080}}
                                         << QList<bool>{true, false, true};
    // Two empty rectangles compare equal, so equality alone would wrongly make these a mirror set.
    QTest::newRow("empty geometries are not a mirror set") << QList<QRect>{{}, {}} << QList<bool>{false, false};
}

void ScreenSourceTest::mirroredWhenGeometriesMatch()
{
    QFETCH(QList<QRect>, geometries);
    QFETCH(QList<bool>, mirrored);
    QCOMPARE(ScreenRules::mirroredFlags(geometries), mirrored);
}

void ScreenSourceTest::displayName_data()
{
    QTest::addColumn<QString>("connector");
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("builtIn");
    QTest::addColumn<QString>("expected");
    // A built-in panel gets the fixed name even though maker and model are known.
    QTest::newRow("built-in panel") << "eDP-1" << "BOE" << "0x0BCA" << true << "Built-in Display";
    // "DELL" counts as the maker although case and the "Inc." differ; otherwise the name would
    // read "Dell Inc. DELL U2720Q".
    QTest::newRow("model already names the maker") << "DP-1" << "Dell Inc." << "DELL U2720Q" << false << "DELL U2720Q";
    QTest::newRow("maker added to a bare model") << "DP-1" << "Acme" << "View 24" << false << "Acme View 24";
    QTest::newRow("no maker") << "DP-1" << "" << "View 24" << false << "View 24";
    // A maker without a model is not used as a name, as it would not tell two of its monitors
    // apart.
    QTest::newRow("no model: the connector") << "HDMI-A-1" << "Acme" << "" << false << "HDMI-A-1";
    QTest::newRow("nothing: the number") << "" << "" << "" << false << "Display 4";
}

void ScreenSourceTest::displayName()
{
    QFETCH(QString, connector);
    QFETCH(QString, manufacturer);
    QFETCH(QString, model);
    QFETCH(bool, builtIn);
    QFETCH(QString, expected);
    QCOMPARE(ScreenRules::displayName({connector, manufacturer, model, {}, {}}, builtIn, 4), expected);
}

// Follows one DisplayNumbering through a series of calls, each listing the screens present at that
// moment. The order matters, since every result depends on the numbers given out and released
// before it.
void ScreenSourceTest::numbersSurviveHotplugsWithoutGrowing()
{
    using Screen = DisplayNumbering::Screen;
    DisplayNumbering numbering;
    QCOMPARE(numbering.numbers({Screen{"eDP-1", 1}, Screen{"", 0xa0}}), (QList<quint32>{1, 2}));
    // A screen without a connector name comes back as a new QScreen every time.
    for (quintptr token = 0xb0; token < 0xb0 + 1000; ++token) {
        // Leaving the nameless screen out releases its number 2, which the next call gives to a
        // new token. Without that release the numbers would grow by one per round.
        QCOMPARE(numbering.numbers({Screen{"eDP-1", 1}}), QList<quint32>{1});
        QCOMPARE(numbering.numbers({Screen{"eDP-1", 1}, Screen{"", token}}), (QList<quint32>{1, 2}));
    }
    // After 1000 rounds only eDP-1 and the latest nameless screen are remembered.
    QCOMPARE(numbering.remembered(), 2);

    // Connectors keep their numbers while away; nameless screens share none.
    QCOMPARE(numbering.numbers({Screen{"HDMI-A-1", 2}, Screen{"", 0xc0}, Screen{"", 0xc1}}), (QList<quint32>{2, 3, 4}));
    // Order does not matter: token 0xc1 keeps 4, and eDP-1 returns to 1. Token 0xc0 is absent,
    // which releases 3.
    QCOMPARE(numbering.numbers({Screen{"", 0xc1}, Screen{"eDP-1", 1}, Screen{"HDMI-A-1", 2}}), (QList<quint32>{4, 1, 2}));
    // The connectors still hold 1 and 2, so the new token gets the lowest free number, 3.
    QCOMPARE(numbering.numbers({Screen{"", 0xd0}}), QList<quint32>{3});
}

void ScreenSourceTest::qtScreensPrimaryFirstWithRulesApplied()
{
    // Three screens from the offscreen configuration written in main(): an
    // external primary, a laptop panel, and a clone of the primary.
    QtScreenSource source;
    const QList<ScreenInfo> screens = source.screens();
    QCOMPARE(screens.size(), 3);

    // The configuration names no serials, so each id falls back to the connector, and the lookups
    // below can use those names.
    QCOMPARE(screens[0].id, QStringLiteral("DP-1"));
    QCOMPARE(screens[0].frame, QRectF(0, 0, 1920, 1080));
    QVERIFY(!screens[0].builtIn);
    QVERIFY(screens[0].mirrored);

    // The others come in the platform's order.
    const auto byId = [&](const QString& id) {
        // Dereferences the result unchecked, so the id must exist. The count before each use makes
        // sure of that.
        return *std::find_if(screens.begin(), screens.end(), [&](const ScreenInfo& s) { return s.id == id; });
    };
    QCOMPARE(std::count_if(screens.begin(), screens.end(), [](const ScreenInfo& s) { return s.id == QLatin1String("eDP-1"); }), 1);
    const ScreenInfo panel = byId(QStringLiteral("eDP-1"));
    QCOMPARE(panel.name, QStringLiteral("Built-in Display"));
    QVERIFY(panel.builtIn);
    QVERIFY(!panel.mirrored);
    // The frame keeps the configured 1512 by 982; the pixel ratio of 2 shows up only as the
    // backing scale.
    QCOMPARE(panel.frame, QRectF(1920, 0, 1512, 982));
    QCOMPARE(panel.backingScale, 2.0);
    QCOMPARE(panel.safeAreaTopInset, 0.0);
    QVERIFY(!panel.auxiliaryTopLeftArea);
    QVERIFY(!panel.auxiliaryTopRightArea);

    QCOMPARE(std::count_if(screens.begin(), screens.end(), [](const ScreenInfo& s) { return s.id == QLatin1String("HDMI-A-1"); }), 1);
    QVERIFY(byId(QStringLiteral("HDMI-A-1")).mirrored);

    // Numbers are unique and stay with their screen between reads.
    QSet<quint32> numbers;
    for (const ScreenInfo& s : screens) {
        QVERIFY(s.displayNumber != 0);
        numbers << s.displayNumber;
    }
    QCOMPARE(numbers.size(), 3);
    // A second read has to give equal entries in the same order, numbers included.
    QCOMPARE(source.screens(), screens);
}

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return 2;
    // The first entry becomes the primary screen. HDMI-A-1 repeats its rectangle and so forms the
    // mirror set, while eDP-1 starts at x 1920, to the right of both.
    f.write(R"({"screens": [
        {"name": "DP-1", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "eDP-1", "x": 1920, "y": 0, "width": 1512, "height": 982, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 2},
        {"name": "HDMI-A-1", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    // Writes out the buffered text; the platform plugin reads the file while the application below
    // is being constructed.
    f.close();
    // Must be set before QGuiApplication, which picks its platform plugin in the constructor.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QGuiApplication app(argc, argv);
    ScreenSourceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ScreenSourceTest.moc"
