#pragma once

#include "ShelfCatalog.h"

#include <QList>
#include <QString>

#include <atomic>
#include <limits>
#include <optional>

// Why a copy was not made.
enum class ShelfStageFailure {
    NotAFile,   // a pipe, device or socket, at the top or inside a folder
    TooLarge,   // more than the allowed bytes
    NoSpace,    // more than the disk holding the folder has free
    Failed,     // the copy failed or was stopped
};
struct ShelfStageOptions {
    qint64 maximumBytes = std::numeric_limits<qint64>::max();
    // Checked between blocks, so a long copy ends soon at quit.
    const std::atomic<bool>* stop = nullptr;
};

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
    using StageFailure = ShelfStageFailure;
    using StageOptions = ShelfStageOptions;
    // Copies source (a folder with its contents) into the folder under a new
    // name; the copy's path, or nothing with the reason. What it would copy
    // is surveyed first: nothing is written for an item that is too large,
    // does not fit the disk or holds something that is not a file. A failed
    // or stopped copy leaves nothing behind.
    std::optional<QString> stage(const QString& source, const QString& suggestedName, QString* error = nullptr,
                                 const StageOptions& options = {}, StageFailure* failure = nullptr) const;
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
