/*
 * Turns a path into a record that can be stored, and later tells whether the same item still lies
 * there. On Linux create() takes the device and inode from stat() and encode() writes them with
 * the path as compact JSON; resolve() reads that back through decode() and compares it with a
 * fresh stat(). An item that moved is not searched for: the answer carries the recorded path. The
 * memory version keeps only the path and fails for the paths it was told to.
 */
#include "FileBookmarks.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {
const QString kPath = QStringLiteral("path");
const QString kDevice = QStringLiteral("device");
const QString kInode = QStringLiteral("inode");
const QByteArray kMemoryPrefix = QByteArrayLiteral("memory:");

// Decimal text, since JSON numbers lose 64-bit inodes past 2^53.
std::optional<quint64> decimal(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    // The largest 64-bit number, 18446744073709551615, has 20 digits; a larger one of that length
    // is caught by `ok` below.
    if (text.isEmpty() || text.size() > 20)
        return std::nullopt;
    // toULongLong() alone would also take a plus sign or surrounding spaces.
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const quint64 number = text.toULongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}
} // namespace

QByteArray LinuxFileBookmarks::encode(const Record& record)
{
    const QJsonObject json{{kPath, record.path},
                           {kDevice, QString::number(record.device)},
                           {kInode, QString::number(record.inode)}};
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

std::optional<LinuxFileBookmarks::Record> LinuxFileBookmarks::decode(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject json = document.object();
    const QJsonValue path = json.value(kPath);
    const auto device = decimal(json.value(kDevice));
    const auto inode = decimal(json.value(kInode));
    if (!path.isString() || !device || !inode)
        return std::nullopt;
    // stat() would read the path only up to a null character. "/a/../b" and "/a/" are refused as
    // unclean.
    const QString text = path.toString();
    // Only a clean absolute path: a record is never resolved against the
    // working folder.
    if (!text.startsWith(u'/') || QDir::cleanPath(text) != text || text.contains(QChar(0)))
        return std::nullopt;
    return Record{text, *device, *inode};
}

std::optional<QByteArray> LinuxFileBookmarks::create(const QString& path, QString* error) const
{
    struct stat st;
    // A relative path never reaches stat(), so errno is read only after stat() has failed. stat()
    // follows links, so the target's numbers are recorded.
    if (!QDir::isAbsolutePath(path) || ::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (error)
            *error = QDir::isAbsolutePath(path) ? QString::fromLocal8Bit(std::strerror(errno))
                                                : QStringLiteral("not an absolute path");
        return std::nullopt;
    }
    // Cleaned because decode() refuses other paths: "/a//b" is stored as "/a/b".
    return encode({QDir::cleanPath(path), quint64(st.st_dev), quint64(st.st_ino)});
}

std::optional<BookmarkResolution> LinuxFileBookmarks::resolve(const QByteArray& data) const
{
    const auto record = decode(data);
    if (!record)
        return std::nullopt;
    struct stat st;
    if (::stat(QFile::encodeName(record->path).constData(), &st) != 0) {
        // Gone is an answer; anything else (a folder that cannot be searched,
        // a loop of links, an I/O error) leaves the place unreachable.
        if (errno == ENOENT || errno == ENOTDIR)
            return BookmarkResolution{record->path, false};
        return std::nullopt;
    }
    // Both are compared, since an inode number is unique only within its device.
    const bool same = quint64(st.st_dev) == record->device && quint64(st.st_ino) == record->inode;
    return BookmarkResolution{record->path, !same};
}

std::optional<QByteArray> MemoryFileBookmarks::create(const QString& path, QString* error) const
{
    // failCreating() may change the set from another thread while this reads it.
    QMutexLocker lock(&m_mutex);
    if (m_failCreate.contains(path)) {
        if (error)
            *error = QStringLiteral("recording refused");
        return std::nullopt;
    }
    return kMemoryPrefix + path.toUtf8();
}

std::optional<BookmarkResolution> MemoryFileBookmarks::resolve(const QByteArray& record) const
{
    QMutexLocker lock(&m_mutex);
    if (!record.startsWith(kMemoryPrefix))
        return std::nullopt;
    const QString path = QString::fromUtf8(record.mid(kMemoryPrefix.size()));
    // Checked at each call, so failResolving() also affects records made earlier.
    if (m_failResolve.contains(path))
        return std::nullopt;
    return BookmarkResolution{path, false};
}

void MemoryFileBookmarks::failCreating(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_failCreate.insert(path);
}

void MemoryFileBookmarks::failResolving(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_failResolve.insert(path);
}

