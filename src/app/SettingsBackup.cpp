/*
 * Turns the settings backup into indented JSON text and back. Encoding copies the fields into one
 * QJsonObject and leaves out the two optional dock fields when they are unset. Decoding is a chain
 * of checks: size, syntax, repeated keys and format version come first, then the fields group by
 * group, and the first failure ends it with a reason. The helpers that read parts of the file
 * write their reason through a pointer they do not test, so decode hands them a string of its own
 * and passes the text on through fail, which does accept null.
 */
#include "SettingsBackup.h"

#include "StrictJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

using StrictJson::uuidFromText;
using StrictJson::uuidText;

QJsonObject appearancesJson(const AppearanceMap& map)
{
    QJsonObject out;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        out.insert(it.key(), it->toJson());
    return out;
}

std::optional<Appearance> readAppearance(const QJsonValue& value, const QString& where, QString* error)
{
    // Stands as the reason when the value is no object at all; for an object, fromJson is given
    // the string to put its own reason in.
    QString why = QStringLiteral("not an object");
    std::optional<Appearance> appearance;
    if (value.isObject())
        appearance = Appearance::fromJson(value.toObject(), &why);
    if (!appearance)
        *error = QStringLiteral("%1: %2").arg(where, why);
    return appearance;
}

// One profile that does not read fails the whole map: the entries read so far are dropped, and
// readAppearance has already put the reason in *error. An empty object is no failure and gives an
// empty map.
std::optional<AppearanceMap> readProfiles(const QJsonObject& json, QString* error)
{
    AppearanceMap out;
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        auto appearance = readAppearance(*it, QStringLiteral("profile of display %1").arg(it.key()), error);
        if (!appearance)
            return std::nullopt;
        out.insert(it.key(), *appearance);
    }
    return out;
}

// Reads two levels, displays and then design ids. JSON keys are text, so encode writes an id such
// as 12 as "12" and designIdFromKey has to turn it back into a number here.
std::optional<ThemePreferenceMap> readPreferences(const QJsonObject& json, QString* error)
{
    ThemePreferenceMap out;
    for (auto display = json.constBegin(); display != json.constEnd(); ++display) {
        if (!display->isObject()) {
            *error = QStringLiteral("preferences of display %1: not an object").arg(display.key());
            return std::nullopt;
        }
        const QJsonObject inner = display->toObject();
        // operator[] makes the entry before any design is read, so a display whose object is empty
        // keeps its empty entry through encode and decode.
        auto& values = out[display.key()];
        for (auto it = inner.constBegin(); it != inner.constEnd(); ++it) {
            const auto id = designIdFromKey(it.key());
            if (!id) {
                *error = QStringLiteral("preferences of display %1: \"%2\" is not a design id")
                             .arg(display.key(), it.key());
                return std::nullopt;
            }
            auto appearance = readAppearance(
                *it, QStringLiteral("preference of display %1, design %2").arg(display.key(), it.key()), error);
            if (!appearance)
                return std::nullopt;
            values.insert(*id, *appearance);
        }
    }
    return out;
}

// An object or array field that must be present (or, when optional, may be
// missing or null).
std::optional<QJsonValue> container(const QJsonObject& json, const QString& key, bool object, bool optional,
                                    QString* error)
{
    // A key that is absent gives Undefined, which is not the same as a null written in the file:
    // for a required field the first is reported as missing, the second as being of the wrong
    // type.
    const QJsonValue value = json.value(key);
    // A null value means success with nothing in it, while nullopt means failure. The caller of an
    // optional field therefore has to test the type of the value before using it.
    if (optional && (value.isUndefined() || value.isNull()))
        return QJsonValue();
    if (object ? value.isObject() : value.isArray())
        return value;
    *error = value.isUndefined() ? QStringLiteral("\"%1\" is missing").arg(key)
                                 : QStringLiteral("\"%1\" is not an %2").arg(key, object ? "object" : "array");
    return std::nullopt;
}

bool allObjects(const QJsonArray& array, const QString& key, QString* error)
{
    for (const QJsonValue& v : array) {
        if (!v.isObject()) {
            *error = QStringLiteral("\"%1\" holds a value that is not an object").arg(key);
            return false;
        }
    }
    return true;
}

// Checks the shape before the content, so the reader is called only with an array whose values are
// all objects.
bool readDockRecords(const QJsonArray& array, const QString& key,
                     const std::function<bool(const QJsonArray&, QString*)>& reader, QString* error)
{
    if (!allObjects(array, key, error))
        return false;
    QString why;
    // Tested first because calling an empty std::function throws; with no reader the records pass
    // on their shape alone.
    if (reader && !reader(array, &why)) {
        *error = QStringLiteral("\"%1\": %2").arg(key, why);
        return false;
    }
    return true;
}

std::optional<SettingsBackup> fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

} // namespace

// Walks the raw text, because a QJsonObject holds one value per key and no longer shows that there
// were two. Each open object or array has its own frame, so equal keys at different depths do not
// clash: {"a":{"a":1}} passes, while {"a":1,"a":2} returns true at the second "a". Going byte by
// byte is enough for UTF-8, as no byte of a multi-byte character equals an ASCII mark.
bool SettingsBackupRules::hasRepeatedKey(const QByteArray& json)
{
    struct Frame {
        bool object;
        // Set by an opening brace and by a comma directly inside an object, cleared once the key
        // is read. In {"a":"a"} the second string is thus taken as a value, not as a repeat.
        bool expectKey;
        QSet<QString> keys;
    };
    // An explicit stack: nesting depth costs memory, never the call stack.
    std::vector<Frame> stack;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '{' || c == '[') {
            stack.push_back({c == '{', c == '{', {}});
        } else if (c == '}' || c == ']') {
            if (!stack.empty())
                stack.pop_back();
        } else if (c == ',') {
            // A comma in an array must not ask for a key: the strings that follow it are values.
            if (!stack.empty() && stack.back().object)
                stack.back().expectKey = true;
        } else if (c == '"') {
            const qsizetype start = i;
            bool escaped = false;
            // Runs on to the closing quote, so braces, brackets and commas inside a string never
            // reach the branches above. The outer loop then steps past the quote.
            for (++i; i < json.size() && json[i] != '"'; ++i) {
                if (json[i] == '\\') {
                    escaped = true;
                    // Skips the byte after a backslash, so that an escaped quote does not end the
                    // string early.
                    ++i;
                }
            }
            if (stack.empty() || !stack.back().object || !stack.back().expectKey)
                continue;
            stack.back().expectKey = false;
            // Both quotes are kept: for {"a":1} start is 1 and i is 3, which takes three bytes.
            // The escaped branch needs them to parse the key, inside brackets because fromJson
            // takes only an array or object as a whole text; the plain branch cuts them off.
            const QByteArray raw = json.mid(start, i - start + 1);
            // Escapes name the same key in several spellings: compare decoded keys.
            const QString key = escaped
                ? QJsonDocument::fromJson("[" + raw + "]").array().at(0).toString()
                : QString::fromUtf8(raw.mid(1, raw.size() - 2));
            if (stack.back().keys.contains(key))
                return true;
            stack.back().keys.insert(key);
        }
    }
    return false;
}

QByteArray SettingsBackup::encode() const
{
    QJsonObject json;
    json.insert(QStringLiteral("formatVersion"), formatVersion);
    json.insert(QStringLiteral("profiles"), appearancesJson(profiles));
    QJsonObject preferences;
    for (auto display = themePreferences.constBegin(); display != themePreferences.constEnd(); ++display) {
        QJsonObject inner;
        for (auto it = display->constBegin(); it != display->constEnd(); ++it)
            inner.insert(QString::number(it.key()), it->toJson());
        preferences.insert(display.key(), inner);
    }
    json.insert(QStringLiteral("themePreferences"), preferences);
    QJsonArray favs;
    for (int id : favorites)
        favs.append(id);
    json.insert(QStringLiteral("favorites"), favs);
    json.insert(QStringLiteral("utilityDockEnabled"), utilityDockEnabled);
    json.insert(QStringLiteral("todos"), todos);
    json.insert(QStringLiteral("focusMinutes"), focusMinutes);
    json.insert(QStringLiteral("lidBatteryFloor"), lidBatteryFloor);
    json.insert(QStringLiteral("enabledTools"), QJsonArray::fromStringList(enabledTools));
    // Unset leaves the key out, and decode then gives an unset value back. A list that is set but
    // empty is written as [] and stays distinct from that.
    if (dockPages)
        json.insert(QStringLiteral("dockPages"), *dockPages);
    if (selectedDockPageID)
        json.insert(QStringLiteral("selectedDockPageID"), uuidText(*selectedDockPageID));
    // QJsonObject keeps its keys sorted, so the text comes out in key order.
    return QJsonDocument(json).toJson(QJsonDocument::Indented);
}

std::optional<SettingsBackup> SettingsBackup::decode(const QByteArray& data, const DockReaders& readers,
                                                     QString* error)
{
    // Comes before parsing, so an oversized text costs no parse. Exactly sizeLimit bytes still
    // pass.
    if (data.size() > sizeLimit)
        return fail(error, QStringLiteral("larger than %1 bytes").arg(sizeLimit));
    QJsonParseError parseError;
    // Must come before the scan for repeated keys, which counts on valid syntax to tell keys from
    // values.
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (document.isNull())
        return fail(error, parseError.errorString());
    if (!document.isObject())
        return fail(error, QStringLiteral("not a JSON object"));
    // Readers disagree on which of two values of one key counts; the backup
    // must mean one thing.
    if (SettingsBackupRules::hasRepeatedKey(data))
        return fail(error, QStringLiteral("a key appears twice in one object"));
    const QJsonObject json = document.object();

    SettingsBackup out;
    StrictJson::Reader reader(json);
    // The version is read and compared on its own, so a file of another version is refused for
    // that and not for some field it lacks or spells differently.
    reader.required(QStringLiteral("formatVersion"), out.formatVersion);
    if (reader.failed())
        return reader.finish(out, error);
    if (out.formatVersion != currentFormatVersion)
        return fail(error, QStringLiteral("format version %1 is not supported").arg(out.formatVersion));

    // One string serves both steps of each field, finding the container and reading its content:
    // the second step does not run when the first has failed, so the reason is that of the step
    // that did.
    QString why;
    const auto profiles = container(json, QStringLiteral("profiles"), true, false, &why);
    auto readProfilesResult = profiles ? readProfiles(profiles->toObject(), &why) : std::nullopt;
    if (!readProfilesResult)
        return fail(error, why);
    out.profiles = std::move(*readProfilesResult);

    const auto preferences = container(json, QStringLiteral("themePreferences"), true, false, &why);
    auto readPreferencesResult = preferences ? readPreferences(preferences->toObject(), &why) : std::nullopt;
    if (!readPreferencesResult)
        return fail(error, why);
    out.themePreferences = std::move(*readPreferencesResult);

    reader.required(QStringLiteral("favorites"), out.favorites);
    reader.required(QStringLiteral("utilityDockEnabled"), out.utilityDockEnabled);
    if (reader.failed())
        return reader.finish(out, error);

    const auto todos = container(json, QStringLiteral("todos"), false, false, &why);
    if (!todos || !readDockRecords(todos->toArray(), QStringLiteral("todos"), readers.todos, &why))
        return fail(error, why);
    // The records are kept in the JSON form they came in; the reader above only judged them, and
    // nothing it may have built is used here.
    out.todos = todos->toArray();

    reader.required(QStringLiteral("focusMinutes"), out.focusMinutes);
    reader.required(QStringLiteral("lidBatteryFloor"), out.lidBatteryFloor);
    if (reader.failed())
        return reader.finish(out, error);

    const auto tools = container(json, QStringLiteral("enabledTools"), false, false, &why);
    if (!tools)
        return fail(error, why);
    for (const QJsonValue& tool : tools->toArray()) {
        // Only the type is tested: the names, their order and any repeats are taken over as they
        // stand.
        if (!tool.isString())
            return fail(error, QStringLiteral("\"enabledTools\" holds a value that is not a string"));
        out.enabledTools << tool.toString();
    }

    const auto pages = container(json, QStringLiteral("dockPages"), false, true, &why);
    if (!pages)
        return fail(error, why);
    // Missing or null arrives here as a null value and leaves dockPages unset, whereas [] sets it
    // to an empty array.
    if (pages->isArray()) {
        if (!readDockRecords(pages->toArray(), QStringLiteral("dockPages"), readers.pages, &why))
            return fail(error, why);
        out.dockPages = pages->toArray();
    }

    std::optional<QString> selected;
    reader.optional(QStringLiteral("selectedDockPageID"), selected);
    if (reader.failed())
        return reader.finish(out, error);
    // No selection is fine, but text that is not an identifier fails the file rather than passing
    // as no selection.
    if (selected) {
        out.selectedDockPageID = uuidFromText(*selected);
        if (!out.selectedDockPageID)
            return fail(error, QStringLiteral("\"selectedDockPageID\" is not an identifier"));
    }
    return out;
}
