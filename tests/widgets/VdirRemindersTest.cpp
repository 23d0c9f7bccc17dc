#include "Clock.h"
#include "DateEvents.h"
#include "Defaults.h"
#include "FileChooser.h"
#include "ReminderDockStore.h"
#include "SystemEvents.h"
#include "VdirEventStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

// The reminders the dock shows, read from task files that other programs
// change while Zorvane runs.
namespace {

QByteArray todo(const QByteArray& title)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VTODO\r\nUID:a\r\nSUMMARY:" + title
           + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

struct Reminders {
    QTemporaryDir root;
    QString path = root.filePath("tasks/a.ics");
    MemoryDefaults defaults;
    ManualClock clock{QDateTime(QDate(2026, 3, 10), QTime(8, 0), Qt::UTC)};
    MemoryFileChooser chooser;
    MemorySystemEvents system;
    MemoryDateEvents dates{QTimeZone("Europe/Berlin")};
    VdirEventStore store{defaults, clock, chooser};
    ReminderDockStore model{store, defaults, clock, system, dates};

    Reminders()
    {
        QDir().mkpath(root.filePath("tasks"));
        defaults.setArray(VdirEventStore::foldersKey, QJsonArray{root.path()});
    }

    QStringList titles() const
    {
        QStringList out;
        for (const ReminderDockItem& item : model.items())
            out << item.title;
        return out;
    }

    // Rewrites the file in place, as nano and vim with backupcopy=yes save.
    void edit(const QByteArray& bytes) const
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    }

    QByteArray contents() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class VdirRemindersTest : public QObject {
    Q_OBJECT
private slots:
    void inPlaceEditReachesTheRows();
    void completingAStaleRowSaysWhy();
};

void VdirRemindersTest::inPlaceEditReachesTheRows()
{
    Reminders r;
    write(r.path, todo("Buy milk"));
    r.model.start();
    QTRY_COMPARE_WITH_TIMEOUT(r.titles(), QStringList{"Buy milk"}, 60000);
    r.edit(todo("Buy oat milk"));
    // Time moves on only while the test waits, in steps past the store's pause.
    QTRY_VERIFY_WITH_TIMEOUT((r.clock.advance(VdirEventStore::changeDebounceMs), r.titles() == QStringList{"Buy oat milk"}),
                             60000);
}

void VdirRemindersTest::completingAStaleRowSaysWhy()
{
    Reminders r;
    write(r.path, todo("Buy milk"));
    r.model.start();
    QTRY_COMPARE_WITH_TIMEOUT(r.titles(), QStringList{"Buy milk"}, 60000);
    const QString id = r.model.items().first().id;
    // Changed elsewhere while the row still shows what was read: the click
    // completes nothing, the row comes back and the settings page says why.
    r.edit(todo("Buy oat milk"));
    r.model.complete(id);
    QTRY_COMPARE_WITH_TIMEOUT(r.model.errorMessage(), std::optional<QString>(VdirEventStore::changedElsewhereMessage),
                              60000);
    QCOMPARE(r.titles(), QStringList{"Buy milk"});
    QCOMPARE(r.contents(), todo("Buy oat milk"));
}

QTEST_GUILESS_MAIN(VdirRemindersTest)
#include "VdirRemindersTest.moc"
