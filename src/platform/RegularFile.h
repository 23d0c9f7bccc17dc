#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reads files that another program or the user may have put in place. A
// FIFO, device or socket there would block an ordinary open or read for
// ever, and a huge file would be read whole before anyone looked at its
// size; so the file is opened without blocking, must be a regular file,
// and its size is checked against the caller's cap before a byte is read.
// A read still takes as long as the disk does: call it off the GUI thread
// for files the user chose.
namespace RegularFile {

enum class Refusal {
    CannotOpen, // open failed; error holds errno (ENOENT when it is missing)
    NotRegular, // a folder, FIFO, device or socket
    TooLarge,   // larger than the cap, or grew past it while being read
    ReadFailed, // fstat or read failed; error holds errno
};

// Why a file was refused, in a short English phrase for logs and
// messages: "not a regular file", "larger than 67108864 bytes",
// "cannot be opened: Permission denied".
QString describe(Refusal refusal, int error, qint64 limit);

struct Outcome {
    std::optional<Refusal> refusal; // empty on success
    int error = 0;                  // errno for CannotOpen and ReadFailed
    qint64 limit = 0;               // the cap the file was held to

    bool ok() const { return !refusal; }
    // Missing is often no failure for the caller (no settings yet).
    bool missing() const;
    QString reason() const { return refusal ? describe(*refusal, error, limit) : QString(); }
};

// An open regular file, closed when this goes: for callers that stream a
// file (copies) rather than read it whole.
class Handle {
public:
    Handle() = default;
    Handle(int fd, qint64 size) : m_fd(fd), m_size(size) {}
    Handle(Handle&& other) noexcept;
    Handle& operator=(Handle&& other) noexcept;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle();

    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // The size fstat gave when the file was opened.
    qint64 size() const { return m_size; }
    // Hands the descriptor over; the handle no longer closes it.
    int release();

private:
    int m_fd = -1;
    qint64 m_size = 0;
};

struct Opened : Outcome {
    Handle handle;
};

struct Contents : Outcome {
    QByteArray bytes; // the whole file when ok()
};

// Opens path for reading if it is a regular file of at most limit bytes.
// The descriptor is close-on-exec and in blocking mode again, so reads
// of it behave as usual.
Opened open(const QString& path, qint64 limit);

// The whole of path if it is a regular file of at most limit bytes.
Contents read(const QString& path, qint64 limit);

} // namespace RegularFile
