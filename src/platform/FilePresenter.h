#pragma once

#include <QString>
#include <QStringList>

// Shows files to the user in the desktop's file manager.
class FilePresenter {
public:
    virtual ~FilePresenter() = default;
    // Opens the file manager with the file selected; never waits for it.
    virtual void reveal(const QString& path) = 0;
    virtual void openFolder(const QString& path) = 0;
};

// The file manager's org.freedesktop.FileManager1.ShowItems on the session
// bus; when no file manager answers, the file's folder is opened instead.
class LinuxFilePresenter : public FilePresenter {
public:
    void reveal(const QString& path) override;
    void openFolder(const QString& path) override;
};

// Remembers what it was asked to show.
class MemoryFilePresenter : public FilePresenter {
public:
    void reveal(const QString& path) override { revealed << path; }
    void openFolder(const QString& path) override { opened << path; }
    QStringList revealed;
    QStringList opened;
};
