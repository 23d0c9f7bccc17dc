#pragma once

#include "AppPaths.h"

#include <QObject>
#include <QString>

#include <optional>

class QLocalServer;
class QLocalSocket;

// Holds "instance.lock" open with an exclusive advisory lock. The kernel drops
// the lock when the descriptor closes, so a crash never leaves a stale lock.
class AppInstanceLease {
public:
    enum class Result { Held, HeldElsewhere, Failed };

    AppInstanceLease() = default;
    AppInstanceLease(const AppInstanceLease&) = delete;
    AppInstanceLease& operator=(const AppInstanceLease&) = delete;
    ~AppInstanceLease() { release(); }

    // Held at once when this lease already holds a lock. On Failed, *error
    // is the errno that stopped it. A symbolic link in place of the file is
    // refused (ELOOP), so the lock cannot be pointed at another file.
    Result acquire(const QString& path, int* error = nullptr);
    void release();
    bool isHeld() const { return m_descriptor >= 0; }

private:
    int m_descriptor = -1;
};

// One running copy per user. The first copy holds the lock and listens on a
// local socket in the runtime folder; a later copy finds the lock taken, asks
// the running copy to come forward through that socket, and ends with status
// 0. A lock that cannot be used at all ends the start with status 1. Where the
// socket's path would be too long for a socket address, the lock alone keeps
// the copy single and a second start just ends.
// Claim after the application object exists (the socket needs its event
// loop) and before any window or model is created.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Acquired, AnotherInstanceRunning, Failed };

    struct Claim {
        Outcome outcome = Outcome::Failed;
        QString message;  // the failure's log line; empty otherwise
        // None when this process goes on; else the status to end with.
        std::optional<int> exitStatus() const;
    };

    explicit SingleInstance(const AppPaths& paths, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Decides without ending the process. A repeated call after a successful
    // claim returns Acquired without touching the file.
    Claim claim();

    // For main(): claims, writes a failure's message to standard error, and
    // returns the status to end with when this copy must not go on.
    std::optional<int> claimOrActivateExisting();

    QString lockFilePath() const;
    QString socketPath() const;
    bool isClaimed() const { return m_claimed; }

    static QString failureMessage(const QString& reason);
    // Whether a Unix socket address can hold this path (107 bytes on Linux).
    static bool socketPathFits(const QString& path);
    // Written to standard error when the runtime folder's path is too long
    // for the socket: the lock still holds, only activation is unavailable.
    QString activationUnavailableMessage() const;

signals:
    // Another start asked this copy to come forward.
    void activationRequested();

private:
    bool askRunningCopyToActivate() const;
    void listen();
    void serve(QLocalSocket* socket);

    QString m_dataDir;
    QString m_runtimeDir;
    AppInstanceLease m_lease;
    QLocalServer* m_server = nullptr;
    bool m_claimed = false;
};
