#include "AppNotifications.h"

#include <QJSEngine>

AppNotifications& AppNotifications::shared()
{
    static AppNotifications instance(nullptr);
    return instance;
}

AppNotifications* AppNotifications::create(QQmlEngine*, QJSEngine*)
{
    // The engine must not delete the application's instance.
    QJSEngine::setObjectOwnership(&shared(), QJSEngine::CppOwnership);
    return &shared();
}
