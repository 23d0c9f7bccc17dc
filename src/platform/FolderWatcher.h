#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

class QSocketNotifier;

// Tells when anything inside a set of folders changes: a file created,
// removed, renamed, or written in place. QFileSystemWatcher on a folder
// misses the last, which is how many editors save (nano, vim with
// backupcopy=yes). One inotify watch per folder, none per file.
class FolderWatcher : public QObject {
    Q_OBJECT
public:
    explicit FolderWatcher(QObject* parent = nullptr);
    ~FolderWatcher() override;

    // Watches exactly these folders from now on; ones that cannot be watched
    // (gone, unreadable, no watches left) are skipped.
    void setFolders(const QStringList& folders);
    QStringList folders() const { return m_folders.values(); }

signals:
    void changed(const QString& folder);

private:
    void readEvents();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QHash<int, QString> m_folders; // by watch descriptor
};
