#include "SerialQueue.h"

SerialQueue::SerialQueue(const QString& name)
{
    m_thread.setObjectName(name);
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

SerialQueue::~SerialQueue()
{
    m_thread.quit();
    m_thread.wait();
    // The thread has ended, so nothing else touches the worker now.
    delete m_worker;
}

void SerialQueue::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(m_worker, std::move(job), Qt::QueuedConnection);
}
