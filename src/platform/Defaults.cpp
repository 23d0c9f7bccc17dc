#include "Defaults.h"

#include "Clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <cmath>

Defaults::Kind Defaults::kindOf(const Value& value)
{
    return static_cast<Kind>(value.index());
}

namespace {
template <typename T>
std::optional<T> get(const std::optional<Defaults::Value>& v)
{
    if (!v)
        return std::nullopt;
    if (const T* p = std::get_if<T>(&*v))
        return *p;
    return std::nullopt;
}
} // namespace

std::optional<bool> Defaults::boolValue(const QString& key) const { return get<bool>(value(key)); }
std::optional<qint64> Defaults::intValue(const QString& key) const { return get<qint64>(value(key)); }
std::optional<QString> Defaults::stringValue(const QString& key) const { return get<QString>(value(key)); }
std::optional<QJsonArray> Defaults::arrayValue(const QString& key) const { return get<QJsonArray>(value(key)); }
std::optional<QJsonObject> Defaults::dictionaryValue(const QString& key) const { return get<QJsonObject>(value(key)); }
std::optional<QByteArray> Defaults::dataValue(const QString& key) const { return get<QByteArray>(value(key)); }
std::optional<QDateTime> Defaults::dateValue(const QString& key) const { return get<QDateTime>(value(key)); }

std::optional<double> Defaults::doubleValue(const QString& key) const
{
    const auto v = value(key);
    if (auto d = get<double>(v))
        return d;
    if (auto i = get<qint64>(v))
        return double(*i);
    return std::nullopt;
}

// MemoryDefaults

std::optional<Defaults::Value> MemoryDefaults::value(const QString& key) const
{
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

void MemoryDefaults::setValue(const QString& key, const Value& value)
{
    m_values.insert(key, value);
    emit valueChanged(key);
}

void MemoryDefaults::remove(const QString& key)
{
    if (m_values.remove(key))
        emit valueChanged(key);
}

QStringList MemoryDefaults::keys() const
{
    QStringList k = m_values.keys();
    k.sort();
    return k;
}

// FileDefaults
//
// File form: {"formatVersion": 1, "values": {"key": {"type": "bool", "value": true}, ...}}.
// Data is stored as base64; doubles that are not finite cannot be written in
// JSON and are kept as the strings "nan", "inf" and "-inf".

namespace {
const char* typeName(Defaults::Kind kind)
{
    switch (kind) {
    case Defaults::Kind::Bool: return "bool";
    case Defaults::Kind::Int: return "int";
    case Defaults::Kind::Double: return "double";
    case Defaults::Kind::String: return "string";
    case Defaults::Kind::Array: return "array";
    case Defaults::Kind::Dictionary: return "dictionary";
    case Defaults::Kind::Data: return "data";
    case Defaults::Kind::Date: return "date";
    }
    return "";
}

QJsonValue encodeDouble(double d)
{
    if (std::isnan(d))
        return QStringLiteral("nan");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return d;
}

std::optional<double> decodeDouble(const QJsonValue& v)
{
    if (v.isDouble())
        return v.toDouble();
    const QString s = v.toString();
    if (s == QLatin1String("nan"))
        return std::nan("");
    if (s == QLatin1String("inf"))
        return INFINITY;
    if (s == QLatin1String("-inf"))
        return -INFINITY;
    return std::nullopt;
}
} // namespace

QJsonObject FileDefaults::encode(const QHash<QString, Value>& values)
{
    QJsonObject out;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        QJsonObject entry;
        const Kind kind = kindOf(*it);
        entry[QStringLiteral("type")] = QLatin1String(typeName(kind));
        QJsonValue v;
        std::visit([&v](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>)
                v = x;
            else if constexpr (std::is_same_v<T, qint64>)
                v = QString::number(x); // exact beyond 2^53
            else if constexpr (std::is_same_v<T, double>)
                v = encodeDouble(x);
            else if constexpr (std::is_same_v<T, QString>)
                v = x;
            else if constexpr (std::is_same_v<T, QJsonArray>)
                v = x;
            else if constexpr (std::is_same_v<T, QJsonObject>)
                v = x;
            else if constexpr (std::is_same_v<T, QByteArray>)
                v = QString::fromLatin1(x.toBase64());
            else if constexpr (std::is_same_v<T, QDateTime>)
                v = Clock::secondsSinceReferenceDate(x); // seconds since 2001, as stored dates count
        }, *it);
        entry[QStringLiteral("value")] = v;
        out[it.key()] = entry;
    }
    return QJsonObject{{QStringLiteral("formatVersion"), 1}, {QStringLiteral("values"), out}};
}

std::optional<QHash<QString, Defaults::Value>> FileDefaults::decode(const QByteArray& bytes, QString* error)
{
    auto fail = [error](const QString& why) -> std::optional<QHash<QString, Value>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (doc.isNull())
        return fail(QStringLiteral("not JSON: %1").arg(parseError.errorString()));
    if (!doc.isObject())
        return fail(QStringLiteral("not a JSON object"));
    const QJsonObject root = doc.object();
    if (!root.value(QStringLiteral("values")).isObject())
        return fail(QStringLiteral("no \"values\" object"));
    const QJsonObject values = root.value(QStringLiteral("values")).toObject();

    QHash<QString, Value> result;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const QJsonObject entry = it->toObject();
        const QString type = entry.value(QStringLiteral("type")).toString();
        const QJsonValue v = entry.value(QStringLiteral("value"));
        std::optional<Value> decoded;
        if (type == QLatin1String("bool") && v.isBool()) {
            decoded = Value(v.toBool());
        } else if (type == QLatin1String("int") && v.isString()) {
            bool ok = false;
            const qint64 i = v.toString().toLongLong(&ok);
            if (ok)
                decoded = Value(i);
        } else if (type == QLatin1String("double")) {
            if (auto d = decodeDouble(v))
                decoded = Value(*d);
        } else if (type == QLatin1String("string") && v.isString()) {
            decoded = Value(v.toString());
        } else if (type == QLatin1String("array") && v.isArray()) {
            decoded = Value(v.toArray());
        } else if (type == QLatin1String("dictionary") && v.isObject()) {
            decoded = Value(v.toObject());
        } else if (type == QLatin1String("data") && v.isString()) {
            auto r = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (r)
                decoded = Value(*r);
        } else if (type == QLatin1String("date") && v.isDouble() && std::isfinite(v.toDouble())) {
            decoded = Value(Clock::fromSecondsSinceReferenceDate(v.toDouble()));
        }
        if (!decoded)
            return fail(QStringLiteral("unreadable value for key \"%1\"").arg(it.key()));
        result.insert(it.key(), *decoded);
    }
    return result;
}

FileDefaults::FileDefaults(const QString& filePath, QObject* parent)
    : Defaults(parent)
    , m_path(filePath)
{
    m_writeTimer.setSingleShot(true);
    m_writeTimer.setInterval(0);
    connect(&m_writeTimer, &QTimer::timeout, this, [this] { sync(); });
    load();
}

FileDefaults::~FileDefaults()
{
    sync();
}

void FileDefaults::load()
{
    QFile file(m_path);
    if (!file.exists())
        return;
    QString why;
    std::optional<QHash<QString, Value>> values;
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
    } else {
        values = decode(file.readAll(), &why);
        file.close();
    }
    if (values) {
        m_values = std::move(*values);
        return;
    }
    // Keep the unreadable file for the user: nothing of it is lost.
    const QString aside = m_path + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (QFile::rename(m_path, aside))
        m_loadProblem = QStringLiteral("The settings file could not be read (%1); it was moved to %2.").arg(why, aside);
    else
        m_loadProblem = QStringLiteral("The settings file could not be read (%1) nor moved aside; it is left untouched.").arg(why);
}

std::optional<Defaults::Value> FileDefaults::value(const QString& key) const
{
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

void FileDefaults::setValue(const QString& key, const Value& value)
{
    m_values.insert(key, value);
    scheduleWrite();
    emit valueChanged(key);
}

void FileDefaults::remove(const QString& key)
{
    if (!m_values.remove(key))
        return;
    scheduleWrite();
    emit valueChanged(key);
}

QStringList FileDefaults::keys() const
{
    QStringList k = m_values.keys();
    k.sort();
    return k;
}

void FileDefaults::scheduleWrite()
{
    m_dirty = true;
    m_writeTimer.start();
}

bool FileDefaults::sync()
{
    m_writeTimer.stop();
    if (!m_dirty)
        return true;
    // An unreadable file that could not be moved aside stays as it is.
    if (!m_loadProblem.isEmpty() && QFile::exists(m_path)) {
        m_writeError = QStringLiteral("The settings file is unreadable and was kept; changes are not saved.");
        return false;
    }
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_writeError = file.errorString();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(encode(m_values)).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        m_writeError = file.errorString();
        return false;
    }
    m_writeError.clear();
    m_dirty = false;
    return true;
}
