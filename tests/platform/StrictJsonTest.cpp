/*
 * Checks how strictly JSON values become C++ values, at two levels. The free conversions take one
 * value and return an optional, left empty when the value does not fit the type exactly.
 * StrictJson::Reader reads named fields of an object into variables, keeps the first failure and
 * skips the reads after it, so a decoder can read field after field and look at the outcome once,
 * through finish(). Values are built in memory around the limits of each type, and record() wraps
 * one of them as the field "k" for a reader.
 */
#include "StrictJson.h"

#include <QTest>

#include <cmath>
#include <limits>

using Ints = std::optional<QList<int>>;

namespace {

// Undefined is what QJsonObject gives for a key it does not have, so it stands for an absent
// field. The null below is a field that is present and holds JSON null.
const QJsonValue missing(QJsonValue::Undefined);
const QJsonValue null(QJsonValue::Null);
const double infinity = std::numeric_limits<double>::infinity();
const double twoTo31 = 2147483648.0;
const double twoTo63 = 9223372036854775808.0;

// The reader over {"k": value}, or {} when value is undefined.
QJsonObject record(const QJsonValue& value)
{
    QJsonObject json;
    if (!value.isUndefined())
        json.insert(QStringLiteral("k"), value);
    return json;
}

// Reads "k" as the named field type and returns the error, empty on success.
QString readAs(const QString& type, const QJsonValue& value, bool required)
{
    StrictJson::Reader r(record(value));
    // The argument is passed for its type alone: int() makes T an int. The chain below picks that
    // type at run time, since a data row can carry a type's name but not the type.
    auto read = [&](auto sample) {
        using T = decltype(sample);
        if (required) {
            T out {};
            r.required(QStringLiteral("k"), out);
        } else {
            std::optional<T> out;
            r.optional(QStringLiteral("k"), out);
        }
    };
    // A name without a branch ends the run through qFatal, so a new field type needs a branch here
    // as well as its data row.
    if (type == "int") read(int());
    else if (type == "qint64") read(qint64());
    else if (type == "double") read(double());
    else if (type == "bool") read(bool());
    else if (type == "QString") read(QString());
    else if (type == "QList<int>") read(QList<int>());
    else qFatal("unknown field type %s", qPrintable(type));
    return r.error();
}

// Holds the last failure given to remember(), which as a plain function has no captures to store
// it in. The next failure overwrites it, so a test has to look before provoking another.
StrictJson::Failure g_seen;
QString remember(const StrictJson::Failure& failure)
{
    g_seen = failure;
    return QStringLiteral("seen");
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the one it
// is named after, which then runs once per row, so the names and types in addColumn and QFETCH
// must agree.
class StrictJsonTest : public QObject {
    Q_OBJECT
private slots:
    void toInt_data();
    void toInt();
    void toInt64_data();
    void toInt64();
    void numbers_data();
    void numbers();
    void booleansAndStrings_data();
    void booleansAndStrings();
    void toIntList_data();
    void toIntList();

    void presence_data();
    void presence();
    void failureNamesTheFieldType_data();
    void failureNamesTheFieldType();
    void firstFailureIsKept();
    void finishHandsBackRecordOrFailure();
    void wordingSeesTheFailure();
    void nonFiniteNumbers_data();
    void nonFiniteNumbers();
};

// A number passes when it has no fraction and lies from -2147483648 to 2147483647. Nothing is
// rounded, clamped or parsed from text.
void StrictJsonTest::toInt_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<std::optional<int>>("expected");
    QTest::newRow("whole number") << QJsonValue(42) << std::optional(42);
    QTest::newRow("integral double") << QJsonValue(3.0) << std::optional(3);
    QTest::newRow("negative zero") << QJsonValue(-0.0) << std::optional(0);
    // twoTo31 - 1 is 2147483647, which a double holds exactly. Both limits pass while their
    // neighbours 2147483648 and -2147483649 are refused, so a range check that is off by one
    // shows.
    QTest::newRow("int max") << QJsonValue(twoTo31 - 1) << std::optional(std::numeric_limits<int>::max());
    QTest::newRow("int min") << QJsonValue(-twoTo31) << std::optional(std::numeric_limits<int>::min());
    QTest::newRow("2^31") << QJsonValue(twoTo31) << std::optional<int>();
    QTest::newRow("below int min") << QJsonValue(-twoTo31 - 1) << std::optional<int>();
    QTest::newRow("very large") << QJsonValue(1e300) << std::optional<int>();
    QTest::newRow("fraction") << QJsonValue(1.5) << std::optional<int>();
    // Truncating would turn -0.5 into 0, a valid int, so the fraction has to be noticed before any
    // conversion.
    QTest::newRow("small negative fraction") << QJsonValue(-0.5) << std::optional<int>();
    QTest::newRow("digits in a string") << QJsonValue("3") << std::optional<int>();
    QTest::newRow("true") << QJsonValue(true) << std::optional<int>();
    QTest::newRow("null") << null << std::optional<int>();
    QTest::newRow("missing") << missing << std::optional<int>();
    QTest::newRow("array of one") << QJsonValue(QJsonArray {1}) << std::optional<int>();
    // JSON text cannot express infinity or NaN, but a QJsonValue built from a double can hold
    // them. NaN fails every ordered comparison, so a check for "too small or too large" alone
    // would let it through.
    QTest::newRow("infinity built in memory") << QJsonValue(infinity) << std::optional<int>();
    QTest::newRow("NaN built in memory") << QJsonValue(std::nan("")) << std::optional<int>();
}

void StrictJsonTest::toInt()
{
    QFETCH(QJsonValue, value);
    QFETCH(std::optional<int>, expected);
    QCOMPARE(StrictJson::toInt(value), expected);
}

void StrictJsonTest::toInt64_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<std::optional<qint64>>("expected");
    QTest::newRow("past int range") << QJsonValue(twoTo31) << std::optional<qint64>(2147483648LL);
    // Up to 2^53 a double holds every integer exactly. Larger values are not refused for that
    // reason: the next row takes -2^63, which is exact as well.
    QTest::newRow("2^53") << QJsonValue(9007199254740992.0) << std::optional<qint64>(9007199254740992LL);
    QTest::newRow("int64 min") << QJsonValue(-twoTo63) << std::optional(std::numeric_limits<qint64>::min());
    // INT64_MAX itself rounds up to 2^63 as a double, so it cannot fit.
    QTest::newRow("int64 max as stored") << QJsonValue(std::numeric_limits<qint64>::max()) << std::optional<qint64>();
    QTest::newRow("2^63") << QJsonValue(twoTo63) << std::optional<qint64>();
    // The integer just below -2^63 cannot be used here: as a double it rounds back to -2^63, which
    // is valid. Twice the limit is exact and outside.
    QTest::newRow("below int64 min") << QJsonValue(-2 * twoTo63) << std::optional<qint64>();
    QTest::newRow("fraction") << QJsonValue(7.25) << std::optional<qint64>();
    QTest::newRow("digits in a string") << QJsonValue("1") << std::optional<qint64>();
    QTest::newRow("minus infinity built in memory") << QJsonValue(-infinity) << std::optional<qint64>();
}

void StrictJsonTest::toInt64()
{
    QFETCH(QJsonValue, value);
    QFETCH(std::optional<qint64>, expected);
    QCOMPARE(StrictJson::toInt64(value), expected);
}

// "finite" is the answer of toFiniteDouble() and "any" that of toNumber(); they differ in the
// infinity row. A NaN row could not pass QCOMPARE, as NaN does not equal itself, so
// nonFiniteNumbers() covers it.
void StrictJsonTest::numbers_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<std::optional<double>>("finite");
    QTest::addColumn<std::optional<double>>("any");
    QTest::newRow("fraction") << QJsonValue(1.5) << std::optional(1.5) << std::optional(1.5);
    QTest::newRow("whole") << QJsonValue(-4) << std::optional(-4.0) << std::optional(-4.0);
    QTest::newRow("very large") << QJsonValue(1e300) << std::optional(1e300) << std::optional(1e300);
    QTest::newRow("infinity") << QJsonValue(infinity) << std::optional<double>() << std::optional(infinity);
    QTest::newRow("digits in a string") << QJsonValue("1") << std::optional<double>() << std::optional<double>();
    QTest::newRow("false") << QJsonValue(false) << std::optional<double>() << std::optional<double>();
    QTest::newRow("null") << null << std::optional<double>() << std::optional<double>();
    QTest::newRow("object") << QJsonValue(QJsonObject {{"x", 1}}) << std::optional<double>() << std::optional<double>();
}

void StrictJsonTest::numbers()
{
    QFETCH(QJsonValue, value);
    QFETCH(std::optional<double>, finite);
    QFETCH(std::optional<double>, any);
    QCOMPARE(StrictJson::toFiniteDouble(value), finite);
    QCOMPARE(StrictJson::toNumber(value), any);
}

void StrictJsonTest::booleansAndStrings_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<std::optional<bool>>("boolean");
    QTest::addColumn<std::optional<QString>>("string");
    QTest::newRow("true") << QJsonValue(true) << std::optional(true) << std::optional<QString>();
    QTest::newRow("false") << QJsonValue(false) << std::optional(false) << std::optional<QString>();
    QTest::newRow("one") << QJsonValue(1) << std::optional<bool>() << std::optional<QString>();
    QTest::newRow("the word true") << QJsonValue("true") << std::optional<bool>() << std::optional<QString>("true");
    QTest::newRow("empty string") << QJsonValue("") << std::optional<bool>() << std::optional<QString>("");
    QTest::newRow("null") << null << std::optional<bool>() << std::optional<QString>();
    QTest::newRow("missing") << missing << std::optional<bool>() << std::optional<QString>();
}

void StrictJsonTest::booleansAndStrings()
{
    QFETCH(QJsonValue, value);
    QFETCH(std::optional<bool>, boolean);
    QFETCH(std::optional<QString>, string);
    QCOMPARE(StrictJson::toBool(value), boolean);
    QCOMPARE(StrictJson::toString(value), string);
}

// A list is read whole or not at all: {1, "two", 3} gives nothing rather than {1, 3}. An empty
// array gives a list without elements, which is not the same as the refusal Ints().
void StrictJsonTest::toIntList_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<Ints>("expected");
    QTest::newRow("empty") << QJsonValue(QJsonArray {}) << Ints(QList<int> {});
    QTest::newRow("order and repeats kept") << QJsonValue(QJsonArray {60, 57, 60}) << Ints({60, 57, 60});
    QTest::newRow("integral doubles") << QJsonValue(QJsonArray {1.0, -2.0}) << Ints({1, -2});
    QTest::newRow("one string among them") << QJsonValue(QJsonArray {1, "two", 3}) << Ints();
    QTest::newRow("one fraction last") << QJsonValue(QJsonArray {1, 2.5}) << Ints();
    QTest::newRow("one past int range") << QJsonValue(QJsonArray {twoTo31, 1}) << Ints();
    QTest::newRow("a null element") << QJsonValue(QJsonArray {QJsonValue::Null}) << Ints();
    // Braces around a lone QJsonArray may copy it rather than nest it
    // (clang does), so the element is spelled as a value.
    QTest::newRow("nested array") << QJsonValue(QJsonArray {QJsonValue(QJsonArray {1})}) << Ints();
    QTest::newRow("a number, not an array") << QJsonValue(60) << Ints();
    QTest::newRow("an object") << QJsonValue(QJsonObject {{"0", 1}}) << Ints();
    QTest::newRow("null") << null << Ints();
}

void StrictJsonTest::toIntList()
{
    QFETCH(QJsonValue, value);
    QFETCH(Ints, expected);
    QCOMPARE(StrictJson::toIntList(value), expected);
    // The overload for arrays is tried only on rows that hold one. Elsewhere toArray() would
    // return an empty array, which reads as an empty list instead of the expected refusal.
    if (value.isArray())
        QCOMPARE(StrictJson::toIntList(value.toArray()), expected);
}

// The start value 99 tells three outcomes apart: 7 was read, an empty optional was cleared by the
// reader, and 99 was left alone. A failure leaves the target as it was; an optional field that is
// absent or null clears it without failing.
void StrictJsonTest::presence_data()
{
    QTest::addColumn<bool>("required");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("error");
    QTest::addColumn<std::optional<int>>("out");  // starts as 99

    QTest::newRow("required present") << true << QJsonValue(7) << QString() << std::optional(7);
    QTest::newRow("required missing") << true << missing << "\"k\" is missing" << std::optional(99);
    // Null counts as absent for an optional field only. Here the key exists, so the error is about
    // the type and not about a missing field.
    QTest::newRow("required null") << true << null << "\"k\" is not an integer" << std::optional(99);
    QTest::newRow("required wrong type") << true << QJsonValue("7") << "\"k\" is not an integer" << std::optional(99);
    QTest::newRow("optional present") << false << QJsonValue(7) << QString() << std::optional(7);
    QTest::newRow("optional missing is absent") << false << missing << QString() << std::optional<int>();
    QTest::newRow("optional null is absent") << false << null << QString() << std::optional<int>();
    QTest::newRow("optional wrong type") << false << QJsonValue(7.5) << "\"k\" is not an integer" << std::optional(99);
}

void StrictJsonTest::presence()
{
    QFETCH(bool, required);
    QFETCH(QJsonValue, value);
    QFETCH(QString, error);
    QFETCH(std::optional<int>, out);

    StrictJson::Reader r(record(value));
    // required() gets the int inside this optional and optional() gets the optional itself, so one
    // variable and one column serve both paths.
    std::optional<int> read = 99;
    if (required)
        r.required(QStringLiteral("k"), *read);
    else
        r.optional(QStringLiteral("k"), read);
    QCOMPARE(r.failed(), !error.isEmpty());
    QCOMPARE(r.error(), error);
    QCOMPARE(read, out);
}

void StrictJsonTest::failureNamesTheFieldType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonValue>("wrong");
    QTest::addColumn<QJsonValue>("right");
    QTest::addColumn<QString>("error");
    QTest::newRow("int") << "int" << QJsonValue(1.5) << QJsonValue(2) << "\"k\" is not an integer";
    // 2^31 fits qint64 but not int, so the good value would be refused if this field were read
    // through the int conversion, although both types share one error text.
    QTest::newRow("qint64") << "qint64" << QJsonValue(twoTo63) << QJsonValue(twoTo31) << "\"k\" is not an integer";
    QTest::newRow("double") << "double" << QJsonValue("1") << QJsonValue(0.5) << "\"k\" is not a number";
    QTest::newRow("bool") << "bool" << QJsonValue(1) << QJsonValue(false) << "\"k\" is not a Boolean";
    QTest::newRow("QString") << "QString" << QJsonValue(5) << QJsonValue("") << "\"k\" is not a string";
    QTest::newRow("QList<int>") << "QList<int>" << QJsonValue(QJsonArray {1, "2"}) << QJsonValue(QJsonArray {})
                                << "\"k\" is not an array of integers";
}

void StrictJsonTest::failureNamesTheFieldType()
{
    QFETCH(QString, type);
    QFETCH(QJsonValue, wrong);
    QFETCH(QJsonValue, right);
    QFETCH(QString, error);
    QCOMPARE(readAs(type, wrong, true), error);
    QCOMPARE(readAs(type, wrong, false), error);
    QCOMPARE(readAs(type, right, true), QString());
    QCOMPARE(readAs(type, right, false), QString());
    QCOMPARE(readAs(type, missing, true), QStringLiteral("\"k\" is missing"));
}

void StrictJsonTest::firstFailureIsKept()
{
    // "b" is the first field that does not match its target. "c" and "d" would read well on their
    // own, so c staying false and d staying 0 come from the earlier failure.
    const QJsonObject json {{"a", 1}, {"b", "x"}, {"c", true}, {"d", 4}};
    StrictJson::Reader r(json);
    int a = 0;
    bool b = false;
    bool c = false;
    int d = 0;
    r.required(QStringLiteral("a"), a);
    r.required(QStringLiteral("b"), b);
    r.required(QStringLiteral("c"), c);
    r.fail(QStringLiteral("a later fault of the decoder's own"));
    r.required(QStringLiteral("d"), d);
    QCOMPARE(r.error(), QStringLiteral("\"b\" is not a Boolean"));
    QCOMPARE(a, 1);
    // Reads after the failure are skipped, though their fields are good.
    QVERIFY(!c);
    QCOMPARE(d, 0);

    StrictJson::Reader own(json);
    // With no text to go by, failed() cannot be worked out from error() being empty. The read of
    // "b", which holds "x", must not put its own message in place of the empty one.
    own.fail(QString());
    own.required(QStringLiteral("b"), b);
    QVERIFY2(own.failed(), "an empty text is still a failure");
    QCOMPARE(own.error(), QString());
}

void StrictJsonTest::finishHandsBackRecordOrFailure()
{
    QString error = QStringLiteral("untouched");
    StrictJson::Reader good(record(QJsonValue(3)));
    int k = 0;
    good.required(QStringLiteral("k"), k);
    QCOMPARE(good.finish(k, &error), std::optional(3));
    QCOMPARE(error, QStringLiteral("untouched"));

    StrictJson::Reader bad(record(QJsonValue("3")));
    bad.required(QStringLiteral("k"), k);
    // k still holds 3 from the good reader, so the empty result shows that finish() goes by the
    // reader's state. It can be asked again, and the error pointer may be null.
    QCOMPARE(bad.finish(k, &error), std::optional<int>());
    QCOMPARE(error, QStringLiteral("\"k\" is not an integer"));
    QCOMPARE(bad.finish(k, nullptr), std::optional<int>());
}

void StrictJsonTest::wordingSeesTheFailure()
{
    const QJsonObject json {{"ids", QJsonArray {1, "2", 3}}};
    QList<int> ids;
    StrictJson::Reader wrong(json, remember);
    wrong.required(QStringLiteral("ids"), ids);
    QCOMPARE(wrong.error(), QStringLiteral("seen"));
    QCOMPARE(g_seen.key, QStringLiteral("ids"));
    QCOMPARE(g_seen.expected, StrictJson::Kind::IntegerList);
    // The failure carries the whole array as found, not just the element "2" that spoiled it.
    QCOMPARE(g_seen.found, QJsonValue(QJsonArray {1, "2", 3}));
    QVERIFY(!g_seen.missing());

    qint64 pid = 0;
    // error() is not called on this reader before g_seen is examined, so the wording function has
    // already run when required() returns.
    StrictJson::Reader absent(json, remember);
    absent.required(QStringLiteral("pid"), pid);
    QCOMPARE(g_seen.key, QStringLiteral("pid"));
    QCOMPARE(g_seen.expected, StrictJson::Kind::Integer);
    QVERIFY(g_seen.missing());
    // wrongType() goes by the expected kind alone: the field is missing, yet the text says it is
    // not an integer, unlike the reader's usual "is missing".
    QCOMPARE(StrictJson::wrongType(g_seen), QStringLiteral("\"pid\" is not an integer"));
}

void StrictJsonTest::nonFiniteNumbers_data()
{
    QTest::addColumn<StrictJson::NonFinite>("policy");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("reads");
    using StrictJson::NonFinite;
    QTest::newRow("rejected infinity") << NonFinite::Reject << infinity << false;
    QTest::newRow("rejected NaN") << NonFinite::Reject << std::nan("") << false;
    QTest::newRow("rejecting reader takes finite") << NonFinite::Reject << 1e300 << true;
    QTest::newRow("accepted minus infinity") << NonFinite::Accept << -infinity << true;
    QTest::newRow("accepted NaN") << NonFinite::Accept << std::nan("") << true;
}

void StrictJsonTest::nonFiniteNumbers()
{
    QFETCH(StrictJson::NonFinite, policy);
    QFETCH(double, value);
    QFETCH(bool, reads);
    StrictJson::Reader r(record(value), StrictJson::standardWording, policy);
    std::optional<double> number;
    r.optional(QStringLiteral("k"), number);
    // Whether a value arrived is compared, not the value itself, because an accepted NaN would not
    // equal the NaN of the row.
    QCOMPARE(number.has_value(), reads);
    QCOMPARE(r.failed(), !reads);
    if (!reads)
        QCOMPARE(r.error(), QStringLiteral("\"k\" is not a number"));
}

QTEST_APPLESS_MAIN(StrictJsonTest)
#include "StrictJsonTest.moc"
