#pragma once

#include <QString>

#include <poll.h>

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

class QObject;
class QSocketNotifier;
class QTimer;

// A stream of the sound the computer plays; one object serves one start.
// Opening blocks, on a thread of its own; the stream then runs on the
// receiving thread's event loop, so a block wakes that thread alone.
class AudioCapture {
public:
    class Listener {
    public:
        // The block is valid during the call.
        virtual void blockHeard(const AudioBlock& block) = 0;
        // The stream ended; nothing follows.
        virtual void streamEnded(const QString& error) = 0;

    protected:
        ~Listener() = default;
    };

    virtual ~AudioCapture() = default;
    // Connects; false with a description of what failed, or when woken.
    virtual bool open(QString* error) = 0;
    // From any thread: an open waiting now or later returns false soon, so a
    // stop never waits for a server that may not answer.
    virtual void wake() = 0;
    // After a successful open, on a thread with an event loop: hands that
    // thread each block and the end as they come. Null stops the handing,
    // also from inside a call to the listener; the object may then be
    // destroyed once that call returned.
    virtual void listen(Listener* listener) = 0;
};

// The default output's monitor through libpulse (PipeWire's pulse server
// answers it too): float32 stereo at 48 kHz in blocks of 2048 frames. The
// stream runs on a main loop of its own: iterated by open()'s thread until
// the stream is ready, then driven by the listening thread's event loop
// through socket notifiers on the loop's descriptors, never waiting there.
// While the output plays nothing (no uncorked stream into it) and the last
// block was silent, the stream is paused until something plays, rather than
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
    void wake() override;
    void listen(Listener* listener) override;
    // Whether the stream is paused for silence now; from any thread.
    bool paused() const { return m_paused.load(); }

    // Own wording for the failures a user can act on; the server's otherwise.
    static QString describeError(int code);

private:
    // Runs the loop once, waiting for events; false when the connection or
    // the stream failed.
    bool iterate(QString* error);
    QString failure() const;
    bool failed() const;
    // On the listening thread: runs the loop without waiting until nothing
    // is ready, hands over the blocks filled, and watches what the loop
    // waits on next.
    void pump();
    void readAvailable();
    void watch();
    void setWatching(bool on);
    void end(const QString& error);
    void pause();
    void resumeIfPlaying();
    void findMonitoredOutput();
    void countPlaying();

    friend struct PulseCallbacks;

    QString m_server;
    struct pa_mainloop* m_loop = nullptr;
    struct pa_context* m_context = nullptr;
    struct pa_stream* m_stream = nullptr;
    std::vector<float> m_buffer;
    size_t m_filled = 0;          // bytes of the block in m_buffer so far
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
    // While listening: what the loop last polled for, the notifiers on it,
    // and a timer for its next timeout.
    Listener* m_listener = nullptr;
    bool m_pumping = false;
    std::vector<pollfd> m_polled;
    int m_timeout = -1;
    struct Watch {
        int fd;
        short events;
        QSocketNotifier* read;
        QSocketNotifier* write;
    };
    std::vector<Watch> m_watches;
    QObject* m_owner = nullptr;  // parent of the notifiers and the timer
    QTimer* m_timer = nullptr;
};

// Blocks handed in by a test. open() waits until the test lets it answer;
// once listening, the blocks and the end pushed from any thread reach the
// listener on its own thread, in order.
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
        ScriptedAudioCapture* listening = nullptr;

        void answerOpen(const QString& error = {});
        void push(AudioFormat format, std::vector<std::vector<float>> buffers);
        void end(const QString& error);
    };

    explicit ScriptedAudioCapture(std::shared_ptr<Script> script);
    ~ScriptedAudioCapture() override;

    bool open(QString* error) override;
    void wake() override;
    void listen(Listener* listener) override;

private:
    friend struct Script;
    // Under the script's mutex: hands over what waits, on the listener's thread.
    void post();
    void drain();

    std::shared_ptr<Script> m_script;
    bool m_woken = false;  // under the script's mutex
    Listener* m_listener = nullptr;  // under the script's mutex
    QObject* m_poster = nullptr;     // on the listener's thread
    std::vector<std::vector<float>> m_current;
};
