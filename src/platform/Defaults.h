#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>
#include <variant>

// The user's settings: a typed key-value store. Values keep their kind, so a
// Bool is never read back as an Int and Data is never mistaken for a String.
class Defaults : public QObject {
    Q_OBJECT
public:
    enum class Kind { Bool, Int, Double, String, Array, Dictionary, Data, Date };
    using Value = std::variant<bool, qint64, double, QString, QJsonArray, QJsonObject, QByteArray, QDateTime>;

    explicit Defaults(QObject* parent = nullptr) : QObject(parent) {}
    ~Defaults() override = default;

    virtual std::optional<Value> value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const Value& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual QStringList keys() const = 0;
    // Writes pending changes now; false when they could not be stored.
    virtual bool sync() { return true; }

    static Kind kindOf(const Value& value);

    bool contains(const QString& key) const { return value(key).has_value(); }
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> intValue(const QString& key) const;
    // Ints read as doubles too, as a stored whole number is still a number.
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QJsonArray> arrayValue(const QString& key) const;
    std::optional<QJsonObject> dictionaryValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;
    // Only a stored date: a number is not taken for one.
    std::optional<QDateTime> dateValue(const QString& key) const;

    bool boolOr(const QString& key, bool fallback) const { return boolValue(key).value_or(fallback); }

    void setBool(const QString& key, bool v) { setValue(key, Value(v)); }
    void setInt(const QString& key, qint64 v) { setValue(key, Value(v)); }
    void setDouble(const QString& key, double v) { setValue(key, Value(v)); }
    void setString(const QString& key, const QString& v) { setValue(key, Value(v)); }
    void setArray(const QString& key, const QJsonArray& v) { setValue(key, Value(v)); }
    void setDictionary(const QString& key, const QJsonObject& v) { setValue(key, Value(v)); }
    void setData(const QString& key, const QByteArray& v) { setValue(key, Value(v)); }
    void setDate(const QString& key, const QDateTime& v) { setValue(key, Value(v)); }

signals:
    void valueChanged(const QString& key);
};

// Settings held in memory only; what tests use.
class MemoryDefaults : public Defaults {
    Q_OBJECT
public:
    explicit MemoryDefaults(QObject* parent = nullptr) : Defaults(parent) {}

    std::optional<Value> value(const QString& key) const override;
    void setValue(const QString& key, const Value& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;

private:
    QHash<QString, Value> m_values;
};

// Settings kept in one JSON file. Every change is written atomically on the
// next turn of the event loop (and at sync() or destruction), so a burst of
// slider movements costs one write. A file that cannot be read is moved aside,
// never overwritten, and reported through loadProblem().
class FileDefaults : public Defaults {
    Q_OBJECT
public:
    explicit FileDefaults(const QString& filePath, QObject* parent = nullptr);
    ~FileDefaults() override;

    std::optional<Value> value(const QString& key) const override;
    void setValue(const QString& key, const Value& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;
    bool sync() override;

    QString filePath() const { return m_path; }
    // Empty when the file loaded (or did not exist); otherwise what went wrong
    // and where the unreadable file was moved.
    QString loadProblem() const { return m_loadProblem; }
    QString lastWriteError() const { return m_writeError; }

    // The file format, exposed for tests of the encoding.
    static QJsonObject encode(const QHash<QString, Value>& values);
    static std::optional<QHash<QString, Value>> decode(const QByteArray& bytes, QString* error);

private:
    void load();
    void scheduleWrite();

    QString m_path;
    QHash<QString, Value> m_values;
    QString m_loadProblem;
    QString m_writeError;
    QTimer m_writeTimer;
    bool m_dirty = false;
};
