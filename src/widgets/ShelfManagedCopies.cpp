/*
 * Copies items into a private folder and deletes what lies directly in it. Staging surveys the
 * source for size and special files, checks the free space and then copies, holding the byte limit
 * a second time because the source can change in between. Each copy's name begins with a new UUID,
 * so copies of the same file do not collide. Deletion goes through ownedPath or the folder's own
 * listing, and the shelf's entries decide which copies are still wanted.
 */
#include "ShelfManagedCopies.h"

#include "AppPaths.h"
#include "RegularFile.h"
#include "StrictJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {
bool removeItem(const QString& path)
{
    const QFileInfo info(path);
    // A link is removed itself; its target is never followed.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

// What a copy would write, found without following links, as the copy goes.
struct Survey {
    qint64 bytes = 0;
    QString notAFile;  // the first pipe, device or socket met
    QString error;
};

// Stops early once the answer is known: a special file, or past the limit.
bool survey(const QString& path, qint64 limit, Survey& found)
{
    // A false result has three meanings, told apart by found: error is set, notAFile is set, or
    // neither is, which means the limit was passed.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        found.error = QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // A link adds no bytes, because the copy recreates the link and not its target.
    if (S_ISLNK(st.st_mode))
        return true;
    if (S_ISREG(st.st_mode)) {
        // The sum runs across the whole recursion: with a limit of 100, files of 60 and 50 bytes
        // reach 110 and end the walk at the second.
        found.bytes += st.st_size;
        return found.bytes <= limit;
    }
    if (!S_ISDIR(st.st_mode)) {
        found.notAFile = path;
        return false;
    }
    const QDir dir(path);
    // Hidden and System bring in dot files, pipes and broken links, which a plain listing would
    // leave out.
    const auto entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return std::all_of(entries.cbegin(), entries.cend(),
                       [&](const QString& entry) { return survey(dir.filePath(entry), limit, found); });
}

class Descriptor {
public:
    // Takes over the descriptor; a negative one is allowed and is not closed. Copying is disabled
    // because two owners would close the same number twice.
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// One job is passed by reference through a whole folder tree, so the budget covers all its files
// together. A null stop means that the copy cannot be interrupted.
struct CopyJob {
    qint64 budget;  // bytes the copy may still write
    const std::atomic<bool>* stop;
    QString error;
};

bool copyFile(const QString& source, const QString& destination, CopyJob& job)
{
    // Reads errno, so it must run straight after the system call that failed.
    const auto failed = [&job](const QString& what) {
        job.error = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    // The survey saw a file, but a pipe put in its place since then would
    // hold an ordinary open until a writer came. The budget is held while
    // copying, as the file may still grow.
    const RegularFile::Opened in = RegularFile::open(source, std::numeric_limits<qint64>::max());
    if (!in.ok()) {
        job.error = QStringLiteral("%1: %2").arg(source, in.reason());
        return false;
    }
    struct stat st {};
    // Asks the open handle, not the path, so the mode belongs to the very file being read.
    if (::fstat(in.handle.fd(), &st) != 0)
        return failed(source);
    // O_EXCL refuses a name that already exists, even as a link. Mode 0600 keeps the content
    // private until the source's mode is applied at the end.
    const Descriptor out(::open(QFile::encodeName(destination).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return failed(destination);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        // Looked at before each block of at most 1 MiB, so a large file can be given up midway.
        if (job.stop && job.stop->load()) {
            job.error = QStringLiteral("stopped");
            return false;
        }
        const ssize_t got = ::read(in.handle.fd(), buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failed(source);
        if (got == 0)
            break;
        // The file grew past what was allowed while it was copied.
        if ((job.budget -= got) < 0) {
            // The block is charged before it is written. With a budget of 1,500,000, a first block
            // of 1,048,576 leaves 451,424, and a second full block ends the copy unwritten.
            job.error = QStringLiteral("%1 grew past the limit").arg(source);
            return false;
        }
        // A write may take fewer bytes than offered; the loop goes on from where it stopped.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out.get(), buffer.constData() + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return failed(destination);
            done += put;
        }
    }
    // The mask keeps the ordinary permission bits and drops set-user-ID, set-group-ID and sticky.
    if (::fchmod(out.get(), st.st_mode & 0777) != 0)
        return failed(destination);
    return true;
}

// Copies a file, a link (as a link) or a folder with its contents.
bool copyItem(const QString& source, const QString& destination, CopyJob& job)
{
    const QFileInfo info(source);
    // Links are tested first because isDir follows them. The target is read as an absolute path,
    // so a relative link still points to the same place from its new folder.
    if (info.isSymLink()) {
        if (QFile::link(info.symLinkTarget(), destination))
            return true;
    } else if (info.isDir()) {
        if (!QDir().mkdir(destination)) {
            job.error = QStringLiteral("cannot create %1").arg(destination);
            return false;
        }
        const QDir dir(source);
        const auto entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // The first failure ends the walk and leaves a partial tree, which stage then removes.
        return std::all_of(entries.cbegin(), entries.cend(), [&](const QString& entry) {
            return copyItem(dir.filePath(entry), destination + u'/' + entry, job);
        });
    } else {
        return copyFile(source, destination, job);
    }
    // Reached when creating a link failed; the other branches return by themselves.
    job.error = QStringLiteral("cannot copy %1").arg(source);
    return false;
}

// The longest prefix of text in whole characters (grapheme clusters) whose
// UTF-8 form fits bytes.
QString cutToBytes(const QString& text, qsizetype bytes)
{
    if (text.toUtf8().size() <= bytes)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype fits = 0;
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        // Positions count UTF-16 units while the limit counts UTF-8 bytes: "aé" takes 3 bytes, so
        // a limit of 2 keeps "a". If not even the first character fits, the result is empty.
        if (text.left(at).toUtf8().size() > bytes)
            break;
        fits = at;
    }
    return text.left(fits);
}
} // namespace

std::optional<QString> ShelfManagedCopies::directory(QString* error) const
{
    if (const int failure = makePrivatePath(m_folder)) {
        if (error)
            *error = QStringLiteral("cannot create %1: %2").arg(m_folder, QString::fromLocal8Bit(std::strerror(failure)));
        return std::nullopt;
    }
    // ownedPath compares parents with this value as text, so it has to be canonical.
    const QString canonical = QFileInfo(m_folder).canonicalFilePath();
    if (canonical.isEmpty()) {
        if (error)
            *error = QStringLiteral("cannot reach %1").arg(m_folder);
        return std::nullopt;
    }
    return canonical;
}

QString ShelfManagedCopies::copyName(const QString& identifier, const QString& name)
{
    QString clean = name;
    // A slash left in the name would turn the copy's path into a subfolder.
    clean.replace(u'/', u'-').replace(u':', u'-');
    const QString prefix = identifier + u'-';
    const qsizetype room = maximumNameBytes - prefix.toUtf8().size();
    if (clean.toUtf8().size() <= room)
        return prefix + clean;
    // Keep a short extension, so the cut copy still opens with its application.
    const qsizetype dot = clean.lastIndexOf(u'.');
    // A dot in first place, as in ".profile", starts a hidden name and not an extension.
    const QString extension = dot > 0 ? clean.mid(dot) : QString();
    // With room for 100 bytes and ".pdf", the stem is cut to 96. A longer tail than 16 bytes is
    // cut like any other text.
    if (!extension.isEmpty() && extension.toUtf8().size() <= 16)
        return prefix + cutToBytes(clean.left(dot), room - extension.toUtf8().size()) + extension;
    return prefix + cutToBytes(clean, room);
}

std::optional<QString> ShelfManagedCopies::stage(const QString& source, const QString& suggestedName,
                                                 QString* error, const StageOptions& options,
                                                 StageFailure* failure) const
{
    const auto fail = [error, failure](StageFailure kind, const QString& reason) -> std::optional<QString> {
        if (error)
            *error = reason;
        if (failure)
            *failure = kind;
        return std::nullopt;
    };
    Survey found;
    // Surveying comes before directory(), so a refused source does not cause the folder to be
    // created.
    if (!survey(source, options.maximumBytes, found)) {
        if (!found.notAFile.isEmpty())
            return fail(StageFailure::NotAFile, QStringLiteral("%1 is not a regular file").arg(found.notAFile));
        if (found.error.isEmpty())
            return fail(StageFailure::TooLarge, QStringLiteral("%1 holds more than %2 bytes")
                                                    .arg(source).arg(options.maximumBytes));
        return fail(StageFailure::Failed, found.error);
    }
    QString reason;
    const auto folder = directory(&reason);
    if (!folder)
        return fail(StageFailure::Failed, reason);
    struct statvfs disk {};
    // If statvfs fails, the check is skipped and a full disk shows up as a write error. 1,000
    // available blocks of 4,096 bytes make 4,096,000 bytes free.
    if (::statvfs(QFile::encodeName(*folder).constData(), &disk) == 0
        && qint64(disk.f_bavail) * qint64(disk.f_frsize) < found.bytes)
        return fail(StageFailure::NoSpace, QStringLiteral("%1 bytes do not fit the %2 bytes free")
                                               .arg(found.bytes).arg(qint64(disk.f_bavail) * qint64(disk.f_frsize)));

    // fileName() is empty for a path that ends in a slash, which is one way to arrive at "Item".
    QString name = suggestedName.isEmpty() ? QFileInfo(source).fileName() : suggestedName;
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("Item");
    const QString destination = *folder + u'/' + copyName(StrictJson::uuidText(QUuid::createUuid()), name);
    // The budget is the full limit and not the surveyed size, so a source that grew a little in
    // the meantime still copies.
    CopyJob job{options.maximumBytes, options.stop, {}};
    if (copyItem(source, destination, job))
        return destination;
    // A half-made copy would hold disk space that no entry owns.
    removeIfOwned(destination);
    return fail(StageFailure::Failed, job.error);
}

std::optional<QString> ShelfManagedCopies::ownedPath(const QString& path) const
{
    // directory() creates the folder when it is missing, so even this lookup can write to the
    // disk.
    const auto folder = directory();
    if (!folder)
        return std::nullopt;
    const QString clean = QDir::cleanPath(path);
    const qsizetype slash = clean.lastIndexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    // The parent in its canonical form; the item itself is not followed, so a
    // link inside the folder is judged by where it lies.
    const QString name = clean.mid(slash + 1);
    const QString parent = shelfResolvedPath(slash == 0 ? QStringLiteral("/") : clean.left(slash));
    // The parent must be the folder itself: folder/a is owned, folder/a/b is not, and neither is
    // the folder.
    if (parent != *folder || name.isEmpty() || name == QLatin1String("..") || name == QLatin1String("."))
        return std::nullopt;
    return parent + u'/' + name;
}

void ShelfManagedCopies::removeIfOwned(const QString& path) const
{
    if (const auto owned = ownedPath(path))
        removeItem(*owned);
}

void ShelfManagedCopies::removeOrphans(const QList<ShelfStoredItem>& entries) const
{
    // A copy that has been staged but is not yet among entries counts as an orphan and is deleted,
    // so the list passed in must be complete.
    const auto folder = directory();
    if (!folder)
        return;
    QSet<QString> referenced;
    for (const ShelfStoredItem& entry : entries) {
        if (!entry.ownsManagedCopy)
            continue;
        // ownedPath returns the folder, a slash and the name, the same form as the paths built
        // below, so the set can compare plain text.
        if (const auto owned = ownedPath(entry.originalPath))
            referenced.insert(*owned);
    }
    const QDir dir(*folder);
    const auto names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString path = *folder + u'/' + name;
        if (!referenced.contains(path))
            removeItem(path);
    }
}
