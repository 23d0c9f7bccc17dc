/*
 * Runs LinuxFilePresenter against fake desktop services on a private bus and a fake xdg-open, and
 * reads back what each was asked to show. Where a service answers, the request must reach it and
 * xdg-open must stay unused; where none is registered, or it stays silent, the folder or file must
 * reach xdg-open instead. initTestCase() sets up the script and the bus for the whole run, and
 * init() clears the script's record before each test. The tests poll for results, since these
 * arrive through the event loop or from another process.
 */
#include "FilePresenter.h"
#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// A file manager and a previewer on the test's own bus, recording what they
// were asked to show; a silent one takes calls and never answers.
class FakeDesktop : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
    bool silent = false;

public slots:
    // QtDBus fills in the trailing QDBusMessage itself, so callers see a method taking a string
    // list and a string. The slot needs the message to hold back its reply.
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString&, const QDBusMessage& message)
    {
        if (silent) {
            // Without this, QtDBus would send an empty reply as soon as the slot returns, and the
            // caller would take the call as done.
            message.setDelayedReply(true);
            return;
        }
        shown << uris;
    }
};

class FakePreviewer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.NautilusPreviewer")
public:
    QStringList shown;
public slots:
    Q_SCRIPTABLE void ShowFile(const QString& uri, int, bool) { shown << uri; }
};

class FilePresenterTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void revealsThroughTheFileManager_data();
    void revealsThroughTheFileManager();
    void revealWithoutFileManagerOpensTheFolder();
    void silentFileManagerTimesOut();
    void previewsThroughThePreviewer();
    void previewWithoutPreviewerOpensTheFile();
    void opensWithTheDefaultApplication();

private:
    // The paths the recording xdg-open was given, as local paths.
    QStringList opened() const;
    QString m_record;
    QTemporaryDir m_tools;
    PrivateBus m_bus;
};

void FilePresenterTest::initTestCase()
{
    // A stand-in for xdg-open first on PATH records each argument, unchanged,
    // NUL-terminated.
    const QString script = m_tools.filePath("xdg-open");
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // NUL is the one byte an argument cannot contain, so a path with a newline stays one entry.
    // Appending lets several runs of the script share the record.
    file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$SHELF_OPEN_RECORD\"; done\n");
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_record = m_tools.filePath("opened");
    qputenv("SHELF_OPEN_RECORD", QFile::encodeName(m_record));
    qputenv("PATH", QFile::encodeName(m_tools.path()) + ":" + qgetenv("PATH"));
    // Desktop detection would pick another opener on a known desktop.
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
    qunsetenv("KDE_FULL_SESSION");
    const QString error = m_bus.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void FilePresenterTest::init()
{
    QFile::remove(m_record);
}

QStringList FilePresenterTest::opened() const
{
    QFile file(m_record);
    // The script creates the record on its first run, so no file means nothing was opened.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList paths;
    for (const QByteArray& argument : file.readAll().split('\0')) {
        // Each entry ends in NUL, so the split leaves an empty piece at the end: "a\0b\0" gives
        // "a", "b" and "".
        if (!argument.isEmpty())
            paths << QUrl::fromEncoded(argument, QUrl::StrictMode).toLocalFile();
    }
    return paths;
}

// None of these files is created; only their names matter. Unescaped in a URL, the second would be
// cut at its first '#', leaving "/tmp/shelf ". The third would break if it passed through a shell.
const QString kNames[] = {
    QStringLiteral("/tmp/shelf a/Quarterly report.pdf"),
    QStringLiteral("/tmp/shelf #2/50% off#anchor?.txt"),
    QStringLiteral("/tmp/shelf/line\nbreak 'quoted' \"double\" $(x) ;.txt"),
};

void FilePresenterTest::revealsThroughTheFileManager_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("spaces") << kNames[0];
    QTest::newRow("hash and percent") << kNames[1];
    QTest::newRow("newline and shell characters") << kNames[2];
}

void FilePresenterTest::revealsThroughTheFileManager()
{
    QFETCH(QString, path);
    // The hash gives each row connection names of its own.
    QDBusConnection service = m_bus.connect("files-" + QString::number(qHash(path)));
    FakeDesktop desktop;
    // The object is in place before the service name is taken, so a caller that finds the name
    // finds the object too.
    QVERIFY(service.registerObject("/org/freedesktop/FileManager1", &desktop, QDBusConnection::ExportScriptableSlots));
    QVERIFY(service.registerService("org.freedesktop.FileManager1"));

    LinuxFilePresenter presenter(m_bus.connect("caller-" + QString::number(qHash(path))));
    presenter.reveal(path);
    // The fake lives in this thread, so its slot runs only while the event loop does, which this
    // wait keeps turning. It ends as soon as the call is recorded.
    QTRY_COMPARE_WITH_TIMEOUT(desktop.shown.size(), 1, 20000);
    QCOMPARE(QUrl(desktop.shown.first(), QUrl::StrictMode).toLocalFile(), path);
    // The bus is shared by all tests, and those that expect no file manager must not find this
    // one.
    service.unregisterService("org.freedesktop.FileManager1");
    QVERIFY(opened().isEmpty());
}

void FilePresenterTest::revealWithoutFileManagerOpensTheFolder()
{
    LinuxFilePresenter presenter(m_bus.connect("caller-nofm"));
    presenter.reveal(kNames[1]);
    // Only the parent folder is opened, and its '#' must survive the trip through a URL.
    QTRY_COMPARE_WITH_TIMEOUT(opened(), QStringList{"/tmp/shelf #2"}, 20000);
}

// The service name is owned, so the bus reports no error for the call; only running out of time
// can lead the presenter on to the folder.
void FilePresenterTest::silentFileManagerTimesOut()
{
    QDBusConnection service = m_bus.connect("files-silent");
    FakeDesktop desktop;
    desktop.silent = true;
    QVERIFY(service.registerObject("/org/freedesktop/FileManager1", &desktop, QDBusConnection::ExportScriptableSlots));
    QVERIFY(service.registerService("org.freedesktop.FileManager1"));
    LinuxFilePresenter presenter(m_bus.connect("caller-silent"), 300);
    presenter.reveal(kNames[0]);
    QTRY_COMPARE_WITH_TIMEOUT(opened(), QStringList{"/tmp/shelf a"}, 20000);
    service.unregisterService("org.freedesktop.FileManager1");
}

void FilePresenterTest::previewsThroughThePreviewer()
{
    QDBusConnection service = m_bus.connect("previewer");
    FakePreviewer previewer;
    QVERIFY(service.registerObject("/org/gnome/NautilusPreviewer", &previewer, QDBusConnection::ExportScriptableSlots));
    QVERIFY(service.registerService("org.gnome.NautilusPreviewer"));
    LinuxFilePresenter presenter(m_bus.connect("caller-preview"));
    presenter.preview(kNames[2]);
    QTRY_COMPARE_WITH_TIMEOUT(previewer.shown.size(), 1, 20000);
    QCOMPARE(QUrl(previewer.shown.first(), QUrl::StrictMode).toLocalFile(), kNames[2]);
    service.unregisterService("org.gnome.NautilusPreviewer");
    // The previewer took the file, so it must not be opened as well.
    QVERIFY(opened().isEmpty());
}

void FilePresenterTest::previewWithoutPreviewerOpensTheFile()
{
    LinuxFilePresenter presenter(m_bus.connect("caller-nopreview"));
    presenter.preview(kNames[2]);
    QTRY_COMPARE_WITH_TIMEOUT(opened(), QStringList{kNames[2]}, 20000);
}

void FilePresenterTest::opensWithTheDefaultApplication()
{
    LinuxFilePresenter presenter(m_bus.connect("caller-open"));
    for (const QString& name : kNames)
        presenter.open(name);
    // The calls do not wait for the script, so the record may still be growing; three entries mean
    // that every name has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(opened().size(), 3, 20000);
    const QStringList paths = opened();
    // Separate xdg-open processes may write in any order, so the paths are compared as sets.
    QCOMPARE(QSet<QString>(paths.begin(), paths.end()), QSet<QString>(std::begin(kNames), std::end(kNames)));
}

QTEST_MAIN(FilePresenterTest)
#include "FilePresenterTest.moc"
