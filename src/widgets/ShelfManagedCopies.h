#pragma once

#include "ShelfCatalog.h"

#include <QList>
#include <QString>

#include <optional>

// The shelf's own folder of copies ("Shelf Imports" in the data folder): the
// copies of files that were dropped as temporary files, each named by a new
// identifier, "-" and the item's name. Every operation touches the disk, so
// the store runs them on its worker thread. Paths are compared in their
// canonical form on both sides, so a data folder reached through a symbolic
// link neither loses every copy at start nor keeps evicted ones.
class ShelfManagedCopies {
public:
    // Longest file name the common Linux file systems take, in bytes.
    static constexpr int maximumNameBytes = 255;

    explicit ShelfManagedCopies(QString folder) : m_folder(std::move(folder)) {}

    static QString folderIn(const QString& dataDir) { return dataDir + QStringLiteral("/Shelf Imports"); }
    QString folder() const { return m_folder; }

    // Creates the folder and its parents when missing; its canonical path, or
    // nothing with the reason.
    std::optional<QString> directory(QString* error = nullptr) const;
    // Copies source (a folder with its contents) into the folder under a new
    // name; the copy's path, or nothing with the reason. A failed copy leaves
    // nothing behind.
    std::optional<QString> stage(const QString& source, const QString& suggestedName, QString* error = nullptr) const;
    // Deletes the item at path when it lies inside the folder; never the
    // folder itself, nothing outside it. Errors are ignored.
    void removeIfOwned(const QString& path) const;
    // Deletes every item of the folder that no managed entry refers to.
    void removeOrphans(const QList<ShelfStoredItem>& entries) const;

    // The copy's file name: identifier, "-", and the cleaned name cut on a
    // character boundary, extension kept where it fits, to maximumNameBytes.
    static QString copyName(const QString& identifier, const QString& name);

private:
    std::optional<QString> ownedPath(const QString& path) const;

    QString m_folder;
};
