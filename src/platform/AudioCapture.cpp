#include "AudioCapture.h"

#include <pulse/error.h>
#include <pulse/simple.h>

PulseAudioCapture::PulseAudioCapture(QString server) : m_server(std::move(server)) {}

PulseAudioCapture::~PulseAudioCapture()
{
    if (m_stream)
        pa_simple_free(m_stream);
}

QString PulseAudioCapture::describeError(int code)
{
    if (code == PA_ERR_NOENTITY)
        return QStringLiteral("No audio output is available.");
    return QString::fromUtf8(pa_strerror(code));
}

bool PulseAudioCapture::open(QString* error)
{
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.rate = 48000;
    spec.channels = 2;
    const uint32_t blockBytes = uint32_t(blockFrames) * 2 * sizeof(float);
    // Fragments of one block: the server wakes this thread once a block.
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(-1);
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = blockBytes;
    const QByteArray server = m_server.toUtf8();
    int code = 0;
    m_stream = pa_simple_new(server.isEmpty() ? nullptr : server.constData(), "Zorvane", PA_STREAM_RECORD,
                             "@DEFAULT_MONITOR@", "Music styles", &spec, nullptr, &attr, &code);
    if (!m_stream) {
        if (error)
            *error = describeError(code);
        return false;
    }
    m_buffer.assign(size_t(blockFrames) * 2, 0.0f);
    return true;
}

bool PulseAudioCapture::read(AudioBlock* block, QString* error)
{
    int code = 0;
    if (!m_stream || pa_simple_read(m_stream, m_buffer.data(), m_buffer.size() * sizeof(float), &code) < 0) {
        if (error)
            *error = m_stream ? describeError(code) : QStringLiteral("Not connected.");
        return false;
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
