#include "SystemAudio.h"

#include "AudioProcessor.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace {
SystemAudio* g_shared = nullptr;

// Closed when the last holder lets it go; null when there is none.
std::shared_ptr<const int> openEventFd()
{
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::shared_ptr<const int>(new int(fd), [](const int* p) {
        ::close(*p);
        delete p;
    });
}

double uptimeSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

// What one start shares with its capture thread. The thread owns its capture
// and outlives stop(): it only hands over to the receiver while it is still
// set. What it hands over waits here, in the order sent, until the receiver's
// thread takes it: the opening, the levels of each block in a ring that is
// filled in place, and the end. One wake-up a block, nothing allocated.
class SystemAudio::Session {
public:
    struct Levels {
        std::array<double, AudioProcessor::bandCount> bands{};
        double left = 0;
        double right = 0;
    };
    enum class Message { None, Opened, Levels, Failed, Ended };

    Session(SystemAudio* receiver, quint64 token, std::shared_ptr<const int> wakeFd)
        : m_receiver(receiver), m_token(token), m_wakeFd(std::move(wakeFd))
    {
    }

    quint64 token() const { return m_token; }

    // Wakes a read waiting for sound that may never come (the capture pauses
    // while nothing plays).
    void requestStop()
    {
        m_stop.store(true);
        std::lock_guard lock(m_mutex);
        if (m_capture)
            m_capture->wake();
    }
    bool stopRequested() const { return m_stop.load(); }
    void detach()
    {
        std::lock_guard lock(m_mutex);
        m_receiver = nullptr;
    }

    // On the receiver's thread: the oldest message not taken yet.
    Message take(Levels* levels, QString* error)
    {
        std::lock_guard lock(m_mutex);
        if (m_opened) {
            m_opened = false;
            return Message::Opened;
        }
        if (m_queued > 0) {
            *levels = m_ring[m_oldest];
            m_oldest = (m_oldest + 1) % m_ring.size();
            --m_queued;
            return Message::Levels;
        }
        if (m_end != Message::None) {
            const Message end = std::exchange(m_end, Message::None);
            *error = m_endError;
            return end;
        }
        m_wakePending = false;
        return Message::None;
    }

    void run(std::unique_ptr<AudioCapture> capture)
    {
        // Named, so the thread's share of the processor can be told apart.
        pthread_setname_np(pthread_self(), "audio-capture");
        {
            std::lock_guard lock(m_mutex);
            m_capture = capture.get();
            if (m_stop.load())
                capture->wake();
        }
        runCapture(*capture);
        // Forgotten before it is destroyed, so a late stop does not wake it.
        std::lock_guard lock(m_mutex);
        m_capture = nullptr;
    }

private:
    void runCapture(AudioCapture& capture)
    {
        QString error;
        if (!capture.open(&error)) {
            sendEnd(Message::Failed, error);
            return;
        }
        if (stopRequested())
            return;
        sendOpened();

        AudioProcessor processor;
        AudioBlock block;
        while (!stopRequested()) {
            if (!capture.read(&block, &error)) {
                if (!stopRequested())
                    sendEnd(Message::Ended, error);
                return;
            }
            if (stopRequested())
                return;
            if (const auto* result = processor.process(block, uptimeSeconds()))
                sendLevels(*result);
        }
    }

    void sendOpened()
    {
        std::unique_lock lock(m_mutex);
        m_opened = true;
        wakeReceiver(lock);
    }

    void sendLevels(const AudioProcessor::Result& result)
    {
        std::unique_lock lock(m_mutex);
        // A receiver this far behind shows the newest sound, not the oldest.
        if (m_queued == m_ring.size()) {
            m_oldest = (m_oldest + 1) % m_ring.size();
            --m_queued;
        }
        Levels& levels = m_ring[(m_oldest + m_queued) % m_ring.size()];
        const size_t n = std::min(levels.bands.size(), size_t(result.bands.size()));
        std::copy_n(result.bands.cbegin(), n, levels.bands.begin());
        levels.left = result.left;
        levels.right = result.right;
        ++m_queued;
        wakeReceiver(lock);
    }

    void sendEnd(Message end, const QString& error)
    {
        std::unique_lock lock(m_mutex);
        m_end = end;
        m_endError = error;
        wakeReceiver(lock);
    }

    // Once per batch the receiver has not taken yet. The eventfd is written
    // after the mutex is let go: the receiver wakes at once to take the
    // batch, and would otherwise wait for the mutex and be woken again. The
    // session holds the eventfd, so it stays open for a late write.
    void wakeReceiver(std::unique_lock<std::mutex>& lock)
    {
        if (!m_receiver || m_wakePending)
            return;
        m_wakePending = true;
        if (!m_wakeFd) {
            QMetaObject::invokeMethod(m_receiver, [receiver = m_receiver] { receiver->deliver(); }, Qt::QueuedConnection);
            return;
        }
        lock.unlock();
        eventfd_write(*m_wakeFd, 1);
    }

    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    SystemAudio* m_receiver;
    AudioCapture* m_capture = nullptr;  // while the thread runs it
    const quint64 m_token;
    const std::shared_ptr<const int> m_wakeFd;  // null: calls are posted instead
    // The messages not taken yet, under the mutex.
    bool m_opened = false;
    std::array<Levels, 8> m_ring;
    size_t m_oldest = 0;
    size_t m_queued = 0;
    Message m_end = Message::None;
    QString m_endError;
    bool m_wakePending = false;
};

SystemAudio::SystemAudio(Clock& clock, CaptureFactory factory, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_factory(std::move(factory))
    , m_bands(bandCount, 0.0)
    , m_spareBands(bandCount, 0.0)
    , m_wakeFd(openEventFd())
    , m_lastSample(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC))
{
    // Without an eventfd the capture thread posts a call instead.
    if (m_wakeFd) {
        m_wakeNotifier = new QSocketNotifier(*m_wakeFd, QSocketNotifier::Read, this);
        connect(m_wakeNotifier, &QSocketNotifier::activated, this, [this] {
            eventfd_t count = 0;
            eventfd_read(*m_wakeFd, &count);
            deliver();
        });
    }
}

SystemAudio::~SystemAudio()
{
    if (m_session) {
        m_session->requestStop();
        m_session->detach();
    }
    if (g_shared == this)
        g_shared = nullptr;
    // Closed with the last session that may still write to it.
    delete m_wakeNotifier;
}

SystemAudio& SystemAudio::shared()
{
    Q_ASSERT_X(g_shared, "SystemAudio::shared", "the application has not created its audio capture");
    return *g_shared;
}

void SystemAudio::setShared(SystemAudio* audio)
{
    g_shared = audio;
}

double SystemAudio::smoothed(double old, double target)
{
    const double k = target > old ? rise : fall;
    return old + (target - old) * k;
}

void SystemAudio::start()
{
    if (m_active || m_starting)
        return;
    const quint64 token = ++m_generation;
    m_starting = true;
    m_status = startingText;
    emit stateChanged();

    auto session = std::make_shared<Session>(this, token, m_wakeFd);
    m_session = session;
    // Detached: a stop never waits for the thread, which ends after its
    // current block (about 43 ms) and then only touches its own session.
    std::thread([session, capture = m_factory()]() mutable { session->run(std::move(capture)); }).detach();
}

void SystemAudio::stop()
{
    ++m_generation;
    if (m_session) {
        m_session->requestStop();
        m_session->detach();
        m_session.reset();
    }
    m_active = false;
    m_starting = false;
    m_bands = QList<double>(bandCount, 0.0);
    m_left = 0;
    m_right = 0;
    m_status = stoppedText;
    emit levelsChanged();
    emit stateChanged();
}

void SystemAudio::openSoundSettings()
{
    if (m_settingsLinks && m_settingsLinks->open(SettingsLinks::Pane::Sound))
        return;
    // The status of a running or starting capture stays what it is.
    if (m_active || m_starting)
        return;
    m_status = SettingsLinks::hint(SettingsLinks::Pane::Sound);
    emit stateChanged();
}

void SystemAudio::deliver()
{
    Session::Levels levels;
    QString error;
    // Each handler may stop or restart the capture: the session is read again.
    while (const std::shared_ptr<Session> session = m_session) {
        const quint64 token = session->token();
        switch (session->take(&levels, &error)) {
        case Session::Message::None:
            return;
        case Session::Message::Opened:
            started(token);
            break;
        case Session::Message::Levels:
            apply(token, levels.bands, levels.left, levels.right);
            break;
        case Session::Message::Failed:
            failed(token, error);
            break;
        case Session::Message::Ended:
            ended(token, error);
            break;
        }
    }
}

void SystemAudio::started(quint64 token)
{
    if (token != m_generation)
        return;
    m_active = true;
    m_starting = false;
    m_status = runningText;
    emit stateChanged();
}

void SystemAudio::failed(quint64 token, const QString& error)
{
    if (token != m_generation)
        return;
    m_session.reset();
    m_starting = false;
    m_active = false;
    m_status = failedText + error;
    emit stateChanged();
}

void SystemAudio::ended(quint64 token, const QString& error)
{
    if (token != m_generation || !m_session)
        return;
    stop();
    m_status = endedText + error;
    emit stateChanged();
}

void SystemAudio::apply(quint64 token, std::span<const double> bands, double left, double right)
{
    if (!m_active || token != m_generation)
        return;
    const qsizetype n = std::min(m_bands.size(), qsizetype(bands.size()));
    if (!m_bands.isDetached() && m_spareBands.isDetached() && m_spareBands.size() == m_bands.size()) {
        // A frame still holds the last levels, and no longer the ones before:
        // the new levels go into those, so a block allocates nothing.
        std::copy(m_bands.cbegin() + n, m_bands.cend(), m_spareBands.begin() + n);
        for (qsizetype i = 0; i < n; ++i)
            m_spareBands[i] = smoothed(m_bands[i], bands[size_t(i)]);
        m_bands.swap(m_spareBands);
    } else {
        for (qsizetype i = 0; i < n; ++i)
            m_bands[i] = smoothed(m_bands[i], bands[size_t(i)]);
    }
    m_left = left;
    m_right = right;
    m_lastSample = m_clock.now();
    emit levelsChanged();
}
