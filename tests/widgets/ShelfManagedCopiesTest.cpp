/*
 * Exercises ShelfManagedCopies without a store: staging files and folders into the shelf's folder,
 * naming them, removing single copies and sweeping orphans. Each run gets a new temporary folder
 * in which "home" is a link to "real", so the same place can be reached by two spellings. Tests
 * write their sources, call one operation, and compare the disk with what should be left. Refused
 * or failed staging must leave nothing in the shelf folder, and removal must not reach outside it.
 */
#include "ShelfFixtures.h"
#include "ShelfManagedCopies.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace ShelfFixtures;

Q_DECLARE_METATYPE(ShelfManagedCopies::StageFailure)

// The data folder may be reached through a link (a home folder on another
// disk); every case runs both ways.
class ShelfManagedCopiesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void stagedNames_data();
    void stagedNames();
    void longNamesAreCutToFit_data();
    void longNamesAreCutToFit();
    void stagesFoldersWhole();
    void failedCopyLeavesNothing();
    void refusedBeforeCopying_data();
    void refusedBeforeCopying();
    void removesOnlyInsideTheFolder_data();
    void removesOnlyInsideTheFolder();
    void orphanSweep_data();
    void orphanSweep();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString real(const QString& path) const { return m_dir->filePath("real/" + path); }
    // The shelf folder as the application names it: through a link or not.
    QString folder(bool viaLink) const
    {
        return m_dir->filePath(viaLink ? "home/Zorvane/Shelf Imports" : "real/Zorvane/Shelf Imports");
    }
};

void ShelfManagedCopiesTest::init()
{
    // Runs before each data row, so a test does not see files of the one before. The older
    // temporary folder is deleted when the pointer is replaced.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(real("")));
    // The first argument is the existing target and the second the new link: home leads to real.
    QVERIFY(QFile::link(m_dir->filePath("real"), m_dir->filePath("home")));
}

void ShelfManagedCopiesTest::stagedNames_data()
{
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("expectedName");
    QTest::newRow("separators replaced") << "a/b:c.txt" << "a-b-c.txt";
    QTest::newRow("no suggested name takes the file's") << "" << "drop 1#%.txt";
    QTest::newRow("a dot name takes a plain one") << ".." << "Item";
}

void ShelfManagedCopiesTest::stagedNames()
{
    QFETCH(QString, suggested);
    QFETCH(QString, expectedName);
    const QString source = m_dir->filePath("tmp/drop 1#%.txt");
    QVERIFY(makeFile(source));
    // The folder does not exist yet; staging is expected to create it.
    const ShelfManagedCopies copies(folder(false));
    const auto copy = copies.stage(source, suggested);
    QVERIFY(copy);
    const QString name = QFileInfo(*copy).fileName();
    QVERIFY2(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}-").match(name).hasMatch(),
             qPrintable(name));
    // 36 characters of UUID and one hyphen make 37, so mid(37) is the name part alone.
    QCOMPARE(name.mid(37), expectedName);
    QCOMPARE(QFileInfo(*copy).absolutePath(), QFileInfo(folder(false)).canonicalFilePath());
    QVERIFY(QFile::exists(source));
}

void ShelfManagedCopiesTest::longNamesAreCutToFit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ending");
    // With 37 bytes taken by the prefix, 218 of 255 remain. Less ".pdf" that is 214 bytes: 214
    // plain letters, or 107 of the two-byte ones in the next row.
    QTest::newRow("plain letters") << QString(300, u'a') + ".pdf" << ".pdf";
    QTest::newRow("two-byte letters") << QString(200, QChar(0x00e9)) + ".pdf" << ".pdf";
    // A flag is two code points of four bytes each: never split.
    QTest::newRow("flags") << QString::fromUtf8("\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa").repeated(40) << "";
    QTest::newRow("no short extension") << QString(300, u'b') << "bbb";
}

void ShelfManagedCopiesTest::longNamesAreCutToFit()
{
    QFETCH(QString, name);
    QFETCH(QString, ending);
    const QString cut = ShelfManagedCopies::copyName(QStringLiteral("0F6C2E1A-3B4D-4C5E-8F90-1A2B3C4D5E6F"), name);
    QVERIFY(cut.toUtf8().size() <= 255);
    // The lower bound catches a cut that throws away far more than needed. A flag takes 8 bytes,
    // so 27 whole ones give 37 + 216 = 253 bytes.
    QVERIFY(cut.toUtf8().size() > 240);
    QVERIFY(cut.endsWith(ending));
    // Cut between whole characters: the name part is a prefix of the original.
    const QString stem = cut.mid(37).chopped(ending.size());
    QVERIFY(name.startsWith(stem));
    // In UTF-16 a flag is four code units, two surrogate pairs, so a length that is no multiple of
    // four means a split flag.
    if (name.startsWith(QString::fromUtf8("\xf0\x9f\x87\xa9")))
        QCOMPARE(stem.size() % 4, 0);
    // And the file system takes it.
    const ShelfManagedCopies copies(folder(false));
    const QString source = m_dir->filePath("tmp/x");
    QVERIFY(makeFile(source));
    QVERIFY(copies.stage(source, name));
}

void ShelfManagedCopiesTest::stagesFoldersWhole()
{
    QVERIFY(makeFile(m_dir->filePath("tmp/album/a.jpg")));
    // A hidden file one level down shows whether the copy goes into subfolders and takes dot files
    // along.
    QVERIFY(makeFile(m_dir->filePath("tmp/album/inner/.hidden")));
    const auto copy = ShelfManagedCopies(folder(true)).stage(m_dir->filePath("tmp/album"), {});
    QVERIFY(copy);
    QVERIFY(QFileInfo(*copy + "/a.jpg").isFile());
    QVERIFY(QFileInfo(*copy + "/inner/.hidden").isFile());
}

void ShelfManagedCopiesTest::failedCopyLeavesNothing()
{
    // A folder with an unreadable member stops half way.
    QVERIFY(makeFile(m_dir->filePath("tmp/album/a.jpg")));
    QVERIFY(QFile::link(m_dir->filePath("tmp/album/a.jpg"), m_dir->filePath("tmp/album/link")));
    ::mkfifo(QFile::encodeName(m_dir->filePath("tmp/album/z-pipe")).constData(), 0600);
    const ShelfManagedCopies copies(folder(false));
    QString error;
    QVERIFY(!copies.stage(m_dir->filePath("tmp/album"), {}, &error));
    // The text must name the pipe: the link beside it is not what stops the copy.
    QVERIFY(error.contains("z-pipe"));
    QVERIFY(!copies.stage(m_dir->filePath("tmp/nothing"), {}));
    // A folder that was never created lists as empty too, so both outcomes count as nothing left.
    QCOMPARE(QDir(folder(false)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
}

void ShelfManagedCopiesTest::refusedBeforeCopying_data()
{
    QTest::addColumn<qint64>("maximumBytes");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<ShelfManagedCopies::StageFailure>("failure");
    using Failure = ShelfManagedCopies::StageFailure;
    // The album holds 3 × 4096 bytes.
    QTest::newRow("over the limit") << qint64(3 * 4096 - 1) << false << Failure::TooLarge;
    // The limit here is exactly the album's 12288 bytes, so only the stop flag can make staging
    // fail; the row above is one byte short, at 12287.
    QTest::newRow("stopped") << qint64(3 * 4096) << true << Failure::Failed;
}

void ShelfManagedCopiesTest::refusedBeforeCopying()
{
    QFETCH(qint64, maximumBytes);
    QFETCH(bool, stopped);
    QFETCH(ShelfManagedCopies::StageFailure, failure);
    // One file sits in a subfolder, so the total is right only if the whole tree is counted.
    for (const QString name : {"a", "b", "inner/c"})
        QVERIFY(makeFile(m_dir->filePath("tmp/album/" + name), 4096));
    const std::atomic<bool> stop{stopped};
    ShelfManagedCopies::StageOptions options;
    options.maximumBytes = maximumBytes;
    options.stop = &stop;
    // Starts as a value that neither row expects, so the comparison passes only if stage() sets
    // it.
    ShelfManagedCopies::StageFailure found = ShelfManagedCopies::StageFailure::NoSpace;
    QVERIFY(!ShelfManagedCopies(folder(false)).stage(m_dir->filePath("tmp/album"), {}, nullptr, options, &found));
    QCOMPARE(found, failure);
    QCOMPARE(QDir(folder(false)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
}

void ShelfManagedCopiesTest::removesOnlyInsideTheFolder_data()
{
    QTest::addColumn<bool>("folderViaLink");
    QTest::addColumn<bool>("pathViaLink");
    QTest::addColumn<QString>("relative");  // to the data folder
    QTest::addColumn<bool>("removed");
    // Two spellings of the folder times two of the path give four runs for each of the four cases,
    // sixteen rows. Mixed spellings match only if links are resolved before comparing.
    for (bool folderLink : {false, true}) {
        for (bool pathLink : {false, true}) {
            const QString how = QStringLiteral(" (folder %1, path %2)")
                                    .arg(folderLink ? "via link" : "real", pathLink ? "via link" : "real");
            QTest::addRow("a copy%s", qPrintable(how)) << folderLink << pathLink << "Shelf Imports/copy.txt" << true;
            QTest::addRow("outside%s", qPrintable(how)) << folderLink << pathLink << "outside.txt" << false;
            QTest::addRow("the folder itself%s", qPrintable(how)) << folderLink << pathLink << "Shelf Imports" << false;
            // The text starts with the shelf folder, yet the path resolves to a file beside it, so
            // a plain prefix comparison would delete the wrong file.
            QTest::addRow("climbing out%s", qPrintable(how))
                << folderLink << pathLink << "Shelf Imports/../outside.txt" << false;
        }
    }
}

void ShelfManagedCopiesTest::removesOnlyInsideTheFolder()
{
    QFETCH(bool, folderViaLink);
    QFETCH(bool, pathViaLink);
    QFETCH(QString, relative);
    QFETCH(bool, removed);
    QVERIFY(makeFile(real("Zorvane/Shelf Imports/copy.txt")));
    QVERIFY(makeFile(real("Zorvane/outside.txt")));
    const QString path = m_dir->filePath((pathViaLink ? "home/Zorvane/" : "real/Zorvane/") + relative);
    ShelfManagedCopies(folder(folderViaLink)).removeIfOwned(path);
    // Looked up by the spelling that was passed in; exists() follows the link.
    QCOMPARE(!QFileInfo::exists(path), removed);
    QVERIFY(QFileInfo::exists(real("Zorvane/outside.txt")));
    QVERIFY(QFileInfo(real("Zorvane/Shelf Imports")).isDir());
}

void ShelfManagedCopiesTest::orphanSweep_data()
{
    QTest::addColumn<bool>("folderViaLink");
    QTest::addColumn<bool>("entriesViaLink");
    QTest::newRow("real paths") << false << false;
    QTest::newRow("folder through a link, entries recorded real") << true << false;
    QTest::newRow("folder real, entries through a link") << false << true;
}

void ShelfManagedCopiesTest::orphanSweep()
{
    QFETCH(bool, folderViaLink);
    QFETCH(bool, entriesViaLink);
    // The files are made through the real path, whichever spelling the sweep is given.
    for (const char* name : {"kept.txt", "orphan.txt", "in-place.txt", ".hidden-orphan"})
        QVERIFY(makeFile(real("Zorvane/Shelf Imports/") + name));
    QVERIFY(makeFile(real("Zorvane/Shelf Imports/orphan-folder/x")));
    const QString base = m_dir->filePath(entriesViaLink ? "home/Zorvane/Shelf Imports/" : "real/Zorvane/Shelf Imports/");
    // An entry that does not own its file does not keep it.
    ShelfManagedCopies(folder(folderViaLink))
        .removeOrphans({entry(base + "kept.txt", 1, 5, true), entry(base + "in-place.txt", 2, 5, false)});
    // Hidden entries are listed, so .hidden-orphan has to be gone too, as does the orphan folder
    // with its content.
    QCOMPARE(QDir(real("Zorvane/Shelf Imports")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"kept.txt"});
}

QTEST_GUILESS_MAIN(ShelfManagedCopiesTest)
#include "ShelfManagedCopiesTest.moc"
