#include "ProcessKeeper.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ProcessKeeper::Message;

// A process id from text that is all digits; 0 otherwise.
pid_t parsePid(const char* text)
{
    pid_t pid = 0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9' || pid > 100000000)
            return 0;
        pid = pid * 10 + (*text - '0');
    }
    return pid;
}

// The parent of pid as /proc says; 0 once it is gone.
pid_t parentOf(pid_t pid)
{
    char path[40] = "/proc/";
    char digits[16];
    int count = 0;
    for (unsigned v = unsigned(pid); v != 0; v /= 10)
        digits[count++] = char('0' + v % 10);
    int at = 6;
    while (count > 0)
        path[at++] = digits[--count];
    for (const char* tail = "/stat"; *tail; ++tail)
        path[at++] = *tail;
    path[at] = '\0';

    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    // "pid (name) state ppid ...": the name is at most 15 bytes.
    char line[256];
    ssize_t got;
    while ((got = ::read(fd, line, sizeof line)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    // The name may hold ")" and blanks; the last ")" ends it.
    ssize_t close = -1;
    for (ssize_t i = 0; i < got; ++i) {
        if (line[i] == ')')
            close = i;
    }
    ssize_t i = close + 4;  // past ") S "
    if (close < 0 || i >= got)
        return 0;
    pid_t parent = 0;
    for (; i < got && line[i] >= '0' && line[i] <= '9'; ++i)
        parent = parent * 10 + (line[i] - '0');
    return parent;
}

bool descendsFrom(pid_t pid, pid_t ancestor)
{
    // Every chain ends at the first process; the bound only guards against
    // a chain that changes while it is walked.
    for (int depth = 0; depth < 4096 && pid > 1; ++depth) {
        pid = parentOf(pid);
        if (pid == ancestor)
            return true;
    }
    return false;
}

void signalDescendants(int signal)
{
    const pid_t self = ::getpid();
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return;
    alignas(dirent64) char entries[8192];
    for (;;) {
        const ssize_t size = ::getdents64(proc, entries, sizeof entries);
        if (size <= 0)
            break;
        for (ssize_t at = 0; at < size;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            const pid_t pid = parsePid(entry->d_name);
            if (pid > 0 && pid != self && descendsFrom(pid, self))
                ::kill(pid, signal);
        }
    }
    ::close(proc);
}

void closeRange(unsigned first, unsigned last)
{
    if (first > last || ::close_range(first, last, 0) == 0)
        return;
    for (unsigned fd = first; fd <= last && fd < 65536; ++fd)
        ::close(int(fd));
}

// Closes every descriptor but the standard three and those given: the
// application's sockets and other runs' pipes must not stay open here.
void keepOnly(int* keep, int count)
{
    for (int i = 1; i < count; ++i) {
        for (int j = i; j > 0 && keep[j - 1] > keep[j]; --j) {
            const int t = keep[j];
            keep[j] = keep[j - 1];
            keep[j - 1] = t;
        }
    }
    unsigned next = 3;
    for (int i = 0; i < count; ++i) {
        if (keep[i] < int(next))
            continue;
        closeRange(next, unsigned(keep[i]) - 1);
        next = unsigned(keep[i]) + 1;
    }
    closeRange(next, ~0U);
}

void writeAll(int fd, const void* data, size_t size)
{
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        at += n;
        size -= size_t(n);
    }
}

void report(int fd, Message::Kind kind, int value)
{
    const Message message{kind, value};
    writeAll(fd, &message, sizeof message);
}

[[noreturn]] void launch(const ProcessKeeper::Setup& setup, int launchError)
{
    // A group of its own, as the keeper has: signals aimed at the
    // application's group reach neither.
    ::setpgid(0, 0);
    if (setup.standardOutput == STDOUT_FILENO)
        ::fcntl(STDOUT_FILENO, F_SETFD, 0);
    else if (setup.standardOutput >= 0)
        ::dup2(setup.standardOutput, STDOUT_FILENO);
    if (setup.discardStandardError) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0 && null != STDERR_FILENO) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(setup.program, setup.argv, setup.envp);
    const int error = errno;
    writeAll(launchError, &error, sizeof error);
    ::_exit(127);
}

} // namespace

[[noreturn]] void ProcessKeeper::run(const Setup& setup)
{
    // The application's handlers must not run here, and the program starts
    // with default dispositions. Every signal stays blocked, so none but
    // SIGKILL ends the keeper while it has something to keep.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &byDefault, nullptr);
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    ::setpgid(0, 0);
    // Else it bears the name of the worker thread that forked it.
    ::prctl(PR_SET_NAME, "zorvane-keeper");
    int keep[] = {setup.standardOutput, setup.status, setup.control};
    keepOnly(keep, 3);

    sigset_t childEnded;
    sigemptyset(&childEnded);
    sigaddset(&childEnded, SIGCHLD);
    const int ends = ::signalfd(-1, &childEnded, SFD_NONBLOCK | SFD_CLOEXEC);
    int launchError[2] = {-1, -1};
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0 || ends < 0 || ::pipe2(launchError, O_CLOEXEC) != 0) {
        report(setup.status, Message::LaunchFailed, errno);
        ::_exit(1);
    }
    // Not fork(): this process may hold copies of locks that threads of the
    // application held, which its fork handlers would wait for.
    const pid_t program = ::_Fork();
    if (program == 0)
        launch(setup, launchError[1]);
    const int forkError = errno;
    ::close(launchError[1]);
    // The program is the report's only writer: once it and what it started
    // are gone, the reader sees the end.
    if (setup.standardOutput >= 0)
        ::close(setup.standardOutput);
    if (program < 0) {
        report(setup.status, Message::LaunchFailed, forkError);
        ::_exit(1);
    }
    int error = 0;
    ssize_t got;
    while ((got = ::read(launchError[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(launchError[0]);
    const bool launched = got != ssize_t(sizeof error);
    if (launched)
        report(setup.status, Message::Launched, program);
    else
        report(setup.status, Message::LaunchFailed, error);

    bool ending = false;
    for (;;) {
        for (;;) {
            int status = 0;
            const pid_t pid = ::waitpid(-1, &status, WNOHANG);
            if (pid > 0) {
                if (pid == program && launched && WIFEXITED(status))
                    report(setup.status, Message::Exited, WEXITSTATUS(status));
                else if (pid == program && launched)
                    report(setup.status, Message::Signalled, WTERMSIG(status));
                continue;
            }
            if (pid < 0 && errno == EINTR)
                continue;
            // Adopted or not, no descendant is left.
            if (pid < 0 && errno == ECHILD && ending)
                ::_exit(0);
            break;
        }
        // Ending: again and again, since a process may fork between the
        // walk and its end; the adopted orphans show up in the next walk.
        if (ending)
            signalDescendants(SIGKILL);
        pollfd waits[2] = {{ends, POLLIN, 0}, {setup.control, POLLIN, 0}};
        ::poll(waits, ending ? 1 : 2, ending ? 100 : -1);
        signalfd_siginfo info;
        while (::read(ends, &info, sizeof info) > 0) {
        }
        if (!ending && waits[1].revents != 0) {
            unsigned char signal = 0;
            const ssize_t n = ::read(setup.control, &signal, 1);
            if (n == 1)
                signalDescendants(signal);
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                ending = true;
        }
    }
}
