#pragma once

#include <QString>

#include <mutex>
#include <optional>

// Starting the application when the user logs in.
class LoginItem {
public:
    // In the order the status values are numbered elsewhere.
    enum class Status { NotRegistered, Enabled, RequiresApproval, NotFound };

    virtual ~LoginItem() = default;

    // Both may touch the disk, so the app model calls them off the GUI
    // thread; implementations are safe to call from any one thread at a time.
    virtual Status status() const = 0;
    // False with a sentence in *error when the item could not be changed.
    virtual bool setRegistered(bool registered, QString* error) = 0;
};

// An XDG autostart entry, "zorvane.desktop" in the autostart folder. Its
// status is read back from the file, so an entry removed or switched off by
// the desktop's own settings reads as not registered. The desktop never asks
// for approval, so RequiresApproval does not occur.
class XdgLoginItem : public LoginItem {
public:
    XdgLoginItem(QString autostartFolder, QString executable);

    // $XDG_CONFIG_HOME/autostart.
    static QString defaultAutostartFolder();
    static inline const QString entryFileName = QStringLiteral("zorvane.desktop");

    QString entryPath() const;
    Status status() const override;
    bool setRegistered(bool registered, QString* error) override;

    // The entry's text for an executable.
    static QByteArray desktopEntry(const QString& executable);
    // An Exec value naming one program with no arguments: quoted when it holds
    // anything the launcher would split or expand, then escaped for the file.
    static QString execValue(const QString& executable);
    // Whether an entry's text starts the program (not Hidden, not switched off).
    static bool entryActive(const QByteArray& text);

private:
    QString m_folder;
    QString m_executable;
};

// Held in memory; tests set the outcome of the next change.
class MemoryLoginItem : public LoginItem {
public:
    Status status() const override;
    bool setRegistered(bool registered, QString* error) override;

    void setStatus(Status status);
    // The next change fails with this sentence (once).
    void failNextChange(const QString& error);
    // After a successful change, report this status instead of the requested one.
    void reportAfterChange(Status status);
    int changes() const;

private:
    mutable std::mutex m_mutex;
    Status m_status = Status::NotRegistered;
    QString m_failure;
    std::optional<Status> m_reportAfterChange;
    int m_changes = 0;
};
