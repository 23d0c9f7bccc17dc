/*
 * Opens and reads regular files up to a size limit, reporting failures as a Refusal with an errno
 * where one applies. open() checks type and size on the descriptor it already holds, not on the
 * path, so replacing the file meanwhile cannot change what was checked. read() builds on open()
 * and enforces the limit again on the bytes that really arrive.
 */
#include "RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

QString describe(Refusal refusal, int error, qint64 limit)
{
    switch (refusal) {
    case Refusal::CannotOpen:
        return QStringLiteral("cannot be opened: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
    case Refusal::NotRegular:
        return QStringLiteral("not a regular file");
    case Refusal::TooLarge:
        return QStringLiteral("larger than %1 bytes").arg(limit);
    case Refusal::ReadFailed:
        return QStringLiteral("cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
    }
    return {};
}

// Only ENOENT counts, which includes a dangling symbolic link; a file hidden by permissions is not
// missing.
bool Outcome::missing() const
{
    return refusal == Refusal::CannotOpen && error == ENOENT;
}

Handle::Handle(Handle&& other) noexcept
    : m_fd(other.m_fd), m_size(other.m_size)
{
    // Ownership moves with the descriptor: -1 here keeps it from being closed twice.
    other.m_fd = -1;
}

Handle& Handle::operator=(Handle&& other) noexcept
{
    // Without this test, assigning a handle to itself would close the descriptor it keeps.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_size = other.m_size;
        other.m_fd = -1;
    }
    return *this;
}

Handle::~Handle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The caller must close the descriptor from now on.
int Handle::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

Opened open(const QString& path, qint64 limit)
{
    Opened result;
    result.limit = limit;
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps open() of a FIFO with no writer from waiting for
    // one; O_NOCTTY keeps a terminal from becoming ours.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result.refusal = Refusal::CannotOpen;
        result.error = errno;
        return result;
    }
    // Owns the descriptor from here, so every early return below closes it. The size is filled in
    // once fstat has told it.
    Handle handle(fd, 0);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.refusal = Refusal::ReadFailed;
        result.error = errno;
        return result;
    }
    // Directories open without error and are turned away here; a symbolic link has been followed,
    // so its target is what counts.
    if (!S_ISREG(st.st_mode)) {
        result.refusal = Refusal::NotRegular;
        return result;
    }
    if (st.st_size > limit) {
        result.refusal = Refusal::TooLarge;
        return result;
    }
    // Regular files ignore O_NONBLOCK, but callers that hand the descriptor
    // on should not inherit a surprising flag.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    result.handle = Handle(handle.release(), qint64(st.st_size));
    return result;
}

Contents read(const QString& path, qint64 limit)
{
    Contents result;
    Opened opened = open(path, limit);
    // Copies just the outcome; the descriptor stays with opened and closes when this function
    // returns.
    static_cast<Outcome&>(result) = opened;
    if (!opened.ok())
        return result;

    // One byte past the cap tells a file that grew while being read.
    const qint64 want = std::min(limit, opened.handle.size()) + 1;
    // With a limit of 100 and a file of 40 bytes this holds 41: the first read may bring 40, the
    // next brings 0 and ends the loop without resizing.
    QByteArray bytes(qsizetype(want), Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        if (got == bytes.size()) {
            // The buffer exceeds the limit only at limit + 1 bytes, so a full one here already
            // proves the file too large.
            if (bytes.size() > limit)
                break;
            // The file grew since fstat: keep reading up to the cap.
            bytes.resize(qsizetype(std::min<qint64>(limit + 1, qint64(bytes.size()) * 2 + 4096)));
        }
        const ssize_t n = ::read(opened.handle.fd(), bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.refusal = Refusal::ReadFailed;
            result.error = errno;
            return result;
        }
        if (n == 0)
            break;
        got += n;
    }
    if (got > limit) {
        result.refusal = Refusal::TooLarge;
        return result;
    }
    // Cuts off the tail that was never written to.
    bytes.truncate(got);
    result.bytes = std::move(bytes);
    return result;
}

} // namespace RegularFile
