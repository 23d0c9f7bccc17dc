/*
 * Builds and restarts a ShelfStore for tests and waits for its background work. A test first sets
 * the policy, data folder, bookmark kind or stored value it wants and then calls start(), which
 * hands them to the store. Calling start() again acts as a restart over the same settings and
 * files.
 */
#pragma once

#include "Clock.h"
#include "Defaults.h"
#include "FileBookmarks.h"
#include "ShelfFixtures.h"
#include "ShelfStore.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A shelf over in-memory settings and the manual clock, with its files and
// its data folder in a temporary folder of its own.
struct ShelfStoreFixture {
    QTemporaryDir dir;
    MemoryDefaults defaults;
    ManualClock clock;
    LinuxFileBookmarks linuxBookmarks;
    MemoryFileBookmarks memoryBookmarks;
    bool useMemoryBookmarks = false;
    ShelfLimitPolicy policy;
    // Uses dir, so it must stay declared after it.
    QString dataDir = dir.filePath("data/Zorvane");
    // Declared last, so it is destroyed before everything it was given.
    std::unique_ptr<ShelfStore> store;

    QString file(const QString& name, qint64 size = 5)
    {
        const QString path = dir.filePath("files/" + name);
        ShelfFixtures::makeFile(path, size);
        return path;
    }
    QString copiesFolder() const { return ShelfManagedCopies::folderIn(dataDir); }
    QString copy(const QString& name)
    {
        const QString path = copiesFolder() + "/" + name;
        ShelfFixtures::makeFile(path);
        return path;
    }
    QByteArray stored() const { return defaults.dataValue(ShelfStore::defaultPersistenceKey).value_or(QByteArray()); }

    ShelfStore& start()
    {
        // The old store goes before the new one reads the same settings; references to it end
        // here.
        store.reset();
        FileBookmarks& bookmarks = useMemoryBookmarks ? static_cast<FileBookmarks&>(memoryBookmarks) : linuxBookmarks;
        store = std::make_unique<ShelfStore>(
            ShelfStore::Services{defaults, clock, bookmarks, copiesFolder(), ShelfStore::defaultPersistenceKey, policy});
        settle();
        return *store;
    }
    // Waits until the worker's results have all been applied.
    void settle() { QTRY_VERIFY_WITH_TIMEOUT(store->isSettled(), 30000); }

    void addAndSettle(const QStringList& paths)
    {
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        // Each batch gets a later time than the one before.
        clock.advance(1000);
        store->add(urls);
        settle();
    }
    QStringList names() const
    {
        QStringList list;
        for (const ShelfItem& item : store->items())
            list << item.stored.displayName;
        return list;
    }
};
