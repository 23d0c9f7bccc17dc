// A second copy of the application, as far as the single-instance claim goes:
// claims with the real paths and exits with the claim's status, or 3 when it
// became the single instance. With "hold" it stays running once it holds the
// lock, printing "held", until it is killed.
#include "SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    XdgAppPaths paths;
    SingleInstance instance(paths);
    if (const auto status = instance.claimOrActivateExisting())
        return *status;
    if (app.arguments().contains(QStringLiteral("hold"))) {
        std::printf("held\n");
        std::fflush(stdout);
        return app.exec();
    }
    return 3;
}
