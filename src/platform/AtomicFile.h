#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Whole-file writes that leave either the old file or the new one, never a
// part. They block: call them off the GUI thread. Reads of files others may
// have put in place go through RegularFile.
namespace AtomicFile {

// Written beside the target and moved into place, so a failure leaves any
// file already there unchanged. Empty on success, else the reason.
QString write(const QString& path, const QByteArray& bytes);

struct PrivateWriteOptions {
    // Skips unnamed temporaries, as on file systems that have none.
    bool namedTemporary = false;
    // Called once the temporary has its name, with its descriptor, before it
    // is moved into place.
    std::function<void(int fd, const QString& temporaryPath)> onTemporaryNamed;
};

// A file for the user alone. The temporary is 0600 from its creation, so
// the contents are never readable by others, and is locked until it is moved
// into place. Where the file system allows, it has no name until it is
// complete; otherwise, and for the moment before the move, it is named
// temporaryPrefix(path) + six characters, so a write killed midway leaves a
// file sweepStaleTemporaries() knows as ours. Symbolic links are followed:
// the file they name is replaced. Empty on success, else the reason.
QString writePrivate(const QString& path, const QByteArray& bytes, const PrivateWriteOptions& options = {});

// Writes all of bytes to fd, going on after interruptions: 0, or the error.
int writeAll(int fd, const QByteArray& bytes);

// "<path>.saving-"
QString temporaryPrefix(const QString& path);

// Deletes the leftovers of killed writes of path: regular files of ours named
// temporaryPrefix(path) + six characters, unchanged for longer than
// olderThanSeconds and locked by no writer. Returns how many went.
int sweepStaleTemporaries(const QString& path, int olderThanSeconds = 10);

} // namespace AtomicFile
