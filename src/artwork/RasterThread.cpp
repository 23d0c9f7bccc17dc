#include "RasterThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

namespace {

class Worker : public QRunnable {
public:
    Worker() { setAutoDelete(false); }

    void run() override;
    void post(void (*job)(void*), void* context);
    bool running()
    {
        QMutexLocker lock(&m_mutex);
        return m_running;
    }
    void quit();

private:
    QMutex m_turns;  // held by a caller from posting to the end of its job
    QMutex m_mutex;  // guards the fields below
    QWaitCondition m_jobPosted;
    QWaitCondition m_jobDone;
    void (*m_job)(void*) = nullptr;
    void* m_context = nullptr;
    bool m_running = false;
    bool m_quitting = false;
    bool m_postRoutineAdded = false;
};

Worker& worker()
{
    static Worker w;
    return w;
}

void quitWorker()
{
    worker().quit();
}

void Worker::run()
{
    QMutexLocker lock(&m_mutex);
    for (;;) {
        if (m_job) {
            void (*job)(void*) = m_job;
            void* context = m_context;
            lock.unlock();
            job(context);
            lock.relock();
            m_job = nullptr;
            m_jobDone.wakeAll();
            continue;
        }
        if (m_quitting || !m_jobPosted.wait(&m_mutex, QDeadlineTimer(RasterThread::idleMilliseconds))) {
            // A job posted while the wait timed out is still drawn.
            if (m_job)
                continue;
            m_running = false;
            return;
        }
    }
}

void Worker::post(void (*job)(void*), void* context)
{
    QMutexLocker turn(&m_turns);
    QMutexLocker lock(&m_mutex);
    if (m_quitting) {
        lock.unlock();
        job(context);
        return;
    }
    m_job = job;
    m_context = context;
    if (m_running) {
        m_jobPosted.wakeOne();
    } else {
        m_running = true;
        // ~QCoreApplication waits for the pool's tasks; without this the
        // quit would wait out the idle time.
        if (!m_postRoutineAdded && QCoreApplication::instance()) {
            qAddPostRoutine(quitWorker);
            m_postRoutineAdded = true;
        }
        // A reserved thread starts even when the pool is busy with long
        // tasks, so a frame never queues behind them.
        QThreadPool* pool = QThreadPool::globalInstance();
        pool->reserveThread();
        pool->startOnReservedThread(this);
    }
    while (m_job)
        m_jobDone.wait(&m_mutex);
}

void Worker::quit()
{
    QMutexLocker lock(&m_mutex);
    m_quitting = true;
    m_jobPosted.wakeAll();
}

} // namespace

void RasterThread::run(void (*job)(void*), void* context)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool || pool->contains(QThread::currentThread())) {
        job(context);
        return;
    }
    worker().post(job, context);
}

bool RasterThread::isRunning()
{
    return worker().running();
}
