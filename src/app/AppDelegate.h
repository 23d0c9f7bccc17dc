#pragma once

#include <QObject>
#include <QString>

class AppLog;
class AppModel;
class AppNotifications;
class Clock;
class Defaults;
class UpdateManager;

// What happens when the application has launched and when it quits.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    static inline const QString onboardingCompletedKey = QStringLiteral("onboarding.v1.completed");
    // Gives the desktop time to settle after a log-in start.
    static constexpr int firstRunGalleryDelayMs = 600;

    AppDelegate(Defaults& defaults, Clock& clock, AppLog& log, UpdateManager& updates,
                AppNotifications& notifications, QObject* parent = nullptr);

    // Logs the launch, starts the updater and, until the tour has been
    // completed, asks for the gallery window shortly after.
    void applicationDidFinishLaunching();
    // Logs the quit and, once the gallery has handed it the model, runs the
    // model's quit clean-up (the model's own quit handling runs it too).
    void applicationWillTerminate();
    // Closing the gallery leaves the application running.
    static constexpr bool applicationShouldTerminateAfterLastWindowClosed() { return false; }

    AppModel* model() const { return m_model; }
    void setModel(AppModel* model) { m_model = model; }

private:
    Defaults& m_defaults;
    Clock& m_clock;
    AppLog& m_log;
    UpdateManager& m_updates;
    AppNotifications& m_notifications;
    AppModel* m_model = nullptr;
};
