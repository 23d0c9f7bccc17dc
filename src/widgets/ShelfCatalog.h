#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// The shelf's limits. Each field is at least 1 wherever a policy is taken in.
struct ShelfLimitPolicy {
    int maximumItemCount = 12;
    qint64 maximumItemBytes = 5368709120;   // 5 GiB
    qint64 maximumTotalBytes = 10737418240; // 10 GiB

    ShelfLimitPolicy sanitized() const;
    friend bool operator==(const ShelfLimitPolicy&, const ShelfLimitPolicy&) = default;
};

// One shelf entry as it is stored.
struct ShelfStoredItem {
    QUuid id;
    QByteArray bookmarkData;
    QString originalPath;   // standardized, links resolved; a managed copy's own path
    QString displayName;
    std::optional<QString> contentTypeIdentifier;  // the MIME type name here
    qint64 fileSize = 0;    // 0 for a folder or an unknown size
    QDateTime addedAt;
    bool ownsManagedCopy = false;

    QJsonObject toJson() const;
    static std::optional<ShelfStoredItem> fromJson(const QJsonObject& json, QString* error = nullptr);
    friend bool operator==(const ShelfStoredItem&, const ShelfStoredItem&) = default;
};

enum class ShelfAvailability { Available, Missing, Inaccessible };

// One entry as the store publishes it.
struct ShelfItem {
    ShelfStoredItem stored;
    std::optional<QUrl> resolvedURL;
    ShelfAvailability availability = ShelfAvailability::Inaccessible;

    friend bool operator==(const ShelfItem&, const ShelfItem&) = default;
};

struct ShelfInsertResult {
    enum class Kind { Inserted, MovedExistingToFront, RejectedTooLarge };
    Kind kind = Kind::Inserted;
    QList<ShelfStoredItem> evicted;  // oldest first; only for Inserted

    friend bool operator==(const ShelfInsertResult&, const ShelfInsertResult&) = default;
};

// The path with "." and ".." removed and symbolic links resolved as far as the
// path exists; the rest is appended as written. Touches the disk.
QString shelfResolvedPath(const QString& path);

// The ordered shelf list: newest first, no two entries with one path key, and
// within the policy's count and total size.
class ShelfCatalog {
public:
    using PathKey = QString (*)(const QString& path);

    explicit ShelfCatalog(QList<ShelfStoredItem> items = {}, ShelfLimitPolicy policy = {}, PathKey key = pathKey);

    // The refreshed entry of a duplicate takes now as its date.
    ShelfInsertResult insert(const ShelfStoredItem& item, const QDateTime& now);
    // The removed entry, or nothing when no entry has that id.
    std::optional<ShelfStoredItem> remove(const QUuid& id);

    const QList<ShelfStoredItem>& items() const { return m_items; }
    const ShelfLimitPolicy& policy() const { return m_policy; }

    // Standardized, links resolved, in Unicode composed form. Letter case is
    // kept: Linux file systems tell Report.pdf and report.pdf apart.
    static QString pathKey(const QString& path);
    // The same without the disk, for paths whose links were resolved when
    // they were recorded.
    static QString lexicalPathKey(const QString& path);

    friend bool operator==(const ShelfCatalog& a, const ShelfCatalog& b)
    {
        return a.m_items == b.m_items && a.m_policy == b.m_policy;
    }

private:
    bool overLimits() const;

    QList<ShelfStoredItem> m_items;
    ShelfLimitPolicy m_policy;
    PathKey m_key;
};

// What reading a stored value found. Entries are read one by one, so one bad
// entry costs only itself.
struct ShelfEnvelopeReading {
    QList<ShelfStoredItem> items;
    QJsonArray unreadableItems;  // exactly as stored, in order
    int unreadableEntries = 0;
    bool unreadable = false;  // the value as a whole: not JSON, another version
    QString problem;          // the first thing that could not be read
};

struct ShelfPersistenceEnvelope {
    static constexpr int currentVersion = 1;
    int version = currentVersion;
    QList<ShelfStoredItem> items;
    // Entries that could not be read, written back as they were after the others.
    QJsonArray unreadableItems;

    QByteArray encode() const;
    static ShelfEnvelopeReading decode(const QByteArray& data);
    friend bool operator==(const ShelfPersistenceEnvelope&, const ShelfPersistenceEnvelope&) = default;
};
