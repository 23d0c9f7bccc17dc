#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

class Clock;
class ClockTimer;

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
    void setValue(const QString& key, const Value& value);
    void remove(const QString& key);
    virtual QStringList keys() const = 0;
    // Writes pending changes now; false when they could not be stored.
    virtual bool sync() { return true; }

    // The stored value as a Boolean where it has one: a Bool itself, a number
    // other than zero, or a string "true"/"yes"/"1" ("false"/"no"/"0").
    std::optional<bool> booleanValue(const QString& key) const;
    // The reader of key could not take what is stored there as it is and
    // uses `used` in its place (nothing: as if the key were absent). The
    // stored entry then stays as it is, in memory and in the file, until
    // something other than `used` is set under key: writing back what the
    // application used anyway is not a change the user made. True when
    // something other than `used` is stored, and so kept.
    bool keepStored(const QString& key, const std::optional<Value>& used);

    static Kind kindOf(const Value& value);

    bool contains(const QString& key) const { return value(key).has_value(); }
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> intValue(const QString& key) const;
    // Ints read as doubles too, as a stored whole number is still a number.
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QJsonArray> arrayValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;
    // Only a stored date: a number is not taken for one.
    std::optional<QDateTime> dateValue(const QString& key) const;

    void setBool(const QString& key, bool v) { setValue(key, Value(v)); }
    void setInt(const QString& key, qint64 v) { setValue(key, Value(v)); }
    void setDouble(const QString& key, double v) { setValue(key, Value(v)); }
    void setString(const QString& key, const QString& v) { setValue(key, Value(v)); }
    void setArray(const QString& key, const QJsonArray& v) { setValue(key, Value(v)); }
    void setData(const QString& key, const QByteArray& v) { setValue(key, Value(v)); }
    void setDate(const QString& key, const QDateTime& v) { setValue(key, Value(v)); }

signals:
    void valueChanged(const QString& key);
    // The settings could not be stored; reason says why. They stay in memory.
    void writeFailed(const QString& reason);
    // Everything set so far is stored.
    void writeSucceeded();

protected:
    virtual void store(const QString& key, const Value& value) = 0;
    virtual void erase(const QString& key) = 0;
    // Whether key holds an entry too damaged to have a value at all.
    virtual bool holdsUnreadable(const QString&) const { return false; }

private:
    QHash<QString, std::optional<Value>> m_kept;
};

// Settings held in memory only (what tests use), and the file's working copy.
class MemoryDefaults : public Defaults {
    Q_OBJECT
public:
    explicit MemoryDefaults(QObject* parent = nullptr) : Defaults(parent) {}

    std::optional<Value> value(const QString& key) const override;
    QStringList keys() const override;

protected:
    void store(const QString& key, const Value& value) override;
    void erase(const QString& key) override;

    QHash<QString, Value> m_values;
};

// Settings kept in one JSON file, written atomically (a private temporary
// moved into place, see AtomicFile::writePrivate) on a worker
// thread: the GUI thread only serializes a snapshot and hands the bytes over.
// Changes are written at once after a quiet spell and then at most once per
// writeIntervalMs while they keep coming; sync() (quit, SIGTERM, destruction)
// writes synchronously. A failed write is logged and announced through
// writeFailed(); the values stay in memory and the next change retries.
//
// Entries that cannot be read (an unknown type, a value of the wrong kind) are
// logged and written back exactly as they were, so one bad or newer entry
// never costs the others. A file that is not a settings file at all, or one
// of a newer format, or one that is no regular file or is larger than
// maxFileBytes, is moved aside, never overwritten.
class FileDefaults : public MemoryDefaults {
    Q_OBJECT
public:
    static constexpr int formatVersion = 1;
    static constexpr int writeIntervalMs = 1000;
    // Larger files are refused before they are read, and settings that
    // would make one are not written.
    static constexpr qint64 maxFileBytes = 64 * 1024 * 1024;
    // A temporary of a cut-short write older than this, and locked by no
    // writer, is swept at load.
    static constexpr int staleTemporarySeconds = 10;

    FileDefaults(const QString& filePath, Clock& clock, QObject* parent = nullptr);
    ~FileDefaults() override;

    bool sync() override;

    QString filePath() const { return m_path; }
    // Empty when the file loaded whole (or did not exist); otherwise what went
    // wrong and where the unreadable file was moved.
    QString loadProblem() const { return m_loadProblem; }
    // One line per stored entry that could not be read and is kept unchanged.
    QStringList unreadableEntries() const { return m_unreadableProblems; }
    QString lastWriteError() const { return m_writeError; }
    // Write attempts so far, in the background or by sync().
    int writeCount() const { return m_writeCount; }
    // Changes not yet stored, or a write under way.
    bool writePending() const;
    bool writeInProgress() const { return m_writeInFlight; }

    struct Decoded {
        QHash<QString, Value> values;
        QJsonObject unreadable;       // key → the entry exactly as stored
        QStringList entryProblems;    // one line per unreadable entry
        QString problem;              // set when the file as a whole cannot be used
    };
    // The file format: pure, so it can be tested and fuzzed on its own.
    static Decoded decode(const QByteArray& bytes);
    static QByteArray encode(const QHash<QString, Value>& values, const QJsonObject& unreadable = {});

signals:
    // After every write attempt, on this object's thread.
    void writeFinished(bool succeeded);

protected:
    void store(const QString& key, const Value& value) override;
    void erase(const QString& key) override;
    bool holdsUnreadable(const QString& key) const override { return m_unreadable.contains(key); }

private:
    class Writer;
    struct Job {
        QByteArray bytes;
        quint64 sequence = 0;
        quint64 generation = 0;
        // Set while an unreadable file is in the way: it is moved aside first.
        QDateTime moveAsideAt;
    };
    struct Outcome {
        quint64 sequence = 0;
        quint64 generation = 0;
        QString error;
        bool movedAside = false;
    };
    static Outcome perform(const QString& path, const Job& job);

    void load();
    // A free name beside path for an unreadable file found at now.
    static QString asidePath(const QString& path, const QDateTime& now);
    void scheduleWrite();
    void startWriteTimer();
    Job nextJob();
    void finish(const Outcome& outcome);

    QString m_path;
    Clock& m_clock;
    QJsonObject m_unreadable;
    QStringList m_unreadableProblems;
    QString m_loadProblem;
    // An unreadable file that could not be moved aside at start: every write
    // tries to move it again first and never replaces it.
    bool m_unreadableFileInTheWay = false;
    QString m_writeError;
    std::unique_ptr<ClockTimer> m_writeTimer;
    std::unique_ptr<Writer> m_writer;
    quint64 m_changeGeneration = 0;
    quint64 m_writtenGeneration = 0;
    quint64 m_sequence = 0;          // of the last write started
    quint64 m_finishedSequence = 0;  // of the last write whose outcome counted
    bool m_writeInFlight = false;
    std::optional<qint64> m_lastWriteStartMs;
    int m_writeCount = 0;
};
