// Takes the display, idle and lid inhibitors on the bus given as the only
// argument (standing in for both the session and the system bus), prints
// "held" once all three are granted, and runs until it is killed.
#include "LidSleepControl.h"
#include "PowerAssertions.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QString address = QString::fromLocal8Bit(argv[1]);
    LinuxPowerAssertions assertions(QDBusConnection::connectToBus(address, QStringLiteral("session")),
                                    QDBusConnection::connectToBus(address, QStringLiteral("system")));
    LinuxLidSleepControl lid(QDBusConnection::connectToBus(address, QStringLiteral("lid")));
    int granted = 0;
    auto count = [&](bool ok) {
        if (!ok) {
            std::puts("refused");
            std::fflush(stdout);
            QCoreApplication::exit(1);
            return;
        }
        if (++granted == 3) {
            std::puts("held");
            std::fflush(stdout);
        }
    };
    QObject::connect(&assertions, &PowerAssertions::answered, [&](PowerAssertionKind, bool ok) { count(ok); });
    QObject::connect(&lid, &LidSleepControl::switched,
                     [&](bool, const QString& failure) { count(failure.isEmpty()); });
    assertions.take(PowerAssertionKind::Display, QStringLiteral("Zorvane · Keep screen on"));
    assertions.take(PowerAssertionKind::System, QStringLiteral("Zorvane · Agent awake"));
    lid.setEnabled(true);
    return app.exec();
}
