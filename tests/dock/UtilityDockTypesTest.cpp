#include "DockFixtures.h"

#include <QJsonArray>
#include <QSet>
#include <QTest>

using namespace UtilityDock;

// Qt Test pairs a slot with its rows by name: kindNames_data() runs first and kindNames() then
// runs once per row, so both must be renamed together. Q_OBJECT inside a .cpp file also needs the
// matching .moc include at the end, or the slots are not found.
class UtilityDockTypesTest : public QObject {
    Q_OBJECT
private slots:
    void kindsRoundTripTheirRawValues();
    void kindNames_data();
    void kindNames();
    void sizeAt_data();
    void sizeAt();
    void preferredSize_data();
    void preferredSize();
    void availableKinds();
    void starterPages_data();
    void starterPages();
    void starterPagesNeverShareIdentifiersOrHoldRetiredKinds();
    void widgetJson();
    void pageJsonDefaultsItsWidth();
    void badRecordsFail_data();
    void badRecordsFail();
    void pageListDecodesPageByPage();
    void todoJson();
};

void UtilityDockTypesTest::kindsRoundTripTheirRawValues()
{
    // Pins the number of kinds, so adding one fails here until the count is updated. The available
    // kinds below are counted separately, at 13.
    QCOMPARE(allTabs().size(), 15);
    for (Tab t : allTabs())
        QCOMPARE(tabFromRawValue(rawValue(t)), t);
    for (WidgetSize s : allWidgetSizes())
        QCOMPARE(widgetSizeFromRawValue(rawValue(s)), s);
    for (DockWidth w : allDockWidths())
        QCOMPARE(dockWidthFromRawValue(rawValue(w)), w);
    // A round trip alone would still pass if a name changed in both directions at once. These
    // literals hold the stored spelling itself, on which existing records depend.
    QCOMPARE(rawValue(Tab::MonthDots), QStringLiteral("monthDots"));
    QCOMPARE(rawValue(DockWidth::ExtraWide), QStringLiteral("extraWide"));
    QCOMPARE(columns(DockWidth::Wide), 3);
}

void UtilityDockTypesTest::kindNames_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("icon");
    QTest::newRow("power is titled Agent Tools") << "power" << true << "Agent Tools" << "bolt";
    QTest::newRow("sizing") << "sizing" << true << "Display Fit" << "display";
    // A retired kind keeps its raw name and title, so a record that mentions it can still be
    // decoded although availableTabs() leaves it out.
    QTest::newRow("retired HUD still decodes") << "systemHUD" << true << "Removed System HUD"
                                               << "slider.horizontal.3";
    QTest::newRow("case matters") << "Playback" << false << "" << "";
    QTest::newRow("old name of reminders") << "tasks" << false << "" << "";
}

void UtilityDockTypesTest::kindNames()
{
    QFETCH(QString, raw);
    QFETCH(bool, known);
    const auto tab = tabFromRawValue(raw);
    QCOMPARE(tab.has_value(), known);
    // QCOMPARE leaves the slot on a mismatch, so tab is set here exactly when the row says the raw
    // name is known. Rows with unknown names skip title and icon, as there is nothing to
    // dereference.
    if (tab) {
        QTEST(title(*tab), "title");
        QTEST(icon(*tab), "icon");
    }
}

void UtilityDockTypesTest::sizeAt_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("expected");
    QTest::newRow("3 x 2") << 3 << 2 << "tall3";
    QTest::newRow("1 x 2") << 1 << 2 << "vertical";
    QTest::newRow("4 x 1") << 4 << 1 << "wide4";
    // Columns outside 1 to 4 or rows above 2 match no size; the lookup must return no value
    // instead of clamping to the nearest one.
    QTest::newRow("no columns") << 0 << 1 << "";
    QTest::newRow("five columns") << 5 << 1 << "";
    QTest::newRow("three rows") << 2 << 3 << "";
}

void UtilityDockTypesTest::sizeAt()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(QString, expected);
    const auto size = widgetSizeAt(columns, rows);
    QCOMPARE(size ? rawValue(*size) : QString(), expected);
}

void UtilityDockTypesTest::preferredSize_data()
{
    QTest::addColumn<Tab>("kind");
    QTest::addColumn<WidgetSize>("expected");
    QTest::newRow("power") << Tab::Power << WidgetSize::Tall;
    QTest::newRow("year dots") << Tab::YearDots << WidgetSize::Full;
    QTest::newRow("mirror") << Tab::Mirror << WidgetSize::Full;
    QTest::newRow("agent usage") << Tab::AgentUsage << WidgetSize::Full;
    QTest::newRow("calendar") << Tab::Calendar << WidgetSize::Half;
    QTest::newRow("claude usage") << Tab::ClaudeUsage << WidgetSize::Half;
}

void UtilityDockTypesTest::preferredSize()
{
    QFETCH(Tab, kind);
    QFETCH(WidgetSize, expected);
    QCOMPARE(UtilityDockState::preferredSize(kind), expected);
    // Guards two separate tables against drifting apart: the preferred size of a kind must also be
    // among the sizes that kind permits.
    QVERIFY(UtilityDockState::sizes(kind).contains(expected));
}

void UtilityDockTypesTest::availableKinds()
{
    const QList<Tab>& tabs = UtilityDockState::availableTabs();
    QCOMPARE(tabs.size(), 13);
    QVERIFY(!tabs.contains(Tab::AgentUsage));
    QVERIFY(!tabs.contains(Tab::SystemHUD));
    QCOMPARE(tabs.first(), Tab::Playback);
    QCOMPARE(tabs.last(), Tab::ClaudeUsage);
    QVERIFY(!UtilityDockState::sizes(Tab::Power).contains(WidgetSize::Vertical));
    QCOMPARE(UtilityDockState::sizes(Tab::Power).size(), 7);
    QCOMPARE(UtilityDockState::pageIcons().size(), 15);
}

void UtilityDockTypesTest::starterPages_data()
{
    QTest::addColumn<QList<Tab>>("enabled");
    QTest::addColumn<QStringList>("expected");
    // With no kinds enabled there is still one page, an empty Home. With Mirror alone, Home is
    // dropped, so the empty page is a fallback and not a fixed first entry.
    QTest::newRow("nothing enabled") << QList<Tab>{} << QStringList{"Home: "};
    QTest::newRow("mirror alone") << QList<Tab>{Tab::Mirror} << QStringList{"Mirror: mirror wide3"};
    // Twelve of the 13 available kinds land on a page; Sizing has no place in the templates. Sizes
    // here come from the templates, not from preferredSize(): mirror is wide3 although its
    // preferred size is Full.
    QTest::newRow("every available kind")
        << UtilityDockState::availableTabs()
        << QStringList{"Home: playback full, charging half",
                       "Today: calendar half, reminders half, focus half",
                       "Time: monthDots half, yearDots full",
                       "Mirror: mirror wide3",
                       "Shelf: shelf wide3",
                       "Agent: power tall, codexUsage half, claudeUsage half"};
    QTest::newRow("only kinds no template holds") << QList<Tab>{Tab::Sizing, Tab::AgentUsage, Tab::SystemHUD}
                                                  << QStringList{"Home: "};
}

void UtilityDockTypesTest::starterPages()
{
    QFETCH(QList<Tab>, enabled);
    QFETCH(QStringList, expected);
    const QList<Page> pages = UtilityDockState::defaultPages(enabled);
    QCOMPARE(summary(pages), expected);
    for (const Page& p : pages)
        QCOMPARE(p.width, DockWidth::Standard);
}

void UtilityDockTypesTest::starterPagesNeverShareIdentifiersOrHoldRetiredKinds()
{
    QSet<QUuid> ids;
    int count = 0;
    // The second run catches identifiers baked into the templates, which would be unique within
    // one call but repeat in the next. Page and widget identifiers go into one set, so they may
    // not collide with each other either.
    for (int run = 0; run < 2; ++run) {
        for (const Page& p : UtilityDockState::defaultPages(allTabs())) {
            ids.insert(p.id);
            ++count;
            for (const Widget& w : p.widgets) {
                QVERIFY(w.kind != Tab::Sizing && w.kind != Tab::AgentUsage && w.kind != Tab::SystemHUD);
                QVERIFY(!w.gridColumn && !w.gridRow);
                ids.insert(w.id);
                ++count;
            }
        }
    }
    // A set drops duplicates, so its size equals the running count only if each identifier was
    // new.
    QCOMPARE(ids.size(), count);
}

void UtilityDockTypesTest::widgetJson()
{
    // Row 0 is a real position and must survive the round trip as distinct from an unset row,
    // which is written by leaving the key out.
    Widget w = widget(Tab::Mirror, WidgetSize::Tall3, 1, 0);
    const QJsonObject json = w.toJson();
    QCOMPARE(json.value("id").toString(), uuidText(w.id));
    QCOMPARE(json.value("id").toString(), json.value("id").toString().toUpper());
    QCOMPARE(json.value("kind").toString(), QStringLiteral("mirror"));
    QCOMPARE(json.value("size").toString(), QStringLiteral("tall3"));
    QCOMPARE(json.value("gridColumn").toInt(), 1);
    QCOMPARE(Widget::fromJson(json), w);

    w.gridColumn.reset();
    w.gridRow.reset();
    QVERIFY(!w.toJson().contains("gridColumn"));
    QVERIFY(!w.toJson().contains("gridRow"));
    QCOMPARE(Widget::fromJson(w.toJson()), w);
}

void UtilityDockTypesTest::pageJsonDefaultsItsWidth()
{
    Page p = page("Tools", {widget(Tab::Shelf, WidgetSize::Half)}, "bolt", DockWidth::ExtraWide);
    QJsonObject json = p.toJson();
    QCOMPARE(json.keys().size(), 5);
    QCOMPARE(Page::fromJson(json), p);
    // A missing width falls back to Standard, while a width that is present but unknown is an
    // error, as a row of badRecordsFail_data() shows.
    json.remove("width");
    const auto decoded = Page::fromJson(json);
    QVERIFY(decoded);
    QCOMPARE(decoded->width, DockWidth::Standard);
}

void UtilityDockTypesTest::badRecordsFail_data()
{
    // Each row below starts from this valid page and spoils one thing, so a rejection can only
    // come from that change.
    const QJsonObject good = page("Home", {widget(Tab::Playback, WidgetSize::Full)}).toJson();
    const auto withWidget = [&](const char* key, const QJsonValue& value) {
        QJsonObject o = good;
        QJsonArray widgets = o.value("widgets").toArray();
        QJsonObject w = widgets.first().toObject();
        if (value.isUndefined())
            w.remove(key);
        else
            w.insert(key, value);
        // toArray() and toObject() return copies, so the edited widget must be put back into the
        // array and the array back into the page. Without both steps the row would test an
        // undamaged record.
        widgets[0] = w;
        o.insert("widgets", widgets);
        return o;
    };
    const auto withPage = [&](const char* key, const QJsonValue& value) {
        QJsonObject o = good;
        if (value.isUndefined())
            o.remove(key);
        else
            o.insert(key, value);
        return o;
    };
    QTest::addColumn<QJsonObject>("json");
    QTest::newRow("kind in the wrong case") << withWidget("kind", "Playback");
    QTest::newRow("unknown size") << withWidget("size", "huge");
    QTest::newRow("widget without id") << withWidget("id", QJsonValue::Undefined);
    QTest::newRow("widget id not an identifier") << withWidget("id", "abc");
    // QJsonValue::toInt() quietly returns its default for 1.5, so the decoder has to notice a
    // fractional number itself.
    QTest::newRow("fractional column") << withWidget("gridColumn", 1.5);
    QTest::newRow("column as text") << withWidget("gridColumn", "1");
    QTest::newRow("unknown width") << withPage("width", "huge");
    QTest::newRow("title not a string") << withPage("title", 3);
    QTest::newRow("no icon") << withPage("icon", QJsonValue::Undefined);
    QTest::newRow("no widgets") << withPage("widgets", QJsonValue::Undefined);
    QTest::newRow("widgets not a list") << withPage("widgets", QJsonObject());
    // QUuid's own parser accepts braces, so rejecting this row takes a stricter check on the text.
    QTest::newRow("braced identifier") << withPage("id", "{" + good.value("id").toString() + "}");
}

void UtilityDockTypesTest::badRecordsFail()
{
    QFETCH(QJsonObject, json);
    QString error;
    QVERIFY(!Page::fromJson(json, &error));
    QVERIFY(!error.isEmpty());
    // Strict list decoding: one bad record rejects the list even though the page before it is
    // valid.
    QVERIFY(!pagesFromJson(QJsonArray{page("Other").toJson(), json}));
}

void UtilityDockTypesTest::pageListDecodesPageByPage()
{
    const Page first = page("First", {widget(Tab::Focus, WidgetSize::Half)});
    const Page last = page("Last");
    QJsonObject bad = page("Bad").toJson();
    bad.insert("width", "huge");
    // The bad page sits in the middle to prove that decoding goes on after a failure and keeps the
    // order of the rest.
    const QByteArray data = QJsonDocument(QJsonArray{first.toJson(), bad, last.toJson()}).toJson();

    const auto decoded = decodePages(data);
    QVERIFY(decoded);
    QCOMPARE(decoded->pages, (QList<Page>{first, last}));
    // The rejected record comes back unchanged as raw JSON, so its content is not lost to the
    // caller.
    QCOMPARE(decoded->unreadable, QJsonArray{bad});
    QCOMPARE(decoded->problems.size(), 1);
    // The number is the zero-based position in the input: the bad page is second, hence 1.
    QVERIFY(decoded->problems.first().startsWith("page 1:"));

    // Tolerance covers single entries only. Valid JSON that is not an array fails as a whole, just
    // like text that does not parse.
    QVERIFY(!decodePages("{}"));
    QVERIFY(!decodePages("not json"));
}

void UtilityDockTypesTest::todoJson()
{
    const DurevTodo todo{QUuid::createUuid(), "Water plants", true,
                         QDateTime(QDate(2024, 5, 1), QTime(8, 30), Qt::UTC)};
    const QJsonObject json = todo.toJson();
    // Dates are stored as seconds since 2001-01-01 UTC, not since 1970. Up to 1 May 2024 that is
    // 8521 days, or 736214400 seconds, and 08:30 adds 30600, giving 736245000.
    QCOMPARE(json.value("createdAt").toDouble(), 736245000.0);
    QCOMPARE(DurevTodo::fromJson(json), todo);

    QJsonObject missing = json;
    missing.remove("completed");
    QVERIFY(!DurevTodo::fromJson(missing));
    QJsonObject wrong = json;
    wrong.insert("createdAt", "yesterday");
    QVERIFY(!DurevTodo::fromJson(wrong));

    const auto decoded = DurevTodo::decode(QJsonDocument(QJsonArray{json, missing}).toJson());
    QVERIFY(decoded);
    QCOMPARE(decoded->todos, QList<DurevTodo>{todo});
    QCOMPARE(decoded->problems.size(), 1);
}

// Runs the slots under a QCoreApplication, so no display is needed; a test that creates widgets or
// pixmaps would need a different main macro.
QTEST_GUILESS_MAIN(UtilityDockTypesTest)
#include "UtilityDockTypesTest.moc"
