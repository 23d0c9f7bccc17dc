#pragma once

#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QString>

#include <optional>

// Where a bookmark leads: the item's path, and whether the record no longer
// matches what is there (the caller renews it then).
struct BookmarkResolution {
    QString path;
    bool stale = false;
};

// Records that find an item again after a restart. Every call may touch the
// disk, so callers keep them off the GUI thread; implementations are
// thread-safe. Linux has no sandbox, so there is no access to start or stop.
class FileBookmarks {
public:
    virtual ~FileBookmarks() = default;
    // A record of the existing item at path, or nothing with the reason.
    virtual std::optional<QByteArray> create(const QString& path, QString* error = nullptr) const = 0;
    // Nothing when the record cannot be read or its place cannot be reached.
    // A resolved path may hold nothing (the item is gone).
    virtual std::optional<BookmarkResolution> resolve(const QByteArray& record) const = 0;
};

// A record of path, device and inode. The same file is found as it was; another
// file at the path is found stale; nothing at the path still resolves (the
// caller sees it missing); a record that does not decode strictly, or a path
// whose folders cannot be searched, does not resolve.
class LinuxFileBookmarks : public FileBookmarks {
public:
    std::optional<QByteArray> create(const QString& path, QString* error = nullptr) const override;
    std::optional<BookmarkResolution> resolve(const QByteArray& record) const override;

    struct Record {
        QString path;
        quint64 device = 0;
        quint64 inode = 0;
    };
    static QByteArray encode(const Record& record);
    static std::optional<Record> decode(const QByteArray& data);
};

// Records that are just the path; tests mark paths that fail to record or
// fail to resolve.
class MemoryFileBookmarks : public FileBookmarks {
public:
    std::optional<QByteArray> create(const QString& path, QString* error = nullptr) const override;
    std::optional<BookmarkResolution> resolve(const QByteArray& record) const override;

    void failCreating(const QString& path);
    void failResolving(const QString& path);

private:
    mutable QMutex m_mutex;
    QSet<QString> m_failCreate;
    QSet<QString> m_failResolve;
};
