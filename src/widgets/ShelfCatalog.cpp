/*
 * Holds the shelf's ordered list in memory and turns it into stored JSON and back. Decoding judges
 * each entry by itself: readable ones become items, the others are carried along as raw JSON so
 * that encoding can write them back. A catalog sorts, deduplicates and trims the list it is built
 * from; afterwards insert works at the front and evicts from the back. Entries are matched through
 * the path key function given to the constructor, so one catalog keeps to one notion of "same
 * path".
 */
#include "ShelfCatalog.h"

#include "Clock.h"
#include "StrictJson.h"
#include "UserText.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Stored sizes are not trusted to stay small; a sum must not wrap.
qint64 addSizes(qint64 total, qint64 size)
{
    // A negative size counts as 0 and cannot lower the total. The test subtracts from the maximum
    // because adding first could already overflow: with total at maximum - 5 and a size of 10, the
    // result stays at the maximum.
    const qint64 add = std::max<qint64>(size, 0);
    return total > std::numeric_limits<qint64>::max() - add ? std::numeric_limits<qint64>::max() : total + add;
}

qint64 totalSize(const QList<ShelfStoredItem>& items)
{
    qint64 total = 0;
    for (const ShelfStoredItem& item : items)
        total = addSizes(total, item.fileSize);
    return total;
}

// Dates this far out are no dates a shelf wrote.
constexpr double kLargestDateSeconds = 1e11;
} // namespace

ShelfLimitPolicy ShelfLimitPolicy::sanitized() const
{
    ShelfLimitPolicy p = *this;
    // With both the count and the total at least 1, an empty list is never over the limits, which
    // is what ends the constructor's trimming loop.
    p.maximumItemCount = std::max(p.maximumItemCount, 1);
    p.maximumItemBytes = std::max<qint64>(p.maximumItemBytes, 1);
    p.maximumTotalBytes = std::max<qint64>(p.maximumTotalBytes, 1);
    return p;
}

QJsonObject ShelfStoredItem::toJson() const
{
    QJsonObject json{
        {QStringLiteral("id"), StrictJson::uuidText(id)},
        {QStringLiteral("bookmarkData"), QString::fromLatin1(bookmarkData.toBase64())},
        {QStringLiteral("originalPath"), originalPath},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("fileSize"), fileSize},
        {QStringLiteral("addedAt"), Clock::secondsSinceReferenceDate(addedAt)},
        {QStringLiteral("ownsManagedCopy"), ownsManagedCopy},
    };
    // An unknown type leaves the key out altogether; it is not written as null.
    if (contentTypeIdentifier)
        json.insert(QStringLiteral("contentTypeIdentifier"), *contentTypeIdentifier);
    return json;
}

std::optional<ShelfStoredItem> ShelfStoredItem::fromJson(const QJsonObject& json, QString* error)
{
    StrictJson::Reader reader(json);
    ShelfStoredItem item;
    QString id, bookmark;
    double addedAt = 0;
    reader.required(QStringLiteral("id"), id);
    reader.required(QStringLiteral("bookmarkData"), bookmark);
    reader.required(QStringLiteral("originalPath"), item.originalPath);
    reader.required(QStringLiteral("displayName"), item.displayName);
    reader.optional(QStringLiteral("contentTypeIdentifier"), item.contentTypeIdentifier);
    reader.required(QStringLiteral("fileSize"), item.fileSize);
    reader.required(QStringLiteral("addedAt"), addedAt);
    reader.required(QStringLiteral("ownsManagedCopy"), item.ownsManagedCopy);
    if (!reader.failed()) {
        const auto uuid = StrictJson::uuidFromText(id);
        // The decoder stops at stray characters but accepts missing padding, so the length is
        // tested as well: "QUI=" passes, while "QUI" is refused although it would decode.
        auto decoded = QByteArray::fromBase64Encoding(bookmark.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!uuid)
            reader.fail(QStringLiteral("\"id\" is not an identifier"));
        else if (!decoded || bookmark.size() % 4 != 0)
            reader.fail(QStringLiteral("\"bookmarkData\" is not Base64"));
        else if (std::abs(addedAt) > kLargestDateSeconds)
            reader.fail(QStringLiteral("\"addedAt\" is out of range"));
        else if (!item.originalPath.startsWith(u'/'))
            reader.fail(QStringLiteral("\"originalPath\" is not an absolute path"));
        else {
            item.id = *uuid;
            item.bookmarkData = *decoded;
            item.addedAt = Clock::fromSecondsSinceReferenceDate(addedAt);
            // A negative size is read as unknown and does not cost the entry.
            item.fileSize = std::max<qint64>(item.fileSize, 0);
            item.displayName = UserText::fromOutside(item.displayName);
        }
    }
    return reader.finish(item, error);
}

QString shelfResolvedPath(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    QString existing = clean;
    QString rest;
    // Walk up to the deepest part that exists, resolve it, keep the rest.
    while (!existing.isEmpty() && existing != QLatin1String("/")) {
        // The canonical path is empty for something that does not exist, and that moves the search
        // up one level. For /home/a/link/new.txt, with link pointing to /data and new.txt missing,
        // the first round puts "new.txt" into rest, the second resolves link, and the result is
        // /data/new.txt.
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty())
            return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + u'/' + rest);
        const qsizetype slash = existing.lastIndexOf(u'/');
        // A relative path of which no part exists runs out of slashes here and comes back merely
        // cleaned.
        if (slash < 0)
            break;
        const QString last = existing.mid(slash + 1);
        rest = rest.isEmpty() ? last : last + u'/' + rest;
        // For "/new", left(0) would give an empty string; "/" ends the loop just as well and keeps
        // the value a real path.
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
    return clean;
}

QString ShelfCatalog::pathKey(const QString& path)
{
    // Composed form makes an accented letter stored as one code point equal to the same letter
    // stored as base plus accent.
    return shelfResolvedPath(path).normalized(QString::NormalizationForm_C);
}

QString ShelfCatalog::lexicalPathKey(const QString& path)
{
    return QDir::cleanPath(path).normalized(QString::NormalizationForm_C);
}

ShelfCatalog::ShelfCatalog(QList<ShelfStoredItem> items, ShelfLimitPolicy policy, PathKey key)
    : m_policy(policy.sanitized()), m_key(key)
{
    // A stable sort leaves entries with equal dates in their stored order.
    std::stable_sort(items.begin(), items.end(),
                     [](const ShelfStoredItem& a, const ShelfStoredItem& b) { return a.addedAt > b.addedAt; });
    QSet<QString> seen;
    for (ShelfStoredItem& item : items) {
        const QString itemKey = m_key(item.originalPath);
        // The list is already sorted, so the first entry met with a key is the newest and later
        // ones are its older duplicates.
        if (seen.contains(itemKey))
            continue;
        seen.insert(itemKey);
        m_items.append(std::move(item));
    }
    // Trims from the oldest end. Unlike insert, this may empty the list, when the last entry alone
    // exceeds the total.
    while (overLimits())
        m_items.removeLast();
}

bool ShelfCatalog::overLimits() const
{
    return m_items.size() > m_policy.maximumItemCount || totalSize(m_items) > m_policy.maximumTotalBytes;
}

ShelfInsertResult ShelfCatalog::insert(const ShelfStoredItem& item, const QDateTime& now)
{
    // Tested before the search for a duplicate, so a refused refresh leaves the existing entry
    // untouched. Testing against the total too means that a new entry fits once it is alone in the
    // list.
    if (item.fileSize > m_policy.maximumItemBytes || item.fileSize > m_policy.maximumTotalBytes)
        return {ShelfInsertResult::Kind::RejectedTooLarge, {}};
    const QString itemKey = m_key(item.originalPath);
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_key(m_items[i].originalPath) != itemKey)
            continue;
        ShelfStoredItem refreshed = item;
        // The old id survives the refresh, so whoever holds it still reaches the entry; the other
        // fields come from the new item or are set below.
        refreshed.id = m_items[i].id;
        refreshed.fileSize = std::max<qint64>(item.fileSize, 0);
        refreshed.addedAt = now;
        m_items.removeAt(i);
        m_items.prepend(refreshed);
        return {ShelfInsertResult::Kind::MovedExistingToFront, {}};
    }
    // A new entry keeps the date its caller gave it; now serves duplicates alone.
    m_items.prepend(item);
    ShelfInsertResult result{ShelfInsertResult::Kind::Inserted, {}};
    // With a total limit of 10 and sizes 6 (new), 3 and 4, the sum of 13 evicts the 4 and stops at
    // 9. The new entry at the front is never taken.
    while (overLimits() && m_items.size() > 1)
        result.evicted.append(m_items.takeLast());
    return result;
}

std::optional<ShelfStoredItem> ShelfCatalog::remove(const QUuid& id)
{
    // Searching through a const view avoids detaching the list, so the iterator still belongs to
    // it when the index is computed.
    const auto it = std::ranges::find(std::as_const(m_items), id, &ShelfStoredItem::id);
    return it != m_items.cend() ? std::optional(m_items.takeAt(it - m_items.cbegin())) : std::nullopt;
}

QByteArray ShelfPersistenceEnvelope::encode() const
{
    QJsonArray entries;
    for (const ShelfStoredItem& item : items)
        entries.append(item.toJson());
    for (const QJsonValue& kept : unreadableItems)
        entries.append(kept);
    const QJsonObject json{{QStringLiteral("version"), version}, {QStringLiteral("items"), entries}};
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

ShelfEnvelopeReading ShelfPersistenceEnvelope::decode(const QByteArray& data)
{
    ShelfEnvelopeReading reading;
    // Used only before the first entry is read, so a reading marked unreadable has no items in
    // either list.
    auto whole = [&reading](const QString& problem) {
        reading.unreadable = true;
        reading.problem = problem;
        return reading;
    };
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return whole(QStringLiteral("the stored shelf is not a JSON object"));
    const QJsonObject json = document.object();
    const auto version = StrictJson::toInt(json.value(QStringLiteral("version")));
    if (!version)
        return whole(QStringLiteral("the stored shelf has no version"));
    // Another version is refused as a whole, since its entries may follow other rules.
    if (*version != currentVersion)
        return whole(QStringLiteral("the stored shelf has version %1").arg(*version));
    const QJsonValue entries = json.value(QStringLiteral("items"));
    if (!entries.isArray())
        return whole(QStringLiteral("the stored shelf has no list of items"));
    const QJsonArray array = entries.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        // This text stands for entries that are not objects; fromJson gets it to overwrite with
        // its own reason.
        QString problem = QStringLiteral("is not an object");
        const auto item = array[i].isObject() ? ShelfStoredItem::fromJson(array[i].toObject(), &problem)
                                              : std::nullopt;
        if (item) {
            reading.items.append(*item);
            continue;
        }
        ++reading.unreadableEntries;
        reading.unreadableItems.append(array[i]);
        // The index counts from 0, so the second entry is reported as "shelf entry 1".
        if (reading.problem.isEmpty())
            reading.problem = QStringLiteral("shelf entry %1: %2").arg(i).arg(problem);
    }
    return reading;
}
