/*
 * Gives the dock's enums their stored names and turns widgets, pages and to-dos into JSON and
 * back. Encoding goes through toJson into compact text. Decoding parses the text to an array and
 * then runs one strict fromJson per element, where a StrictJson::Reader gathers the fields and
 * carries the failure. The two decoders that start from text set unreadable elements aside
 * together with a reason, while pagesFromJson gives up at the first bad page. The name tables are
 * indexed by enum value, so their order and that of the enums must change together.
 */
#include "UtilityDockTypes.h"

#include "Clock.h"
#include "StrictJson.h"

#include <QJsonDocument>

#include <algorithm>
#include <array>

namespace UtilityDock {

namespace {

struct TabInfo {
    Tab tab;
    const char* raw;
    const char* title;
    const char* icon;
};

// Rows must stand in the declaration order of Tab, because rawValue, title and icon index this
// table with the enum value instead of searching it. A row out of place would give a kind its
// neighbour's name and would also store it wrongly. The raw column is what goes into saved
// layouts, so changing one of those strings makes pages already stored with it unreadable.
constexpr std::array<TabInfo, 15> tabTable{{
    {Tab::Playback, "playback", "Playback", "play.fill"},
    {Tab::Charging, "charging", "Charging", "battery.100percent.bolt"},
    {Tab::Calendar, "calendar", "Calendar", "calendar"},
    {Tab::MonthDots, "monthDots", "Month Dots", "circle.grid.3x3.fill"},
    {Tab::YearDots, "yearDots", "Year Dots", "square.grid.3x3.fill"},
    {Tab::Reminders, "reminders", "Reminders", "checkmark.circle"},
    {Tab::Mirror, "mirror", "Mirror", "camera.fill"},
    {Tab::Shelf, "shelf", "Shelf", "square.stack.3d.up.fill"},
    {Tab::Sizing, "sizing", "Display Fit", "display"},
    {Tab::Focus, "focus", "Focus", "timer"},
    {Tab::Power, "power", "Agent Tools", "bolt"},
    {Tab::CodexUsage, "codexUsage", "Codex Usage", "sparkle"},
    {Tab::ClaudeUsage, "claudeUsage", "Claude Usage", "asterisk"},
    {Tab::AgentUsage, "agentUsage", "Agent Usage", "chart.bar.xaxis"},
    {Tab::SystemHUD, "systemHUD", "Removed System HUD", "slider.horizontal.3"},
}};

// Indexed by WidgetSize, and widthNames by DockWidth, in both directions: "wide3" stands at index
// 4, which is WidgetSize::Wide3. New names belong at the position of their enumerator.
constexpr std::array<const char*, 8> sizeNames{"half", "vertical", "full", "tall", "wide3", "tall3", "wide4", "tall4"};
constexpr std::array<const char*, 3> widthNames{"standard", "wide", "extraWide"};

// The position of the match becomes the enum value, so "tall" at index 3 reads as
// WidgetSize::Tall. The comparison is exact; other spelling or case gives nothing.
template <typename Enum, std::size_t N>
std::optional<Enum> fromName(const std::array<const char*, N>& names, const QString& raw)
{
    const auto it = std::ranges::find_if(names, [&](const char* name) { return raw == QLatin1String(name); });
    return it != names.end() ? std::optional(Enum(it - names.begin())) : std::nullopt;
}

QString wrongValue(const QString& key, const QString& raw)
{
    // The key is used twice, giving for example: "kind" names no kind: "foo". All three texts go
    // into one arg call, so a stored value that itself contains %1 is not substituted again.
    return QStringLiteral("\"%1\" names no %2: \"%3\"").arg(key, key, raw);
}

// Reads a required raw-value field; the reader keeps the first failure.
template <typename Enum>
std::optional<Enum> readRaw(StrictJson::Reader& reader, const QString& key,
                            std::optional<Enum> (*parse)(const QString&))
{
    QString raw;
    reader.required(key, raw);
    // Also true when an earlier field failed. The value is then not looked at, and the caller gets
    // nothing.
    if (reader.failed())
        return std::nullopt;
    const auto value = parse(raw);
    if (!value)
        reader.fail(wrongValue(key, raw));
    return value;
}

// Returns nothing only when the reader has failed, and fails the reader itself when the text is no
// identifier. The fromJson methods depend on that pairing when they dereference the result after
// checking the reader alone.
std::optional<QUuid> readId(StrictJson::Reader& reader)
{
    QString text;
    reader.required(QStringLiteral("id"), text);
    if (reader.failed())
        return std::nullopt;
    const auto id = uuidFromText(text);
    if (!id)
        reader.fail(QStringLiteral("\"id\" is not an identifier: \"%1\"").arg(text));
    return id;
}

std::optional<QJsonArray> parseArray(const QByteArray& data, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
    // A parse failure leaves a null document, which has a parser message to pass on. Valid JSON of
    // another shape, such as an object, gets the fixed text instead. An empty array is a success
    // with no elements.
    if (!doc.isArray()) {
        if (error)
            *error = doc.isNull() ? parseError.errorString() : QStringLiteral("not a JSON array");
        return std::nullopt;
    }
    return doc.array();
}

// Reads each element of array; one that cannot be read is kept as stored,
// with a line saying which it was and why.
template <typename T>
void readEach(const QJsonArray& array, const QString& what, std::optional<T> (*read)(const QJsonValue&, QString*),
              QList<T>& items, QJsonArray& unreadable, QStringList& problems)
{
    // The index counts stored positions, not successes. For good, bad, good the result is two
    // items, one unreadable value and a line that begins "page 1:".
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString why;
        if (auto item = read(array.at(i), &why)) {
            items << std::move(*item);
        } else {
            unreadable.append(array.at(i));
            // The reason goes in last because chained arg calls search the text again each time; a
            // % sequence quoted from stored data would otherwise be taken for a placeholder.
            problems << QStringLiteral("%1 %2: %3").arg(what).arg(i).arg(why);
        }
    }
}

} // namespace

const QList<Tab>& allTabs()
{
    // Built once on first use and kept for the life of the program, so callers may hold on to the
    // reference.
    static const QList<Tab> tabs = [] {
        QList<Tab> out;
        for (const TabInfo& info : tabTable)
            out << info.tab;
        return out;
    }();
    return tabs;
}

QString rawValue(Tab tab)
{
    return QLatin1String(tabTable[std::size_t(tab)].raw);
}

std::optional<Tab> tabFromRawValue(const QString& raw)
{
    const auto it = std::ranges::find_if(tabTable, [&](const TabInfo& info) { return raw == QLatin1String(info.raw); });
    return it != tabTable.end() ? std::optional(it->tab) : std::nullopt;
}

QString title(Tab tab)
{
    return QString::fromLatin1(tabTable[std::size_t(tab)].title);
}

QString icon(Tab tab)
{
    return QString::fromLatin1(tabTable[std::size_t(tab)].icon);
}

const QList<WidgetSize>& allWidgetSizes()
{
    static const QList<WidgetSize> sizes{WidgetSize::Half,  WidgetSize::Vertical, WidgetSize::Full,  WidgetSize::Tall,
                                         WidgetSize::Wide3, WidgetSize::Tall3,    WidgetSize::Wide4, WidgetSize::Tall4};
    return sizes;
}

QString rawValue(WidgetSize size)
{
    return QLatin1String(sizeNames[std::size_t(size)]);
}

std::optional<WidgetSize> widgetSizeFromRawValue(const QString& raw)
{
    return fromName<WidgetSize>(sizeNames, raw);
}

// The eight sizes cover each pair of 1 to 4 columns and 1 to 2 rows exactly once, so the first
// match is the only one. Two by two gives Tall, three by one gives Wide3, and five by one gives
// nothing.
std::optional<WidgetSize> widgetSizeAt(int columnCount, int rowCount)
{
    const auto& sizes = allWidgetSizes();
    const auto it = std::ranges::find_if(sizes, [&](WidgetSize s) {
        return columns(s) == columnCount && rows(s) == rowCount;
    });
    return it != sizes.end() ? std::optional(*it) : std::nullopt;
}

const QList<DockWidth>& allDockWidths()
{
    static const QList<DockWidth> widths{DockWidth::Standard, DockWidth::Wide, DockWidth::ExtraWide};
    return widths;
}

QString rawValue(DockWidth width)
{
    return QLatin1String(widthNames[std::size_t(width)]);
}

std::optional<DockWidth> dockWidthFromRawValue(const QString& raw)
{
    return fromName<DockWidth>(widthNames, raw);
}


// Widget

Widget Widget::make(Tab kind, WidgetSize size, std::optional<int> column, std::optional<int> row)
{
    // Each call draws a new random id, so two widgets of the same kind and size on one page can
    // still be told apart.
    return Widget{QUuid::createUuid(), kind, size, column, row};
}

QJsonObject Widget::toJson() const
{
    QJsonObject o{{QStringLiteral("id"), uuidText(id)},
                  {QStringLiteral("kind"), rawValue(kind)},
                  {QStringLiteral("size"), rawValue(size)}};
    // An unset coordinate leaves its key out altogether, so a widget without a preferred cell is
    // stored with just id, kind and size.
    if (gridColumn)
        o.insert(QStringLiteral("gridColumn"), *gridColumn);
    if (gridRow)
        o.insert(QStringLiteral("gridRow"), *gridRow);
    return o;
}

std::optional<Widget> Widget::fromJson(const QJsonValue& json, QString* error)
{
    if (!json.isObject()) {
        if (error)
            *error = QStringLiteral("a widget is not an object");
        return std::nullopt;
    }
    StrictJson::Reader reader(json.toObject());
    Widget w;
    const auto id = readId(reader);
    const auto kind = readRaw<Tab>(reader, QStringLiteral("kind"), &tabFromRawValue);
    const auto size = readRaw<WidgetSize>(reader, QStringLiteral("size"), &widgetSizeFromRawValue);
    reader.optional(QStringLiteral("gridColumn"), w.gridColumn);
    reader.optional(QStringLiteral("gridRow"), w.gridRow);
    // The three helpers fail the reader whenever they return nothing, so a reader that has not
    // failed proves that all three optionals hold a value.
    if (!reader.failed()) {
        w.id = *id;
        w.kind = *kind;
        w.size = *size;
    }
    return reader.finish(w, error);
}

// Page

QJsonObject Page::toJson() const
{
    QJsonArray list;
    for (const Widget& w : widgets)
        list.append(w.toJson());
    return {{QStringLiteral("id"), uuidText(id)},
            {QStringLiteral("title"), title},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("widgets"), list},
            {QStringLiteral("width"), rawValue(width)}};
}

// Fields are read in a fixed order and the first failure decides the message. The widget list is
// examined only once id, title and icon have been read, and the width name is parsed only if the
// widgets were fine too.
std::optional<Page> Page::fromJson(const QJsonValue& json, QString* error)
{
    if (!json.isObject()) {
        if (error)
            *error = QStringLiteral("not an object");
        return std::nullopt;
    }
    const QJsonObject o = json.toObject();
    StrictJson::Reader reader(o);
    Page page;
    const auto id = readId(reader);
    reader.required(QStringLiteral("title"), page.title);
    reader.required(QStringLiteral("icon"), page.icon);
    if (!reader.failed()) {
        // Taken from the object directly, which allows separate messages for a missing key and for
        // a value of the wrong type.
        const QJsonValue widgets = o.value(QStringLiteral("widgets"));
        if (!widgets.isArray()) {
            reader.fail(widgets.isUndefined() ? QStringLiteral("\"widgets\" is missing")
                                              : QStringLiteral("\"widgets\" is not an array"));
        } else {
            for (const QJsonValue& item : widgets.toArray()) {
                QString why;
                const auto w = Widget::fromJson(item, &why);
                if (!w) {
                    // Every earlier widget was appended, so the list size equals the index of the
                    // failing one: if the third item is bad, two are in the list and the message
                    // says "widget 2".
                    reader.fail(QStringLiteral("widget %1: %2").arg(page.widgets.size()).arg(why));
                    break;
                }
                page.widgets << *w;
            }
        }
    }
    // A page without a stored width keeps the Standard default of the struct. A width that is
    // present but unknown fails the page.
    std::optional<QString> width;
    reader.optional(QStringLiteral("width"), width);
    if (!reader.failed()) {
        page.id = *id;
        if (width) {
            if (const auto parsed = dockWidthFromRawValue(*width))
                page.width = *parsed;
            else
                reader.fail(wrongValue(QStringLiteral("width"), *width));
        }
    }
    return reader.finish(page, error);
}

QJsonArray toJson(const QList<Page>& pages)
{
    QJsonArray out;
    for (const Page& p : pages)
        out.append(p.toJson());
    return out;
}

QByteArray encode(const QList<Page>& pages)
{
    return QJsonDocument(toJson(pages)).toJson(QJsonDocument::Compact);
}

// The error text is set only when the data as a whole is no array. Bad pages still give a result,
// so callers have to look at problems and unreadable to learn of them.
std::optional<DecodedPages> decodePages(const QByteArray& data, QString* error)
{
    const auto array = parseArray(data, error);
    if (!array)
        return std::nullopt;
    DecodedPages out;
    readEach(*array, QStringLiteral("page"), &Page::fromJson, out.pages, out.unreadable, out.problems);
    return out;
}

std::optional<QList<Page>> pagesFromJson(const QJsonArray& array, QString* error)
{
    QList<Page> out;
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString why;
        auto page = Page::fromJson(array.at(i), &why);
        if (!page) {
            if (error)
                *error = QStringLiteral("page %1: %2").arg(i).arg(why);
            return std::nullopt;
        }
        out << std::move(*page);
    }
    return out;
}

} // namespace UtilityDock

// DurevTodo

QJsonObject DurevTodo::toJson() const
{
    return {{QStringLiteral("id"), UtilityDock::uuidText(id)},
            {QStringLiteral("title"), title},
            {QStringLiteral("completed"), completed},
            {QStringLiteral("createdAt"), Clock::secondsSinceReferenceDate(createdAt)}};
}

std::optional<DurevTodo> DurevTodo::fromJson(const QJsonValue& json, QString* error)
{
    if (!json.isObject()) {
        if (error)
            *error = QStringLiteral("not an object");
        return std::nullopt;
    }
    StrictJson::Reader reader(json.toObject());
    DurevTodo todo;
    const auto id = UtilityDock::readId(reader);
    reader.required(QStringLiteral("title"), todo.title);
    reader.required(QStringLiteral("completed"), todo.completed);
    double created = 0;
    reader.required(QStringLiteral("createdAt"), created);
    // The same pairing as for widgets: an unfailed reader means readId gave a value and created
    // was really read, not left at its starting 0.
    if (!reader.failed()) {
        todo.id = *id;
        todo.createdAt = Clock::fromSecondsSinceReferenceDate(created);
    }
    return reader.finish(todo, error);
}

QByteArray DurevTodo::encode(const QList<DurevTodo>& todos, const QJsonArray& unreadable)
{
    QJsonArray out;
    for (const DurevTodo& t : todos)
        out.append(t.toJson());
    // Passing back what decode set aside keeps those items in storage across a save. Their place
    // is not kept: bad, good is written again as good, bad.
    for (const QJsonValue& kept : unreadable)
        out.append(kept);
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

std::optional<DurevTodo::Decoded> DurevTodo::decode(const QByteArray& data, QString* error)
{
    const auto array = UtilityDock::parseArray(data, error);
    if (!array)
        return std::nullopt;
    Decoded out;
    UtilityDock::readEach(*array, QStringLiteral("to-do"), &DurevTodo::fromJson, out.todos, out.unreadable, out.problems);
    return out;
}
