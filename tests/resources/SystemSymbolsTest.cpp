/*
 * Checks the lookup from symbol names to code points of an icon font, and the SymbolTable object
 * that answers with a glyph when the font file loads and with a plain mark when it doesn't. The
 * mapping rows compare the static lookup first and ask the font itself only if its file exists, so
 * a machine without the font still tests the table. The remaining tests build SymbolTable on the
 * default path or on paths that don't exist. Failed paths are remembered between tables, so tests
 * that expect a warning need a path of their own.
 */
#include "SystemSymbols.h"

#include <QFileInfo>
#include <QRawFont>
#include <QRegularExpression>
#include <QTest>

class SystemSymbolsTest : public QObject {
    Q_OBJECT
private slots:
    void viewSymbolsHaveGlyphsInTheFont_data();
    void viewSymbolsHaveGlyphsInTheFont();
    void unknownNamesDrawNothing();
    void installedFontDrawsGlyphs();
    void missingFontFallsBackToPlainMarks();
};

void SystemSymbolsTest::viewSymbolsHaveGlyphsInTheFont_data()
{
    QTest::addColumn<QString>("name");
    // QTest checks the type of each value against its column. The u suffix on the literals
    // matters: a plain 0xe30c is an int and would not match uint.
    QTest::addColumn<uint>("glyph");
    QTest::newRow("display") << "display" << 0xe30cu;
    QTest::newRow("checkmark.seal.fill") << "checkmark.seal.fill" << 0xef76u;
    QTest::newRow("rectangle.dashed") << "rectangle.dashed" << 0xe3c2u;
    QTest::newRow("lock.shield") << "lock.shield" << 0xe8e8u;
    QTest::newRow("chevron.right") << "chevron.right" << 0xe5ccu;
    QTest::newRow("chevron.down") << "chevron.down" << 0xe5cfu;
    QTest::newRow("chevron.up.chevron.down") << "chevron.up.chevron.down" << 0xe5d7u;
    QTest::newRow("macbook") << "macbook" << 0xe320u;
    QTest::newRow("info.circle") << "info.circle" << 0xe88fu;
    QTest::newRow("xmark.circle.fill") << "xmark.circle.fill" << 0xe5c9u;
    QTest::newRow("battery.75percent") << "battery.75percent" << 0xe1a5u;
    QTest::newRow("waveform") << "waveform" << 0xe1b8u;
    QTest::newRow("power") << "power" << 0xe8acu;
    QTest::newRow("cursorarrow.motionlines") << "cursorarrow.motionlines" << 0xe323u;
    QTest::newRow("checkmark.circle.fill") << "checkmark.circle.fill" << 0xe86cu;
    QTest::newRow("play.rectangle.fill") << "play.rectangle.fill" << 0xe41bu;
    QTest::newRow("calendar.badge.clock") << "calendar.badge.clock" << 0xe614u;
    QTest::newRow("square.stack.3d.up.fill") << "square.stack.3d.up.fill" << 0xe53bu;
    QTest::newRow("hand.draw.fill") << "hand.draw.fill" << 0xe155u;
    QTest::newRow("bubble.left.and.bubble.right.fill") << "bubble.left.and.bubble.right.fill" << 0xe0bfu;
    QTest::newRow("ladybug") << "ladybug" << 0xe868u;
    QTest::newRow("lightbulb") << "lightbulb" << 0xe90fu;
    QTest::newRow("paintbrush") << "paintbrush" << 0xe3aeu;
    QTest::newRow("ellipsis.bubble") << "ellipsis.bubble" << 0xe5d3u;
    QTest::newRow("hand.raised.fill") << "hand.raised.fill" << 0xe925u;
    QTest::newRow("exclamationmark.triangle.fill") << "exclamationmark.triangle.fill" << 0xe002u;
    QTest::newRow("lightbulb.max") << "lightbulb.max" << 0xe0f0u;
    QTest::newRow("battery.100") << "battery.100" << 0xe1a4u;
    QTest::newRow("battery.100.bolt") << "battery.100.bolt" << 0xe1a3u;
    QTest::newRow("memorychip") << "memorychip" << 0xe322u;
    QTest::newRow("checklist") << "checklist" << 0xe6b1u;
    QTest::newRow("arrow.up.arrow.down") << "arrow.up.arrow.down" << 0xe8d5u;
    QTest::newRow("arrow.down") << "arrow.down" << 0xe5dbu;
    QTest::newRow("arrow.up") << "arrow.up" << 0xe5d8u;
    QTest::newRow("bell.badge") << "bell.badge" << 0xe7f7u;
    QTest::newRow("dot.radiowaves.left.and.right") << "dot.radiowaves.left.and.right" << 0xe1e2u;
    QTest::newRow("cloud.rain") << "cloud.rain" << 0xe798u;
}

// Each name maps to a code point the installed font really draws, and has a
// plain stand-in.
void SystemSymbolsTest::viewSymbolsHaveGlyphsInTheFont()
{
    QFETCH(QString, name);
    QFETCH(uint, glyph);
    const std::optional<char32_t> code = SystemSymbols::glyph(name);
    // QVERIFY returns from the test on failure, so the dereferences below are reached only with a
    // value.
    QVERIFY(code);
    QCOMPARE(uint(*code), glyph);
    QVERIFY(!SystemSymbols::fallback(name).isEmpty());
    // The skip comes after the mapping checks on purpose of order: a wrong code point or an empty
    // mark fails the row even where the font is absent.
    if (!QFileInfo::exists(SystemSymbols::fontPath))
        QSKIP("fonts-material-design-icons-iconfont is not installed");
    const QRawFont font(SystemSymbols::fontPath, 16);
    // A file that exists but doesn't load fails here, not as a misleading missing character below.
    QVERIFY(font.isValid());
    QVERIFY(font.supportsCharacter(*code));
}

void SystemSymbolsTest::unknownNamesDrawNothing()
{
    QVERIFY(!SystemSymbols::glyph(QStringLiteral("no.such.symbol")));
    QVERIFY(SystemSymbols::fallback(QStringLiteral("no.such.symbol")).isEmpty());
    // This path differs from the one in missingFontFallsBackToPlainMarks. Tests run in declaration
    // order, so sharing it would use up the one warning that later test waits for.
    const SymbolTable table(QStringLiteral("/nonexistent/also-missing.ttf"), nullptr);
    QVERIFY(table.text(QStringLiteral("no.such.symbol")).isEmpty());
}

void SystemSymbolsTest::installedFontDrawsGlyphs()
{
    if (!QFileInfo::exists(SystemSymbols::fontPath))
        QSKIP("fonts-material-design-icons-iconfont is not installed");
    const SymbolTable table;
    QVERIFY(table.fontAvailable());
    QVERIFY(!table.fontFamily().isEmpty());
    // One QChar is enough because 0xe30c lies below 0x10000 and needs no surrogate pair.
    QCOMPARE(table.text(QStringLiteral("display")), QString(QChar(0xe30c)));
}

void SystemSymbolsTest::missingFontFallsBackToPlainMarks()
{
    // Has to stand before the table is built, since the constructor logs. QTest also fails the
    // test if the announced warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Symbol font not readable at /nonexistent/Icons.ttf"));
    const SymbolTable table(QStringLiteral("/nonexistent/Icons.ttf"), nullptr);
    QVERIFY(!table.fontAvailable());
    QVERIFY(table.fontFamily().isEmpty());
    QCOMPARE(table.text(QStringLiteral("checkmark.seal.fill")), SystemSymbols::fallback(QStringLiteral("checkmark.seal.fill")));
    // Asked again, the missing file is not tried (nor logged) a second time.
    const SymbolTable again(QStringLiteral("/nonexistent/Icons.ttf"), nullptr);
    QVERIFY(!again.fontAvailable());
}

// Raw fonts need a QGuiApplication, which the guiless main would not create.
QTEST_MAIN(SystemSymbolsTest)
#include "SystemSymbolsTest.moc"
