#include "SystemAudio.h"

#include "AudioProcessor.h"

#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {
SystemAudio* g_shared = nullptr;

double uptimeSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

// What one start shares with its capture thread. The thread owns its capture
// and outlives stop(): it only posts to the receiver while it is still set.
class SystemAudio::Session {
public:
    Session(SystemAudio* receiver, quint64 token) : m_receiver(receiver), m_token(token) {}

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

    // Runs fn on the receiver's thread, unless it is gone by then.
    template <typename Fn>
    void post(Fn fn)
    {
        std::lock_guard lock(m_mutex);
        if (m_receiver)
            QMetaObject::invokeMethod(m_receiver, [receiver = m_receiver, token = m_token, fn = std::move(fn)] {
                fn(*receiver, token);
            }, Qt::QueuedConnection);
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
            post([error](SystemAudio& a, quint64 t) { a.failed(t, error); });
            return;
        }
        if (stopRequested())
            return;
        post([](SystemAudio& a, quint64 t) { a.started(t); });

        AudioProcessor processor;
        AudioBlock block;
        while (!stopRequested()) {
            if (!capture.read(&block, &error)) {
                if (!stopRequested())
                    post([error](SystemAudio& a, quint64 t) { a.ended(t, error); });
                return;
            }
            if (stopRequested())
                return;
            if (auto result = processor.process(block, uptimeSeconds())) {
                post([r = std::move(*result)](SystemAudio& a, quint64 t) { a.apply(t, r.bands, r.left, r.right); });
            }
        }
    }

    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    SystemAudio* m_receiver;
    AudioCapture* m_capture = nullptr;  // while the thread runs it
    const quint64 m_token;
};

SystemAudio::SystemAudio(Clock& clock, CaptureFactory factory, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_factory(std::move(factory))
    , m_bands(bandCount, 0.0)
    , m_lastSample(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC))
{
}

SystemAudio::~SystemAudio()
{
    if (m_session) {
        m_session->requestStop();
        m_session->detach();
    }
    if (g_shared == this)
        g_shared = nullptr;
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

    auto session = std::make_shared<Session>(this, token);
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

void SystemAudio::apply(quint64 token, const QList<double>& bands, double left, double right)
{
    if (!m_active || token != m_generation)
        return;
    const qsizetype n = std::min(m_bands.size(), bands.size());
    for (qsizetype i = 0; i < n; ++i)
        m_bands[i] = smoothed(m_bands[i], bands[i]);
    m_left = left;
    m_right = right;
    m_lastSample = m_clock.now();
    emit levelsChanged();
}
