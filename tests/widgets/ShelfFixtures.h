/*
 * Gives the shelf tests fixed times, ready-made entries and files of a chosen size, so that they
 * can compare exact values.
 */
#pragma once

#include "ShelfCatalog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QUuid>

namespace ShelfFixtures {

constexpr qint64 GiB = 1024LL * 1024 * 1024;

inline QDateTime at(int minutes)
{
    // A fixed start in UTC keeps the times equal in every time zone; at(14) is 09:14.
    return QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC).addSecs(qint64(minutes) * 60);
}

// An entry at path, added minutes after the fixture's start.
inline ShelfStoredItem entry(const QString& path, int minutes, qint64 size = 10, bool owned = false)
{
    ShelfStoredItem item;
    item.id = QUuid::createUuid();
    item.bookmarkData = "record:" + path.toUtf8();
    item.originalPath = path;
    item.displayName = path.section(u'/', -1);
    item.fileSize = size;
    item.addedAt = at(minutes);
    item.ownsManagedCopy = owned;
    return item;
}

// A file of size bytes that takes no disk space.
inline bool makeFile(const QString& path, qint64 size = 5)
{
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Up to 16 bytes are really written; larger sizes only set the length, which lets tests use
    // files of several GiB.
    if (size <= 16)
        return file.write(QByteArray(size, 'x')) == size;
    return file.resize(size);
}

inline QStringList paths(const QList<ShelfStoredItem>& items)
{
    QStringList list;
    for (const auto& item : items)
        list << item.originalPath;
    return list;
}

} // namespace ShelfFixtures
