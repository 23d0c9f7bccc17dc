/*
 * Parses the input as JSON and runs the StrictJson readers over its values, checking them against
 * each other rather than against expected results. Object members go through both the free
 * functions and the Reader; array elements go through the free functions, and those that are
 * objects have their members read as well. Input that parses to neither an object nor an array
 * checks nothing.
 */
#include "FuzzSupport.h"
#include "StrictJson.h"

#include <QJsonDocument>

#include <cmath>

namespace {

// The typed readings of one value must agree with each other.
void readValue(const QJsonValue& value)
{
    using namespace StrictJson;
    const auto number = toNumber(value);
    const auto finite = toFiniteDouble(value);
    const auto i = toInt(value);
    const auto i64 = toInt64(value);
    fuzzRequire(finite.has_value() == (number && std::isfinite(*number)), "toFiniteDouble is toNumber when finite");
    // Rules out rounding: were 3.5 read as 3, the comparison of 3.0 with 3.5 would fail.
    fuzzRequire(!i64 || (finite && double(*i64) == *finite), "toInt64 keeps the number's value");
    // One way only: 3000000000 may be a toInt64 value with no toInt, but a toInt value needs an
    // equal toInt64.
    fuzzRequire(!i || (i64 && *i64 == *i), "toInt is toInt64 within int's range");
    // These two results are dropped; the calls only have to return for any kind of value.
    toBool(value);
    toString(value);
    if (const auto list = toIntList(value))
        fuzzRequire(list->size() == value.toArray().size(), "toIntList keeps every element");
}

// Reads one key as T twice, as a required and as an optional member, each with a new Reader so
// that a failure of one cannot show in the other.
template <StrictJson::Field T>
void readField(const QJsonObject& json, const QString& key)
{
    StrictJson::Reader required(json);
    T out {};
    required.required(key, out);
    fuzzRequire(required.failed() != required.error().isEmpty(), "a failed required read says why");

    StrictJson::Reader optional(json, StrictJson::standardWording, StrictJson::NonFinite::Accept);
    std::optional<T> maybe;
    optional.optional(key, maybe);
    const QJsonValue found = json.value(key);
    if (found.isUndefined() || found.isNull())
        fuzzRequire(!optional.failed() && !maybe, "a missing or null optional is absent");
    else
        fuzzRequire(optional.failed() != maybe.has_value(), "an optional is read or fails");
}

void readObject(const QJsonObject& json)
{
    QStringList keys = json.keys();
    // Gives even an empty object one key to look up, normally an absent one, so the undefined case
    // is reached.
    keys << QStringLiteral("missing");
    for (const QString& key : keys) {
        readValue(json.value(key));
        readField<int>(json, key);
        readField<qint64>(json, key);
        readField<double>(json, key);
        readField<bool>(json, key);
        readField<QString>(json, key);
        readField<QList<int>>(json, key);
    }
}

} // namespace

// Reads every member of an object (or element of an array) as each kind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (document.isObject()) {
        readObject(document.object());
    } else if (document.isArray()) {
        StrictJson::toIntList(document.array());
        for (const QJsonValue& element : document.array()) {
            readValue(element);
            if (element.isObject())
                readObject(element.toObject());
        }
    }
    return 0;
}
