#pragma once

// The keeper of one launched program: an executable of its own, installed
// beside the application ("zorvane-keeper PROGRAM [ARGUMENT...]"). It starts
// the program and is the subreaper of everything the program starts: a
// process left behind, in whatever group or session it moved to, is adopted
// by the keeper rather than by the system, so the keeper can always find it
// (as its descendant) and end it.
//
// Its standard input is its line to the application, a stream socket. Each
// byte read from it is a signal for every descendant; the end of the line,
// when the application closes it or dies, ends every descendant and then the
// keeper. The program gets the keeper's standard output and error, and no
// input.
namespace ProcessKeeper {

constexpr const char* executableName = "zorvane-keeper";

// What the keeper writes on its line: first Launched or LaunchFailed, then,
// once the program has ended, Exited or Signalled.
struct Message {
    enum Kind : int { Launched = 1, LaunchFailed, Exited, Signalled };
    int kind = 0;
    int value = 0;  // the launch's errno, the exit status or the signal
};

} // namespace ProcessKeeper
