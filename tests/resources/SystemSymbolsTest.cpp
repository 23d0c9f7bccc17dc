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
    QTest::addColumn<uint>("glyph");
    QTest::newRow("display") << "display" << 0xe30cu;
    QTest::newRow("checkmark.seal.fill") << "checkmark.seal.fill" << 0xef76u;
    QTest::newRow("rectangle.dashed") << "rectangle.dashed" << 0xe3c2u;
    QTest::newRow("lock.shield") << "lock.shield" << 0xe8e8u;
    QTest::newRow("chevron.right") << "chevron.right" << 0xe5ccu;
    QTest::newRow("chevron.down") << "chevron.down" << 0xe5cfu;
    QTest::newRow("chevron.up.chevron.down") << "chevron.up.chevron.down" << 0xe5d7u;
}

// Each name maps to a code point the installed font really draws, and has a
// plain stand-in.
void SystemSymbolsTest::viewSymbolsHaveGlyphsInTheFont()
{
    QFETCH(QString, name);
    QFETCH(uint, glyph);
    const std::optional<char32_t> code = SystemSymbols::glyph(name);
    QVERIFY(code);
    QCOMPARE(uint(*code), glyph);
    QVERIFY(!SystemSymbols::fallback(name).isEmpty());
    if (!QFileInfo::exists(SystemSymbols::fontPath))
        QSKIP("fonts-material-design-icons-iconfont is not installed");
    const QRawFont font(SystemSymbols::fontPath, 16);
    QVERIFY(font.isValid());
    QVERIFY(font.supportsCharacter(*code));
}

void SystemSymbolsTest::unknownNamesDrawNothing()
{
    QVERIFY(!SystemSymbols::glyph(QStringLiteral("no.such.symbol")));
    QVERIFY(SystemSymbols::fallback(QStringLiteral("no.such.symbol")).isEmpty());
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
    QCOMPARE(table.text(QStringLiteral("display")), QString(QChar(0xe30c)));
}

void SystemSymbolsTest::missingFontFallsBackToPlainMarks()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Symbol font not readable at /nonexistent/Icons.ttf"));
    const SymbolTable table(QStringLiteral("/nonexistent/Icons.ttf"), nullptr);
    QVERIFY(!table.fontAvailable());
    QVERIFY(table.fontFamily().isEmpty());
    QCOMPARE(table.text(QStringLiteral("checkmark.seal.fill")), SystemSymbols::fallback(QStringLiteral("checkmark.seal.fill")));
    // Asked again, the missing file is not tried (nor logged) a second time.
    const SymbolTable again(QStringLiteral("/nonexistent/Icons.ttf"), nullptr);
    QVERIFY(!again.fontAvailable());
}

QTEST_MAIN(SystemSymbolsTest)
#include "SystemSymbolsTest.moc"
