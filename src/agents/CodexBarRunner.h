#pragma once

#include "Handoff.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <any>
#include <atomic>
#include <functional>
#include <optional>

class ProcessRunner;

enum class CodexBarRunnerError {
    Unavailable,  // no tool found
    Failed,       // no pipe, no launch, or a non-zero exit
    Oversized,    // the report passed its cap
    TimedOut,     // still running at the deadline, or cancelled
};

struct CodexBarRunResult {
    std::optional<CodexBarRunnerError> error;
    QByteArray output;
};

// The usage tool as the monitor uses it.
class UsageTool {
public:
    virtual ~UsageTool() = default;

    // Turns a report into a value on the worker, so reports are never
    // parsed on the GUI thread.
    using Parse = std::function<std::any(const QByteArray&)>;
    struct Outcome {
        std::optional<CodexBarRunnerError> error;
        std::any value;  // what parse made of the report, when there was no error
    };
    using Done = std::function<void(const Outcome&)>;

    // Runs the tool once with arguments; done comes through handoff, always.
    virtual void run(const QStringList& arguments, Parse parse, const Handoff& handoff, Done done) = 0;
    // Whether the tool can be found now; the answer comes through handoff.
    virtual void locate(const Handoff& handoff, std::function<void(bool found)> done) = 0;
};

// Runs the "codexbar" command: fixed arguments, no shell, its standard
// output read through a pipe under the report's cap, a deadline, and nothing
// it started left running when the run ends.
class CodexBarRunner : public UsageTool {
public:
    struct Config {
        QStringList fixedCandidates;  // tried before PATH, in order
        QByteArray pathVariable;      // PATH as the process has it
        int deadlineMs = 35000;
        int graceMs = 2000;           // between SIGTERM and SIGKILL
        qint64 maxReportBytes = 1000000;

        // "/usr/local/bin/codexbar", "~/.local/bin/codexbar", then PATH.
        static Config fromEnvironment();
    };

    static constexpr const char* toolName = "codexbar";

    CodexBarRunner(Config config, ProcessRunner& processes);
    ~CodexBarRunner() override;  // cancels runs under way and waits for them

    void run(const QStringList& arguments, Parse parse, const Handoff& handoff, Done done) override;
    void locate(const Handoff& handoff, std::function<void(bool found)> done) override;

    // The places looked at, in order: the fixed ones, then "codexbar" in
    // each absolute PATH entry (empty and relative entries are skipped).
    static QStringList candidates(const Config& config);
    // The first candidate that is a regular file the user may execute;
    // worked out afresh on every call.
    static std::optional<QString> executable(const Config& config);
    static bool isRegularExecutable(const QString& path);
    // One whole run, blocking: for worker threads.
    static CodexBarRunResult runNow(const Config& config, ProcessRunner& processes, const QStringList& arguments,
                                    const std::atomic<bool>* cancelled = nullptr);

private:
    Config m_config;
    ProcessRunner& m_processes;
    QThreadPool m_pool;
    std::atomic<bool> m_cancelled{false};
};
