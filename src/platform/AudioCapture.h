#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

struct AudioFormat {
    double sampleRate = 48000;
    int channels = 2;
    bool interleaved = true;
};

// One block of 32-bit float samples as the capture delivers it: a single
// buffer when interleaved, one buffer per channel otherwise.
struct AudioBlock {
    AudioFormat format;
    std::span<const float> first;
    std::span<const float> second;  // empty when there is none
};

// A stream of the sound the computer plays. Every call blocks and runs on the
// capture thread; one object serves one start.
class AudioCapture {
public:
    virtual ~AudioCapture() = default;
    // Connects; false with a description of what failed.
    virtual bool open(QString* error) = 0;
    // Waits for the next block, valid until the next call; false with a
    // description when the stream ended, or when woken.
    virtual bool read(AudioBlock* block, QString* error) = 0;
    // From any thread: a read waiting now or later returns false soon, so a
    // stop never waits for sound that may not come.
    virtual void wake() = 0;
};

// The default output's monitor through libpulse (PipeWire's pulse server
// answers it too): float32 stereo at 48 kHz in blocks of 2048 frames. The
// stream runs on a main loop of its own, iterated by the capture thread
// inside read(), so no second thread wakes for each block. While the output
// plays nothing (no uncorked stream into it) and the last block was silent,
// the stream is paused and read() waits for something to play, rather than
// delivering silence about 23 times a second.
class PulseAudioCapture : public AudioCapture {
public:
    static constexpr int blockFrames = 2048;

    // server: a pulse server address ("unix:/run/…/native"); empty for the
    // session's own.
    explicit PulseAudioCapture(QString server = {});
    ~PulseAudioCapture() override;
    PulseAudioCapture(const PulseAudioCapture&) = delete;
    PulseAudioCapture& operator=(const PulseAudioCapture&) = delete;

    bool open(QString* error) override;
    bool read(AudioBlock* block, QString* error) override;
    void wake() override;
    // Whether the stream is paused for silence now; from any thread.
    bool paused() const { return m_paused.load(); }

    // Own wording for the failures a user can act on; the server's otherwise.
    static QString describeError(int code);

private:
    // Runs the loop once, waiting for events; false when the connection or
    // the stream failed.
    bool iterate(QString* error);
    QString failure() const;
    // Waits, with the stream paused, until the output plays something.
    bool waitForPlayback(QString* error);
    void findMonitoredOutput();
    void countPlaying();

    friend struct PulseCallbacks;

    QString m_server;
    struct pa_mainloop* m_loop = nullptr;
    struct pa_context* m_context = nullptr;
    struct pa_stream* m_stream = nullptr;
    std::vector<float> m_buffer;
    size_t m_fragmentOffset = 0;  // bytes of the peeked fragment already copied
    // What the stream holds, as its read callback last told and less what was
    // dropped since: a peek of an empty stream costs system calls (libpulse
    // checks for a fork in each), so the loop is iterated instead.
    size_t m_readable = 0;
    std::atomic<bool> m_woken{false};
    // The output whose monitor is captured, and whether any stream plays into it.
    uint32_t m_output = uint32_t(-1);
    bool m_playing = true;
    int m_playingCounted = 0;
    struct pa_operation* m_counting = nullptr;
    bool m_countAgain = false;
    bool m_lastSilent = false;
    std::atomic<bool> m_paused{false};
};

// Blocks handed in by a test. open() waits until the test lets it answer;
// read() waits for a block, an end, or the capture's destruction.
class ScriptedAudioCapture : public AudioCapture {
public:
    struct Script {
        std::mutex mutex;
        std::condition_variable changed;
        bool openAnswered = false;
        QString openError;  // empty: open succeeds
        std::deque<std::pair<AudioFormat, std::vector<std::vector<float>>>> blocks;
        QString endError;   // set: the stream ends with it
        int opens = 0;
        int captures = 0;   // captures alive

        void answerOpen(const QString& error = {});
        void push(AudioFormat format, std::vector<std::vector<float>> buffers);
        void end(const QString& error);
    };

    explicit ScriptedAudioCapture(std::shared_ptr<Script> script);
    ~ScriptedAudioCapture() override;

    bool open(QString* error) override;
    bool read(AudioBlock* block, QString* error) override;
    void wake() override;

private:
    std::shared_ptr<Script> m_script;
    bool m_woken = false;  // under the script's mutex
    std::vector<std::vector<float>> m_current;
};
