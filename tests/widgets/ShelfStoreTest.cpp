/*
 * Takes ShelfStore through adding, refusing, reordering, removing and restarting, and checks its
 * list, its message, the persisted envelope and the files on disk. Adds are asynchronous: a test
 * queues them, settles through the fixture, then reads the list, which runs from newest to oldest.
 * Tests that need a record to fail or to have a known form switch to the in-memory bookmarks
 * before starting. Ownership runs through many cases: a managed copy is deleted when its entry
 * goes, while a file added in place stays.
 */
#include "ShelfStoreFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <cstdio>

using namespace ShelfFixtures;

namespace {
const QString kAdded = QStringLiteral("Added to Shelf.");

// Entries as an earlier run stored them, with in-memory records.
QByteArray storedValue(const QList<ShelfStoredItem>& items)
{
    // The records take the "memory:" form in place of the one entry() writes, so a test using this
    // sets useMemoryBookmarks before start().
    QList<ShelfStoredItem> recorded = items;
    for (ShelfStoredItem& item : recorded)
        item.bookmarkData = "memory:" + item.originalPath.toUtf8();
    return ShelfPersistenceEnvelope{1, recorded}.encode();
}

// Written beside and moved over the old file, as editors save: a new inode
// (a file deleted first may hand its inode straight to the next one).
bool saveAnew(const QString& path, qint64 size = 5)
{
    // The new file is complete before rename() puts it in place in one step. Both names are in the
    // same folder, hence on one file system, which rename() needs.
    return makeFile(path + ".saving", size)
        && ::rename(QFile::encodeName(path + ".saving").constData(), QFile::encodeName(path).constData()) == 0;
}

QStringList folderNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}
} // namespace

class ShelfStoreTest : public QObject {
    Q_OBJECT
private slots:
    void emptyStartWritesNothing();
    void addOutcomes_data();
    void addOutcomes();
    void sizeLimits_data();
    void sizeLimits();
    void duplicateKeepsItsIdentity();
    void grownDuplicateIsRefusedAndKept();
    void thirteenthPushesOutTheOldestCopy();
    void linkIsRecordedAsItsTarget();
    void removing();
    void availabilityFollowsChanges();
    void unreachableRecordHasNoAccess();
    void staleRecordIsRenewedAtStart();
    void startTrimsAndSweeps();
    void unreadableStoredValues_data();
    void unreadableStoredValues();
    void refusedCopiesAreDeleted();
    void copiesUnderALinkedDataFolder();
    void addsApplyInCallOrder();
};

void ShelfStoreTest::emptyStartWritesNothing()
{
    ShelfStoreFixture f;
    ShelfStore& store = f.start();
    QVERIFY(store.items().isEmpty());
    // Starting alone must not create a settings key, not even for an empty list.
    QVERIFY(f.defaults.keys().isEmpty());
    QVERIFY(!store.message());
}

// Inputs: a file name under the fixture's files (created), "gone:name" (never
// created), "folder:name" (a folder with a file in it), or a full URL.
void ShelfStoreTest::addOutcomes_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("names");  // newest first
    QTest::addColumn<QString>("message");
    QTest::newRow("one file") << QStringList{"a.txt"} << QStringList{"a.txt"} << kAdded;
    QTest::newRow("three files") << QStringList{"a", "b", "c"} << QStringList{"c", "b", "a"} << "Added 3 items to Shelf.";
    // The two files that exist are still added; the failure message wins over the success one.
    QTest::newRow("one vanished among two") << QStringList{"a", "gone:x", "b"} << QStringList{"b", "a"}
                                            << "That item no longer exists.";
    QTest::newRow("web address") << QStringList{"https://example.com/a.pdf"} << QStringList{}
                                 << "Only files and folders can be added to the shelf.";
    QTest::newRow("another machine's file") << QStringList{"file://elsewhere/a.pdf"} << QStringList{}
                                            << "Only files and folders can be added to the shelf.";
    QTest::newRow("folder") << QStringList{"folder:album"} << QStringList{"album"} << kAdded;
}

void ShelfStoreTest::addOutcomes()
{
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, names);
    QFETCH(QString, message);
    ShelfStoreFixture f;
    ShelfStore& store = f.start();
    QList<QUrl> urls;
    for (const QString& input : inputs) {
        // The two prefixes contain a colon themselves, so they have to be tested before the branch
        // that takes any text with a colon as a URL.
        if (input.startsWith("gone:"))
            urls << QUrl::fromLocalFile(f.dir.filePath("files/" + input.mid(5)));
        else if (input.startsWith("folder:"))
            urls << QUrl::fromLocalFile(QFileInfo(f.file(input.mid(7) + "/photo.jpg", 4096)).absolutePath());
        else if (input.contains(':'))
            urls << QUrl(input);
        else
            urls << QUrl::fromLocalFile(f.file(input));
    }
    store.add(urls);
    // Even a drop whose only input will be refused counts as pending until the event loop has run.
    QVERIFY(!store.isSettled());
    f.settle();
    QVERIFY(store.isSettled());
    QCOMPARE(f.names(), names);
    QCOMPARE(store.message().value_or("<none>"), message);
    QCOMPARE(store.messageIsFailure(), message != kAdded && !message.startsWith("Added"));
    for (const ShelfItem& item : store.items()) {
        QCOMPARE(item.availability, ShelfAvailability::Available);
        if (item.stored.displayName == "album") {
            // The photo inside is 4096 bytes long, but a folder is recorded with size 0.
            QCOMPARE(item.stored.fileSize, 0);
            QCOMPARE(item.stored.contentTypeIdentifier, QStringLiteral("inode/directory"));
        }
    }
    if (!names.isEmpty())
        QCOMPARE(store.selectedID(), store.items().first().stored.id);
    // What is listed is what is stored.
    const auto reading = ShelfPersistenceEnvelope::decode(f.stored());
    QCOMPARE(reading.items.size(), names.size());
}

void ShelfStoreTest::sizeLimits_data()
{
    QTest::addColumn<ShelfLimitPolicy>("policy");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("message");
    // The limit is inclusive: 5 GiB passes and one byte more does not.
    QTest::newRow("exactly 5 GiB") << ShelfLimitPolicy{} << 5 * GiB << kAdded;
    QTest::newRow("one byte more") << ShelfLimitPolicy{} << 5 * GiB + 1
                                   << "That item is larger than the shelf's 5 GB per-item limit.";
    // The fields are the item count, the per-item limit and the total limit. With 20 GiB allowed
    // per item, 10 GiB + 1 can only break the total.
    QTest::newRow("over the total only") << ShelfLimitPolicy{12, 20 * GiB, 10 * GiB} << 10 * GiB + 1
                                         << "That item is larger than the shelf's 10 GB total limit.";
}

void ShelfStoreTest::sizeLimits()
{
    QFETCH(ShelfLimitPolicy, policy);
    QFETCH(qint64, size);
    QFETCH(QString, message);
    ShelfStoreFixture f;
    f.policy = policy;
    ShelfStore& store = f.start();
    f.addAndSettle({f.file("small")});
    f.addAndSettle({f.file("big.iso", size)});
    QCOMPARE(store.message().value_or("<none>"), message);
    QCOMPARE(f.names(), message == kAdded ? QStringList({"big.iso", "small"}) : QStringList{"small"});
}

void ShelfStoreTest::duplicateKeepsItsIdentity()
{
    ShelfStoreFixture f;
    ShelfStore& store = f.start();
    const QString path = f.file("a.txt");
    f.addAndSettle({path, f.file("b.txt")});
    // a.txt came first in the batch, so it is the older entry and last in the list. A copy is
    // taken because the list changes below.
    const ShelfStoredItem before = store.items().last().stored;
    // Saved anew by an editor: another inode, so another record.
    QVERIFY(saveAnew(path, 9));
    // The extra "./" checks that the same file is recognised under another spelling of its path.
    f.addAndSettle({f.dir.filePath("files/./a.txt")});

    QCOMPARE(f.names(), (QStringList{"a.txt", "b.txt"}));
    const ShelfStoredItem after = store.items().first().stored;
    // The entry moves to the front with a new time, record and size but keeps its id, so anything
    // holding the id still finds it.
    QCOMPARE(after.id, before.id);
    QVERIFY(after.addedAt > before.addedAt);
    QVERIFY(after.bookmarkData != before.bookmarkData);
    QCOMPARE(after.fileSize, 9);
    QCOMPARE(store.message().value_or(""), ShelfStore::alreadyOnShelfText);
}

void ShelfStoreTest::grownDuplicateIsRefusedAndKept()
{
    ShelfStoreFixture f;
    ShelfStore& store = f.start();
    const QString path = f.file("video.mov");
    f.addAndSettle({path});
    const ShelfItem before = store.items().first();
    // Growing in place keeps the inode, unlike saveAnew(); 6 GiB is over the default 5 GiB per
    // item.
    QVERIFY(QFile::resize(path, 6 * GiB));
    f.addAndSettle({path});
    QCOMPARE(store.message().value_or(""), ShelfStore::describe(ShelfStore::AddFailure::TooLarge));
    // The whole entry is compared, so the refused add may not have touched its size, time or
    // record.
    QCOMPARE(store.items(), QList{before});
}

void ShelfStoreTest::thirteenthPushesOutTheOldestCopy()
{
    ShelfStoreFixture f;
    ShelfStore& store = f.start();
    const QString copy = f.copy("0F6C2E1A-3B4D-4C5E-8F90-1A2B3C4D5E6F-oldest.txt");
    store.addManagedCopy(copy);
    f.settle();
    QCOMPARE(store.message().value_or(""), kAdded);
    // One copy and eleven files fill the shelf to its twelve places, so nothing is pushed out yet.
    for (int i = 1; i <= 11; ++i)
        f.addAndSettle({f.file(QStringLiteral("f%1").arg(i))});
    QCOMPARE(store.count(), 12);
    QVERIFY(QFile::exists(copy));
    // The thirteenth entry pushes out the copy, which was added first, and its file is deleted
    // with it.
    f.addAndSettle({f.file("f12")});
    QCOMPARE(store.count(), 12);
    QVERIFY(!f.names().contains("0F6C2E1A-3B4D-4C5E-8F90-1A2B3C4D5E6F-oldest.txt"));
    QVERIFY(!QFile::exists(copy));
    // A file added in place stays where it is when pushed out.
    f.addAndSettle({f.file("f13")});
    QVERIFY(QFile::exists(f.dir.filePath("files/f1")));
}

void ShelfStoreTest::linkIsRecordedAsItsTarget()
{
    ShelfStoreFixture f;
    ShelfStore& store = f.start();
    const QString target = f.file("real/target.txt");
    QVERIFY(QFile::link(target, f.dir.filePath("files/shortcut")));
    f.addAndSettle({f.dir.filePath("files/shortcut")});
    QCOMPARE(store.items().first().stored.originalPath, QFileInfo(target).canonicalFilePath());
    QCOMPARE(store.items().first().stored.displayName, QStringLiteral("target.txt"));
}

void ShelfStoreTest::removing()
{
    ShelfStoreFixture f;
    ShelfStore& store = f.start();
    const QString copy = f.copy("ID-copy.txt");
    store.addManagedCopy(copy);
    f.settle();
    f.addAndSettle({f.file("a")});
    // The copy was added first, so it is last; the newest entry is the selected one.
    const QUuid copyId = store.items().last().stored.id;
    const QUuid fileId = store.items().first().stored.id;
    QCOMPARE(store.selectedID(), fileId);

    // An id that no entry has changes nothing at all.
    const QByteArray storedBefore = f.stored();
    QSignalSpy messages(&store, &ShelfStore::messageChanged);
    store.remove(QUuid::createUuid());
    QCOMPARE(messages.size(), 0);
    QCOMPARE(f.stored(), storedBefore);

    store.remove(fileId);
    QCOMPARE(f.names(), QStringList{"ID-copy.txt"});
    QCOMPARE(store.selectedID(), copyId);
    QCOMPARE(store.message().value_or(""), ShelfStore::removedText);
    store.remove(copyId);
    // The owned file is looked for only after settling, since deleting it may still be pending
    // when remove() returns.
    f.settle();
    QVERIFY(store.items().isEmpty());
    QVERIFY(!store.selectedID());
    // Emptying the shelf clears the message instead of reporting a removal.
    QVERIFY(!store.message());
    QVERIFY(!QFile::exists(copy));
    QVERIFY(QFile::exists(f.dir.filePath("files/a")));
    QVERIFY(ShelfPersistenceEnvelope::decode(f.stored()).items.isEmpty());
}

void ShelfStoreTest::availabilityFollowsChanges()
{
    ShelfStoreFixture f;
    ShelfStore& store = f.start();
    const QString path = f.file("a");
    f.addAndSettle({path});
    const QUuid id = store.items().first().stored.id;
    QVERIFY(QFile::remove(path));
    // Nothing watches the disk: the entry looks the same until a change.
    QCOMPARE(store.accessibleURL(id), QUrl::fromLocalFile(path));
    f.addAndSettle({f.file("b")});
    QCOMPARE(store.items().last().availability, ShelfAvailability::Missing);
    // The refused request for a URL is followed by a failure message in place of the one from the
    // successful add.
    QVERIFY(!store.accessibleURL(id));
    QCOMPARE(store.message().value_or(""), ShelfStore::movedOrDeletedText);
    QVERIFY(store.messageIsFailure());
}

void ShelfStoreTest::unreachableRecordHasNoAccess()
{
    ShelfStoreFixture f;
    f.useMemoryBookmarks = true;
    const QString path = f.file("a");
    // Written before start(), so the store reads it as if an earlier run had left it.
    f.defaults.setData(ShelfStore::defaultPersistenceKey, storedValue({entry(path, 1)}));
    f.memoryBookmarks.failResolving(path);
    ShelfStore& store = f.start();
    // The file does exist; it is the record that cannot be resolved, hence Inaccessible and not
    // Missing.
    QCOMPARE(store.items().first().availability, ShelfAvailability::Inaccessible);
    QVERIFY(!store.items().first().resolvedURL);
    QVERIFY(!store.accessibleURL(store.items().first().stored.id));
    QCOMPARE(store.message().value_or(""), ShelfStore::noAccessText);
}

void ShelfStoreTest::staleRecordIsRenewedAtStart()
{
    ShelfStoreFixture f;
    const QString path = f.file("a");
    // The returned reference is not kept, because the second start() destroys this store.
    f.start();
    f.addAndSettle({path});
    const QByteArray before = f.stored();
    // A new inode at the same path makes the stored record stale while the file itself is still
    // there.
    QVERIFY(saveAnew(path));
    ShelfStore& store = f.start();
    QCOMPARE(store.items().first().availability, ShelfAvailability::Available);
    QVERIFY(f.stored() != before);
    const auto record = ShelfPersistenceEnvelope::decode(f.stored()).items.first().bookmarkData;
    // The renewed record has to be in the settings as well as in the list, or the next start would
    // find the stale one again.
    QVERIFY(!f.linuxBookmarks.resolve(record)->stale);
    QCOMPARE(store.items().first().stored.bookmarkData, record);
}

void ShelfStoreTest::startTrimsAndSweeps()
{
    ShelfStoreFixture f;
    f.useMemoryBookmarks = true;
    QList<ShelfStoredItem> entries;
    // Times run from minute 0 to 13, so copy-00 and copy-01 are the oldest and fall to the limit
    // of twelve.
    for (int i = 0; i < 14; ++i)
        entries << entry(f.copy(QStringLiteral("copy-%1").arg(i, 2, 10, QChar(u'0'))), i, 5, true);
    f.copy("left-by-a-crash");
    f.defaults.setData(ShelfStore::defaultPersistenceKey, storedValue(entries));
    const QByteArray before = f.stored();
    ShelfStore& store = f.start();
    QCOMPARE(store.count(), 12);
    QCOMPARE(f.names().first(), QStringLiteral("copy-13"));
    QCOMPARE(f.names().last(), QStringLiteral("copy-02"));
    QStringList kept;
    for (int i = 2; i < 14; ++i)
        kept << QStringLiteral("copy-%1").arg(i, 2, 10, QChar(u'0'));
    // The two trimmed copies and the file that no entry lists are gone from the folder.
    QCOMPARE(folderNames(f.copiesFolder()), kept);
    // The trimmed list is written with the next change, not at start.
    QCOMPARE(f.stored(), before);
}

void ShelfStoreTest::unreadableStoredValues_data()
{
    QTest::addColumn<QByteArray>("value");  // empty: a text value instead of data
    QTest::addColumn<QStringList>("readable");
    QTest::addColumn<QJsonArray>("keptEntries");  // written back beside the readable ones
    QJsonObject bad = entry("/x/bad", 5).toJson();
    bad.remove("displayName");
    QJsonObject good = entry("/x/good", 1).toJson();
    // JSON holds the record's bytes as Base64 text. This one takes the in-memory form, as in
    // storedValue().
    good.insert("bookmarkData", QString::fromLatin1(QByteArray("memory:/x/good").toBase64()));
    QTest::newRow("one bad entry")
        << QJsonDocument(QJsonObject{{"version", 1}, {"items", QJsonArray{bad, good}}}).toJson() << QStringList{"good"}
        << QJsonArray{bad};
    QTest::newRow("another version") << QByteArray(R"({"version":2,"items":[]})") << QStringList{} << QJsonArray{};
    QTest::newRow("not JSON") << QByteArray("{\"version\":1,\"items\":[") << QStringList{} << QJsonArray{};
    QTest::newRow("not a data value") << QByteArray() << QStringList{} << QJsonArray{};
}

void ShelfStoreTest::unreadableStoredValues()
{
    QFETCH(QByteArray, value);
    QFETCH(QStringList, readable);
    ShelfStoreFixture f;
    f.useMemoryBookmarks = true;
    const QString key = ShelfStore::defaultPersistenceKey;
    const Defaults::Value original = value.isEmpty() ? Defaults::Value(QStringLiteral("shelf")) : Defaults::Value(value);
    f.defaults.setValue(key, original);
    // The unread entry may own one of these.
    f.copy("owned-by-the-bad-entry");
    f.copy("owned-by-nobody");
    f.start();
    QCOMPARE(f.names(), readable);
    // An owner that cannot be read cannot be ruled out, so the sweep at start leaves both files,
    // even in the row where one entry is readable.
    QCOMPARE(folderNames(f.copiesFolder()), (QStringList{"owned-by-nobody", "owned-by-the-bad-entry"}));
    QCOMPARE(f.defaults.value(key), std::optional(original));

    // Adding an item is a change of the shelf: a value that could not be read
    // at all is replaced, a single unreadable entry is kept as it was.
    f.addAndSettle({f.file("new")});
    const auto reading = ShelfPersistenceEnvelope::decode(f.stored());
    QVERIFY(!reading.unreadable);
    QCOMPARE(reading.items.size(), readable.size() + 1);
    // Compares with the keptEntries column: the bad entry comes back as the same JSON, and in the
    // other rows the list is empty.
    QTEST(reading.unreadableItems, "keptEntries");
    QVERIFY(!f.defaults.contains(key + ".unreadable"));
}

void ShelfStoreTest::refusedCopiesAreDeleted()
{
    ShelfStoreFixture f;
    // At most 8 bytes per item and 100 in total, so 9 bytes are enough to be refused.
    f.policy = ShelfLimitPolicy{12, 8, 100};
    f.useMemoryBookmarks = true;
    ShelfStore& store = f.start();
    const QString big = f.copy("big");
    QVERIFY(QFile::resize(big, 9));
    store.addManagedCopy(big);
    f.settle();
    QCOMPARE(store.message().value_or(""), ShelfStore::describe(ShelfStore::AddFailure::TooLarge));
    QVERIFY(!QFile::exists(big));

    const QString unrecorded = f.copy("unrecorded");
    // At 5 bytes this copy passes the size limit, so only the failing record can refuse it.
    f.memoryBookmarks.failCreating(QFileInfo(unrecorded).canonicalFilePath());
    store.addManagedCopy(unrecorded);
    f.settle();
    QCOMPARE(store.message().value_or(""), QStringLiteral("Zorvane could not save access to that item."));
    QVERIFY(!QFile::exists(unrecorded));
    QVERIFY(store.items().isEmpty());
}

void ShelfStoreTest::copiesUnderALinkedDataFolder()
{
    ShelfStoreFixture f;
    QVERIFY(QDir().mkpath(f.dir.filePath("disk/data")));
    QVERIFY(QFile::link(f.dir.filePath("disk/data"), f.dir.filePath("home-data")));
    // Set before start(); copiesFolder() then goes through the link, while entries record the real
    // path behind it.
    f.dataDir = f.dir.filePath("home-data/Zorvane");
    f.policy.maximumItemCount = 2;
    ShelfStore& store = f.start();
    const QString copy = f.copy("ID-kept.txt");
    store.addManagedCopy(copy);
    f.settle();
    QVERIFY(store.items().first().stored.originalPath.contains("/disk/data/"));

    // A restart's sweep keeps the copy an entry owns...
    f.start();
    QVERIFY(QFile::exists(copy));
    // f.store is used because the reference from the first start() no longer points to a live
    // store.
    QCOMPARE(f.store->count(), 1);
    // ...and pushing the entry out deletes it.
    f.addAndSettle({f.file("a"), f.file("b")});
    QVERIFY(!QFile::exists(copy));
}

void ShelfStoreTest::addsApplyInCallOrder()
{
    ShelfStoreFixture f;
    ShelfStore& store = f.start();
    const QString a = f.file("a");
    const QString b = f.file("b");
    // Both adds are queued without settling in between, so the second is made while the first is
    // still pending.
    store.add({QUrl::fromLocalFile(a)});
    f.clock.advance(1000);
    store.add({QUrl::fromLocalFile(b)});
    QVERIFY(store.items().isEmpty());
    f.settle();
    QCOMPARE(f.names(), (QStringList{"b", "a"}));
    QVERIFY(store.isSettled());
}

QTEST_GUILESS_MAIN(ShelfStoreTest)
#include "ShelfStoreTest.moc"
