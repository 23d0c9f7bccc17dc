#include "AudioCapture.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

#include <algorithm>
#include <cstring>

PulseAudioCapture::PulseAudioCapture(QString server) : m_server(std::move(server)) {}

PulseAudioCapture::~PulseAudioCapture()
{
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

QString PulseAudioCapture::failure() const
{
    return describeError(m_context ? pa_context_errno(m_context) : PA_ERR_INTERNAL);
}

bool PulseAudioCapture::iterate(QString* error)
{
    if (pa_mainloop_iterate(m_loop, 1, nullptr) < 0
        || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))
        || (m_stream && !PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))) {
        if (error)
            *error = failure();
        return false;
    }
    return true;
}

bool PulseAudioCapture::open(QString* error)
{
    m_loop = pa_mainloop_new();
    if (!m_loop) {
        if (error)
            *error = describeError(PA_ERR_INTERNAL);
        return false;
    }
    m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Zorvane");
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
    attr.fragsize = uint32_t(blockFrames * 2 * sizeof(float));
    if (!m_stream || pa_stream_connect_record(m_stream, "@DEFAULT_MONITOR@", &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
        if (error)
            *error = failure();
        return false;
    }
    while (pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        if (!iterate(error))
            return false;
    }
    m_buffer.assign(size_t(blockFrames) * 2, 0.0f);
    return true;
}

bool PulseAudioCapture::read(AudioBlock* block, QString* error)
{
    if (!m_stream) {
        if (error)
            *error = describeError(PA_ERR_BADSTATE);
        return false;
    }
    auto* out = reinterpret_cast<char*>(m_buffer.data());
    const size_t wanted = m_buffer.size() * sizeof(float);
    size_t filled = 0;
    while (filled < wanted) {
        const void* data = nullptr;
        size_t length = 0;
        if (pa_stream_peek(m_stream, &data, &length) < 0) {
            if (error)
                *error = failure();
            return false;
        }
        if (length == 0) {
            if (!iterate(error))
                return false;
            continue;
        }
        // A fragment larger than what is missing is copied over two reads.
        const size_t take = std::min(length - m_fragmentOffset, wanted - filled);
        if (data)
            std::memcpy(out + filled, static_cast<const char*>(data) + m_fragmentOffset, take);
        else
            std::memset(out + filled, 0, take); // a hole in the stream is silence
        filled += take;
        m_fragmentOffset += take;
        if (m_fragmentOffset == length) {
            pa_stream_drop(m_stream);
            m_fragmentOffset = 0;
        }
    }
    block->format = AudioFormat{48000, 2, true};
    block->first = m_buffer;
    block->second = {};
    return true;
}

// ScriptedAudioCapture

void ScriptedAudioCapture::Script::answerOpen(const QString& error)
{
    std::lock_guard lock(mutex);
    openAnswered = true;
    openError = error;
    changed.notify_all();
}

void ScriptedAudioCapture::Script::push(AudioFormat format, std::vector<std::vector<float>> buffers)
{
    std::lock_guard lock(mutex);
    blocks.emplace_back(format, std::move(buffers));
    changed.notify_all();
}

void ScriptedAudioCapture::Script::end(const QString& error)
{
    std::lock_guard lock(mutex);
    endError = error;
    changed.notify_all();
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
    m_script->changed.notify_all();
}

bool ScriptedAudioCapture::open(QString* error)
{
    std::unique_lock lock(m_script->mutex);
    ++m_script->opens;
    m_script->changed.notify_all();
    m_script->changed.wait(lock, [this] { return m_script->openAnswered; });
    if (!m_script->openError.isEmpty()) {
        if (error)
            *error = m_script->openError;
        return false;
    }
    return true;
}

bool ScriptedAudioCapture::read(AudioBlock* block, QString* error)
{
    std::unique_lock lock(m_script->mutex);
    m_script->changed.wait(lock, [this] { return !m_script->blocks.empty() || !m_script->endError.isEmpty(); });
    if (m_script->blocks.empty()) {
        if (error)
            *error = m_script->endError;
        return false;
    }
    auto [format, buffers] = std::move(m_script->blocks.front());
    m_script->blocks.pop_front();
    m_current = std::move(buffers);
    block->format = format;
    block->first = m_current.empty() ? std::span<const float>() : std::span<const float>(m_current[0]);
    block->second = m_current.size() < 2 ? std::span<const float>() : std::span<const float>(m_current[1]);
    return true;
}
