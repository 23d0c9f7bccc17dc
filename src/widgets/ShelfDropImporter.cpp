/*
 * Reduces a drop's URI list to local files and passes them one by one to the store.
 */
#include "ShelfDropImporter.h"

#include "ShelfStore.h"

QList<QUrl> ShelfDropImporter::parseUriList(const QByteArray& list)
{
    QList<QUrl> urls;
    for (const QByteArray& line : list.split('\n')) {
        // Trimming also removes the carriage return of CRLF line ends.
        const QByteArray entry = line.trimmed();
        if (entry.isEmpty() || entry.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(entry, QUrl::StrictMode);
        if (url.isValid())
            urls.append(url);
    }
    return urls;
}

bool ShelfDropImporter::importUrls(const QList<QUrl>& urls, ShelfStore& store, const QString& temporaryFolder)
{
    store.setDropTargeted(false);
    QList<QUrl> files;
    for (const QUrl& url : urls) {
        if (ShelfStore::isLocalFileUrl(url))
            files.append(url);
    }
    if (files.isEmpty())
        return false;
    // The cut comes after the filter, so web links use up no places: with a limit of 12, 20 files
    // give 12 calls.
    for (const QUrl& file : files.first(std::min<qsizetype>(files.size(), store.policy().maximumItemCount)))
        store.addDropped(file, temporaryFolder);
    return true;
}
