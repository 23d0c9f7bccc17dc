#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Launching outside programs: fixed argument lists, never a shell. Each child
// leads a process group of its own, so a signal to the group also reaches
// whatever the child started. Meant for worker threads: waiting blocks.
struct ProcessSpec {
    QString program;              // absolute path
    QStringList arguments;
    int standardOutput = -1;      // descriptor the child gets as its standard output; -1 inherits
    bool discardStandardError = true;
};

class ChildProcess {
public:
    virtual ~ChildProcess() = default;

    virtual qint64 processId() const = 0;
    // Waits up to ms for the child to exit; true once it has. The child is
    // reaped only when this object goes, so until then its id, and with it
    // the group's, cannot be taken by another process.
    virtual bool waitForExit(int ms) = 0;
    // The exit status of a child that exited by itself; nothing while it runs
    // or when a signal ended it.
    virtual std::optional<int> exitStatus() const = 0;
    // Signals every process of the child's group still alive, including
    // those the child started and left behind.
    virtual void signalGroup(int signal) = 0;
    // A descriptor that becomes readable when the child exits, for waiting on
    // it beside other descriptors; -1 when there is none.
    virtual int exitDescriptor() const { return -1; }
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Any thread. Nothing, with a reason in *error, when it cannot be launched.
    virtual std::unique_ptr<ChildProcess> start(const ProcessSpec& spec, QString* error) = 0;
};

// posix_spawn with the child in a new process group, default signal
// dispositions and an empty signal mask, whatever the calling thread has.
class LinuxProcessRunner : public ProcessRunner {
public:
    std::unique_ptr<ChildProcess> start(const ProcessSpec& spec, QString* error) override;
};

// Programs played in memory: each start asks the script how the "program"
// behaves. Output is written to the given descriptor at once.
class MemoryProcessRunner : public ProcessRunner {
public:
    struct Behaviour {
        bool launches = true;
        QByteArray output;
        int exitStatus = 0;
        bool runsUntilSignalled = false; // exits only on a signal
        bool ignoresTerminate = false;   // only SIGKILL ends it
    };
    using Script = std::function<Behaviour(const ProcessSpec&)>;

    explicit MemoryProcessRunner(Script script) : m_script(std::move(script)) {}

    std::unique_ptr<ChildProcess> start(const ProcessSpec& spec, QString* error) override;

    // Every spec started so far and the signals each child got.
    struct Launch {
        ProcessSpec spec;
        std::vector<int> sentSignals;
    };
    std::vector<Launch> launches() const;

private:
    class Child;
    friend class Child;
    Script m_script;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Launch> m_launches;
    qint64 m_nextId = 1000;
};
