/*
 * Replaces files as a whole: the new bytes go to a temporary file that is renamed over the target
 * only once complete, so a failure before that leaves the old content in place. write() leaves
 * this to QSaveFile, while writePrivate() does it by hand with mode 0600, a lock and syncs. Its
 * temporaries share a name pattern and a lock with sweepStaleTemporaries(), which removes those
 * left behind by an interrupted writer.
 */
#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Shared by the writer and the sweep, which recognises temporaries by this exact length.
constexpr int suffixLength = 6;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString randomSuffix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    // sizeof counts the closing zero byte, so 63 - 1 = 62 and the index runs from 0 to 61.
    for (int i = 0; i < suffixLength; ++i)
        out += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return out;
}

// Closes the descriptor on every way out of a function, which also drops the flock taken on it. It
// can't be copied, since two owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    int m_fd;
};

// The file a symbolic link at path names, so the link itself is kept.
QString finalTarget(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    const QString canonical = info.canonicalFilePath();
    // The canonical path is empty when the link's target doesn't exist yet; the link's own target
    // is then used, so the write can create it.
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

} // namespace

QString AtomicFile::write(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

int AtomicFile::writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // write() may take only part of the bytes: if 4 of 10 go through, the next round sends 6
        // from offset 4. A result of 0 becomes EIO, so the loop can't spin without progress.
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += n;
    }
    return 0;
}

QString AtomicFile::temporaryPrefix(const QString& path)
{
    return path + QStringLiteral(".saving-");
}

QString AtomicFile::writePrivate(const QString& path, const QByteArray& bytes, const PrivateWriteOptions& options)
{
    const QString target = finalTarget(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    const QString prefix = temporaryPrefix(target);

    QString temporary;
    int fd = -1;
    // An unnamed file leaves nothing behind if the process dies before it is linked. It is opened
    // in the target's own folder because link and rename work only within one file system.
    if (!options.namedTemporary)
        fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool unnamed = fd >= 0;
    // Runs when a named file was asked for or the unnamed open failed. O_EXCL refuses a name
    // already taken, and only that error leads to another try.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = prefix + randomSuffix();
        fd = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return errorText(errno);
    }
    if (fd < 0)
        return QStringLiteral("no free temporary name beside it");
    const Descriptor file(fd);
    // Held until the descriptor closes: a sweep at another start leaves a
    // locked temporary alone.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }

    // Captures the name by reference, so it also removes a file that is linked later on. While the
    // name is empty there is nothing to unlink: the unnamed file goes when its descriptor closes.
    auto abandon = [&](int error) {
        if (!temporary.isEmpty())
            ::unlink(QFile::encodeName(temporary).constData());
        return errorText(error);
    };
    if (const int error = writeAll(fd, bytes))
        return abandon(error);
    // The content must reach the disk before the rename, or a crash could leave the target's name
    // on an incomplete file.
    if (::fsync(fd) != 0)
        return abandon(errno);

    if (unnamed) {
        // The /proc entry is a link to the open file, and AT_SYMLINK_FOLLOW makes linkat() name
        // that file instead of the entry. linkat() never replaces an existing name, so EEXIST just
        // means trying another suffix.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        for (int attempt = 0; temporary.isEmpty() && attempt < 100; ++attempt) {
            const QString candidate = prefix + randomSuffix();
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(candidate).constData(), AT_SYMLINK_FOLLOW) == 0)
                temporary = candidate;
            else if (errno != EEXIST)
                break;
        }
        // Without /proc an unnamed file cannot be given a name: write a named one.
        if (temporary.isEmpty()) {
            // Recurses at most once, as the second call skips the unnamed open.
            PrivateWriteOptions named = options;
            named.namedTemporary = true;
            return writePrivate(path, bytes, named);
        }
    }

    // At this point the temporary is complete, synced and locked, and the target still has its old
    // content.
    if (options.onTemporaryNamed)
        options.onTemporaryNamed(fd, temporary);
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
        return abandon(errno);
    // The move itself reaches the disk with the folder.
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here isn't returned, because the rename has already put the new content in place.
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return {};
}

int AtomicFile::sweepStaleTemporaries(const QString& path, int olderThanSeconds)
{
    const QString target = finalTarget(path);
    const QFileInfo info(target);
    const QString prefix = info.fileName() + QStringLiteral(".saving-");
    const QDir folder = info.absoluteDir();
    const QStringList names = folder.entryList({prefix + QStringLiteral("*")},
                                               QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    int removed = 0;
    for (const QString& name : names) {
        // For "defaults.json" the prefix has 21 characters, so only names of exactly 27 go on.
        if (name.size() != prefix.size() + suffixLength)
            continue;
        const QByteArray full = QFile::encodeName(folder.filePath(name));
        // O_NONBLOCK keeps a FIFO of this name from stalling the open, and O_NOFOLLOW makes a
        // symbolic link fail it.
        const int fd = ::open(full.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const Descriptor file(fd);
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::geteuid())
            continue;
        // The limit itself still counts as fresh: with 60, a file 60 seconds old stays and one of
        // 61 goes on to the lock test.
        if (std::time(nullptr) - held.st_mtim.tv_sec <= olderThanSeconds)
            continue;
        // A writer still at work holds the lock.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        // Only the file looked at, should the name have been reused meanwhile.
        struct stat named {};
        if (::lstat(full.constData(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino)
            continue;
        if (::unlink(full.constData()) == 0)
            ++removed;
    }
    return removed;
}
