// Task lists and calendars far larger or busier than anyone keeps by hand,
// handed to the real application while its dock shows the reminders and
// calendar cards: its GUI thread keeps answering, its memory stays bounded,
// and it calms down a few seconds after the burst even while a writer goes on.

#include "Appearance.h"
#include "GuiThreadProbe.h"
#include "ProcessFigures.h"
#include "StartSettings.h"
#include "VirtualDesktop.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <csignal>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

constexpr int centreX = VirtualDesktop::width / 2;

QByteArray dayText(const QDate& day)
{
    return day.toString(QStringLiteral("yyyyMMdd")).toLatin1();
}

QByteArray calendar(const QByteArray& components)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + components + "END:VCALENDAR\r\n";
}

// Due around today, so some are overdue, some due today and some later.
QByteArray todo(const QByteArray& uid, int n)
{
    return "BEGIN:VTODO\r\nUID:" + uid + "\r\nSUMMARY:Task " + QByteArray::number(n)
           + "\r\nDUE;VALUE=DATE:" + dayText(QDate::currentDate().addDays(n % 61 - 30))
           + "\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\n";
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// As sync tools and editors save: a whole new file renamed over the old.
bool replace(const QString& path, const QByteArray& bytes)
{
    const QString temporary = path + QStringLiteral(".part");
    return write(temporary, bytes) && ::rename(qPrintable(temporary), qPrintable(path)) == 0;
}

// A file of about a megabyte: a few thousand events around now, a tenth of
// them weekly, with `mark` in the first title so each version differs.
QByteArray megabyteCalendar(int mark)
{
    QByteArray events;
    const QDate today = QDate::currentDate();
    for (int n = 0; events.size() < 1000 * 1000; ++n) {
        const QByteArray title = n == 0 ? "Version " + QByteArray::number(mark) : "Meeting " + QByteArray::number(n);
        events += "BEGIN:VEVENT\r\nUID:e" + QByteArray::number(n) + "\r\nSUMMARY:" + title + "\r\nDTSTART:"
                  + dayText(today.addDays(n % 41 - 20)) + "T" + QByteArray::number(10 + n % 8) + "0000Z\r\nDURATION:PT1H\r\n"
                  + (n % 10 == 0 ? "RRULE:FREQ=WEEKLY\r\n" : "") + "END:VEVENT\r\n";
    }
    return calendar(events);
}

struct Burst {
    // Puts the items in place under the calendars folder.
    std::function<bool(const QString& calendars, const QString& staging)> arrive;
    // What a writer does at each step afterwards, and how often; none: 0.
    std::function<bool(const QString& calendars, int step)> write;
    int writeEveryMs = 0;
};

} // namespace

Q_DECLARE_METATYPE(std::shared_ptr<Burst>)

class CalendarsInBulkTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void burstStaysBounded_data();
    void burstStaysBounded();

private:
    void startApplication(const QString& home);
    xcb_window_t overlayWindow(bool dock) const;

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<VirtualDesktop> m_desktop;
    std::unique_ptr<QProcess> m_app;
};

void CalendarsInBulkTest::initTestCase()
{
    if (const QStringList missing = VirtualDesktop::missingPrograms(); !missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "))));
}

void CalendarsInBulkTest::cleanup()
{
    if (m_app) {
        ::kill(pid_t(m_app->processId()), SIGTERM);
        if (!m_app->waitForFinished(60000))
            m_app->kill();
        m_app->waitForFinished(10000);
        m_app.reset();
    }
    m_desktop.reset();
    m_home.reset();
}

xcb_window_t CalendarsInBulkTest::overlayWindow(bool dock) const
{
    // The dock's panel is wider than any of the notch's.
    for (const VirtualDesktop::TopWindow& w : m_desktop->topWindows()) {
        if (w.mapped && w.name == QStringLiteral("Zorvane overlay") && (w.geometry.width() > 512) == dock)
            return w.id;
    }
    return XCB_NONE;
}

void CalendarsInBulkTest::startApplication(const QString& home)
{
    // One dock page: the calendar and reminders cards side by side, each
    // two by two, so both read and show what arrives.
    Appearance a = Appearance::preferred(5);
    a.enabled = true;
    a.virtualDurev = true;
    const auto widget = [](const char* kind) {
        return QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                           {"kind", kind},
                           {"size", "tall"}};
    };
    const QJsonArray pages{QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                                       {"title", "Today"},
                                       {"icon", "calendar"},
                                       {"widgets", QJsonArray{widget("calendar"), widget("reminders")}},
                                       {"width", "extraWide"}}};
    QVERIFY(StartSettings::write(
        home, a, {{QStringLiteral("utility.layout.v1"), QJsonDocument(pages).toJson(QJsonDocument::Compact)}}));

    m_app = std::make_unique<QProcess>();
    QProcessEnvironment env = m_desktop->environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_app->setProcessEnvironment(env);
    m_app->setProcessChannelMode(QProcess::ForwardedChannels);
    // ZORVANE_EXECUTABLE in the environment measures another build the same way.
    m_app->start(qEnvironmentVariable("ZORVANE_EXECUTABLE", QStringLiteral(ZORVANE_EXECUTABLE)), {});
    QVERIFY(m_app->waitForStarted(30000));
    // Resting on the notch drops the dock, which stays while the pointer is on it.
    QVERIFY2(VirtualDesktop::waitFor([this] {
                 if (overlayWindow(true) != XCB_NONE)
                     return true;
                 m_desktop->movePointer(QPoint(centreX, 10));
                 return false;
             }, 120000),
             "the dock did not drop");
    QVERIFY(m_desktop->movePointer(QPoint(centreX, 60)));
}

void CalendarsInBulkTest::burstStaysBounded_data()
{
    QTest::addColumn<std::shared_ptr<Burst>>("burst");

    auto manyLists = std::make_shared<Burst>();
    manyLists->arrive = [](const QString& calendars, const QString& staging) {
        for (int list = 0; list < 100; ++list) {
            QByteArray todos;
            for (int n = 0; n < 2000; ++n)
                todos += todo("l" + QByteArray::number(list) + "-" + QByteArray::number(n), list * 2000 + n);
            const QString folder = staging + QStringLiteral("/list-%1").arg(list);
            if (!QDir().mkpath(folder) || !write(folder + QStringLiteral("/tasks.ics"), calendar(todos)))
                return false;
        }
        for (int list = 0; list < 100; ++list) {
            if (!QDir().rename(staging + QStringLiteral("/list-%1").arg(list), calendars + QStringLiteral("/list-%1").arg(list)))
                return false;
        }
        return true;
    };
    QTest::newRow("200,000 open to-dos in 100 lists") << manyLists;

    auto manyFiles = std::make_shared<Burst>();
    manyFiles->arrive = [](const QString& calendars, const QString& staging) {
        const QString folder = staging + QStringLiteral("/tasks");
        if (!QDir().mkpath(folder))
            return false;
        for (int n = 0; n < 50000; ++n) {
            if (!write(folder + QStringLiteral("/%1.ics").arg(n), calendar(todo("f" + QByteArray::number(n), n))))
                return false;
        }
        return QDir().rename(folder, calendars + QStringLiteral("/tasks"));
    };
    manyFiles->write = [](const QString& calendars, int step) {
        return replace(calendars + QStringLiteral("/tasks/%1.ics").arg(step * 7 % 50000),
                       calendar(todo("f" + QByteArray::number(step * 7 % 50000), 100000 + step)));
    };
    manyFiles->writeEveryMs = 3000;
    QTest::newRow("50,000 to-do files in one list, one edited every 3 s") << manyFiles;

    auto rewritten = std::make_shared<Burst>();
    rewritten->arrive = [](const QString& calendars, const QString&) {
        return QDir().mkpath(calendars + QStringLiteral("/events"))
               && replace(calendars + QStringLiteral("/events/big.ics"), megabyteCalendar(0));
    };
    rewritten->write = [](const QString& calendars, int step) {
        return replace(calendars + QStringLiteral("/events/big.ics"), megabyteCalendar(step));
    };
    rewritten->writeEveryMs = 300;
    QTest::newRow("a calendar of 1 MB rewritten every 0.3 s") << rewritten;
}

void CalendarsInBulkTest::burstStaysBounded()
{
    QFETCH(std::shared_ptr<Burst>, burst);
    m_home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/bulk-XXXXXX"));
    QVERIFY(m_home->isValid());
    m_desktop = std::make_unique<VirtualDesktop>(150, 159);
    const QString problem = m_desktop->start(m_home->path());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The folder the store reads, holding one empty list from the start.
    const QString calendars = m_home->filePath(QStringLiteral(".calendars"));
    const QString staging = m_home->filePath(QStringLiteral("staging"));
    QVERIFY(QDir().mkpath(calendars + QStringLiteral("/inbox")) && QDir().mkpath(staging));
    startApplication(m_home->path());
    if (QTest::currentTestFailed())
        return;
    const qint64 pid = m_app->processId();

    // Pinged through the notch's panel, which stays for the whole run.
    GuiThreadProbe probe(m_desktop->environment().value(QStringLiteral("DISPLAY")), overlayWindow(false));
    QVERIFY(probe.running());
    QVERIFY2(VirtualDesktop::waitFor([&] { return probe.answered() >= 3; }), "the application answers no ping");
    const qint64 memoryBefore = ProcessFigures::anonymousKb(pid);
    QVERIFY(memoryBefore > 0);
    probe.reset();

    QVERIFY(burst->arrive(calendars, staging));
    qint64 memoryPeak = memoryBefore;
    const auto sampleMemory = [&] { memoryPeak = std::max(memoryPeak, ProcessFigures::anonymousKb(pid)); };

    // The writer, if any, goes on from here to the end.
    QElapsedTimer since;
    since.start();
    int step = 0;
    const auto keepWriting = [&] {
        sampleMemory();
        while (burst->writeEveryMs > 0 && since.elapsed() >= qint64(step + 1) * burst->writeEveryMs) {
            ++step;
            QVERIFY(burst->write(calendars, step));
        }
    };
    const auto run = [&](qint64 ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms && !QTest::currentTestFailed()) {
            keepWriting();
            QTest::qWait(50);
        }
    };

    // Calm: a window of five seconds in which the process took less than a
    // tenth of a core. Reading the burst may take a while on a loaded
    // machine; once calm, it stays so for as long as the writer goes on. The
    // whole case stays within Qt Test's five minutes for a test function.
    const auto cpuShare = [&](qint64 windowMs) {
        const qint64 before = ProcessFigures::cpuMs(pid);
        QElapsedTimer t;
        t.start();
        run(windowMs);
        return double(ProcessFigures::cpuMs(pid) - before) / double(t.elapsed());
    };
    double share = 1;
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 100000 && (share = cpuShare(5000)) >= 0.1 && !QTest::currentTestFailed()) {
    }
    const double later = share < 0.1 ? cpuShare(15000) : share;
    const qint64 grewMb = (memoryPeak - memoryBefore) / 1024;
    qInfo("longest stall %lld ms, anonymous memory +%lld MB, %.1f %% of a core %s", probe.longestMs(), grewMb,
          later * 100, share < 0.1 ? "once calm" : "100 s on");
    QVERIFY2(share < 0.1, qPrintable(QStringLiteral("%1 % of a core 100 s after the burst").arg(share * 100)));
    QVERIFY2(later < 0.1, qPrintable(QStringLiteral("%1 % of a core once calm, the writer going on").arg(later * 100)));
    QVERIFY2(m_app->state() == QProcess::Running, "the application ended");
    QVERIFY(probe.answered() > 10);
    QVERIFY2(probe.longestMs() < 1000,
             qPrintable(QStringLiteral("the GUI thread went %1 ms without its event loop").arg(probe.longestMs())));
    QVERIFY2(grewMb < 200, qPrintable(QStringLiteral("anonymous memory grew by %1 MB").arg(grewMb)));
}

QTEST_GUILESS_MAIN(CalendarsInBulkTest)
#include "CalendarsInBulkTest.moc"
