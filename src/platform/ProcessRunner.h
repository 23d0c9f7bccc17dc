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

// Launching outside programs: fixed argument lists, never a shell. No process
// a child starts outlives it, whatever group or session it moved to. Meant for
// worker threads: waiting blocks.
struct ProcessSpec {
    QString program;              // absolute path
    QStringList arguments;
    int standardOutput = -1;      // descriptor the child gets as its standard output; -1 inherits
    bool discardStandardError = true;
};

class ChildProcess {
public:
    // Ends the child and every process it started that is still alive, and
    // waits until they are all gone.
    virtual ~ChildProcess() = default;

    // Waits up to ms for the child to exit; true once it has.
    virtual bool waitForExit(int ms) = 0;
    // The exit status of a child that exited by itself; nothing while it runs
    // or when a signal ended it.
    virtual std::optional<int> exitStatus() const = 0;
    // Signals the child and every process it started that is still alive,
    // including those it left behind in other groups or sessions.
    virtual void signalAll(int signal) = 0;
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

// Each child runs under a keeper process of its own that adopts whatever the
// child leaves behind (see ProcessKeeper.h). The child gets a new process
// group, default signal dispositions and an empty signal mask, whatever the
// calling thread has.
class LinuxProcessRunner : public ProcessRunner {
public:
    // The keeper executable; none: the one beside the running executable.
    explicit LinuxProcessRunner(const QString& keeper = {});
    std::unique_ptr<ChildProcess> start(const ProcessSpec& spec, QString* error) override;

private:
    QByteArray m_keeper;
};

// Programs played in memory: each start asks the script how the "program"
// behaves. Output is written to the given descriptor at once, so a pipe
// takes no more than it holds.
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
};
