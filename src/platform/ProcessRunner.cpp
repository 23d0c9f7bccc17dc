#include "ProcessRunner.h"

#include "ProcessKeeper.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// What the keeper runs may stop it (SIGSTOP cannot be blocked) at any time,
// even before it has said the program started: a stopped keeper is woken
// while it is waited for, so a run can always end.
void reapKeeper(pid_t keeper)
{
    for (;;) {
        const pid_t ended = ::waitpid(keeper, nullptr, WNOHANG);
        if (ended == keeper || (ended < 0 && errno != EINTR))
            return;
        if (ended == 0) {
            ::kill(keeper, SIGCONT);
            ::poll(nullptr, 0, 20);
        }
    }
}

bool readMessage(int line, ProcessKeeper::Message* message)
{
    ssize_t n;
    while ((n = ::recv(line, message, sizeof *message, MSG_WAITALL)) < 0 && errno == EINTR) {
    }
    return n == ssize_t(sizeof *message);
}

// The child as its keeper reports it. Signals and the end of the run go to
// the keeper, which alone can find what the child left in other sessions.
class LinuxChild : public ChildProcess {
public:
    LinuxChild(pid_t keeper, int line) : m_keeper(keeper), m_line(line) {}

    ~LinuxChild() override
    {
        // The closed line tells the keeper to end every process left; it
        // exits once none is.
        wakeKeeper();
        ::close(m_line);
        reapKeeper(m_keeper);
    }

    bool waitForExit(int ms) override
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!m_exited) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            pollfd p{m_line, POLLIN, 0};
            const int ready = ::poll(&p, 1, int(std::max<long long>(left, 0)));
            if (ready > 0)
                readExit();
            else if (ready == 0 || errno != EINTR)
                return m_exited;
        }
        return true;
    }

    std::optional<int> exitStatus() const override { return m_status; }
    int exitDescriptor() const override { return m_exited ? -1 : m_line; }

    void signalAll(int signal) override
    {
        const unsigned char byte = static_cast<unsigned char>(signal);
        wakeKeeper();
        // A keeper gone means nothing is left to signal.
        while (::send(m_line, &byte, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
        }
    }

private:
    // A program may stop its keeper; a stopped keeper would hear nothing.
    // Unreaped, its id cannot belong to another process.
    void wakeKeeper() { ::kill(m_keeper, SIGCONT); }

    void readExit()
    {
        ProcessKeeper::Message message;
        if (readMessage(m_line, &message) && message.kind == ProcessKeeper::Message::Exited)
            m_status = message.value;
        // A message, or the keeper gone: either way the child has ended.
        m_exited = true;
    }

    pid_t m_keeper;
    int m_line;
    std::optional<int> m_status;
    bool m_exited = false;
};

// The keeper's first message, waking the keeper should it be stopped first.
bool readFirstMessage(int line, pid_t keeper, ProcessKeeper::Message* message)
{
    for (;;) {
        pollfd p{line, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready > 0)
            break;
        if (ready < 0 && errno != EINTR)
            return false;
        ::kill(keeper, SIGCONT);
    }
    return readMessage(line, message);
}

// The keeper in a process group of its own: signals aimed at the
// application's group do not end it before what it keeps.
int spawnKeeper(pid_t* keeper, const QByteArray& path, char* const argv[], const ProcessSpec& spec, int line)
{
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, line, STDIN_FILENO);
    if (spec.standardOutput >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, spec.standardOutput, STDOUT_FILENO);
    if (spec.discardStandardError)
        ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    const int error = ::posix_spawn(keeper, path.constData(), &actions, &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return error;
}

} // namespace

LinuxProcessRunner::LinuxProcessRunner(const QString& keeper)
    : m_keeper(QFile::encodeName(
          keeper.isEmpty() ? QCoreApplication::applicationDirPath() + '/' + ProcessKeeper::executableName : keeper))
{
}

std::unique_ptr<ChildProcess> LinuxProcessRunner::start(const ProcessSpec& spec, QString* error)
{
    const auto fail = [error](int code) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(code));
        return nullptr;
    };
    std::vector<QByteArray> args{m_keeper, QFile::encodeName(spec.program)};
    for (const QString& a : spec.arguments)
        args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int line[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line) != 0)
        return fail(errno);
    pid_t keeper = 0;
    const int spawnError = spawnKeeper(&keeper, m_keeper, argv.data(), spec, line[1]);
    ::close(line[1]);
    if (spawnError != 0) {
        ::close(line[0]);
        return fail(spawnError);
    }
    ProcessKeeper::Message launched;
    const bool told = readFirstMessage(line[0], keeper, &launched);
    if (told && launched.kind == ProcessKeeper::Message::Launched)
        return std::make_unique<LinuxChild>(keeper, line[0]);
    ::close(line[0]);
    reapKeeper(keeper);
    return fail(told ? launched.value : ECHILD);
}

class MemoryProcessRunner::Child : public ChildProcess {
public:
    Child(MemoryProcessRunner& runner, std::size_t index, Behaviour behaviour)
        : m_runner(runner), m_index(index), m_behaviour(std::move(behaviour))
    {
        if (!m_behaviour.runsUntilSignalled)
            m_status = m_behaviour.exitStatus;
    }

    bool waitForExit(int ms) override
    {
        std::unique_lock lock(m_runner.m_mutex);
        return m_runner.m_changed.wait_for(lock, std::chrono::milliseconds(ms),
                                           [this] { return m_ended || !m_behaviour.runsUntilSignalled; });
    }

    std::optional<int> exitStatus() const override
    {
        std::lock_guard lock(m_runner.m_mutex);
        if (!m_behaviour.runsUntilSignalled)
            return m_status;
        return std::nullopt;
    }

    void signalAll(int signal) override
    {
        {
            std::lock_guard lock(m_runner.m_mutex);
            m_runner.m_launches[m_index].sentSignals.push_back(signal);
            if (signal == SIGKILL || (signal == SIGTERM && !m_behaviour.ignoresTerminate))
                m_ended = true;
        }
        m_runner.m_changed.notify_all();
    }

private:
    MemoryProcessRunner& m_runner;
    std::size_t m_index;
    Behaviour m_behaviour;
    std::optional<int> m_status;
    bool m_ended = false;
};

std::unique_ptr<ChildProcess> MemoryProcessRunner::start(const ProcessSpec& spec, QString* error)
{
    Behaviour behaviour = m_script(spec);
    std::size_t index = 0;
    {
        std::lock_guard lock(m_mutex);
        m_launches.push_back({spec, {}});
        index = m_launches.size() - 1;
    }
    if (!behaviour.launches) {
        if (error)
            *error = QStringLiteral("No such file or directory");
        return nullptr;
    }
    if (spec.standardOutput >= 0 && !behaviour.output.isEmpty()) {
        qint64 written = 0;
        while (written < behaviour.output.size()) {
            const ssize_t n = ::write(spec.standardOutput, behaviour.output.constData() + written,
                                      size_t(behaviour.output.size() - written));
            if (n <= 0)
                break;
            written += n;
        }
    }
    return std::make_unique<Child>(*this, index, std::move(behaviour));
}

std::vector<MemoryProcessRunner::Launch> MemoryProcessRunner::launches() const
{
    std::lock_guard lock(m_mutex);
    return m_launches;
}
