#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <concepts>
#include <optional>

// Strict reading of stored records. Qt's accessors turn a wrong type into a
// default (a string reads as 0, 1.5 as 1), which would let a damaged record
// through; everything here yields nothing instead.
namespace StrictJson {

// A whole, finite number within the type's range.
std::optional<int> toInt(const QJsonValue& value);
std::optional<qint64> toInt64(const QJsonValue& value);
// Any number, including a non-finite one: parsed text never holds one, but a
// value built in memory can.
std::optional<double> toNumber(const QJsonValue& value);
std::optional<double> toFiniteDouble(const QJsonValue& value);
std::optional<bool> toBool(const QJsonValue& value);
std::optional<QString> toString(const QJsonValue& value);
// Every element an int, else nothing: one bad element voids the list.
std::optional<QList<int>> toIntList(const QJsonValue& value);
std::optional<QList<int>> toIntList(const QJsonArray& array);

// What a field was read as.
enum class Kind { Integer, Number, Boolean, String, IntegerList };

struct Failure {
    QString key;
    Kind expected;
    QJsonValue found;  // undefined when the key is missing

    bool missing() const { return found.isUndefined(); }
};

// "a Boolean", "an array of integers", ...
QString describe(Kind kind);
// "\"key\" is not a Boolean", whatever was found.
QString wrongType(const Failure& failure);
// "\"key\" is missing", else wrongType().
QString standardWording(const Failure& failure);

// Turns a failure into the decoder's error text, so each record type keeps
// the wording its callers and logs already know.
using Wording = QString (*)(const Failure&);

// Whether a double field takes infinities and NaN (from values built in
// memory), for records whose readers repair such numbers later.
enum class NonFinite { Reject, Accept };

template <typename T>
concept Field = std::same_as<T, int> || std::same_as<T, qint64> || std::same_as<T, double> || std::same_as<T, bool>
    || std::same_as<T, QString> || std::same_as<T, QList<int>>;

// Reads one object field by field. The first failure is kept as text and
// every later read is skipped, so a decoder reading in declaration order
// reports its first bad field.
class Reader {
public:
    explicit Reader(const QJsonObject& json, Wording wording = standardWording,
                    NonFinite nonFinite = NonFinite::Reject);

    bool failed() const { return m_failed; }
    QString error() const { return m_error; }
    // A failure found by the decoder itself (an unknown name, say); ignored
    // when an earlier one is already kept.
    void fail(const QString& error);

    // Reads skipped after a failure, and failed reads, leave out as it was.
    // A missing key or a wrong type fails.
    template <Field T>
    void required(const QString& key, T& out);
    // Missing or null is absent (out becomes empty); any other wrong type fails.
    template <Field T>
    void optional(const QString& key, std::optional<T>& out);

    // The decoded record, or nothing with the kept failure in *error.
    template <typename Record>
    std::optional<Record> finish(Record record, QString* error) const
    {
        if (!m_failed)
            return record;
        if (error)
            *error = m_error;
        return std::nullopt;
    }

private:
    template <Field T>
    std::optional<T> decode(const QString& key, const QJsonValue& found);

    QJsonObject m_json;
    Wording m_wording;
    NonFinite m_nonFinite;
    bool m_failed = false;
    QString m_error;
};

// Identifiers are written in upper case, as stored layouts and backups
// always were; read back only in the hyphenated 36-character form, either case.
QString uuidText(const QUuid& id);
std::optional<QUuid> uuidFromText(const QString& text);

} // namespace StrictJson
