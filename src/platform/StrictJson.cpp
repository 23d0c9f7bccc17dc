/*
 * Turns single JSON values into C++ values without coercion, and builds on that a reader that
 * decodes an object field by field. A field read goes through decode(), which picks the converter
 * for the requested type and, when that yields nothing, builds a Failure that the record's wording
 * function turns into text. The reader keeps that text and its failed flag, and both read methods
 * test the flag before they look at the object. Identifier text is converted by two free functions
 * that do not involve the reader.
 */
#include "StrictJson.h"

#include <cmath>
#include <limits>

namespace StrictJson {

namespace {

// For int the accepted range is -2147483648 up to but excluding 2147483648, so 2147483647 passes
// and 2147483648 yields nothing. T must be a signed type, because the upper bound is the negated
// minimum.
template <typename T>
std::optional<T> whole(const QJsonValue& value)
{
    const std::optional<double> d = toFiniteDouble(value);
    // min() is a negated power of two, exact as a double; max() may not be
    // (INT64_MAX rounds up to 2^63), so the upper bound is -min(), excluded.
    constexpr double lowest = double(std::numeric_limits<T>::min());
    // Truncation exposes fractions: 1.5 becomes 1 and differs, while 2.0 passes as 2. The range
    // test has to come before the cast below, since converting an out-of-range double to an
    // integer is undefined behaviour.
    if (!d || std::trunc(*d) != *d || *d < lowest || *d >= -lowest)
        return std::nullopt;
    return T(*d);
}

// The last branch stands for QList<int>, the one Field type left over. A type added to Field needs
// its own branch here and in convert(), or failures would call it an array of integers.
template <Field T>
constexpr Kind kindOf()
{
    if constexpr (std::same_as<T, int> || std::same_as<T, qint64>)
        return Kind::Integer;
    else if constexpr (std::same_as<T, double>)
        return Kind::Number;
    else if constexpr (std::same_as<T, bool>)
        return Kind::Boolean;
    else if constexpr (std::same_as<T, QString>)
        return Kind::String;
    else
        return Kind::IntegerList;
}

// The non-finite setting affects double fields alone; integers go through whole(), which rejects
// infinities and NaN under either setting.
template <Field T>
std::optional<T> convert(const QJsonValue& value, NonFinite nonFinite)
{
    if constexpr (std::same_as<T, int>)
        return toInt(value);
    else if constexpr (std::same_as<T, qint64>)
        return toInt64(value);
    else if constexpr (std::same_as<T, double>)
        return nonFinite == NonFinite::Accept ? toNumber(value) : toFiniteDouble(value);
    else if constexpr (std::same_as<T, bool>)
        return toBool(value);
    else if constexpr (std::same_as<T, QString>)
        return toString(value);
    else
        return toIntList(value);
}

} // namespace

std::optional<int> toInt(const QJsonValue& value)
{
    return whole<int>(value);
}

std::optional<qint64> toInt64(const QJsonValue& value)
{
    return whole<qint64>(value);
}

std::optional<double> toNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<double> toFiniteDouble(const QJsonValue& value)
{
    const std::optional<double> d = toNumber(value);
    if (!d || !std::isfinite(*d))
        return std::nullopt;
    return d;
}

std::optional<bool> toBool(const QJsonValue& value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<QString> toString(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QList<int>> toIntList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    return toIntList(value.toArray());
}

std::optional<QList<int>> toIntList(const QJsonArray& array)
{
    QList<int> ints;
    ints.reserve(array.size());
    // An empty array gives an empty list, which is a success and differs from nothing. With [1,
    // 2.5] the second element ends the loop and the 1 already gathered is dropped.
    for (const QJsonValue& element : array) {
        const std::optional<int> i = toInt(element);
        if (!i)
            return std::nullopt;
        ints << *i;
    }
    return ints;
}

QString describe(Kind kind)
{
    switch (kind) {
    case Kind::Integer: return QStringLiteral("an integer");
    case Kind::Number: return QStringLiteral("a number");
    case Kind::Boolean: return QStringLiteral("a Boolean");
    case Kind::String: return QStringLiteral("a string");
    case Kind::IntegerList: return QStringLiteral("an array of integers");
    }
    Q_UNREACHABLE();
    return {};
}

QString wrongType(const Failure& failure)
{
    // Both texts go into one arg() call, so a key that itself contains "%2" is not filled in by a
    // second pass.
    return QStringLiteral("\"%1\" is not %2").arg(failure.key, describe(failure.expected));
}

QString standardWording(const Failure& failure)
{
    // A key that is present but null is not missing, so a required null field is reported as
    // having the wrong type.
    if (failure.missing())
        return QStringLiteral("\"%1\" is missing").arg(failure.key);
    return wrongType(failure);
}

// Reader

Reader::Reader(const QJsonObject& json, Wording wording, NonFinite nonFinite)
    : m_json(json), m_wording(wording), m_nonFinite(nonFinite)
{
}

void Reader::fail(const QString& error)
{
    // The flag is kept apart from the text, so a failure whose wording is empty still counts as
    // one.
    if (m_failed)
        return;
    m_failed = true;
    m_error = error;
}

template <Field T>
std::optional<T> Reader::decode(const QString& key, const QJsonValue& found)
{
    std::optional<T> value = convert<T>(found, m_nonFinite);
    if (!value)
        fail(m_wording(Failure {key, kindOf<T>(), found}));
    return value;
}

template <Field T>
void Reader::required(const QString& key, T& out)
{
    if (failed())
        return;
    // value() returns an undefined value for an absent key. No converter accepts it, so the
    // missing case needs no separate test and reaches the wording with found undefined.
    if (std::optional<T> value = decode<T>(key, m_json.value(key)))
        out = std::move(*value);
}

template <Field T>
void Reader::optional(const QString& key, std::optional<T>& out)
{
    if (failed())
        return;
    const QJsonValue found = m_json.value(key);
    // Absence is settled before decode(), which would report either of these as a failure.
    if (found.isUndefined() || found.isNull()) {
        out.reset();
        return;
    }
    if (std::optional<T> value = decode<T>(key, found))
        out = std::move(*value);
}

// A type added to Field needs its two lines here.
template void Reader::required(const QString&, int&);
template void Reader::required(const QString&, qint64&);
template void Reader::required(const QString&, double&);
template void Reader::required(const QString&, bool&);
template void Reader::required(const QString&, QString&);
template void Reader::required(const QString&, QList<int>&);
template void Reader::optional(const QString&, std::optional<int>&);
template void Reader::optional(const QString&, std::optional<qint64>&);
template void Reader::optional(const QString&, std::optional<double>&);
template void Reader::optional(const QString&, std::optional<bool>&);
template void Reader::optional(const QString&, std::optional<QString>&);
template void Reader::optional(const QString&, std::optional<QList<int>>&);

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(const QString& text)
{
    // The braced form has 38 characters and the form without hyphens 32, so the length alone rules
    // both out.
    if (text.size() != 36)
        return std::nullopt;
    // Qt returns the null identifier for text it cannot parse, which makes it ambiguous with a
    // genuine null identifier until the text is compared below.
    const QUuid id = QUuid::fromString(text);
    // Only the null text itself parses to the null identifier.
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

} // namespace StrictJson
