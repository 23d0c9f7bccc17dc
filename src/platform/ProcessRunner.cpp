#include "ProcessRunner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

class LinuxChild : public ChildProcess {
public:
    explicit LinuxChild(pid_t pid) : m_pid(pid)
    {
#ifdef SYS_pidfd_open
        m_pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
#endif
    }

    ~LinuxChild() override
    {
        // Never leave the group running or the child unreaped.
        if (!m_exited) {
            signalGroup(SIGKILL);
            while (!waitForExit(1000)) {
            }
        }
        if (!m_gone)
            ::waitpid(m_pid, nullptr, 0);
        if (m_pidfd >= 0)
            ::close(m_pidfd);
    }

    qint64 processId() const override { return m_pid; }

    bool waitForExit(int ms) override
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (poll())
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return false;
            if (m_pidfd >= 0) {
                pollfd p{m_pidfd, POLLIN, 0};
                ::poll(&p, 1, int(left));
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 10)));
            }
        }
    }

    std::optional<int> exitStatus() const override { return m_status; }
    int exitDescriptor() const override { return m_pidfd; }

    void signalGroup(int signal) override
    {
        // Safe after the child's exit too: unreaped, it keeps the group's id.
        if (!m_gone)
            ::kill(-m_pid, signal);
    }

private:
    // Looks without reaping.
    bool poll()
    {
        if (m_exited)
            return true;
        siginfo_t info{};
        if (::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
            // Reaped elsewhere: gone, with no status to report.
            m_exited = m_gone = true;
            return true;
        }
        if (info.si_pid != m_pid)
            return false;
        m_exited = true;
        if (info.si_code == CLD_EXITED)
            m_status = info.si_status;
        return true;
    }

    pid_t m_pid;
    int m_pidfd = -1;
    std::optional<int> m_status;
    bool m_exited = false;
    bool m_gone = false;
};

} // namespace

std::unique_ptr<ChildProcess> LinuxProcessRunner::start(const ProcessSpec& spec, QString* error)
{
    const QByteArray program = spec.program.toLocal8Bit();
    std::vector<QByteArray> args;
    args.push_back(program);
    for (const QString& a : spec.arguments)
        args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    if (spec.standardOutput >= 0)
        posix_spawn_file_actions_adddup2(&actions, spec.standardOutput, STDOUT_FILENO);
    if (spec.discardStandardError)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.constData(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(rc));
        return nullptr;
    }
    return std::make_unique<LinuxChild>(pid);
}

class MemoryProcessRunner::Child : public ChildProcess {
public:
    Child(MemoryProcessRunner& runner, std::size_t index, qint64 id, Behaviour behaviour)
        : m_runner(runner), m_index(index), m_id(id), m_behaviour(std::move(behaviour))
    {
        if (!m_behaviour.runsUntilSignalled)
            m_status = m_behaviour.exitStatus;
    }

    qint64 processId() const override { return m_id; }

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

    void signalGroup(int signal) override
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
    qint64 m_id;
    Behaviour m_behaviour;
    std::optional<int> m_status;
    bool m_ended = false;
};

std::unique_ptr<ChildProcess> MemoryProcessRunner::start(const ProcessSpec& spec, QString* error)
{
    Behaviour behaviour = m_script(spec);
    std::size_t index = 0;
    qint64 id = 0;
    {
        std::lock_guard lock(m_mutex);
        m_launches.push_back({spec, {}});
        index = m_launches.size() - 1;
        id = m_nextId++;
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
    return std::make_unique<Child>(*this, index, id, std::move(behaviour));
}

std::vector<MemoryProcessRunner::Launch> MemoryProcessRunner::launches() const
{
    std::lock_guard lock(m_mutex);
    return m_launches;
}
