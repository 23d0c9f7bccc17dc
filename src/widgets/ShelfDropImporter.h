#pragma once

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>
#include <QUrl>

class ShelfStore;

// Turns a drop on the shelf card into store adds, one call per file, in the
// order the list gives. Only local file URLs count, at most the policy's
// item count of them; everything else in the drop is ignored.
class ShelfDropImporter {
public:
    // The addresses of a text/uri-list: one per line; blank lines and the
    // list's comment lines ("#") are skipped.
    static QList<QUrl> parseUriList(const QByteArray& list);
    // Always clears the store's drop highlight; true when the drop held a
    // local file. The files arrive in the store later.
    static bool importUrls(const QList<QUrl>& urls, ShelfStore& store,
                           const QString& temporaryFolder = QDir::tempPath());
    static bool importUriList(const QByteArray& list, ShelfStore& store,
                              const QString& temporaryFolder = QDir::tempPath())
    {
        return importUrls(parseUriList(list), store, temporaryFolder);
    }
};
