// Drawings handed to the raster thread: where they run, that the caller
// waits for them, that callers take turns and that the thread is given back.

#include "RasterThread.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>

// The raster thread is reached through static functions and outlives a single test, so it may
// already be running when the next one starts.
class RasterThreadTest : public QObject {
    Q_OBJECT
private slots:
    void runsOnAThreadOfTheGlobalPoolAndWaits();
    void keepsItsThreadWhileFramesCome();
    void runsInPlaceOnAThreadOfThePool();
    void callersTakeTurns();
    void givesTheThreadBackWhenIdle();
};

void RasterThreadTest::runsOnAThreadOfTheGlobalPoolAndWaits()
{
    // Plain variables are enough although another thread writes them, because run() must not
    // return before the job has ended.
    QThread* ranOn = nullptr;
    bool inPool = false;
    bool finished = false;
    RasterThread::run([&] {
        ranOn = QThread::currentThread();
        inPool = QThreadPool::globalInstance()->contains(ranOn);
        finished = true;
    });
    QVERIFY(finished);
    QVERIFY(ranOn != QThread::currentThread());
    QVERIFY(inPool);
}

void RasterThreadTest::keepsItsThreadWhileFramesCome()
{
    QThread* first = nullptr;
    QThread* later = nullptr;
    RasterThread::run([&] { first = QThread::currentThread(); });
    // The frames follow each other without a pause, so the idle time should not run out between
    // them.
    for (int frame = 0; frame < 5; ++frame)
        RasterThread::run([&] { later = QThread::currentThread(); });
    QCOMPARE(later, first);
    QVERIFY(RasterThread::isRunning());
}

void RasterThreadTest::runsInPlaceOnAThreadOfThePool()
{
    std::atomic<QThread*> caller = nullptr;
    std::atomic<QThread*> ranOn = nullptr;
    QThreadPool::globalInstance()->start([&] {
        caller = QThread::currentThread();
        RasterThread::run([&] { ranOn = QThread::currentThread(); });
    });
    // Must come before the results are read, and before the locals captured by reference go away.
    // It waits for the whole pool, including a raster thread still idling there from an earlier
    // test.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    QVERIFY(caller.load() != nullptr);
    QCOMPARE(ranOn.load(), caller.load());
}

void RasterThreadTest::callersTakeTurns()
{
    constexpr int framesEach = 200;
    std::atomic<int> drawing = 0;
    std::atomic<bool> overlapped = false;
    int frames = 0; // written only inside jobs: a race here is what the test looks for
    const auto caller = [&] {
        for (int i = 0; i < framesEach; ++i) {
            RasterThread::run([&] {
                // fetch_add returns the count before the addition: 0 for a job that is alone, 1
                // for one that enters while another is still drawing.
                if (drawing.fetch_add(1) != 0)
                    overlapped = true;
                ++frames;
                drawing.fetch_sub(1);
            });
        }
    };
    std::unique_ptr<QThread> a(QThread::create(caller));
    std::unique_ptr<QThread> b(QThread::create(caller));
    a->start();
    b->start();
    // The test's own thread is the third caller, which makes 3 * 200 = 600 frames.
    caller();
    // Both threads must be finished before the plain frame counter can be read.
    QVERIFY(a->wait(60000));
    QVERIFY(b->wait(60000));
    QVERIFY(!overlapped);
    QCOMPARE(frames, 3 * framesEach);
}

void RasterThreadTest::givesTheThreadBackWhenIdle()
{
    RasterThread::run([] {});
    QVERIFY(RasterThread::isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!RasterThread::isRunning(), 10 * RasterThread::idleMilliseconds);
    // And a later frame brings it back.
    bool drawn = false;
    RasterThread::run([&] { drawn = true; });
    QVERIFY(drawn);
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    RasterThreadTest test;
    // qExec returns the number of failures, so the process exits with zero when the tests pass.
    return QTest::qExec(&test, argc, argv);
}

#include "RasterThreadTest.moc"
