/*
 * Turns added or dropped URLs into catalog entries and keeps the published list, the stored bytes
 * and the selection in step with the catalog. An add runs checkItem on the worker and returns
 * through applyAdds, which edits the catalog and ends in changed(). That saves, publishes a
 * provisional list and queues a resolution, and applyResolution replaces the list if no newer
 * change has come in between. Jobs work on captured values and leave the store's members alone;
 * those change on the store's own thread. m_pending counts the jobs still to be applied, so
 * settled() marks the moment it falls to zero.
 */
#include "ShelfStore.h"

#include "Clock.h"
#include "Defaults.h"
#include "FileBookmarks.h"
#include "ItemProperty.h"
#include "SerialQueue.h"
#include "UserText.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeDatabase>

#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcShelf, "zorvane.shelf")

// One item checked on the worker: the entry to insert (dated on apply), or the
// failure; for a managed add, the copy to delete when it is not kept.
struct ShelfStore::Check {
    // Set when the item passed. A failed check has failure instead, and a skipped one has neither.
    std::optional<ShelfStoredItem> item;
    std::optional<AddFailure> failure;
    QString copy;
    bool managed = false;
    bool skipped = false;  // a dropped temporary file that could not be staged
};

// The worker's answer for one snapshot of the catalog. It carries the m_generation of that
// snapshot, so applyResolution can tell a late answer from a current one.
struct ShelfStore::Resolution {
    quint64 generation = 0;
    bool persistChanges = false;
    // True once a stale bookmark was renewed, so the entries here differ from the catalog's.
    bool changed = false;
    QList<ShelfItem> items;
};

namespace {
// The store's checks of one item (everything but the catalog insert), on the
// worker thread.
auto checkItem(const QUrl& url, bool managed, const FileBookmarks& bookmarks)
{
    // ShelfStore::Check is private, so this free function cannot name it; callers copy the two
    // fields into a Check.
    struct Result {
        std::optional<ShelfStoredItem> item;
        std::optional<ShelfStore::AddFailure> failure;
    };
    using Failure = ShelfStore::AddFailure;
    if (!ShelfStore::isLocalFileUrl(url))
        return Result{{}, Failure::NotAFileURL};
    // A dropped link is recorded as its target.
    const QString resolved = shelfResolvedPath(ShelfStore::localPath(url));
    const QFileInfo info(resolved);
    if (!info.exists())
        return Result{{}, Failure::Missing};
    if (!info.isReadable())
        return Result{{}, Failure::Unreadable};
    // A pipe, device or socket is no file to keep: opening one could wait for
    // ever, and reading a device has no end.
    struct stat st {};
    // A failed stat counts as unreadable too, for instance when the item vanished after the checks
    // above.
    if (::stat(QFile::encodeName(resolved).constData(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        return Result{{}, Failure::Unreadable};
    // Later resolutions find the item through this record, not through originalPath, so an item
    // without one is refused.
    const auto record = bookmarks.create(resolved);
    if (!record)
        return Result{{}, Failure::Bookmark};
    ShelfStoredItem item;
    item.id = QUuid::createUuid();
    item.bookmarkData = *record;
    item.originalPath = resolved;
    // The root folder has an empty file name, so its whole path "/" stands in.
    item.displayName = UserText::fromOutside(info.fileName().isEmpty() ? resolved : info.fileName());
    static const QMimeDatabase mimeTypes;
    const QMimeType type = mimeTypes.mimeTypeForFile(info);
    if (type.isValid())
        item.contentTypeIdentifier = type.name();
    // A folder is recorded as 0 bytes whatever it holds, since QFileInfo knows the size of the
    // directory entry and not of its contents.
    item.fileSize = info.isDir() ? 0 : std::max<qint64>(info.size(), 0);
    item.ownsManagedCopy = managed;
    return Result{item, {}};
}
} // namespace

bool ShelfStore::isLocalFileUrl(const QUrl& url)
{
    // file://host/path names another machine's file; only this one's count.
    return url.isValid() && url.scheme() == QLatin1String("file")
        && (url.host().isEmpty() || url.host() == QLatin1String("localhost")) && !url.path().isEmpty();
}

QString ShelfStore::localPath(const QUrl& url)
{
    QUrl local = url;
    local.setHost(QString());
    return local.toLocalFile();
}

// The two limits are fixed text here and not taken from policy(), so changing the limits means
// changing these sentences as well.
QString ShelfStore::describe(AddFailure failure)
{
    switch (failure) {
    case AddFailure::NotAFileURL:
        return QStringLiteral("Only files and folders can be added to the shelf.");
    case AddFailure::Missing:
        return QStringLiteral("That item no longer exists.");
    case AddFailure::Unreadable:
        return QStringLiteral("Zorvane cannot read that item.");
    case AddFailure::TooLarge:
        return QStringLiteral("That item is larger than the shelf's 5 GB per-item limit.");
    case AddFailure::TotalTooLarge:
        return QStringLiteral("That item is larger than the shelf's 10 GB total limit.");
    case AddFailure::Bookmark:
        return QStringLiteral("Zorvane could not save access to that item.");
    }
    return {};
}

ShelfStore::ShelfStore(Services services, QObject* parent)
    : QObject(parent)
    , m_defaults(services.defaults)
    , m_clock(services.clock)
    , m_bookmarks(services.bookmarks)
    , m_copies(services.copiesFolder)
    , m_key(services.persistenceKey)
    , m_worker(std::make_unique<SerialQueue>(QStringLiteral("Zorvane shelf")))
{
    QList<ShelfStoredItem> entries;
    bool sweep = true;
    // No stored value means an empty shelf, not an unreadable one, so the sweep stays on.
    if (const auto stored = m_defaults.value(m_key)) {
        // A stored value of another type counts as wholly unreadable.
        const auto* data = std::get_if<QByteArray>(&*stored);
        ShelfEnvelopeReading reading;
        if (data) {
            reading = ShelfPersistenceEnvelope::decode(*data);
        } else {
            reading.unreadable = true;
            reading.problem = QStringLiteral("the stored shelf is not a data value");
        }
        if (reading.unreadable || reading.unreadableEntries > 0) {
            // No copy is swept: an unread entry may own one.
            sweep = false;
            qCWarning(lcShelf).noquote() << "Part of the shelf could not be read:" << reading.problem;
        }
        entries = reading.items;
        // Set before the keepStored call below, whose encoded() already reads it.
        m_unreadableItems = reading.unreadableItems;
        // A value that cannot be read at all stays stored until the shelf changes.
        if (reading.unreadable)
            m_defaults.keepStored(m_key, encoded());
    }
    m_catalog = ShelfCatalog(entries, services.policy, ShelfCatalog::lexicalPathKey);
    // Must follow the filling of the catalog, whose entries it copies. True is passed at start
    // alone, so bookmarks renewed now are saved without waiting for a change.
    resolveAgain(true);
    if (sweep) {
        // The job gets its own folder object and list, since the catalog may change here while the
        // sweep runs. Jobs run in call order, so a copy staged by a later add does not exist yet
        // when the sweep decides what is an orphan.
        const ShelfManagedCopies copies = m_copies;
        const QList<ShelfStoredItem> referenced = m_catalog.items();
        post<bool>([copies, referenced] {
            copies.removeOrphans(referenced);
            return true;
        }, [](bool) {});
    }
}

ShelfStore::~ShelfStore()
{
    // Has to happen in the body: the members are destroyed after it, m_worker first, and a copy
    // still running then must already see the flag.
    m_stopping->store(true);
    leaveShared();
}

// Runs job on the worker and hands its result to done on the store's thread. The count goes up
// here and comes down after done has returned, so a job that done itself posts is counted before
// this one is ticked off and settled() cannot fire between the two.
template <class T>
void ShelfStore::post(std::function<T()> job, std::function<void(T)> done)
{
    ++m_pending;
    m_worker->run<T>(std::move(job), this, [this, done = std::move(done)](T value) {
        done(std::move(value));
        finishJob();
    });
}

// For an add on an idle shelf, post() makes the count 1, its callback queues the resolution and
// makes it 2, this leaves 1, and settled() comes once the resolution is applied.
void ShelfStore::finishJob()
{
    if (--m_pending == 0)
        emit settled();
}

void ShelfStore::setDropTargeted(bool targeted)
{
    if (std::exchange(m_dropTargeted, targeted) != targeted)
        emit isDropTargetedChanged();
}

void ShelfStore::setMessage(const std::optional<QString>& message, bool failure)
{
    // A failure flag without a message is dropped, so clearing the message clears the flag too.
    const bool isFailure = message && failure;
    if (m_message == message && m_messageIsFailure == isFailure)
        return;
    m_message = message;
    m_messageIsFailure = isFailure;
    emit messageChanged();
}

void ShelfStore::add(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return;
    // The job takes the address of the bookmarks instead of this. The object belongs to the caller
    // of the constructor and has to outlive the worker.
    const FileBookmarks* bookmarks = &m_bookmarks;
    // One job for the whole list brings the results back in a single applyAdds call, hence one
    // save and one message however many URLs there are.
    post<QList<Check>>([urls, bookmarks] {
        QList<Check> checks;
        for (const QUrl& url : urls) {
            auto result = checkItem(url, false, *bookmarks);
            checks.append({result.item, result.failure, {}, false, false});
        }
        return checks;
    }, [this](QList<Check> checks) { applyAdds(checks); });
}

void ShelfStore::addManagedCopy(const QString& path)
{
    const FileBookmarks* bookmarks = &m_bookmarks;
    post<QList<Check>>([path, bookmarks] {
        auto result = checkItem(QUrl::fromLocalFile(path), true, *bookmarks);
        // The path travels beside the result because a failed check has no item to take it from,
        // and applyAdds needs it to delete the copy.
        return QList<Check>{{result.item, result.failure, path, true, false}};
    }, [this](QList<Check> checks) { applyAdds(checks); });
}

void ShelfStore::addDropped(const QUrl& url, const QString& temporaryFolder)
{
    const FileBookmarks* bookmarks = &m_bookmarks;
    const ShelfManagedCopies copies = m_copies;
    // Copied now, as the worker must not read the catalog's policy while this thread replaces the
    // catalog.
    const ShelfLimitPolicy limits = policy();
    // Shared ownership keeps the flag alive for as long as the job holds its raw pointer in
    // options.stop.
    const std::shared_ptr<const std::atomic<bool>> stopping = m_stopping;
    post<QList<Check>>([url, temporaryFolder, bookmarks, copies, limits, stopping] {
        if (isLocalFileUrl(url) && !temporaryFolder.isEmpty()) {
            const QString resolved = shelfResolvedPath(ShelfStore::localPath(url));
            // Both sides are resolved, so a link in either path does not spoil the prefix test.
            // The added slash keeps "/tmp/drop2/a" from passing as a file inside "/tmp/drop".
            if (resolved.startsWith(shelfResolvedPath(temporaryFolder) + u'/')) {
                // The dragging application may delete its temporary file as
                // soon as the drop ends: copy it before anything else.
                ShelfManagedCopies::StageOptions options;
                // The smaller limit bounds the copy, since an item above either would be refused
                // later anyway.
                options.maximumBytes = std::min(limits.maximumItemBytes, limits.maximumTotalBytes);
                options.stop = stopping.get();
                QString error;
                ShelfManagedCopies::StageFailure failure = ShelfManagedCopies::StageFailure::Failed;
                const auto staged = copies.stage(resolved, {}, &error, options, &failure);
                if (!staged) {
                    qCInfo(lcShelf).noquote() << "A dropped file could not be copied to the shelf:" << error;
                    switch (failure) {
                    case ShelfManagedCopies::StageFailure::NotAFile:
                        return QList<Check>{{{}, AddFailure::Unreadable, {}, false, false}};
                    case ShelfManagedCopies::StageFailure::TooLarge:
                        // The cap tells which limit was hit. With limits of 5 for an item and 10
                        // in total the cap is 5 and the item limit is named; with 10 and 5 it is
                        // the total. When both are equal the item limit is named.
                        return QList<Check>{{{}, options.maximumBytes == limits.maximumItemBytes
                                                     ? AddFailure::TooLarge : AddFailure::TotalTooLarge,
                                             {}, false, false}};
                    case ShelfManagedCopies::StageFailure::NoSpace:
                    case ShelfManagedCopies::StageFailure::Failed:
                        break;
                    }
                    // Ends without a message; the log line above is the trace it leaves.
                    return QList<Check>{{{}, {}, {}, true, true}};
                }
                // The copy goes through the same checks, so the entry's originalPath is the copy's
                // path. Removal and eviction rely on that to find what to delete.
                auto result = checkItem(QUrl::fromLocalFile(*staged), true, *bookmarks);
                return QList<Check>{{result.item, result.failure, *staged, true, false}};
            }
        }
        auto result = checkItem(url, false, *bookmarks);
        return QList<Check>{{result.item, result.failure, {}, false, false}};
    }, [this](QList<Check> checks) { applyAdds(checks); });
}

// Queued like other disk work, so it runs after the jobs posted before it.
void ShelfStore::removeCopyLater(const QString& path)
{
    const ShelfManagedCopies copies = m_copies;
    post<bool>([copies, path] {
        copies.removeIfOwned(path);
        return true;
    }, [](bool) {});
}

// Merges a batch into the catalog in list order, then saves, publishes and reports once. Copies
// whose entry was refused or evicted are queued for deletion on the way.
void ShelfStore::applyAdds(const QList<Check>& checks)
{
    int added = 0;
    int duplicates = 0;
    std::optional<AddFailure> lastFailure;
    bool touched = false;
    for (const Check& check : checks) {
        // Must be tested first: a skipped check has no failure either, and *check.item below would
        // read an empty optional.
        if (check.skipped)
            continue;
        if (check.failure) {
            lastFailure = check.failure;
            if (check.managed)
                removeCopyLater(check.copy);
            continue;
        }
        ShelfStoredItem item = *check.item;
        const QDateTime now = m_clock.now();
        item.addedAt = now;
        const ShelfInsertResult result = m_catalog.insert(item, now);
        // Set whatever insert() answers, a rejection included, so the front entry is selected and
        // the list saved as soon as one item got this far.
        touched = true;
        switch (result.kind) {
        case ShelfInsertResult::Kind::RejectedTooLarge:
            // The result does not say which limit was broken, so the size decides: above the item
            // limit it is that one, otherwise the total.
            lastFailure = item.fileSize > policy().maximumItemBytes ? AddFailure::TooLarge : AddFailure::TotalTooLarge;
            if (check.managed)
                removeCopyLater(check.copy);
            break;
        case ShelfInsertResult::Kind::MovedExistingToFront:
            ++duplicates;
            // The refreshed entry was checked just now.
            m_known.remove(m_catalog.items().constFirst().id);
            break;
        case ShelfInsertResult::Kind::Inserted:
            ++added;
            // An evicted entry that was added in place leaves the user's file alone; only the
            // shelf's own copies are deleted.
            for (const ShelfStoredItem& evicted : result.evicted) {
                if (evicted.ownsManagedCopy)
                    removeCopyLater(evicted.originalPath);
            }
            break;
        }
    }
    if (touched) {
        const std::optional<QUuid> first =
            m_catalog.items().isEmpty() ? std::nullopt : std::optional(m_catalog.items().constFirst().id);
        // Selected before changed() publishes, so fixSelection() finds this entry in the new list
        // and keeps it.
        ItemProperty::assign(this, m_selectedID, first, &ShelfStore::selectedIDChanged);
        changed();
    }
    finishImport(added, duplicates, lastFailure);
}

// A failure outranks successes: two files added and one missing show just the missing text. One
// added beside two duplicates reads "Added to Shelf." With nothing to report, as after a skipped
// drop, the previous message stays.
void ShelfStore::finishImport(int added, int duplicates, std::optional<AddFailure> lastFailure)
{
    if (lastFailure)
        setMessage(describe(*lastFailure), true);
    else if (added == 0 && duplicates > 0)
        setMessage(alreadyOnShelfText, false);
    else if (added == 1)
        setMessage(QStringLiteral("Added to Shelf."), false);
    else if (added > 1)
        setMessage(QStringLiteral("Added %1 items to Shelf.").arg(added), false);
}

void ShelfStore::remove(const QUuid& id)
{
    // An unknown id changes nothing, not even the message.
    const auto removed = m_catalog.remove(id);
    if (!removed)
        return;
    if (removed->ownsManagedCopy)
        removeCopyLater(removed->originalPath);
    m_known.remove(id);
    if (m_selectedID == id) {
        m_selectedID = m_catalog.items().isEmpty() ? std::nullopt : std::optional(m_catalog.items().constFirst().id);
        emit selectedIDChanged();
    }
    changed();
    // Removing the last entry clears the message instead of confirming the removal.
    setMessage(m_catalog.items().isEmpty() ? std::nullopt : std::optional(removedText), false);
}

// Answers from the published list without touching the disk, so a file deleted since the last
// resolution can still be handed out.
std::optional<QUrl> ShelfStore::accessibleURL(const QUuid& id)
{
    for (const ShelfItem& item : std::as_const(m_items)) {
        if (item.stored.id != id)
            continue;
        if (item.availability == ShelfAvailability::Missing) {
            setMessage(movedOrDeletedText, true);
            return std::nullopt;
        }
        if (item.availability == ShelfAvailability::Available && item.resolvedURL)
            return item.resolvedURL;
        // An inaccessible entry gets the same message as an id that is not on the shelf.
        break;
    }
    setMessage(noAccessText, true);
    return std::nullopt;
}

QByteArray ShelfStore::encoded() const
{
    return ShelfPersistenceEnvelope{ShelfPersistenceEnvelope::currentVersion, m_catalog.items(), m_unreadableItems}
        .encode();
}

void ShelfStore::persist()
{
    m_defaults.setData(m_key, encoded());
}

void ShelfStore::changed()
{
    // Goes up before anything else, so resolutions already under way are dropped. One started at 4
    // finds 5 when it returns, while the one queued at the end of this method carries 5.
    ++m_generation;
    persist();
    // Published at once from what is known, so the card follows the change
    // even while the worker is busy; the resolution then corrects it.
    QList<ShelfItem> items;
    for (const ShelfStoredItem& entry : m_catalog.items()) {
        // An entry not resolved yet is shown as available at its original path until the worker
        // answers.
        const auto known = m_known.constFind(entry.id);
        if (known != m_known.constEnd())
            items.append({entry, known->resolvedURL, known->availability});
        else
            items.append({entry, QUrl::fromLocalFile(entry.originalPath), ShelfAvailability::Available});
    }
    publish(items);
    resolveAgain(false);
}

void ShelfStore::resolveAgain(bool persistChanges)
{
    const FileBookmarks* bookmarks = &m_bookmarks;
    const QList<ShelfStoredItem> entries = m_catalog.items();
    const quint64 generation = m_generation;
    post<Resolution>([bookmarks, entries, generation, persistChanges] {
        Resolution resolution{generation, persistChanges, false, {}};
        // Taken by value, so a renewed bookmark can be written into it; the captured list is const
        // inside the job.
        for (ShelfStoredItem entry : entries) {
            const auto found = bookmarks->resolve(entry.bookmarkData);
            if (!found) {
                resolution.items.append({entry, std::nullopt, ShelfAvailability::Inaccessible});
                continue;
            }
            if (!QFileInfo::exists(found->path)) {
                // The path is kept although nothing is there, and Missing lets accessibleURL say
                // the file moved instead of reporting lost access.
                resolution.items.append({entry, QUrl::fromLocalFile(found->path), ShelfAvailability::Missing});
                continue;
            }
            if (found->stale) {
                // A failed renewal keeps the old record; the item is still there.
                if (const auto fresh = bookmarks->create(found->path)) {
                    entry.bookmarkData = *fresh;
                    resolution.changed = true;
                }
            }
            resolution.items.append({entry, QUrl::fromLocalFile(found->path), ShelfAvailability::Available});
        }
        return resolution;
    }, [this](Resolution resolution) { applyResolution(resolution); });
}

void ShelfStore::applyResolution(const Resolution& resolution)
{
    // A change since it was started has queued a newer resolution.
    if (resolution.generation != m_generation)
        return;
    // Rebuilt whole, which also drops the ids of entries removed or evicted since.
    m_known.clear();
    for (const ShelfItem& item : resolution.items)
        m_known.insert(item.stored.id, item);
    if (resolution.changed) {
        QList<ShelfStoredItem> entries;
        for (const ShelfItem& item : resolution.items)
            entries.append(item.stored);
        // The matching generation proves that nothing was added or removed since the snapshot, so
        // the catalog can be rebuilt from it without losing a change.
        m_catalog = ShelfCatalog(entries, m_catalog.policy(), ShelfCatalog::lexicalPathKey);
        // After an ordinary change, renewed bookmarks stay in the catalog and are stored with the
        // next save.
        if (resolution.persistChanges)
            persist();
    }
    publish(resolution.items);
}

// The list is set before the selection is checked, because fixSelection() looks the id up in
// m_items.
void ShelfStore::publish(QList<ShelfItem> items)
{
    ItemProperty::assign(this, m_items, items, &ShelfStore::itemsChanged);
    fixSelection();
}

void ShelfStore::fixSelection()
{
    if (m_selectedID) {
        for (const ShelfItem& item : std::as_const(m_items)) {
            if (item.stored.id == *m_selectedID)
                return;
        }
    }
    // Reached when nothing was selected or the selected entry is gone; the front entry takes over,
    // or nothing on an empty shelf.
    const std::optional<QUuid> first = m_items.isEmpty() ? std::nullopt : std::optional(m_items.constFirst().stored.id);
    ItemProperty::assign(this, m_selectedID, first, &ShelfStore::selectedIDChanged);
}
