#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

// One worker thread that runs jobs one at a time in submission order, so the
// GUI thread never waits on disk, D-Bus or a player. Each result comes back
// to its context object's thread as a queued call; results of one queue
// therefore arrive in the order their jobs were submitted.
class SerialQueue {
public:
    explicit SerialQueue(const QString& name);
    // Waits for the job that runs now; jobs not started yet are dropped.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(std::function<void()> job);

    template <class T>
    void run(std::function<T()> job, QObject* context, std::function<void(T)> done)
    {
        QPointer<QObject> target(context);
        post([job = std::move(job), target, done = std::move(done)] {
            T value = job();
            // A context deleted meanwhile takes its pending calls with it.
            if (target)
                QMetaObject::invokeMethod(
                    target.data(), [done, value = std::move(value)]() mutable { done(std::move(value)); },
                    Qt::QueuedConnection);
        });
    }

private:
    QThread m_thread;
    QObject* m_worker = nullptr;
};
