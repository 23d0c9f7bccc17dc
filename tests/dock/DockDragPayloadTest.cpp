// The drag payloads shared by the dock, the studio's library and its tab chips.

#include "DockDragPayload.h"

#include <QTest>

using UtilityDock::Tab;

// Parsing is compared as short text, with an empty string for a refusal, so that one table can
// cover all three payload types.
class DockDragPayloadTest : public QObject {
    Q_OBJECT
private slots:
    void parses_data();
    void parses();
    void producedPayloadsParseBack();
    void overlongStringIsRefused();
};

namespace {
// Upper case, the form in which identifiers are written out; rows that feed it in lower case still
// expect this spelling back.
const QString id = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");

// Turns a parse result into "add", "move" or "page" plus its value, and a refusal into an empty
// string. The last line handles whatever the two checks above did not match: std::get throws if a
// further alternative is ever added to the payload and reaches it.
QString describe(const std::optional<DockDragPayload::Payload>& payload)
{
    if (!payload)
        return {};
    if (const auto* add = std::get_if<DockDragPayload::NewWidget>(&*payload))
        return "add " + UtilityDock::rawValue(add->kind);
    if (const auto* placed = std::get_if<DockDragPayload::PlacedWidget>(&*payload))
        return "move " + UtilityDock::uuidText(placed->id);
    return "page " + UtilityDock::uuidText(std::get<DockDragPayload::Page>(*payload).id);
}
} // namespace

// Kinds and prefixes must match exactly, while hexadecimal digits may come in either case. Only
// the first string of the list is considered, whatever follows it.
void DockDragPayloadTest::parses_data()
{
    QTest::addColumn<QStringList>("strings");
    QTest::addColumn<QString>("parsed");
    QTest::newRow("a kind") << QStringList{"widget:calendar"} << "add calendar";
    QTest::newRow("the last kind") << QStringList{"widget:systemHUD"} << "add systemHUD";
    QTest::newRow("kinds are case-sensitive") << QStringList{"widget:Calendar"} << "";
    QTest::newRow("an empty kind") << QStringList{"widget:"} << "";
    QTest::newRow("a kind with a blank") << QStringList{"widget:calendar "} << "";
    QTest::newRow("prefixes are case-sensitive") << QStringList{"Widget:calendar"} << "";
    QTest::newRow("an instance") << QStringList{"instance:" + id} << "move " + id;
    QTest::newRow("lower-case hexadecimal") << QStringList{"instance:" + id.toLower()} << "move " + id;
    QTest::newRow("a page") << QStringList{"page:" + id} << "page " + id;
    QTest::newRow("a page in lower case") << QStringList{"page:" + id.toLower()} << "page " + id;
    QTest::newRow("only the first string counts") << QStringList{"instance:" + id, "widget:calendar"} << "move " + id;
    QTest::newRow("a valid second string does not rescue the first")
        << QStringList{"widget:Calendar", "widget:calendar"} << "";
    QTest::newRow("braces") << QStringList{"instance:{" + id + "}"} << "";
    // One brace, 34 characters and another brace make 36, the length of a valid identifier, so a
    // length check alone would let this through. The leading blank and the moved hyphens below
    // keep to 36 as well.
    QTest::newRow("braces within 36 characters") << QStringList{"instance:{" + id.mid(1, 34) + "}"} << "";
    QTest::newRow("trailing text") << QStringList{"instance:" + id + " "} << "";
    QTest::newRow("a leading blank") << QStringList{"instance: " + id.mid(1)} << "";
    QTest::newRow("no hyphens") << QStringList{"instance:" + QString(id).remove('-')} << "";
    QTest::newRow("hyphens moved") << QStringList{"instance:0F8FAD5BD-9CB-469F-A165-70867728950E"} << "";
    QTest::newRow("not hexadecimal") << QStringList{"instance:0F8FAD5B-D9CB-469F-A165-70867728950G"} << "";
    // Well formed, yet refused: a null identifier names no instance.
    QTest::newRow("the null identifier") << QStringList{"instance:00000000-0000-0000-0000-000000000000"} << "";
    QTest::newRow("prefix only") << QStringList{"instance:"} << "";
    QTest::newRow("a page prefix on a kind") << QStringList{"page:calendar"} << "";
    QTest::newRow("an empty string") << QStringList{""} << "";
    // There is no first string to look at, so the parser must check for that before reading one.
    QTest::newRow("an empty list") << QStringList() << "";
}

void DockDragPayloadTest::parses()
{
    QFETCH(QStringList, strings);
    QFETCH(QString, parsed);
    QCOMPARE(describe(DockDragPayload::parse(strings)), parsed);
}

// Round trip: what the producers write, the parser must read back to the same type and value. A
// fresh identifier is used on each run, so nothing depends on the fixed one above.
void DockDragPayloadTest::producedPayloadsParseBack()
{
    const QUuid uuid = QUuid::createUuid();
    // The prefix "instance:" has nine characters, so mid(9) leaves the bare identifier.
    QCOMPARE(DockDragPayload::instance(uuid).mid(9), UtilityDock::uuidText(uuid));
    // Equal to its own upper-case form, so the producer writes no lower-case digits.
    QCOMPARE(DockDragPayload::instance(uuid).mid(9), DockDragPayload::instance(uuid).mid(9).toUpper());
    QCOMPARE(describe(DockDragPayload::parse({DockDragPayload::instance(uuid)})), "move " + UtilityDock::uuidText(uuid));
    QCOMPARE(describe(DockDragPayload::parse({DockDragPayload::page(uuid)})), "page " + UtilityDock::uuidText(uuid));
    // Goes through all kinds, so a new one is covered as soon as allTabs() lists it.
    for (const Tab kind : UtilityDock::allTabs())
        QCOMPARE(describe(DockDragPayload::parse({DockDragPayload::widget(kind)})), "add " + UtilityDock::rawValue(kind));
    // New and placed widgets count as placing a widget; a page does not.
    QVERIFY(DockDragPayload::placesWidget(DockDragPayload::NewWidget{Tab::Focus}));
    QVERIFY(DockDragPayload::placesWidget(DockDragPayload::PlacedWidget{uuid}));
    QVERIFY(!DockDragPayload::placesWidget(DockDragPayload::Page{uuid}));
}

// The limit is the size of an instance payload: 9 characters of prefix and 36 of identifier, 45 in
// all. A longer prefix or kind name would have to raise it.
void DockDragPayloadTest::overlongStringIsRefused()
{
    // A megabyte that begins like a valid payload: refused on its length alone.
    const QString huge = "instance:" + id + QString(1 << 20, u'0');
    // The first 45 characters would parse by themselves, so this also shows that the rest is not
    // cut off and ignored.
    QVERIFY(!DockDragPayload::parse({huge}));
    QVERIFY(!DockDragPayload::parse({"widget:" + QString(1 << 20, u'a')}));
    // The longest valid payload is exactly the limit.
    QCOMPARE(DockDragPayload::instance(QUuid::createUuid()).size(), DockDragPayload::maximumLength);
}

// Creates a core application without a GUI, which is enough for handling strings and identifiers.
QTEST_GUILESS_MAIN(DockDragPayloadTest)
#include "DockDragPayloadTest.moc"
