#include "ShelfManagedCopies.h"

#include "AppPaths.h"
#include "StrictJson.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <cstring>

namespace {
bool removeItem(const QString& path)
{
    const QFileInfo info(path);
    // A link is removed itself; its target is never followed.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

// Copies a file, a link (as a link) or a folder with its contents.
bool copyItem(const QString& source, const QString& destination, QString* error)
{
    const QFileInfo info(source);
    if (info.isSymLink()) {
        if (QFile::link(info.symLinkTarget(), destination))
            return true;
    } else if (info.isDir()) {
        if (!QDir().mkdir(destination)) {
            *error = QStringLiteral("cannot create %1").arg(destination);
            return false;
        }
        const QDir dir(source);
        const auto entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            if (!copyItem(dir.filePath(entry), destination + u'/' + entry, error))
                return false;
        }
        return true;
    } else if (!info.isFile()) {
        // A pipe or a device would never finish copying.
        *error = QStringLiteral("%1 is not a regular file").arg(source);
        return false;
    } else {
        QFile file(source);
        if (file.copy(destination))
            return true;
        *error = file.errorString();
        return false;
    }
    *error = QStringLiteral("cannot copy %1").arg(source);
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
    clean.replace(u'/', u'-').replace(u':', u'-');
    const QString prefix = identifier + u'-';
    const qsizetype room = maximumNameBytes - prefix.toUtf8().size();
    if (clean.toUtf8().size() <= room)
        return prefix + clean;
    // Keep a short extension, so the cut copy still opens with its application.
    const qsizetype dot = clean.lastIndexOf(u'.');
    const QString extension = dot > 0 ? clean.mid(dot) : QString();
    if (!extension.isEmpty() && extension.toUtf8().size() <= 16)
        return prefix + cutToBytes(clean.left(dot), room - extension.toUtf8().size()) + extension;
    return prefix + cutToBytes(clean, room);
}

std::optional<QString> ShelfManagedCopies::stage(const QString& source, const QString& suggestedName,
                                                 QString* error) const
{
    QString reason;
    const auto folder = directory(&reason);
    if (folder) {
        QString name = suggestedName.isEmpty() ? QFileInfo(source).fileName() : suggestedName;
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            name = QStringLiteral("Item");
        const QString destination =
            *folder + u'/' + copyName(StrictJson::uuidText(QUuid::createUuid()), name);
        if (copyItem(source, destination, &reason))
            return destination;
        // A half-made copy would hold disk space that no entry owns.
        removeIfOwned(destination);
    }
    if (error)
        *error = reason;
    return std::nullopt;
}

std::optional<QString> ShelfManagedCopies::ownedPath(const QString& path) const
{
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
    const auto folder = directory();
    if (!folder)
        return;
    QSet<QString> referenced;
    for (const ShelfStoredItem& entry : entries) {
        if (!entry.ownsManagedCopy)
            continue;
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
