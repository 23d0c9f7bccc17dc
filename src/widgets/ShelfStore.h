#pragma once

#include "SharedInstance.h"
#include "ShelfCatalog.h"
#include "ShelfManagedCopies.h"

#include <QHash>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class Defaults;
class FileBookmarks;
class SerialQueue;

// The file shelf: a short list of files and folders kept across restarts as
// bookmarks under "utility.shelf.v1", newest first, within the catalog's
// limits. Checking an item, recording and resolving bookmarks and copying
// files run on one worker thread, in call order, so a stalled network mount
// never freezes the dock; the GUI thread only applies their results.
class ShelfStore : public QObject, public SharedInstance<ShelfStore> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shelf store is made by the application.")
    Q_PROPERTY(int count READ count NOTIFY itemsChanged)
    Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)
    Q_PROPERTY(bool messageIsFailure READ messageIsFailure NOTIFY messageChanged)
    Q_PROPERTY(bool isDropTargeted READ isDropTargeted WRITE setDropTargeted NOTIFY isDropTargetedChanged)
public:
    static inline const QString defaultPersistenceKey = QStringLiteral("utility.shelf.v1");

    enum class AddFailure { NotAFileURL, Missing, Unreadable, TooLarge, TotalTooLarge, Bookmark };
    static QString describe(AddFailure failure);
    // A file: URL naming this machine (no host, or localhost).
    static bool isLocalFileUrl(const QUrl& url);
    // Its path on this machine ("file://localhost/a" is /a).
    static QString localPath(const QUrl& url);

    static inline const QString alreadyOnShelfText = QStringLiteral("Already on Shelf — moved to the front.");
    static inline const QString removedText = QStringLiteral("Removed from Shelf.");
    static inline const QString movedOrDeletedText =
        QStringLiteral("That file moved or was deleted. Remove it, then add it again.");
    static inline const QString noAccessText =
        QStringLiteral("Zorvane no longer has access to that item. Add it again to restore access.");

    struct Services {
        Defaults& defaults;
        Clock& clock;
        FileBookmarks& bookmarks;
        QString copiesFolder;  // ShelfManagedCopies::folderIn(the data folder)
        QString persistenceKey = defaultPersistenceKey;
        ShelfLimitPolicy policy = {};
    };

    // Loads the stored list and starts resolving it; the orphaned copies are
    // swept once, unless anything stored could not be read.
    explicit ShelfStore(Services services, QObject* parent = nullptr);
    ~ShelfStore() override;

    const QList<ShelfItem>& items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    std::optional<QUuid> selectedID() const { return m_selectedID; }
    std::optional<QString> message() const { return m_message; }
    QString messageText() const { return m_message.value_or(QString()); }
    bool messageIsFailure() const { return m_message && m_messageIsFailure; }
    bool isDropTargeted() const { return m_dropTargeted; }
    void setDropTargeted(bool targeted);
    const ShelfCatalog& catalog() const { return m_catalog; }
    const ShelfLimitPolicy& policy() const { return m_catalog.policy(); }
    ShelfManagedCopies copies() const { return m_copies; }

    // Adds items in place, in the given order; one message sums them up.
    void add(const QList<QUrl>& urls);
    // Adds a copy already placed in the shelf's folder; on any failure, or a
    // rejection, the copy is deleted.
    void addManagedCopy(const QString& path);
    // Adds one dropped file: a file inside temporaryFolder is a temporary
    // copy, staged into the shelf's folder before anything else happens to
    // it; any other file is added in place. A dropped item over the size
    // limit or holding a pipe, device or socket is refused with its message
    // before anything is copied; other staging failures (no room on the
    // disk, a failed copy) are silent.
    void addDropped(const QUrl& url, const QString& temporaryFolder);
    void remove(const QUuid& id);
    // The path to act on from the last resolution, or nothing after setting
    // the message saying why.
    std::optional<QUrl> accessibleURL(const QUuid& id);
    void setMessage(const std::optional<QString>& message, bool failure);

    // True when no worker result is still to be applied.
    bool isSettled() const { return m_pending == 0; }

signals:
    void itemsChanged();
    void selectedIDChanged();
    void messageChanged();
    void isDropTargetedChanged();
    // Every queued check, copy and resolution has been applied.
    void settled();

private:
    struct Check;
    struct Resolution;
    void applyAdds(const QList<Check>& checks);
    void applyResolution(const Resolution& resolution);
    QByteArray encoded() const;
    void persist();
    void changed();
    void resolveAgain(bool persistChanges);
    void publish(QList<ShelfItem> items);
    void fixSelection();
    void removeCopyLater(const QString& path);
    void finishImport(int added, int duplicates, std::optional<AddFailure> lastFailure);
    void finishJob();
    template <class T>
    void post(std::function<T()> job, std::function<void(T)> done);

    Defaults& m_defaults;
    Clock& m_clock;
    FileBookmarks& m_bookmarks;
    ShelfManagedCopies m_copies;
    QString m_key;
    ShelfCatalog m_catalog;
    QList<ShelfItem> m_items;
    // The last known availability of each entry, kept between resolutions.
    QHash<QUuid, ShelfItem> m_known;
    std::optional<QUuid> m_selectedID;
    std::optional<QString> m_message;
    bool m_messageIsFailure = false;
    bool m_dropTargeted = false;
    int m_pending = 0;
    quint64 m_generation = 0;
    // Stored entries that could not be read, written back after the others.
    QJsonArray m_unreadableItems;
    // Set as the store goes, so a copy under way stops rather than hold up quitting.
    std::shared_ptr<std::atomic<bool>> m_stopping = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<SerialQueue> m_worker;  // last: stops before the rest goes
};
