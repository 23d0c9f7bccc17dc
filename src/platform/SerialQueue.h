#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

// Which of a queue's jobs are still wanted. Each advance starts a generation;
// a ticket taken then stays current, on any thread, until the next advance.
class Generations {
public:
    class Ticket {
    public:
        bool current() const { return m_counter->load() == m_value; }

    private:
        friend class Generations;
        Ticket(std::shared_ptr<std::atomic<quint64>> counter, quint64 value)
            : m_counter(std::move(counter)), m_value(value)
        {
        }
        std::shared_ptr<std::atomic<quint64>> m_counter;
        quint64 m_value;
    };

    Ticket advance() { return Ticket(m_counter, ++*m_counter); }

private:
    std::shared_ptr<std::atomic<quint64>> m_counter = std::make_shared<std::atomic<quint64>>(0);
};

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
        runWanted<T>({}, std::move(job), context, std::move(done));
    }

    // As run, for work wanted only while its ticket is current: a job the
    // worker reaches after a later advance is skipped, and a result that
    // arrives after one is dropped, so a backlog never outlives its reason.
    template <class T>
    void runWhileCurrent(Generations::Ticket ticket, std::function<T()> job, QObject* context,
                         std::function<void(T)> done)
    {
        runWanted<T>([ticket] { return ticket.current(); }, std::move(job), context, std::move(done));
    }

private:
    template <class T>
    void runWanted(std::function<bool()> wanted, std::function<T()> job, QObject* context, std::function<void(T)> done)
    {
        QPointer<QObject> target(context);
        post([wanted, job = std::move(job), target, done = std::move(done)] {
            if (wanted && !wanted())
                return;
            T value = job();
            // A context deleted meanwhile takes its pending calls with it.
            if (target)
                QMetaObject::invokeMethod(
                    target.data(),
                    [wanted, done, value = std::move(value)]() mutable {
                        if (!wanted || wanted())
                            done(std::move(value));
                    },
                    Qt::QueuedConnection);
        });
    }

    QThread m_thread;
    QObject* m_worker = nullptr;
};
