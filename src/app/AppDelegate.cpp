/*
 * Runs the launch and quit steps: the launch is logged before the updater starts, and the gallery
 * is requested by a delayed signal instead of being opened here.
 */
#include "AppDelegate.h"

#include "AppLog.h"
#include "AppModel.h"
#include "AppNotifications.h"
#include "Clock.h"
#include "Defaults.h"
#include "UpdateManager.h"

AppDelegate::AppDelegate(Defaults& defaults, Clock& clock, AppLog& log, UpdateManager& updates,
                         AppNotifications& notifications, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_log(log)
    , m_updates(updates)
    , m_notifications(notifications)
{
}

void AppDelegate::applicationDidFinishLaunching()
{
    m_log.lifecycle.notice(AppLogMessage::applicationLaunched);
    m_updates.start();
    // A value that was never stored counts as not completed, so a first start reaches the gallery
    // request.
    if (m_defaults.boolValue(onboardingCompletedKey).value_or(false))
        return;
    m_clock.singleShot(firstRunGalleryDelayMs, this, [this] { emit m_notifications.openGallery(); });
}

void AppDelegate::applicationWillTerminate()
{
    m_log.lifecycle.notice(AppLogMessage::applicationTerminating);
    if (m_model)
        m_model->quitCleanup();
}
