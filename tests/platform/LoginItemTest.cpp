/*
 * Checks that an autostart entry is written, read back and removed as an XDG desktop expects. Each
 * test that touches files works in its own QTemporaryDir, so the user's real autostart folder is
 * left alone. The _data methods fill tables, and Qt Test runs the method of the same base name
 * once per row. The status follows the file on disk, so a test can plant an entry and ask what the
 * item makes of it.
 */
#include "LoginItem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {
// A file that cannot be opened gives the same empty array as an empty file, so callers compare
// with content that is not empty.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class LoginItemTest : public QObject {
    Q_OBJECT
private slots:
    void defaultFolderFollowsXdgConfigHome();
    void registerAndUnregister();
    void entryStartsThisExecutable_data();
    void entryStartsThisExecutable();
    void switchedOffEntries_data();
    void switchedOffEntries();
    void failedWriteKeepsPreviousEntry();
};

void LoginItemTest::defaultFolderFollowsXdgConfigHome()
{
    QCOMPARE(XdgLoginItem::defaultAutostartFolder(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart");
}

void LoginItemTest::registerAndUnregister()
{
    QTemporaryDir config;
    const QString folder = config.filePath("autostart"); // created on demand
    XdgLoginItem item(folder, "/usr/bin/zorvane");
    QCOMPARE(item.status(), LoginItem::Status::NotRegistered);

    QString error;
    QVERIFY(item.setRegistered(true, &error));
    QCOMPARE(item.entryPath(), folder + "/zorvane.desktop");
    QCOMPARE(item.status(), LoginItem::Status::Enabled);
    // The newlines around the keys below pin whole lines: an Exec line with an argument after the
    // path would fail.
    const QByteArray entry = readFile(item.entryPath());
    QVERIFY(entry.startsWith("[Desktop Entry]\n"));
    QVERIFY(entry.contains("\nExec=/usr/bin/zorvane\n"));
    QVERIFY(entry.contains("\nType=Application\n"));
    QVERIFY(entry.contains("\nIcon=zorvane\n"));

    QVERIFY(item.setRegistered(true, &error)); // again: the same entry
    QVERIFY(item.setRegistered(false, &error));
    QVERIFY(!QFile::exists(item.entryPath()));
    QCOMPARE(item.status(), LoginItem::Status::NotRegistered);
    QVERIFY(item.setRegistered(false, &error)); // nothing to remove is no failure
    QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty()); // no temporary files left
}

void LoginItemTest::entryStartsThisExecutable_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain path") << "/usr/bin/zorvane" << "/usr/bin/zorvane";
    QTest::newRow("space") << "/opt/My Apps/zorvane" << "\"/opt/My Apps/zorvane\"";
    // Escaping happens twice, once for the quoted argument and once for the string value, so $
    // becomes \$ and then \\$ in the file. The C++ literal doubles each backslash again.
    QTest::newRow("dollar and quote") << "/home/a$b/\"x\"/zorvane" << "\"/home/a\\\\$b/\\\\\"x\\\\\"/zorvane\"";
    // One backslash becomes two inside the quotes and four in the value.
    QTest::newRow("backslash") << "/srv/a\\b/zorvane" << "\"/srv/a\\\\\\\\b/zorvane\"";
    // A lone % would start a field code such as %f, so it is doubled; it needs no quotes.
    QTest::newRow("percent") << "/srv/100%/zorvane" << "/srv/100%%/zorvane";
}

void LoginItemTest::entryStartsThisExecutable()
{
    QFETCH(QString, executable);
    QFETCH(QString, exec);
    QCOMPARE(XdgLoginItem::execValue(executable), exec);
}

void LoginItemTest::switchedOffEntries_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("active");
    QTest::newRow("written by us") << XdgLoginItem::desktopEntry("/usr/bin/zorvane") << true;
    QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nType=Application\nExec=zorvane\nHidden=true\n") << false;
    QTest::newRow("switched off in GNOME")
        << QByteArray("[Desktop Entry]\nExec=zorvane\nX-GNOME-Autostart-enabled=false\n") << false;
    QTest::newRow("hidden in another group only")
        << QByteArray("[Desktop Entry]\nExec=zorvane\n[Desktop Action x]\nHidden=true\n") << true;
    QTest::newRow("not a desktop entry") << QByteArray("garbage") << false;
}

void LoginItemTest::switchedOffEntries()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, active);
    QTemporaryDir folder;
    XdgLoginItem item(folder.path(), "/usr/bin/zorvane");
    writeFile(item.entryPath(), entry);
    QCOMPARE(item.status(), active ? LoginItem::Status::Enabled : LoginItem::Status::NotRegistered);
}

void LoginItemTest::failedWriteKeepsPreviousEntry()
{
    // A file where the folder should be.
    QTemporaryDir config;
    writeFile(config.filePath("autostart"), "x");
    QString error;
    QVERIFY(!XdgLoginItem(config.filePath("autostart"), "/usr/bin/zorvane").setRegistered(true, &error));
    QVERIFY(error.contains("autostart"));

    // The case above fails for root too and has run by now. Permission bits do not bind root, so
    // the rest cannot be tested there.
    if (geteuid() == 0)
        QSKIP("a read-only folder does not stop root");
    QTemporaryDir folder;
    XdgLoginItem item(folder.path(), "/usr/bin/zorvane");
    const QByteArray previous("[Desktop Entry]\nExec=/old/zorvane\n");
    writeFile(item.entryPath(), previous);
    // The entry itself stays writable, but nothing can be created or renamed in the folder.
    // Writing straight into the old file would succeed here and so fail the test.
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    error.clear();
    QVERIFY(!item.setRegistered(true, &error));
    QVERIFY(!error.isEmpty());
    // Write permission has to return before QTemporaryDir can delete the folder's contents.
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(readFile(item.entryPath()), previous);
}

QTEST_GUILESS_MAIN(LoginItemTest)
#include "LoginItemTest.moc"
