#include "CodexBarRunner.h"

#include "ProcessRunner.h"

#include <QDeadlineTimer>
#include <QDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The read end of the pipe that carries the report. Closing it early makes
// a writer that stayed behind meet a broken pipe.
class ReportPipe {
public:
    ReportPipe()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            m_read = ends[0];
            m_write = ends[1];
            ::fcntl(m_read, F_SETFL, O_NONBLOCK);
        }
    }
    ~ReportPipe()
    {
        closeRead();
        closeWrite();
    }
    ReportPipe(const ReportPipe&) = delete;
    ReportPipe& operator=(const ReportPipe&) = delete;

    bool isValid() const { return m_read >= 0; }
    int readEnd() const { return m_read; }
    int writeEnd() const { return m_write; }
    void closeRead() { closeEnd(m_read); }
    // Once the tool has its copy: only writers the run started keep it open.
    void closeWrite() { closeEnd(m_write); }

    // Takes what is there without waiting, keeping at most limit + 1 bytes in
    // out. False once out is past the limit or the pipe failed; *ended tells
    // whether every writer is gone.
    bool drain(QByteArray& out, qint64 limit, bool* ended)
    {
        char chunk[65536];
        for (;;) {
            const qint64 room = limit + 1 - out.size();
            const ssize_t n = ::read(m_read, chunk, size_t(std::min<qint64>(qint64(sizeof chunk), room)));
            if (n > 0) {
                out.append(chunk, n);
                if (out.size() > limit)
                    return false;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            *ended = n == 0;
            return n == 0 || errno == EAGAIN;
        }
    }

private:
    static void closeEnd(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    int m_read = -1;
    int m_write = -1;
};

CodexBarRunResult failure(CodexBarRunnerError error)
{
    return {error, {}};
}

} // namespace

CodexBarRunner::Config CodexBarRunner::Config::fromEnvironment()
{
    Config config;
    config.fixedCandidates = {QStringLiteral("/usr/local/bin/codexbar"),
                              QDir::homePath() + QStringLiteral("/.local/bin/codexbar")};
    config.pathVariable = qgetenv("PATH");
    return config;
}

CodexBarRunner::CodexBarRunner(Config config, ProcessRunner& processes)
    : m_config(std::move(config)), m_processes(processes)
{
    // Runs overlap (a usage report beside the cost report) and each may take
    // its whole deadline, so they get threads of their own rather than the
    // shared pool's.
    m_pool.setMaxThreadCount(4);
}

CodexBarRunner::~CodexBarRunner()
{
    m_cancelled = true;
    m_pool.waitForDone();
}

QStringList CodexBarRunner::candidates(const Config& config)
{
    QStringList paths = config.fixedCandidates;
    for (const QByteArray& entry : config.pathVariable.split(':')) {
        // An empty entry means the working folder, as does a relative one:
        // never a place to take a program from.
        if (entry.isEmpty() || !entry.startsWith('/'))
            continue;
        QString folder = QFile::decodeName(entry);
        while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        paths.append((folder == QLatin1String("/") ? QString() : folder) + QLatin1Char('/')
                     + QLatin1String(toolName));
    }
    return paths;
}

bool CodexBarRunner::isRegularExecutable(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    return ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::access(native.constData(), X_OK) == 0;
}

std::optional<QString> CodexBarRunner::executable(const Config& config)
{
    const QStringList paths = candidates(config);
    const auto it = std::ranges::find_if(paths, isRegularExecutable);
    return it != paths.end() ? std::optional(*it) : std::nullopt;
}

CodexBarRunResult CodexBarRunner::runNow(const Config& config, ProcessRunner& processes, const QStringList& arguments,
                                         const std::atomic<bool>* cancelled)
{
    const std::optional<QString> tool = executable(config);
    if (!tool)
        return failure(CodexBarRunnerError::Unavailable);

    // A pipe read while the tool runs, not a file read after it: the cap
    // then holds for every byte, and nothing is left on disk for a writer
    // that stays behind to grow.
    ReportPipe pipe;
    if (!pipe.isValid())
        return failure(CodexBarRunnerError::Failed);
    ProcessSpec spec;
    spec.program = *tool;
    spec.arguments = arguments;
    spec.standardOutput = pipe.writeEnd();
    spec.discardStandardError = true;
    std::unique_ptr<ChildProcess> child = processes.start(spec, nullptr);
    pipe.closeWrite();
    if (!child)
        return failure(CodexBarRunnerError::Failed);

    const auto isCancelled = [cancelled] { return cancelled && cancelled->load(); };
    QByteArray report;
    bool ended = false;
    // Short slices, so a cancellation is noticed soon.
    constexpr int slice = 100;
    QDeadlineTimer deadline(config.deadlineMs);
    bool exited = false;
    for (;;) {
        if (!ended && !pipe.drain(report, config.maxReportBytes, &ended)) {
            // Nothing it writes from here on is wanted: no grace.
            pipe.closeRead();
            child.reset();
            return failure(report.size() > config.maxReportBytes ? CodexBarRunnerError::Oversized
                                                                  : CodexBarRunnerError::Failed);
        }
        if ((exited = child->waitForExit(0)) || deadline.hasExpired() || isCancelled())
            break;
        pollfd waits[2];
        nfds_t count = 0;
        if (!ended)
            waits[count++] = {pipe.readEnd(), POLLIN, 0};
        if (child->exitDescriptor() >= 0)
            waits[count++] = {child->exitDescriptor(), POLLIN, 0};
        const int ms = int(std::min<qint64>(slice, std::max<qint64>(0, deadline.remainingTime())));
        if (count == 0)
            child->waitForExit(ms);
        else
            ::poll(waits, count, ms);
    }

    if (!exited) {
        pipe.closeRead();
        child->signalAll(SIGTERM);
        child->waitForExit(config.graceMs);
        // Whatever is left, the tool or what it started, goes now.
        do
            child->signalAll(SIGKILL);
        while (!child->waitForExit(1000));
        child.reset();
        return failure(CodexBarRunnerError::TimedOut);
    }
    // A clean exit may still leave helpers behind; none outlives the run.
    const std::optional<int> status = child->exitStatus();
    child.reset();
    if (!status || *status != 0)
        return failure(CodexBarRunnerError::Failed);
    // Every writer is gone now: what is left in the pipe is the report's end.
    if (!ended && !pipe.drain(report, config.maxReportBytes, &ended))
        return failure(report.size() > config.maxReportBytes ? CodexBarRunnerError::Oversized
                                                              : CodexBarRunnerError::Failed);
    return {std::nullopt, report};
}

void CodexBarRunner::run(const QStringList& arguments, Parse parse, const Handoff& handoff, Done done)
{
    m_pool.start([this, arguments, parse = std::move(parse), handoff, done = std::move(done)] {
        CodexBarRunResult result = runNow(m_config, m_processes, arguments, &m_cancelled);
        Outcome outcome;
        outcome.error = result.error;
        if (!result.error && parse)
            outcome.value = parse(result.output);
        handoff.post([done, outcome] { done(outcome); });
    });
}

void CodexBarRunner::locate(const Handoff& handoff, std::function<void(bool found)> done)
{
    m_pool.start([this, handoff, done = std::move(done)] {
        const bool found = executable(m_config).has_value();
        handoff.post([done, found] { done(found); });
    });
}
