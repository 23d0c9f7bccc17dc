#include "CodexBarRunner.h"

#include "ProcessRunner.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes and deletes the report file on every way out of a run.
class ReportFile {
public:
    explicit ReportFile(const QString& folder)
        : m_path(folder + QLatin1Char('/') + QLatin1String(CodexBarRunner::reportPrefix)
                 + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json"))
    {
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    ~ReportFile()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            ::unlink(QFile::encodeName(m_path).constData());
        }
    }
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    int fd() const { return m_fd; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};

// Wakes the run whenever the tool writes to its report, so the cap holds
// while the report arrives: a tool printing without end would otherwise fill
// the temporary folder before its deadline.
class ReportWatch {
public:
    explicit ReportWatch(const QString& path) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0 && ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_MODIFY) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~ReportWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReportWatch(const ReportWatch&) = delete;
    ReportWatch& operator=(const ReportWatch&) = delete;

    // Waits up to ms for the child's exit or a write to the report. Without
    // a descriptor for either, it waits for the exit alone; the slices keep
    // the size checks coming.
    void wait(ChildProcess& child, int ms)
    {
        const int exitFd = child.exitDescriptor();
        if (exitFd < 0 && m_fd < 0) {
            child.waitForExit(ms);
            return;
        }
        pollfd fds[2];
        nfds_t count = 0;
        if (exitFd >= 0)
            fds[count++] = {exitFd, POLLIN, 0};
        if (m_fd >= 0)
            fds[count++] = {m_fd, POLLIN, 0};
        if (::poll(fds, count, ms) > 0 && m_fd >= 0) {
            char events[4096];
            while (::read(m_fd, events, sizeof events) > 0) {
            }
        }
    }

private:
    int m_fd;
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
    config.temporaryFolder = QDir::tempPath();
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
    for (const QString& path : candidates(config)) {
        if (isRegularExecutable(path))
            return path;
    }
    return std::nullopt;
}

CodexBarRunResult CodexBarRunner::runNow(const Config& config, ProcessRunner& processes, const QStringList& arguments,
                                         const std::atomic<bool>* cancelled)
{
    const std::optional<QString> tool = executable(config);
    if (!tool)
        return failure(CodexBarRunnerError::Unavailable);

    ReportFile report(config.temporaryFolder);
    if (report.fd() < 0)
        return failure(CodexBarRunnerError::Failed);

    // Watched before the tool starts, so no write goes unseen.
    ReportWatch watch(report.path());
    ProcessSpec spec;
    spec.program = *tool;
    spec.arguments = arguments;
    spec.standardOutput = report.fd();
    spec.discardStandardError = true;
    std::unique_ptr<ChildProcess> child = processes.start(spec, nullptr);
    if (!child)
        return failure(CodexBarRunnerError::Failed);

    const auto isCancelled = [cancelled] { return cancelled && cancelled->load(); };
    const auto reportSize = [&report]() -> qint64 {
        struct stat st {};
        return ::fstat(report.fd(), &st) == 0 ? qint64(st.st_size) : 0;
    };
    // Short slices, so a cancellation is noticed soon.
    constexpr int slice = 100;
    QDeadlineTimer deadline(config.deadlineMs);
    bool exited = false;
    for (;;) {
        if (reportSize() > config.maxReportBytes) {
            // Nothing it writes from here on is wanted: no grace.
            child->signalGroup(SIGKILL);
            while (!child->waitForExit(1000)) {
            }
            return failure(CodexBarRunnerError::Oversized);
        }
        if ((exited = child->waitForExit(0)) || deadline.hasExpired() || isCancelled())
            break;
        watch.wait(*child, int(std::min<qint64>(slice, std::max<qint64>(0, deadline.remainingTime()))));
    }

    if (!exited) {
        child->signalGroup(SIGTERM);
        child->waitForExit(config.graceMs);
        // Whatever is left of the group, the tool or what it started, goes now.
        child->signalGroup(SIGKILL);
        while (!child->waitForExit(1000)) {
        }
        return failure(CodexBarRunnerError::TimedOut);
    }
    // A clean exit may still leave helpers behind; none outlives the run.
    child->signalGroup(SIGKILL);
    const std::optional<int> status = child->exitStatus();
    child.reset();
    if (!status || *status != 0)
        return failure(CodexBarRunnerError::Failed);

    struct stat st {};
    if (::fstat(report.fd(), &st) != 0)
        return failure(CodexBarRunnerError::FileSystem);
    if (st.st_size > config.maxReportBytes)
        return failure(CodexBarRunnerError::Oversized);

    const int in = ::open(QFile::encodeName(report.path()).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return failure(CodexBarRunnerError::FileSystem);
    QByteArray output(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    bool readFailed = false;
    while (got < output.size()) {
        const ssize_t n = ::read(in, output.data() + got, size_t(output.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            readFailed = true;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(in);
    if (readFailed)
        return failure(CodexBarRunnerError::FileSystem);
    // The file cannot grow once the group is gone; reading one byte past its
    // size makes sure of it.
    if (got > st.st_size)
        return failure(CodexBarRunnerError::Oversized);
    output.truncate(got);
    return {std::nullopt, output};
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
