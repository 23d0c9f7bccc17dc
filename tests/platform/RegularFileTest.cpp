/*
 * Checks that RegularFile reads ordinary files whole up to a byte limit and refuses anything else
 * without hanging. The tests create real files, FIFOs, links and sockets in a temporary folder,
 * pass their paths to RegularFile::read or RegularFile::open, and compare the refusal, the reason
 * text and the bytes. A few cases use /dev/zero and /proc, so the tests need a Linux system.
 */
#include "RegularFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using RegularFile::Refusal;

class RegularFileTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void readsWholeRegularFiles_data();
    void readsWholeRegularFiles();
    void refusesWhatIsNotARegularFile_data();
    void refusesWhatIsNotARegularFile();
    void fifoWithAWriterIsRefusedToo();
    void missingFileIsToldApart();
    void fileLargerThanItsReportedSizeStillCapped();
    void oversizedSparseFileRefusedWithoutReading();
    void openedHandleStreamsAndCloses();

private:
    QString write(const QString& name, const QByteArray& bytes);
    std::unique_ptr<QTemporaryDir> m_dir;
};

// QtTest runs this before each test function and each data row. The fresh folder lets every row
// create its "fifo" again, where mkfifo would fail on a name left over from the row before.
void RegularFileTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Gives up through qFatal because QVERIFY contains a plain return, which does not compile in a
// function that returns a value. The QFile is flushed and closed when it goes out of scope, so the
// bytes are in the file by the time the caller uses the path.
QString RegularFileTest::write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void RegularFileTest::readsWholeRegularFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty") << QByteArray() << qint64(10) << true;
    QTest::newRow("exactly the cap") << QByteArray(10, 'x') << qint64(10) << true;
    // The limit itself is still allowed: 10 bytes pass with a limit of 10, and 11 do not.
    QTest::newRow("one byte over the cap") << QByteArray(11, 'x') << qint64(10) << false;
    // The explicit length keeps the bytes after the NUL; without it the array would end after "a".
    QTest::newRow("binary with NUL") << QByteArray("a\0b\nc", 5) << qint64(100) << true;
    QTest::newRow("larger than one read") << QByteArray(300000, 'q') << qint64(1 << 20) << true;
}

void RegularFileTest::readsWholeRegularFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, limit);
    QFETCH(bool, accepted);
    const auto contents = RegularFile::read(write(QStringLiteral("f"), bytes), limit);
    QCOMPARE(contents.ok(), accepted);
    if (accepted) {
        QCOMPARE(contents.bytes, bytes);
        QVERIFY(contents.reason().isEmpty());
    } else {
        QCOMPARE(contents.refusal, Refusal::TooLarge);
        QVERIFY(contents.bytes.isEmpty());
        // The text is fixed because the only refused row has a limit of 10. A refused row with
        // another limit needs its own expected text.
        QCOMPARE(contents.reason(), QStringLiteral("larger than 10 bytes"));
    }
}

void RegularFileTest::refusesWhatIsNotARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO without a writer") << QStringLiteral("fifo");
    QTest::newRow("character device") << QStringLiteral("/dev/zero");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("symbolic link to a FIFO") << QStringLiteral("link");
    QTest::newRow("listening Unix socket") << QStringLiteral("socket");
}

void RegularFileTest::refusesWhatIsNotARegularFile()
{
    QFETCH(QString, kind);
    QString path = kind;
    // Declared out here so that it still listens during the read. Closing the server removes its
    // socket file, and the result would then be a missing file instead of ENXIO.
    QLocalServer server;
    const QString fifo = m_dir->filePath(QStringLiteral("fifo"));
    // Made for every row, since the link row needs it as a target too.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    if (kind == QLatin1String("fifo")) {
        path = fifo;
    } else if (kind == QLatin1String("folder")) {
        path = m_dir->path();
    } else if (kind == QLatin1String("link")) {
        path = m_dir->filePath(QStringLiteral("link"));
        // The row expects NotRegular, not CannotOpen, so the link has to be followed and its
        // target judged.
        QVERIFY(QFile::link(fifo, path));
    } else if (kind == QLatin1String("socket")) {
        server.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(server.listen(m_dir->filePath(QStringLiteral("s"))));
        path = server.fullServerName();
    }
    // A blocking open or read of any of these never returns (or never ends,
    // for /dev/zero); the test would hang rather than fail.
    const auto contents = RegularFile::read(path, 1 << 20);
    QVERIFY(!contents.ok());
    QVERIFY(!contents.missing());
    // A socket cannot even be opened; everything else is opened and refused.
    if (kind == QLatin1String("socket")) {
        QCOMPARE(contents.refusal, Refusal::CannotOpen);
        // ENXIO is what Linux reports for open() on a socket. It also shows that CannotOpen alone
        // does not mean missing.
        QCOMPARE(contents.error, ENXIO);
        QVERIFY2(contents.reason().startsWith(QStringLiteral("cannot be opened: ")), qPrintable(contents.reason()));
    } else {
        QCOMPARE(contents.refusal, Refusal::NotRegular);
        QCOMPARE(contents.reason(), QStringLiteral("not a regular file"));
    }
}

void RegularFileTest::fifoWithAWriterIsRefusedToo()
{
    // With a writer present the open succeeds at once; only fstat tells.
    const QString fifo = m_dir->filePath(QStringLiteral("fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The reader has to come first: a non-blocking open for writing fails with ENXIO while a FIFO
    // has no reader.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    QVERIFY(writer >= 0);
    // The writer stays open during the call, so a read of the empty FIFO would find no end of
    // file.
    const auto contents = RegularFile::read(fifo, 1 << 20);
    ::close(writer);
    ::close(reader);
    // Compared after both descriptors are closed, because a failed QCOMPARE returns at once and
    // would leave them open.
    QCOMPARE(contents.refusal, Refusal::NotRegular);
}

void RegularFileTest::missingFileIsToldApart()
{
    const auto contents = RegularFile::read(m_dir->filePath(QStringLiteral("absent")), 10);
    QCOMPARE(contents.refusal, Refusal::CannotOpen);
    // missing() narrows CannotOpen down to a path that does not exist; the socket case above has
    // the same refusal but is not missing.
    QVERIFY(contents.missing());
    QCOMPARE(contents.reason(), QStringLiteral("cannot be opened: No such file or directory"));
}

void RegularFileTest::fileLargerThanItsReportedSizeStillCapped()
{
    // Files under /proc report size 0 yet hold text, as a file that grows
    // after fstat does: the read goes on to the end, but never past the cap.
    const QString status = QStringLiteral("/proc/self/status");
    const auto whole = RegularFile::read(status, 1 << 20);
    QVERIFY(whole.ok());
    QVERIFY(whole.bytes.startsWith("Name:"));
    // Makes sure that the limit of 100 used next is really exceeded.
    QVERIFY(whole.bytes.size() > 100);
    // The reported size of 0 is within the limit, so this refusal can only come from counting the
    // bytes as they are read.
    const auto capped = RegularFile::read(status, 100);
    QCOMPARE(capped.refusal, Refusal::TooLarge);
}

void RegularFileTest::oversizedSparseFileRefusedWithoutReading()
{
    // 64 GiB of holes: reading it whole would take minutes and all memory.
    const QString path = write(QStringLiteral("sparse"), {});
    // truncate() extends the empty file without writing data. The qint64 cast is needed because 64
    // << 30 does not fit in an int.
    QVERIFY(::truncate(QFile::encodeName(path).constData(), qint64(64) << 30) == 0);
    // The limit is 64 MiB, 64 * 1048576 = 67108864 bytes, which is the figure in the reason text
    // below.
    const auto contents = RegularFile::read(path, qint64(64) << 20);
    QCOMPARE(contents.refusal, Refusal::TooLarge);
    QVERIFY(contents.bytes.isEmpty());
    QCOMPARE(contents.reason(), QStringLiteral("larger than 67108864 bytes"));
}

void RegularFileTest::openedHandleStreamsAndCloses()
{
    const QString path = write(QStringLiteral("f"), QByteArrayLiteral("hello"));
    // Kept outside the block so that the descriptor number can still be tested once the handle is
    // gone.
    int fd = -1;
    {
        RegularFile::Opened opened = RegularFile::open(path, 5);
        QVERIFY(opened.ok());
        QCOMPARE(opened.handle.size(), qint64(5));
        fd = opened.handle.fd();
        // The caller gets a descriptor whose reads block as usual, and which is closed in any
        // program started through exec.
        QVERIFY(!(::fcntl(fd, F_GETFL) & O_NONBLOCK));
        QVERIFY(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
        char buffer[8] = {};
        QCOMPARE(::read(fd, buffer, sizeof buffer), ssize_t(5));
        // The buffer is zeroed and larger than the five bytes read, so the text is terminated and
        // QByteArray finds its end.
        QCOMPARE(QByteArray(buffer), QByteArrayLiteral("hello"));
    }
    // Closed with the handle.
    QCOMPARE(::fcntl(fd, F_GETFD), -1);
    // open() applies the limit as well, without any read: 5 bytes against a limit of 4.
    QCOMPARE(RegularFile::open(path, 4).refusal, Refusal::TooLarge);
}

QTEST_GUILESS_MAIN(RegularFileTest)
#include "RegularFileTest.moc"
