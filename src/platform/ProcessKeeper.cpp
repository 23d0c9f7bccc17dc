// The keeper executable (see ProcessKeeper.h).
#include "ProcessKeeper.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using ProcessKeeper::Message;

constexpr int line = STDIN_FILENO;

void report(Message::Kind kind, int value)
{
    const Message message{kind, value};
    // With the application gone there is nobody to tell.
    while (::send(line, &message, sizeof message, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

// Every process descending from this one, as /proc shows them now.
std::vector<pid_t> descendants()
{
    std::unordered_multimap<pid_t, pid_t> children;
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename();
        char* rest = nullptr;
        const long pid = std::strtol(name.c_str(), &rest, 10);
        if (pid <= 0 || *rest != '\0')
            continue;
        std::ifstream stat(entry->path() / "stat");
        std::string text;
        std::getline(stat, text);
        // "pid (name) state ppid ...": the name may hold ")" and blanks.
        const std::size_t close = text.rfind(')');
        if (close != std::string::npos && close + 4 < text.size())
            children.emplace(pid_t(std::strtol(text.c_str() + close + 4, nullptr, 10)), pid_t(pid));
    }
    std::vector<pid_t> found{::getpid()};
    for (std::size_t i = 0; i < found.size(); ++i) {
        const auto [first, last] = children.equal_range(found[i]);
        for (auto it = first; it != last; ++it)
            found.push_back(it->second);
        // Taken once: a pid reused during the walk cannot make a cycle.
        children.erase(found[i]);
    }
    found.erase(found.begin());
    return found;
}

void signalDescendants(int signal)
{
    for (const pid_t pid : descendants())
        ::kill(pid, signal);
}

// The program in a process group of its own, as the keeper has, so signals
// aimed at the application's group reach neither; with default dispositions,
// nothing blocked and no input. Returns its id, or -errno.
pid_t launch(char* argv[])
{
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t program = 0;
    const int error = ::posix_spawn(&program, argv[0], &actions, &attributes, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    return error == 0 ? program : -error;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2)
        return 2;
    // Every signal stays blocked, so none but SIGKILL ends the keeper while
    // it has something to keep.
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    // Whatever the application left inheritable is none of the program's business.
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
    ::fcntl(line, F_SETFD, FD_CLOEXEC);

    sigset_t childEnded;
    sigemptyset(&childEnded);
    sigaddset(&childEnded, SIGCHLD);
    const int ends = ::signalfd(-1, &childEnded, SFD_NONBLOCK | SFD_CLOEXEC);
    if (ends < 0 || ::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        report(Message::LaunchFailed, errno);
        return 1;
    }
    const pid_t program = launch(argv + 1);
    if (program < 0)
        report(Message::LaunchFailed, -program);
    else
        report(Message::Launched, 0);
    // The program is the output's only writer: once it and what it started
    // are gone, the reader sees the end.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, STDOUT_FILENO);

    bool ending = false;
    for (;;) {
        int status = 0;
        pid_t pid;
        while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0 || (pid < 0 && errno == EINTR)) {
            if (pid == program && WIFEXITED(status))
                report(Message::Exited, WEXITSTATUS(status));
            else if (pid == program)
                report(Message::Signalled, WTERMSIG(status));
        }
        // Adopted or not, no descendant is left.
        if (ending && pid < 0 && errno == ECHILD)
            return 0;
        // Again and again while ending, since a process may fork between the
        // walk and its end; orphans show up, adopted, in the next walk.
        if (ending)
            signalDescendants(SIGKILL);
        pollfd waits[2] = {{ends, POLLIN, 0}, {line, POLLIN, 0}};
        ::poll(waits, ending ? 1 : 2, ending ? 100 : -1);
        signalfd_siginfo info;
        while (::read(ends, &info, sizeof info) > 0) {
        }
        if (!ending && waits[1].revents != 0) {
            unsigned char signal = 0;
            const ssize_t n = ::read(line, &signal, 1);
            if (n == 1)
                signalDescendants(signal);
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                ending = true;
        }
    }
}
