#include "Handoff.h"

#include <QMetaObject>
#include <QMutexLocker>

// Lives as a child of the context. Its destructor takes the mutex before the
// QObject part goes, so a post either lands while it is whole or not at all.
class Handoff::Receiver : public QObject {
public:
    Receiver(QObject* parent, std::shared_ptr<Shared> shared) : QObject(parent), m_shared(std::move(shared))
    {
        m_shared->receiver = this;
    }
    ~Receiver() override
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->receiver = nullptr;
    }

private:
    std::shared_ptr<Shared> m_shared;
};

Handoff::Handoff(QObject* context) : m_shared(std::make_shared<Shared>())
{
    new Receiver(context, m_shared);
}

void Handoff::post(std::function<void()> fn) const
{
    QMutexLocker lock(&m_shared->mutex);
    if (m_shared->receiver)
        QMetaObject::invokeMethod(m_shared->receiver, std::move(fn), Qt::QueuedConnection);
}
