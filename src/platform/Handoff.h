#pragma once

#include <QMutex>
#include <QObject>

#include <functional>
#include <memory>

// Hands work from any thread to an object on its own thread. Once the object
// is gone, whatever is still handed over is dropped: a worker may outlive the
// model that started it.
class Handoff {
public:
    // On context's thread.
    explicit Handoff(QObject* context);

    // Any thread; fn runs later on the context's thread, if it still exists.
    void post(std::function<void()> fn) const;

private:
    class Receiver;
    struct Shared {
        QMutex mutex;
        QObject* receiver = nullptr;
    };
    std::shared_ptr<Shared> m_shared;
};
