#pragma once

#include <QObject>
#include <QStringList>

// The application's software updater: created without starting, started once,
// a user-initiated check, and two observable flags. The change signals may be
// emitted on any thread; listeners read the flags again on their own thread.
class Updater : public QObject {
    Q_OBJECT
public:
    explicit Updater(QObject* parent = nullptr) : QObject(parent) {}
    ~Updater() override = default;

    // False when no updater serves this installation at all, so the update
    // controls stay off and disabled rather than waiting for a state change.
    virtual bool isAvailable() const { return true; }
    virtual void startUpdater() = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual void checkForUpdates() = 0;

signals:
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();
};

// Installed from the distribution's packages, the application is updated by
// the package manager: checking is unavailable, and nothing is ever fetched,
// downloaded or run. Automatic checks stay off whatever is asked.
class PackageManagerUpdater : public Updater {
    Q_OBJECT
public:
    explicit PackageManagerUpdater(QObject* parent = nullptr) : Updater(parent) {}

    bool isAvailable() const override { return false; }
    void startUpdater() override { m_started = true; }
    bool canCheckForUpdates() const override { return false; }
    bool automaticallyChecksForUpdates() const override { return false; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    void checkForUpdates() override {}

    bool isStarted() const { return m_started; }

private:
    bool m_started = false;
};

// An updater whose flags a test sets; it records what was asked of it.
class MemoryUpdater : public Updater {
    Q_OBJECT
public:
    explicit MemoryUpdater(QObject* parent = nullptr) : Updater(parent) {}

    void startUpdater() override;
    bool canCheckForUpdates() const override { return m_canCheck; }
    bool automaticallyChecksForUpdates() const override { return m_automatic; }
    void setAutomaticallyChecksForUpdates(bool on) override;
    void checkForUpdates() override;

    // Changes a flag as the framework would, announcing it.
    void setCanCheckForUpdates(bool on);
    // While set, the flags only change when the updater has been started, and
    // checks are counted only after a start: what an unstarted updater allows.
    void setRequiresStart(bool on) { m_requiresStart = on; }
    // Starting makes checks possible, as a started updater reports.
    void setCanCheckWhenStarted(bool on) { m_canCheckWhenStarted = on; }

    int startCount() const { return m_startCount; }
    int checkCount() const { return m_checkCount; }
    QStringList calls() const { return m_calls; }

private:
    bool m_canCheck = false;
    bool m_automatic = false;
    bool m_requiresStart = false;
    bool m_canCheckWhenStarted = false;
    int m_startCount = 0;
    int m_checkCount = 0;
    QStringList m_calls;
};
