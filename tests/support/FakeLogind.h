#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// logind's Inhibit: each call hands out the write end of a pipe and keeps the
// read end, which reads end-of-file once every holder has closed its copy.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~FakeLogind() override
    {
        for (int fd : readEnds)
            ::close(fd);
    }

    QStringList calls;
    QList<int> readEnds;

    // Whether the caller still holds the inhibitor handed out by call n.
    bool held(int n) const
    {
        char byte;
        const ssize_t r = ::read(readEnds.at(n), &byte, 1);
        return r < 0 && errno == EAGAIN;
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode)
    {
        calls << QStringList{what, who, why, mode}.join(QLatin1Char('|'));
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return QDBusUnixFileDescriptor();
        readEnds << fds[0];
        QDBusUnixFileDescriptor handed(fds[1]); // takes a copy
        ::close(fds[1]);
        return handed;
    }
};
