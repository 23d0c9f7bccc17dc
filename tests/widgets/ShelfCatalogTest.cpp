/*
 * Checks the shelf's list of files and its stored form. ShelfCatalog keeps entries newest first,
 * holds one entry for each path key and pushes out the oldest when the number or total size passes
 * the policy; the same rules apply to a list handed to its constructor and to insert().
 * ShelfPersistenceEnvelope turns the entries into JSON and back, and a bad entry is dropped and
 * counted while a bad envelope makes the whole value unreadable. Most path cases use made-up
 * paths, and the symbolic link case makes real files.
 */
#include "ShelfCatalog.h"
#include "ShelfFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace ShelfFixtures;

class ShelfCatalogTest : public QObject {
    Q_OBJECT
private slots:
    void insertLimits_data();
    void insertLimits();
    void duplicateMovesToFrontWithoutLimits();
    void initializer_data();
    void initializer();
    void symbolicLinksAreOnePath();
    void policyFieldsAreAtLeastOne();
    void storedFormat();
    void roundTrip();
    void oneBadEntryCostsOnlyItself_data();
    void oneBadEntryCostsOnlyItself();
    void unreadableValues_data();
    void unreadableValues();
};

// listed: sizes of the entries already on the shelf, oldest first; the new
// entry's size; what is left (paths a, b, ... oldest first, n for the new one).
void ShelfCatalogTest::insertLimits_data()
{
    QTest::addColumn<QList<qint64>>("listed");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("evicted");
    QTest::addColumn<QString>("remaining");

    const int inserted = int(ShelfInsertResult::Kind::Inserted);
    const int rejected = int(ShelfInsertResult::Kind::RejectedTooLarge);
    // The rows rest on the default policy: at most 12 entries, 5 GiB for one entry and 10 GiB in
    // total, each limit itself still allowed.
    QTest::newRow("exactly the item limit") << QList<qint64>{} << 5 * GiB << inserted << QStringList{} << "n";
    // An entry that is too large by itself is refused before anything is pushed out, since no
    // eviction could make it fit.
    QTest::newRow("one byte over the item limit")
        << QList<qint64>{10} << 5 * GiB + 1 << rejected << QStringList{} << "a";
    // 1 + 1 + 3 + 2 + 4 is 11 GiB. Dropping "a" with its 1 GiB brings the total to exactly 10, so
    // "b" may stay.
    QTest::newRow("7 GiB listed, 4 GiB added")
        << QList<qint64>{1 * GiB, 1 * GiB, 3 * GiB, 2 * GiB} << 4 * GiB << inserted << QStringList{"a"} << "n,d,c,b";
    // 2 + 3 + 3 + 1 + 4 is 13 GiB. Without "a" it is 11, still too much; without "b" it is 8.
    QTest::newRow("total pushes out the oldest until it fits")
        << QList<qint64>{2 * GiB, 3 * GiB, 3 * GiB, 1 * GiB} << 4 * GiB << inserted << QStringList{"a", "b"} << "n,d,c";
    QTest::newRow("total exactly at the limit")
        << QList<qint64>{3 * GiB, 3 * GiB} << 4 * GiB << inserted << QStringList{} << "n,b,a";
    // Round brackets make twelve entries of one byte each; braces would make a list of the two
    // numbers 12 and 1.
    QList<qint64> twelve(12, 1);
    QTest::newRow("thirteenth entry pushes out the oldest")
        << twelve << qint64(1) << inserted << QStringList{"a"} << "n,l,k,j,i,h,g,f,e,d,c,b";
}

void ShelfCatalogTest::insertLimits()
{
    QFETCH(QList<qint64>, listed);
    QFETCH(qint64, size);
    QFETCH(int, kind);
    QFETCH(QStringList, evicted);
    QFETCH(QString, remaining);

    QList<ShelfStoredItem> items;
    // The index serves as the time of adding, so "a" is the oldest; the new entry at 100 is newer
    // than all of them.
    for (int i = 0; i < listed.size(); ++i)
        items << entry(QStringLiteral("/s/") + QChar(u'a' + i), i, listed[i]);
    // The lexical key compares paths as text, so the made-up /s/ paths need not exist on disk.
    ShelfCatalog catalog(items, {}, ShelfCatalog::lexicalPathKey);
    const ShelfCatalog before = catalog;
    const auto result = catalog.insert(entry(QStringLiteral("/s/n"), 100, size), at(100));

    QCOMPARE(int(result.kind), kind);
    QStringList evictedNames;
    for (const auto& item : result.evicted)
        evictedNames << item.displayName;
    QCOMPARE(evictedNames, evicted);
    QStringList names;
    for (const auto& item : catalog.items())
        names << item.displayName;
    QCOMPARE(names.join(u','), remaining);
    // A refusal must leave the catalog exactly as it was, order and policy included.
    if (kind == int(ShelfInsertResult::Kind::RejectedTooLarge))
        QVERIFY(catalog == before);
}

void ShelfCatalogTest::duplicateMovesToFrontWithoutLimits()
{
    // The shelf is at its limits; a grown duplicate still goes to the front.
    ShelfLimitPolicy policy{2, 100, 100};
    const ShelfStoredItem old = entry("/s/report.pdf", 0, 40);
    ShelfCatalog catalog({old, entry("/s/b", 1, 50)}, policy, ShelfCatalog::lexicalPathKey);
    // Same path once the "." is resolved. With 90 instead of 40 the total is 140, over the limit
    // of 100, yet moving an existing entry evicts nothing.
    ShelfStoredItem again = entry("/s/./report.pdf", 5, 90);
    again.bookmarkData = "fresh";
    const auto result = catalog.insert(again, at(7));

    QCOMPARE(result.kind, ShelfInsertResult::Kind::MovedExistingToFront);
    QVERIFY(result.evicted.isEmpty());
    QCOMPARE(catalog.items().size(), 2);
    const ShelfStoredItem& first = catalog.items().first();
    // The entry keeps its old identifier, so references to it stay good, while the bookmark, size
    // and spelling of the path come from the new one. Its date is the time given to insert(), 7,
    // not the 5 it carried.
    QCOMPARE(first.id, old.id);
    QCOMPARE(first.bookmarkData, QByteArray("fresh"));
    QCOMPARE(first.fileSize, 90);
    QCOMPARE(first.addedAt, at(7));
    QCOMPARE(first.originalPath, QStringLiteral("/s/./report.pdf"));
}

void ShelfCatalogTest::initializer_data()
{
    QTest::addColumn<QList<ShelfStoredItem>>("stored");
    QTest::addColumn<QStringList>("expected");

    // U+00E9 against e + U+0301: one name in two Unicode forms.
    const QString composed = QStringLiteral("/s/caf\u00e9.txt");
    const QString decomposed = QStringLiteral("/s/cafe\u0301.txt");
    QTest::newRow("unicode forms are one path, newer wins")
        << QList{entry(composed, 1), entry(decomposed, 2)} << QStringList{decomposed};
    QTest::newRow("letter case tells paths apart")
        << QList{entry("/s/Report.pdf", 1), entry("/s/report.pdf", 2)} << QStringList{"/s/report.pdf", "/s/Report.pdf"};
    // The date decides which of two equal paths stays, not the position in the list or the tidier
    // spelling.
    QTest::newRow("dot segments are one path")
        << QList{entry("/s/x/../a", 3), entry("/s/a", 1)} << QStringList{"/s/x/../a"};
    // Needs a stable sort: "b" and "a" share a date and must not swap places when a list is
    // loaded.
    QTest::newRow("equal dates keep their stored order")
        << QList{entry("/s/b", 1), entry("/s/a", 1), entry("/s/c", 2)} << QStringList{"/s/c", "/s/b", "/s/a"};
    QList<ShelfStoredItem> fourteen;
    QStringList newest;
    for (int i = 0; i < 14; ++i)
        fourteen << entry(QStringLiteral("/s/%1").arg(i), i);
    for (int i = 13; i >= 2; --i)
        newest << QStringLiteral("/s/%1").arg(i);
    QTest::newRow("fourteen stored, twelve newest kept") << fourteen << newest;
    // 6 + 3 + 3 is 12 GiB, over the total of 10. Without the oldest entry 6 GiB is left, and the
    // other two stay.
    QTest::newRow("total trimmed from the oldest")
        << QList{entry("/s/a", 1, 6 * GiB), entry("/s/b", 2, 3 * GiB), entry("/s/c", 3, 3 * GiB)}
        << QStringList{"/s/c", "/s/b"};
    // Adding the two sizes as qint64 would overflow, which is undefined for signed numbers and
    // could make the total look small. Neither entry fits, so the list ends up empty.
    QTest::newRow("huge stored sizes do not wrap the sum")
        << QList{entry("/s/a", 1, std::numeric_limits<qint64>::max()), entry("/s/b", 2, std::numeric_limits<qint64>::max())}
        << QStringList{};
}

void ShelfCatalogTest::initializer()
{
    QFETCH(QList<ShelfStoredItem>, stored);
    QFETCH(QStringList, expected);
    // Only the list is given, so the default policy and the default path key apply.
    QCOMPARE(paths(ShelfCatalog(stored).items()), expected);
}

void ShelfCatalogTest::symbolicLinksAreOnePath()
{
    QTemporaryDir dir;
    QVERIFY(makeFile(dir.filePath("real/notes.txt")));
    QVERIFY(QFile::link(dir.filePath("real"), dir.filePath("link")));
    const QString viaLink = dir.filePath("link/notes.txt");
    // No key function is passed here: the default one looks at the file system, which is why the
    // test needs a real directory and a real link.
    ShelfCatalog catalog({entry(dir.filePath("real/notes.txt"), 1)});
    QCOMPARE(catalog.insert(entry(viaLink, 2), at(2)).kind, ShelfInsertResult::Kind::MovedExistingToFront);
    QCOMPARE(catalog.items().size(), 1);
    // The key of a path that is gone keeps what can still be resolved.
    QCOMPARE(ShelfCatalog::pathKey(dir.filePath("link/gone/x")), QDir(dir.filePath("real")).canonicalPath() + "/gone/x");
}

void ShelfCatalogTest::policyFieldsAreAtLeastOne()
{
    ShelfCatalog catalog({entry("/s/a", 1, 0), entry("/s/b", 2, 0)}, ShelfLimitPolicy{0, -5, 0});
    // Zero and negative limits are raised to 1. One entry may then stay, and the newer "b" is
    // kept; both have size 0, so the size limits play no part.
    QCOMPARE(catalog.policy(), (ShelfLimitPolicy{1, 1, 1}));
    QCOMPARE(paths(catalog.items()), QStringList{"/s/b"});
}

// Pins the stored form key by key. A change here means that lists already saved would be read
// differently.
void ShelfCatalogTest::storedFormat()
{
    ShelfStoredItem item = entry("/s/a.pdf", 0, 42, true);
    item.id = QUuid::fromString(QStringLiteral("0f6c2e1a-3b4d-4c5e-8f90-1a2b3c4d5e6f"));
    // The length is given because the bytes are raw data, not text.
    item.bookmarkData = QByteArray("\x01\x02\xff", 3);
    item.addedAt = QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), Qt::UTC);
    const QJsonObject json =
        QJsonDocument::fromJson(ShelfPersistenceEnvelope{1, {item}}.encode()).object();
    QCOMPARE(json.value("version"), QJsonValue(1));
    const QJsonObject stored = json.value("items").toArray().first().toObject();
    // Upper case and without the braces QUuid adds by default.
    QCOMPARE(stored.value("id").toString(), QStringLiteral("0F6C2E1A-3B4D-4C5E-8F90-1A2B3C4D5E6F"));
    // The bytes 01 02 FF encode to a text with "/", which shows the standard Base64 alphabet and
    // not the URL one.
    QCOMPARE(stored.value("bookmarkData").toString(), QStringLiteral("AQL/"));
    // Dates are stored as seconds since the start of 2001 in UTC, with fractions: one and a half
    // seconds after it gives 1.5.
    QCOMPARE(stored.value("addedAt").toDouble(), 1.5);
    QCOMPARE(stored.value("fileSize"), QJsonValue(42));
    QCOMPARE(stored.value("ownsManagedCopy"), QJsonValue(true));
    // An unset content type leaves its key out instead of storing an empty value.
    QVERIFY(!stored.contains("contentTypeIdentifier"));
}

void ShelfCatalogTest::roundTrip()
{
    ShelfStoredItem typed = entry("/s/a.pdf", 3, 7);
    typed.contentTypeIdentifier = QStringLiteral("application/pdf");
    // One entry has a content type and the other has none, so both the written and the omitted key
    // are read back.
    const ShelfPersistenceEnvelope envelope{1, {typed, entry("/s/b", 2, 0, true)}};
    const auto reading = ShelfPersistenceEnvelope::decode(envelope.encode());
    QVERIFY(!reading.unreadable);
    QCOMPARE(reading.unreadableEntries, 0);
    QCOMPARE(reading.items, envelope.items);
}

void ShelfCatalogTest::oneBadEntryCostsOnlyItself_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");  // undefined: the key is left out
    QTest::newRow("displayName missing") << "displayName" << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("fileSize as text") << "fileSize" << QJsonValue("12");
    QTest::newRow("fileSize with a fraction") << "fileSize" << QJsonValue(1.5);
    QTest::newRow("id not an identifier") << "id" << QJsonValue("0F6C");
    QTest::newRow("bookmark not Base64") << "bookmarkData" << QJsonValue("**");
    // Types are checked strictly: a 1 does not pass for true.
    QTest::newRow("ownsManagedCopy as a number") << "ownsManagedCopy" << QJsonValue(1);
    QTest::newRow("relative path") << "originalPath" << QJsonValue("s/a");
    // A valid JSON number, but far more seconds than a date can hold.
    QTest::newRow("date out of range") << "addedAt" << QJsonValue(1e300);
}

void ShelfCatalogTest::oneBadEntryCostsOnlyItself()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    const ShelfStoredItem good = entry("/s/good", 1);
    // Starts from a valid entry and spoils one key, so a rejection can only be due to that key.
    QJsonObject bad = entry("/s/bad", 2).toJson();
    if (value.isUndefined())
        bad.remove(key);
    else
        bad.insert(key, value);
    // The 7 is not even an object. Together with the spoiled entry that makes two unreadable ones,
    // and the good entry between them must survive.
    const QJsonObject json{{"version", 1}, {"items", QJsonArray{bad, good.toJson(), 7}}};
    const auto reading = ShelfPersistenceEnvelope::decode(QJsonDocument(json).toJson());
    QVERIFY(!reading.unreadable);
    QCOMPARE(reading.unreadableEntries, 2);
    QCOMPARE(reading.items, QList{good});
    // The problem text has to name the key with the wrong value; for a key that is missing the
    // test does not ask for that.
    QVERIFY(reading.problem.contains(key) || value.isUndefined());
}

// Faults in the envelope itself: nothing in it can be relied on, so no entry is taken from it. The
// version must be the number 1, and neither 2 nor the text "1" will do.
void ShelfCatalogTest::unreadableValues_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("not JSON") << QByteArray("{\"version\":1,");
    QTest::newRow("an array") << QByteArray("[]");
    QTest::newRow("another version") << QByteArray("{\"version\":2,\"items\":[]}");
    QTest::newRow("version as text") << QByteArray("{\"version\":\"1\",\"items\":[]}");
    QTest::newRow("no items") << QByteArray("{\"version\":1}");
}

void ShelfCatalogTest::unreadableValues()
{
    QFETCH(QByteArray, data);
    const auto reading = ShelfPersistenceEnvelope::decode(data);
    QVERIFY(reading.unreadable);
    QVERIFY(reading.items.isEmpty());
    // The reason must be given, so that an unreadable value can be told from an empty shelf.
    QVERIFY(!reading.problem.isEmpty());
}

QTEST_GUILESS_MAIN(ShelfCatalogTest)
#include "ShelfCatalogTest.moc"
