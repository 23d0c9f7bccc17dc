#include "ProcessRunner.h"

#include "ProcessKeeper.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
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

// The child as its keeper reports it. Signals and the end of the run go to
// the keeper, which alone can find what the child left in other sessions.
class LinuxChild : public ChildProcess {
public:
    LinuxChild(pid_t keeper, pid_t pid, int status, int control)
        : m_keeper(keeper), m_pid(pid), m_statusLine(status), m_control(control)
    {
    }

    ~LinuxChild() override
    {
        // The closed line tells the keeper to end every process left; it
        // exits once none is.
        wakeKeeper();
        ::close(m_control);
        reapKeeper(m_keeper);
        ::close(m_statusLine);
    }

    qint64 processId() const override { return m_pid; }

    bool waitForExit(int ms) override
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!m_exited) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            pollfd p{m_statusLine, POLLIN, 0};
            const int ready = ::poll(&p, 1, int(std::max<long long>(left, 0)));
            if (ready > 0)
                readExit();
            else if (ready == 0 || errno != EINTR)
                return m_exited;
        }
        return true;
    }

    std::optional<int> exitStatus() const override { return m_status; }
    int exitDescriptor() const override { return m_exited ? -1 : m_statusLine; }

    void signalAll(int signal) override
    {
        const unsigned char byte = static_cast<unsigned char>(signal);
        wakeKeeper();
        // A keeper gone means nothing is left to signal.
        while (::send(m_control, &byte, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
        }
    }

private:
    // A program may stop its keeper; a stopped keeper would hear nothing.
    // Unreaped, its id cannot belong to another process.
    void wakeKeeper() { ::kill(m_keeper, SIGCONT); }

    void readExit()
    {
        ProcessKeeper::Message message;
        ssize_t n;
        while ((n = ::read(m_statusLine, &message, sizeof message)) < 0 && errno == EINTR) {
        }
        if (n == ssize_t(sizeof message) && message.kind == ProcessKeeper::Message::Exited)
            m_status = message.value;
        // A message, or the keeper gone: either way the child has ended.
        m_exited = true;
    }

    pid_t m_keeper;
    pid_t m_pid;
    int m_statusLine;
    int m_control;
    std::optional<int> m_status;
    bool m_exited = false;
};

// The keeper's first message, waking the keeper should it be stopped first.
bool readFirstMessage(int fd, pid_t keeper, ProcessKeeper::Message* message)
{
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready > 0)
            break;
        if (ready < 0 && errno != EINTR)
            return false;
        ::kill(keeper, SIGCONT);
    }
    ssize_t n;
    while ((n = ::read(fd, message, sizeof *message)) < 0 && errno == EINTR) {
    }
    return n == ssize_t(sizeof *message);
}

} // namespace

std::unique_ptr<ChildProcess> LinuxProcessRunner::start(const ProcessSpec& spec, QString* error)
{
    const auto fail = [error](int code) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(code));
        return nullptr;
    };
    // Everything the keeper needs is made before the fork: it may not
    // allocate.
    const QByteArray program = spec.program.toLocal8Bit();
    std::vector<QByteArray> args;
    args.push_back(program);
    for (const QString& a : spec.arguments)
        args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0)
        return fail(errno);
    int control[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) != 0) {
        const int e = errno;
        ::close(status[0]);
        ::close(status[1]);
        return fail(e);
    }
    const ProcessKeeper::Setup setup{program.constData(), argv.data(), environ, spec.standardOutput,
                                     spec.discardStandardError, status[1], control[1]};

    // No handler of the application may run in the keeper before it has
    // set its own dispositions.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t keeper = ::fork();
    if (keeper == 0)
        ProcessKeeper::run(setup);
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(status[1]);
    ::close(control[1]);
    if (keeper < 0) {
        ::close(status[0]);
        ::close(control[0]);
        return fail(forkError);
    }

    ProcessKeeper::Message launched;
    const bool told = readFirstMessage(status[0], keeper, &launched);
    if (told && launched.kind == ProcessKeeper::Message::Launched)
        return std::make_unique<LinuxChild>(keeper, pid_t(launched.value), status[0], control[0]);
    ::close(control[0]);
    reapKeeper(keeper);
    ::close(status[0]);
    return fail(told ? launched.value : ECHILD);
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
