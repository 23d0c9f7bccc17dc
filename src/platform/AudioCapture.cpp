/*
 * Captures the sound of an output through libpulse and hands it to a listener in fixed blocks; a
 * second capture hands over blocks pushed through a script. open() connects and iterates the loop
 * on the calling thread until the stream is ready, then listen() moves the loop to the listening
 * thread, where pump() dispatches it, reads the stream and arms notifiers and a timer for the next
 * round. The libpulse callbacks run inside those iterations, so the fields they share with the
 * reader need no lock. The scripted capture guards its state with the script's mutex and delivers
 * through queued calls.
 */
#include "AudioCapture.h"

#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Quieter than any sound worth drawing: the monitor of an output that plays
// nothing delivers zeros.
constexpr float silenceLevel = 1e-4f;

// Giving up the reference does not cancel the request, whose callback still comes. Null is what
// libpulse returns for a request it could not send.
void release(pa_operation* operation)
{
    if (operation)
        pa_operation_unref(operation);
}
} // namespace

struct PulseCallbacks {
    // The kind of event is not looked at: a stream that appears, changes or goes leads to the same
    // full recount.
    static void subscription(pa_context*, pa_subscription_event_type_t type, uint32_t, void* data)
    {
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK_INPUT)
            static_cast<PulseAudioCapture*>(data)->countPlaying();
    }

    // Called with eol 0 for each stream, then once more with eol positive at the end of the list
    // or negative on an error. With two streams into m_output, one of them corked,
    // m_playingCounted ends at 1 and the output counts as playing.
    static void streamInto(pa_context*, const pa_sink_input_info* info, int eol, void* data)
    {
        auto* capture = static_cast<PulseAudioCapture*>(data);
        if (eol == 0) {
            if (info && info->sink == capture->m_output && !info->corked)
                ++capture->m_playingCounted;
            return;
        }
        // A list that failed counts as playing: never pause on a guess.
        capture->m_playing = eol < 0 || capture->m_playingCounted > 0;
        // Cleared before the recount below, since countPlaying() only sets m_countAgain while
        // m_counting is set.
        release(capture->m_counting);
        capture->m_counting = nullptr;
        if (capture->m_countAgain) {
            capture->m_countAgain = false;
            capture->countPlaying();
        }
        capture->resumeIfPlaying();
    }

    // The count starts only here, once m_output is known, because streamInto() compares each
    // stream with it. A source that monitors no output leaves m_output at the invalid index, which
    // keeps the stream from being paused.
    static void monitoredSource(pa_context*, const pa_source_info* info, int eol, void* data)
    {
        auto* capture = static_cast<PulseAudioCapture*>(data);
        if (eol == 0 && info) {
            capture->m_output = info->monitor_of_sink;
            capture->countPlaying();
        }
    }

    // The length is all that can be read now, so it replaces the old value instead of being added.
    static void readable(pa_stream*, size_t length, void* data)
    {
        static_cast<PulseAudioCapture*>(data)->m_readable = length;
    }

    // findMonitoredOutput() makes m_output unknown again, so a paused stream resumes at once
    // without waiting for the new output's count.
    static void moved(pa_stream*, void* data)
    {
        auto* capture = static_cast<PulseAudioCapture*>(data);
        capture->findMonitoredOutput();
        capture->resumeIfPlaying();
    }

    // The listening thread's poll: never waits, and keeps what was asked so
    // that the event loop can wait on it instead.
    static int poll(pollfd* fds, unsigned long count, int timeout, void* data)
    {
        auto* capture = static_cast<PulseAudioCapture*>(data);
        // Copied because pump() hands the list to watch() only after the loop has been dispatched.
        capture->m_polled.assign(fds, fds + count);
        capture->m_timeout = timeout;
        return ::poll(fds, count, 0);
    }
};

// Made here, not in open(): wake() may reach the loop from another thread
// at any time.
PulseAudioCapture::PulseAudioCapture(QString server) : m_server(std::move(server)), m_loop(pa_mainloop_new()) {}

// The notifiers and the timer go first, so none can call pump() or watch a descriptor that is
// being closed. The running count is cancelled so that it cannot call back into this object, and
// the loop is freed last because the stream and the context use it.
PulseAudioCapture::~PulseAudioCapture()
{
    delete m_owner;
    if (m_counting) {
        pa_operation_cancel(m_counting);
        pa_operation_unref(m_counting);
    }
    if (m_stream) {
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
    }
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_loop)
        pa_mainloop_free(m_loop);
}

QString PulseAudioCapture::describeError(int code)
{
    if (code == PA_ERR_NOENTITY)
        return QStringLiteral("No audio output is available.");
    return QString::fromUtf8(pa_strerror(code));
}

// The context keeps the last error for its streams too, so one lookup covers both.
QString PulseAudioCapture::failure() const
{
    return describeError(m_context ? pa_context_errno(m_context) : PA_ERR_INTERNAL);
}

// Needs a context on which connecting has begun, as an unconnected one is not good either. States
// on the way to ready count as good, which lets open() use this while it waits.
bool PulseAudioCapture::failed() const
{
    return !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))
        || (m_stream && !PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)));
}

// A failure is reported ahead of a wake when both have happened.
bool PulseAudioCapture::iterate(QString* error)
{
    if (pa_mainloop_iterate(m_loop, 1, nullptr) < 0 || failed()) {
        if (error)
            *error = failure();
        return false;
    }
    if (m_woken.load()) {
        if (error)
            *error = QStringLiteral("Stopped.");
        return false;
    }
    return true;
}

// The flag is set before the loop is woken; in the other order iterate() could return from its
// wait, find it unset and wait again. It is never cleared, so a wake before open() counts too.
void PulseAudioCapture::wake()
{
    m_woken.store(true);
    if (m_loop)
        pa_mainloop_wakeup(m_loop);
}

// A failure undoes nothing here: the destructor releases whatever was made, and a new start takes
// a new object.
bool PulseAudioCapture::open(QString* error)
{
    if (!m_loop) {
        if (error)
            *error = describeError(PA_ERR_INTERNAL);
        return false;
    }
    m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Zorvane");
    // Named so that the bytes outlive the connect call. A null server lets libpulse choose by its
    // own configuration.
    const QByteArray server = m_server.toUtf8();
    // A server started just for this would play nothing worth hearing.
    const pa_context_flags_t flags = PA_CONTEXT_NOAUTOSPAWN;
    if (!m_context || pa_context_connect(m_context, server.isEmpty() ? nullptr : server.constData(), flags, nullptr) < 0) {
        if (error)
            *error = failure();
        return false;
    }
    while (pa_context_get_state(m_context) != PA_CONTEXT_READY) {
        if (!iterate(error))
            return false;
    }
    // Subscribed before the first count, so a stream that starts or stops after that count still
    // causes another.
    pa_context_set_subscribe_callback(m_context, &PulseCallbacks::subscription, this);
    release(pa_context_subscribe(m_context, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr));

    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.rate = 48000;
    spec.channels = 2;
    m_stream = pa_stream_new(m_context, "Music styles", &spec, nullptr);
    // Fragments of one block: the server sends, and this thread wakes, about
    // once a block.
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(-1);
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    // 2048 frames of 2 channels at 4 bytes are 16384 bytes, about 43 ms at 48 kHz. The fields set
    // to -1 leave the choice to the server.
    attr.fragsize = uint32_t(blockFrames * 2 * sizeof(float));
    if (!m_stream || pa_stream_connect_record(m_stream, "@DEFAULT_MONITOR@", &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
        if (error)
            *error = failure();
        return false;
    }
    pa_stream_set_moved_callback(m_stream, &PulseCallbacks::moved, this);
    pa_stream_set_read_callback(m_stream, &PulseCallbacks::readable, this);
    while (pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        if (!iterate(error))
            return false;
    }
    findMonitoredOutput();
    m_readable = 1; // whatever came before the callback was set: peeked once
    m_buffer.assign(size_t(blockFrames) * 2, 0.0f);
    return true;
}

// Until the answer comes the output is unknown, and readAvailable() does not pause on an unknown
// output, so a stale index cannot silence the stream.
void PulseAudioCapture::findMonitoredOutput()
{
    m_output = uint32_t(-1);
    release(pa_context_get_source_info_by_index(m_context, pa_stream_get_device_index(m_stream),
                                                &PulseCallbacks::monitoredSource, this));
}

// However many events arrive during a count, they lead to one more count after it. A request that
// cannot be sent counts as playing, which keeps the stream running.
void PulseAudioCapture::countPlaying()
{
    if (m_counting) {
        m_countAgain = true;
        return;
    }
    m_playingCounted = 0;
    m_counting = pa_context_get_sink_input_info_list(m_context, &PulseCallbacks::streamInto, this);
    if (!m_counting)
        m_playing = true;
}

// Null only disables the notifiers and stops the timer, as this may run inside one of their
// signals. The first call with a listener must come on the listening thread, because the Qt
// objects made here belong to the thread that makes them.
void PulseAudioCapture::listen(Listener* listener)
{
    m_listener = listener;
    if (!listener) {
        setWatching(false);
        if (m_timer)
            m_timer->stop();
        return;
    }
    if (!m_owner) {
        m_owner = new QObject;
        m_timer = new QTimer(m_owner);
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, m_owner, [this] { pump(); });
        // Set only now: open() relies on the default poll, which waits, and would spin with this
        // one.
        pa_mainloop_set_poll_func(m_loop, &PulseCallbacks::poll, this);
    }
    setWatching(true);
    // The first round also fills m_polled, from which the notifiers are made. A block may reach
    // the listener before listen() returns.
    pump();
}

void PulseAudioCapture::pump()
{
    // A listener that runs the event loop would come back here mid-block.
    if (m_pumping || !m_listener)
        return;
    m_pumping = true;
    // Bounded, so a server that never pauses cannot hold the thread.
    constexpr int rounds = 16;
    int dispatched = 0;
    for (int round = 0; round < rounds && m_listener; ++round) {
        // The -1 sets no limit of our own, so the timeout passed to poll() is that of the loop's
        // next timer.
        if (pa_mainloop_prepare(m_loop, -1) < 0 || pa_mainloop_poll(m_loop) < 0
            || (dispatched = pa_mainloop_dispatch(m_loop)) < 0 || failed()) {
            m_pumping = false;
            end(failure());
            return;
        }
        readAvailable();
        if (dispatched == 0)
            break;
    }
    m_pumping = false;
    // When the listener left during the rounds, listen(nullptr) has already stopped the notifiers
    // and the timer; going on would arm them again.
    if (!m_listener)
        return;
    watch();
    // Events were still coming when the rounds ran out, so a timer of 0 returns here after the
    // thread's other events. Otherwise the timer stands in for the loop's own timeout in
    // milliseconds, where negative means none.
    if (dispatched > 0)
        m_timer->start(0);
    else if (m_timeout >= 0)
        m_timer->start(m_timeout);
    else
        m_timer->stop();
}

void PulseAudioCapture::setWatching(bool on)
{
    for (const Watch& w : m_watches) {
        for (QSocketNotifier* n : {w.read, w.write}) {
            if (n)
                n->setEnabled(on);
        }
    }
}

// Descriptors and events are compared in order, so an unchanged set keeps its notifiers from block
// to block. When the loop also wants POLLOUT on a descriptor, the set differs and is rebuilt. The
// old notifiers are disabled at once because they live on until the event loop deletes them.
void PulseAudioCapture::watch()
{
    const bool same = m_polled.size() == m_watches.size()
        && std::equal(m_polled.cbegin(), m_polled.cend(), m_watches.cbegin(),
                      [](const pollfd& p, const Watch& w) { return p.fd == w.fd && p.events == w.events; });
    if (same)
        return;
    // Let go later: one of them may be the notifier being handled now.
    setWatching(false);
    for (const Watch& w : m_watches) {
        for (QSocketNotifier* n : {w.read, w.write}) {
            if (n)
                n->deleteLater();
        }
    }
    m_watches.clear();
    for (const pollfd& p : m_polled) {
        Watch w{p.fd, p.events, nullptr, nullptr};
        if (p.events & POLLIN)
            w.read = new QSocketNotifier(p.fd, QSocketNotifier::Read, m_owner);
        if (p.events & POLLOUT)
            w.write = new QSocketNotifier(p.fd, QSocketNotifier::Write, m_owner);
        for (QSocketNotifier* n : {w.read, w.write}) {
            if (n)
                QObject::connect(n, &QSocketNotifier::activated, m_owner, [this] { pump(); });
        }
        m_watches.push_back(w);
    }
}

// The listener is kept aside because listen(nullptr) clears m_listener, and it is told last, when
// nothing more can be delivered.
void PulseAudioCapture::end(const QString& error)
{
    Listener* listener = m_listener;
    listen(nullptr);
    if (listener)
        listener->streamEnded(error);
}

void PulseAudioCapture::pause()
{
    // The rest of a fragment read in part is silence too: dropped, so the
    // next block starts with what plays after the pause.
    if (m_fragmentOffset != 0) {
        pa_stream_drop(m_stream);
        m_fragmentOffset = 0;
        m_readable = 1; // unknown: the next read peeks
    }
    m_filled = 0;
    release(pa_stream_cork(m_stream, 1, nullptr, nullptr));
    // Reading stops at once with this flag, while the cork takes effect only when the server has
    // handled it.
    m_paused = true;
}

// An unknown output resumes as well, since nothing then shows that it is quiet.
void PulseAudioCapture::resumeIfPlaying()
{
    if (!m_paused || (!m_playing && m_output != uint32_t(-1)))
        return;
    m_paused = false;
    // Forgotten so that at least one whole block is heard before the next pause; the old value
    // could pause again before anything was read.
    m_lastSilent = false;
    release(pa_stream_cork(m_stream, 0, nullptr, nullptr));
}

void PulseAudioCapture::readAvailable()
{
    auto* out = reinterpret_cast<char*>(m_buffer.data());
    const size_t wanted = m_buffer.size() * sizeof(float);
    while (m_listener && !m_paused) {
        // Pausing waits for a block boundary, so no block handed over mixes sound from before and
        // after a pause.
        if (m_filled == 0 && m_lastSilent && !m_playing && m_output != uint32_t(-1)) {
            pause();
            return;
        }
        if (m_readable == 0)
            return;
        const void* data = nullptr;
        size_t length = 0;
        if (pa_stream_peek(m_stream, &data, &length) < 0) {
            end(failure());
            return;
        }
        // Nothing was peeked, so there is nothing to drop. A hole differs: it has a length but no
        // data, and must be dropped.
        if (length == 0) {
            m_readable = 0;
            return;
        }
        // A fragment larger than what is missing is copied over two blocks.
        const size_t take = std::min(length - m_fragmentOffset, wanted - m_filled);
        if (data)
            std::memcpy(out + m_filled, static_cast<const char*>(data) + m_fragmentOffset, take);
        else
            std::memset(out + m_filled, 0, take); // a hole in the stream is silence
        m_filled += take;
        m_fragmentOffset += take;
        // Peeking returns the same fragment until it is dropped. Of 20000 bytes, an empty block
        // takes 16384 and leaves the offset there; the next pass takes the other 3616 and drops
        // the fragment.
        if (m_fragmentOffset == length) {
            pa_stream_drop(m_stream);
            m_fragmentOffset = 0;
            // Limited because m_readable may be just the 1 that means unknown: taking 16384 from
            // it would wrap around to a huge value.
            m_readable -= std::min(m_readable, length);
        }
        if (m_filled < wanted)
            continue;
        m_filled = 0;
        // One sample at or above the level in either channel makes the block count as sound. A
        // silent block is still handed over; only the next turn may pause.
        m_lastSilent =
            std::all_of(m_buffer.cbegin(), m_buffer.cend(), [](float v) { return std::abs(v) < silenceLevel; });
        AudioBlock block;
        block.format = AudioFormat{48000, 2, true};
        block.first = m_buffer;
        // The listener may call listen(nullptr) in here, which is why the loop looks at m_listener
        // again. The next turn overwrites m_buffer.
        m_listener->blockHeard(block);
    }
}

// ScriptedAudioCapture

void ScriptedAudioCapture::Script::answerOpen(const QString& error)
{
    // The answer stays, so an open() that comes later does not wait.
    std::lock_guard lock(mutex);
    openAnswered = true;
    openError = error;
    changed.notify_all();
}

// Blocks pushed before anyone listens stay queued until listen() posts a drain. Holding the mutex
// keeps the listening capture alive during post(), as its destructor needs the same mutex.
void ScriptedAudioCapture::Script::push(AudioFormat format, std::vector<std::vector<float>> buffers)
{
    std::lock_guard lock(mutex);
    blocks.emplace_back(format, std::move(buffers));
    changed.notify_all();
    if (listening)
        listening->post();
}

// Blocks still queued are delivered before the end, because drain() looks at them first.
void ScriptedAudioCapture::Script::end(const QString& error)
{
    std::lock_guard lock(mutex);
    endError = error;
    changed.notify_all();
    if (listening)
        listening->post();
}

ScriptedAudioCapture::ScriptedAudioCapture(std::shared_ptr<Script> script) : m_script(std::move(script))
{
    std::lock_guard lock(m_script->mutex);
    ++m_script->captures;
}

ScriptedAudioCapture::~ScriptedAudioCapture()
{
    std::lock_guard lock(m_script->mutex);
    --m_script->captures;
    if (m_script->listening == this)
        m_script->listening = nullptr;
    // Calls posted and not run yet go with it.
    delete m_poster;
    m_script->changed.notify_all();
}

// Counted and announced before waiting, so another thread can wait on changed until the open has
// begun. A wake wins over an answer.
bool ScriptedAudioCapture::open(QString* error)
{
    std::unique_lock lock(m_script->mutex);
    ++m_script->opens;
    m_script->changed.notify_all();
    m_script->changed.wait(lock, [this] { return m_script->openAnswered || m_woken; });
    if (m_woken) {
        if (error)
            *error = QStringLiteral("Stopped.");
        return false;
    }
    if (!m_script->openError.isEmpty()) {
        if (error)
            *error = m_script->openError;
        return false;
    }
    return true;
}

void ScriptedAudioCapture::wake()
{
    std::lock_guard lock(m_script->mutex);
    m_woken = true;
    m_script->changed.notify_all();
}

// The poster is made on the calling thread, which is where its queued calls will run. After null,
// a drain already posted finds no listener and does nothing.
void ScriptedAudioCapture::listen(Listener* listener)
{
    std::lock_guard lock(m_script->mutex);
    m_listener = listener;
    if (!listener)
        return;
    if (!m_poster)
        m_poster = new QObject;
    m_script->listening = this;
    post();
}

// Only queues the call, so it can run under the mutex that drain() takes. One drain may empty the
// queue, and those posted after it then find nothing.
void ScriptedAudioCapture::post()
{
    if (m_poster)
        QMetaObject::invokeMethod(m_poster, [this] { drain(); }, Qt::QueuedConnection);
}

void ScriptedAudioCapture::drain()
{
    std::unique_lock lock(m_script->mutex);
    while (Listener* listener = m_listener) {
        if (!m_script->blocks.empty()) {
            auto [format, buffers] = std::move(m_script->blocks.front());
            m_script->blocks.pop_front();
            // Kept in a member so that the spans in the block stay valid during the call.
            m_current = std::move(buffers);
            AudioBlock block;
            block.format = format;
            block.first = m_current.empty() ? std::span<const float>() : std::span<const float>(m_current[0]);
            block.second = m_current.size() < 2 ? std::span<const float>() : std::span<const float>(m_current[1]);
            // Unlocked for the call, since a listener that calls listen() or push() would
            // otherwise deadlock on this mutex. The listener is read again after relocking.
            lock.unlock();
            listener->blockHeard(block);
            lock.lock();
            continue;
        }
        if (!m_script->endError.isEmpty()) {
            // Cleared before the call, so the end is told once even if more drains are queued.
            m_listener = nullptr;
            const QString error = m_script->endError;
            lock.unlock();
            listener->streamEnded(error);
        }
        return;
    }
}
