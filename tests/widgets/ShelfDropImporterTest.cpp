/*
 * Feeds URI lists and URLs to ShelfDropImporter over a real ShelfStore and checks what ends up on
 * the shelf, on disk and in the store's message. A test starts a store through the fixture, hands
 * over a drop together with the folder that counts as temporary, settles, and then reads the
 * result. Files under that temporary folder are expected to be copied into the shelf's own folder,
 * others to be recorded where they are.
 */
#include "ShelfDropImporter.h"
#include "ShelfStoreFixture.h"

#include <QRegularExpression>

#include <sys/stat.h>

// QTest keeps column values in a QVariant, so the type has to be known to the meta-type system.
Q_DECLARE_METATYPE(ShelfStore::AddFailure)

class ShelfDropImporterTest : public QObject {
    Q_OBJECT
private slots:
    void parsesUriLists_data();
    void parsesUriLists();
    void twentyFilesBringTwelve();
    void temporaryFileIsCopiedAtOnce();
    void refusedBeforeCopying_data();
    void refusedBeforeCopying();
    void onlyLocalFilesCount();
    void dropsWithoutFilesAreRefused_data();
    void dropsWithoutFilesAreRefused();
};

// QTest pairs a slot ending in _data with the slot of the same name and runs the latter once per
// row.
void ShelfDropImporterTest::parsesUriLists_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QStringList>("urls");
    QTest::newRow("CRLF lines with a comment")
        << QByteArray("# from a file manager\r\nfile:///a/b%20c.txt\r\nfile:///d%23e\r\n")
        << QStringList{"file:///a/b%20c.txt", "file:///d%23e"};
    QTest::newRow("LF lines, blank lines") << QByteArray("\nfile:///x\n\n  file:///y  \n")
                                           << QStringList{"file:///x", "file:///y"};
    QTest::newRow("plain text") << QByteArray("hello world") << QStringList{};
}

void ShelfDropImporterTest::parsesUriLists()
{
    QFETCH(QByteArray, list);
    QFETCH(QStringList, urls);
    QStringList parsed;
    // Fully encoded text keeps %20 and %23 visible, so a '#' that was wrongly decoded into a
    // fragment separator shows up as a difference.
    for (const QUrl& url : ShelfDropImporter::parseUriList(list))
        parsed << url.toString(QUrl::FullyEncoded);
    QCOMPARE(parsed, urls);
}

void ShelfDropImporterTest::twentyFilesBringTwelve()
{
    ShelfStoreFixture f;
    ShelfStore& store = f.start();
    store.setDropTargeted(true);
    QByteArray list;
    // The '#' has to travel as %23, or the rest of the name would be read as a fragment. The
    // number is padded to two digits, so i = 1 gives "file 01#.txt".
    for (int i = 1; i <= 20; ++i)
        list += QUrl::fromLocalFile(f.file(QStringLiteral("file %1#.txt").arg(i, 2, 10, QChar(u'0')))).toEncoded() + "\r\n";
    QVERIFY(ShelfDropImporter::importUriList(list, store, f.dir.filePath("tmp")));
    QVERIFY(!store.isDropTargeted());
    f.settle();
    // Files 13 to 20 are left out rather than pushing out earlier ones; had all twenty been added,
    // the oldest one left would be file 09.
    QCOMPARE(store.count(), 12);
    // One add per file, in order: the twelfth is the newest.
    QCOMPARE(f.names().first(), QStringLiteral("file 12#.txt"));
    QCOMPARE(f.names().last(), QStringLiteral("file 01#.txt"));
    QCOMPARE(store.message().value_or(""), QStringLiteral("Added to Shelf."));
}

void ShelfDropImporterTest::temporaryFileIsCopiedAtOnce()
{
    ShelfStoreFixture f;
    ShelfStore& store = f.start();
    const QString temporary = f.dir.filePath("tmp/session-1/Photo: May.jpg");
    QVERIFY(ShelfFixtures::makeFile(temporary, 4096));
    const QString inPlace = f.file("kept.txt");
    // The temporary file comes first in the drop, so it is the older entry and ends up last in the
    // list.
    QVERIFY(ShelfDropImporter::importUrls({QUrl::fromLocalFile(temporary), QUrl::fromLocalFile(inPlace)}, store,
                                          f.dir.filePath("tmp")));
    f.settle();
    // The dragging application deletes its temporary file after the drop.
    QVERIFY(QFile::remove(temporary));
    QCOMPARE(store.count(), 2);
    const ShelfStoredItem copy = store.items().last().stored;
    QVERIFY(copy.ownsManagedCopy);
    QCOMPARE(QFileInfo(copy.originalPath).absolutePath(), QFileInfo(f.copiesFolder()).canonicalFilePath());
    // The copy's name is 36 upper-case hex digits and hyphens, one more hyphen, then the old name
    // with its colon replaced.
    QVERIFY(QRegularExpression("^[0-9A-F-]{36}-Photo- May\\.jpg$").match(copy.displayName).hasMatch());
    QCOMPARE(QFileInfo(copy.originalPath).size(), 4096);
    const ShelfStoredItem kept = store.items().first().stored;
    QVERIFY(!kept.ownsManagedCopy);
    QCOMPARE(kept.originalPath, QFileInfo(inPlace).canonicalFilePath());
}

// Kinds: "sparse" (6 GiB taking no space), "pipe", "folder with a pipe", or
// an absolute path dropped as it is.
void ShelfDropImporterTest::refusedBeforeCopying_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("temporary");  // dropped from the temporary folder
    QTest::addColumn<ShelfStore::AddFailure>("failure");
    using Failure = ShelfStore::AddFailure;
    QTest::newRow("6 GiB from the temporary folder") << "sparse" << true << Failure::TooLarge;
    QTest::newRow("pipe from the temporary folder") << "pipe" << true << Failure::Unreadable;
    QTest::newRow("folder holding a pipe, from the temporary folder") << "folder with a pipe" << true << Failure::Unreadable;
    QTest::newRow("pipe elsewhere") << "pipe" << false << Failure::Unreadable;
    QTest::newRow("device") << "/dev/zero" << false << Failure::Unreadable;
}

void ShelfDropImporterTest::refusedBeforeCopying()
{
    QFETCH(QString, kind);
    QFETCH(bool, temporary);
    QFETCH(ShelfStore::AddFailure, failure);
    ShelfStoreFixture f;
    ShelfStore& store = f.start();
    const QString folder = f.dir.filePath(temporary ? "tmp/session-1" : "files");
    QVERIFY(QDir().mkpath(folder));
    QString dropped = kind;
    // section(u'/', 0, -2) is the path without its last part, so the parent folder exists before
    // mkfifo makes the pipe.
    const auto makePipe = [](const QString& path) {
        return QDir().mkpath(path.section(u'/', 0, -2)) && ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    };
    if (kind == "sparse") {
        dropped = folder + "/disk.img";
        QVERIFY(ShelfFixtures::makeFile(dropped, 6 * ShelfFixtures::GiB));
    } else if (kind == "pipe") {
        dropped = folder + "/pipe";
        QVERIFY(makePipe(dropped));
    } else if (kind == "folder with a pipe") {
        dropped = folder + "/album";
        QVERIFY(ShelfFixtures::makeFile(dropped + "/a.jpg", 4096));
        QVERIFY(makePipe(dropped + "/inner/pipe"));
    }
    // The drop itself is accepted although its only file will be refused; the refusal arrives
    // later as the store's failure message.
    QVERIFY(ShelfDropImporter::importUrls({QUrl::fromLocalFile(dropped)}, store, f.dir.filePath("tmp")));
    f.settle();
    QCOMPARE(store.count(), 0);
    QCOMPARE(store.message().value_or("<none>"), ShelfStore::describe(failure));
    QVERIFY(store.messageIsFailure());
    // QDir::System adds pipes and other special files to the listing, so a pipe left in the copies
    // folder would be noticed too.
    QCOMPARE(QDir(f.copiesFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList{});
}

void ShelfDropImporterTest::onlyLocalFilesCount()
{
    ShelfStoreFixture f;
    ShelfStore& store = f.start();
    const QByteArray list = "https://example.com/a.pdf\r\nmailto:someone@example.com\r\nfile://otherhost/srv/a.pdf\r\n"
        + QUrl::fromLocalFile(f.file("local.txt")).toEncoded() + "\r\nfile://localhost"
        + QUrl::fromLocalFile(f.file("other.txt")).toEncoded().mid(7) + "\r\n";
    QVERIFY(ShelfDropImporter::importUriList(list, store, f.dir.filePath("tmp")));
    f.settle();
    QCOMPARE(f.names(), (QStringList{"other.txt", "local.txt"}));
    QCOMPARE(store.message().value_or(""), QStringLiteral("Added to Shelf."));
}

void ShelfDropImporterTest::dropsWithoutFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::newRow("text only") << QByteArray("some dragged words");
    QTest::newRow("web addresses only") << QByteArray("https://example.com/\r\nftp://example.com/f\r\n");
    QTest::newRow("nothing") << QByteArray();
}

void ShelfDropImporterTest::dropsWithoutFilesAreRefused()
{
    QFETCH(QByteArray, list);
    ShelfStoreFixture f;
    ShelfStore& store = f.start();
    store.setDropTargeted(true);
    // A refused drop must still end the targeted state, and nothing may be queued: isSettled() is
    // checked without settling first.
    QVERIFY(!ShelfDropImporter::importUriList(list, store));
    QVERIFY(!store.isDropTargeted());
    QVERIFY(store.isSettled());
    QVERIFY(!store.message());
}

QTEST_GUILESS_MAIN(ShelfDropImporterTest)
#include "ShelfDropImporterTest.moc"
