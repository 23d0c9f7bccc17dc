#pragma once

#include "Updater.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The application's wrapper of its software updater: two mirrored flags, and
// the updater started once, by whichever caller needs it first.
class UpdateManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)
    Q_PROPERTY(bool available READ isAvailable CONSTANT)
public:
    // Creates the wrapper without starting the updater. The flags take the
    // updater's values on the next turn of the event loop.
    explicit UpdateManager(Updater& updater, QObject* parent = nullptr);

    // The application's instance over the platform's updater, created on
    // first use.
    static UpdateManager& shared();
    static UpdateManager* create(QQmlEngine*, QJSEngine*);

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    bool automaticallyChecksForUpdates() const { return m_automaticallyChecksForUpdates; }
    bool isStarted() const { return m_started; }
    bool isAvailable() const { return m_updater.isAvailable(); }

    // Starts the updater unless this wrapper started it already; then refreshes.
    Q_INVOKABLE void start();
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void setAutomaticallyChecksForUpdates(bool on);
    // Reads both flags from the updater now.
    Q_INVOKABLE void refresh();

signals:
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();

private:
    void readCanCheck();
    void readAutomaticChecks();

    Updater& m_updater;
    bool m_canCheckForUpdates = false;
    bool m_automaticallyChecksForUpdates = false;
    bool m_started = false;
};
