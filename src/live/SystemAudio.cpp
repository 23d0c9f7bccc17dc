#include "SystemAudio.h"

#include "AudioProcessor.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

double uptimeSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

// What one start shares with the thread opening its connection: the answer
// is posted to the receiver while it still waits for it.
class SystemAudio::Opening {
public:
    Opening(SystemAudio* receiver, quint64 token) : m_receiver(receiver), m_token(token) {}

    void detach()
    {
        std::lock_guard lock(m_mutex);
        m_receiver = nullptr;
    }

    void run(const std::shared_ptr<AudioCapture>& capture)
    {
        // Named, so the thread's share of the processor can be told apart.
        pthread_setname_np(pthread_self(), "audio-open");
        QString error;
        const bool ok = capture->open(&error);
        std::lock_guard lock(m_mutex);
        if (!m_receiver)
            return;
        QMetaObject::invokeMethod(
            m_receiver,
            [receiver = m_receiver, token = m_token, capture, ok, error] { receiver->opened(token, capture, ok, error); },
            Qt::QueuedConnection);
    }

private:
    std::mutex m_mutex;
    SystemAudio* m_receiver;
    const quint64 m_token;
};

SystemAudio::SystemAudio(Clock& clock, CaptureFactory factory, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_factory(std::move(factory))
    , m_bands(bandCount, 0.0)
    , m_spareBands(bandCount, 0.0)
    , m_lastSample(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC))
{
}

SystemAudio::~SystemAudio()
{
    if (m_opening)
        m_opening->detach();
    if (m_capture) {
        m_capture->wake();
        m_capture->listen(nullptr);
    }
    leaveShared();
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

    m_capture = m_factory();
    m_opening = std::make_shared<Opening>(this, token);
    // Detached: a stop never waits for the server, which may not answer.
    std::thread([opening = m_opening, capture = m_capture] { opening->run(capture); }).detach();
}

void SystemAudio::release()
{
    if (m_opening) {
        m_opening->detach();
        m_opening.reset();
    }
    if (!m_capture)
        return;
    m_capture->wake();
    m_capture->listen(nullptr);
    // This may run inside one of the capture's own calls.
    QMetaObject::invokeMethod(this, [capture = std::move(m_capture)] {}, Qt::QueuedConnection);
}

void SystemAudio::stop()
{
    ++m_generation;
    release();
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

void SystemAudio::opened(quint64 token, const std::shared_ptr<AudioCapture>& capture, bool ok, const QString& error)
{
    if (token != m_generation || capture != m_capture)
        return;
    m_opening.reset();
    if (!ok) {
        failed(token, error);
        return;
    }
    m_processor = AudioProcessor();
    started(token);
    // A handler of the start may have stopped it again.
    if (token == m_generation && m_capture)
        m_capture->listen(this);
}

void SystemAudio::blockHeard(const AudioBlock& block)
{
    if (const auto* result = m_processor.process(block, uptimeSeconds()))
        apply(m_generation, std::span<const double>(result->bands.constData(), size_t(result->bands.size())), result->left,
              result->right);
}

void SystemAudio::streamEnded(const QString& error)
{
    ended(m_generation, error);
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
    release();
    m_starting = false;
    m_active = false;
    m_status = failedText + error;
    emit stateChanged();
}

void SystemAudio::ended(quint64 token, const QString& error)
{
    if (token != m_generation || !m_capture)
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
