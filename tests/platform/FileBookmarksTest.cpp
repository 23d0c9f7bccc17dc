/*
 * Makes a bookmark for a file, changes what lies at its path, and checks what resolving the
 * bookmark then says. Each row of resolution_data pairs one change with the outcome expected, and
 * resolution() carries it out between create() and resolve(). The other tests hand resolve()
 * malformed records, which it must refuse, and send extreme numbers through encode() and decode()
 * and back.
 */
#include "FileBookmarks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
bool write(const QString& path, const QByteArray& content = "x")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}
} // namespace

class FileBookmarksTest : public QObject {
    Q_OBJECT
private slots:
    void resolution_data();
    void resolution();
    void strictRecords_data();
    void strictRecords();
    void largeNumbersSurvive();
};

enum class Change { None, Replaced, Deleted, FolderLoop };
// Stale and Gone both still yield the path, Gone without the stale mark; Unreachable yields no
// result at all.
enum class Outcome { Same, Stale, Gone, Unreachable };
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Outcome)

void FileBookmarksTest::resolution_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("same file") << Change::None << Outcome::Same;
    QTest::newRow("another file at the path") << Change::Replaced << Outcome::Stale;
    QTest::newRow("nothing there") << Change::Deleted << Outcome::Gone;
    // Root searches any folder, so a loop of links stands for a folder that
    // cannot be reached.
    QTest::newRow("folder cannot be reached") << Change::FolderLoop << Outcome::Unreachable;
}

void FileBookmarksTest::resolution()
{
    QFETCH(Change, change);
    QFETCH(Outcome, outcome);
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("folder")));
    const QString path = dir.filePath("folder/file name #1.txt");
    QVERIFY(write(path));
    LinuxFileBookmarks bookmarks;
    const auto record = bookmarks.create(path);
    QVERIFY(record);

    switch (change) {
    case Change::None:
        break;
    case Change::Replaced:
        // Written beside and moved over, as editors save: a new inode.
        QVERIFY(write(path + ".new", "y"));
        // QFile::rename() refuses a target that exists, while the C call replaces it. Both files
        // exist until then, so they cannot share an inode number.
        QVERIFY(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()) == 0);
        break;
    case Change::Deleted:
        QVERIFY(QFile::remove(path));
        break;
    case Change::FolderLoop:
        // The folder must go before a link can take its name. The link points at itself, so a
        // lookup below it fails with ELOOP, not with the ENOENT of a deleted file.
        QVERIFY(QDir(dir.filePath("folder")).removeRecursively());
        QVERIFY(QFile::link(dir.filePath("folder"), dir.filePath("folder")));
        break;
    }

    const auto found = bookmarks.resolve(*record);
    if (outcome == Outcome::Unreachable) {
        QVERIFY(!found);
        return;
    }
    QVERIFY(found);
    QCOMPARE(found->path, path);
    QCOMPARE(found->stale, outcome == Outcome::Stale);
    QCOMPARE(QFileInfo::exists(found->path), outcome != Outcome::Gone);
    if (outcome == Outcome::Stale) {
        // A record made anew from the stale path must match the file now there.
        const auto renewed = bookmarks.create(found->path);
        QVERIFY(renewed);
        QVERIFY(!bookmarks.resolve(*renewed)->stale);
    }
}

void FileBookmarksTest::strictRecords_data()
{
    QTest::addColumn<QByteArray>("record");
    // The length is given because the text starts with a NUL, at which a plain C string would end.
    QTest::newRow("not JSON") << QByteArray("\x00\x01garbage", 9);
    QTest::newRow("inode missing") << QByteArray(R"({"path":"/tmp","device":"1"})");
    QTest::newRow("inode as a number") << QByteArray(R"({"path":"/tmp","device":"1","inode":5})");
    QTest::newRow("inode negative") << QByteArray(R"({"path":"/tmp","device":"1","inode":"-5"})");
    // This is 2^64, one more than an unsigned 64-bit number holds.
    QTest::newRow("inode past 64 bits") << QByteArray(R"({"path":"/tmp","device":"1","inode":"18446744073709551616"})");
    QTest::newRow("relative path") << QByteArray(R"({"path":"tmp","device":"1","inode":"5"})");
    QTest::newRow("path climbing") << QByteArray(R"({"path":"/tmp/../etc","device":"1","inode":"5"})");
    QTest::newRow("path not text") << QByteArray(R"({"path":["/tmp"],"device":"1","inode":"5"})");
}

void FileBookmarksTest::strictRecords()
{
    QFETCH(QByteArray, record);
    QVERIFY(!LinuxFileBookmarks().resolve(record));
}

void FileBookmarksTest::largeNumbersSurvive()
{
    // The first number is 2^64 - 1, the largest in 64 bits. The second is 2^53 + 1, which a double
    // would round to 9007199254740992, so neither survives a trip through a JSON number.
    const LinuxFileBookmarks::Record record{QStringLiteral("/a b/c\nd"), 18446744073709551615ULL, 9007199254740993ULL};
    const auto decoded = LinuxFileBookmarks::decode(LinuxFileBookmarks::encode(record));
    QVERIFY(decoded);
    QCOMPARE(decoded->path, record.path);
    QCOMPARE(decoded->device, record.device);
    QCOMPARE(decoded->inode, record.inode);
}

QTEST_GUILESS_MAIN(FileBookmarksTest)
#include "FileBookmarksTest.moc"
