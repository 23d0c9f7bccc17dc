#pragma once

// The keeper of one launched program: a process forked from the application
// that starts the program and becomes the subreaper of everything it starts.
// A process the program leaves behind, in whatever group or session it moved
// to, is adopted by the keeper rather than by the system, so the keeper can
// always find it (as its descendant) and end it. The keeper ends every
// descendant and then itself when its control line closes, which also happens
// when the application dies.
namespace ProcessKeeper {

// What the keeper writes on its status line: first Launched or LaunchFailed,
// then, once the program has ended, Exited or Signalled.
struct Message {
    enum Kind : int { Launched = 1, LaunchFailed, Exited, Signalled };
    int kind = 0;
    int value = 0;  // the program's id, the launch's errno, the exit status or the signal
};

struct Setup {
    const char* program;
    char* const* argv;
    char* const* envp;
    int standardOutput;         // the program's standard output; -1 inherits
    bool discardStandardError;
    int status;                 // Messages go here
    int control;                // each byte read is a signal for every descendant; end of file ends them all
};

// Called in the child of a fork from a threaded process, so it keeps to
// calls that take no lock and allocate nothing. Never returns.
[[noreturn]] void run(const Setup& setup);

} // namespace ProcessKeeper
