// An application that launches a program and is then killed: starts the
// program given (with the keeper given) under LinuxProcessRunner, the
// program writing to this process's standard output, and waits for good.
#include "ProcessRunner.h"

#include <QCoreApplication>

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3)
        return 2;
    LinuxProcessRunner processes(arguments[1]);
    ProcessSpec spec;
    spec.program = arguments[2];
    spec.standardOutput = STDOUT_FILENO;
    QString error;
    const std::unique_ptr<ChildProcess> child = processes.start(spec, &error);
    if (!child) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    for (;;)
        ::pause();
}
