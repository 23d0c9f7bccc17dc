#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

// Shows files to the user through the desktop. Nothing here waits: each call
// returns at once and a failure falls back or goes unreported.
class FilePresenter {
public:
    virtual ~FilePresenter() = default;
    // Opens the file manager with the file selected.
    virtual void reveal(const QString& path) = 0;
    virtual void openFolder(const QString& path) = 0;
    // Opens the item with its default application.
    virtual void open(const QString& path) = 0;
    // Shows a quick preview of the item.
    virtual void preview(const QString& path) = 0;
};

// Reveals through the file manager's org.freedesktop.FileManager1.ShowItems
// and previews through org.gnome.NautilusPreviewer where one answers; when
// none does, or the call times out, the file's folder (or the file itself)
// is opened instead. Paths leave as encoded file URLs, never through a shell.
class LinuxFilePresenter : public FilePresenter {
public:
    static constexpr int defaultTimeoutMs = 10000;

    explicit LinuxFilePresenter(QDBusConnection bus = QDBusConnection::sessionBus(),
                                int timeoutMs = defaultTimeoutMs);

    void reveal(const QString& path) override;
    void openFolder(const QString& path) override;
    void open(const QString& path) override;
    void preview(const QString& path) override;

private:
    QDBusConnection m_bus;
    int m_timeoutMs;
};

// Remembers what it was asked to show.
class MemoryFilePresenter : public FilePresenter {
public:
    void reveal(const QString& path) override { revealed << path; }
    void openFolder(const QString& path) override { opened << path; }
    void open(const QString& path) override { openedItems << path; }
    void preview(const QString& path) override { previewed << path; }
    QStringList revealed;
    QStringList opened;
    QStringList openedItems;
    QStringList previewed;
};
