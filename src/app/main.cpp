// The one place where the real platform implementations are wired together.

#include "AppLog.h"
#include "AppModel.h"
#include "AppNotifications.h"
#include "AppPaths.h"
#include "BundleInfo.h"
#include "Clock.h"
#include "Defaults.h"
#include "DurevSizingStore.h"
#include "PointerSource.h"
#include "ScreenSource.h"
#include "SingleInstance.h"
#include "SystemEvents.h"
#include "SystemSettings.h"
#include "UpdateManager.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Zorvane_AppPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ArtworkPlugin)

namespace {
const QString onboardingCompletedKey = QStringLiteral("onboarding.v1.completed");
// Long enough for the desktop to settle after a log-in start.
constexpr int firstRunGalleryDelayMs = 600;

// The gallery window, created the first time something asks for it.
class GalleryWindow {
public:
    GalleryWindow(QQmlApplicationEngine& engine, AppModel& model) : m_engine(engine), m_model(model) {}

    void open()
    {
        if (!m_window) {
            m_engine.setInitialProperties({{QStringLiteral("appModel"), QVariant::fromValue(&m_model)}});
            m_engine.load(QUrl(QStringLiteral("qrc:/Zorvane/App/GalleryWindow.qml")));
            const auto roots = m_engine.rootObjects();
            m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.last());
            if (!m_window) {
                qCritical("The gallery window could not be created.");
                return;
            }
        }
        m_window->show();
        m_window->raise();
        m_window->requestActivate();
    }

private:
    QQmlApplicationEngine& m_engine;
    AppModel& m_model;
    QQuickWindow* m_window = nullptr;
};
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zorvane"));
    QApplication::setDesktopFileName(QStringLiteral("zorvane"));
    // An accessory: closing the gallery leaves it running.
    QApplication::setQuitOnLastWindowClosed(false);

    XdgAppPaths paths;
    SingleInstance instance(paths);
    if (const auto status = instance.claimOrActivateExisting())
        return *status;

    TerminationSignals termination;
    SystemClock clock;
    BuildBundleInfo bundle;
    AppLog& log = AppLog::shared();
    FileDefaults defaults(paths.defaultsFile());
    if (!defaults.loadProblem().isEmpty())
        qWarning().noquote() << defaults.loadProblem();

    QtScreenSource screens;
    LinuxSystemSettings settings(clock);
    LinuxSystemEvents events;
    CursorPointerSource pointer;

    DurevSizingStore sizing(defaults, &screens, true);
    DurevSizingStore::setShared(&sizing);
    QObject::connect(&sizing, &DurevSizingStore::durevSizingDidChange, &AppNotifications::shared(),
                     &AppNotifications::durevSizingDidChange);

    AppModel model({defaults, clock, screens, settings, events, pointer, sizing, log, nullptr, nullptr});
    AppModel::setShared(&model);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    GalleryWindow gallery(engine, model);
    QObject::connect(&AppNotifications::shared(), &AppNotifications::openGallery, &app, [&gallery] { gallery.open(); });
    // A second start has no window of its own to show: it brings the gallery forward.
    QObject::connect(&instance, &SingleInstance::activationRequested, &app, [&gallery] { gallery.open(); });

    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&log, &model] {
        log.lifecycle.notice(AppLogMessage::applicationTerminating);
        model.quitCleanup();
    });

    log.lifecycle.notice(AppLogMessage::applicationLaunched);
    UpdateManager::shared().start();
    if (!defaults.boolValue(onboardingCompletedKey).value_or(false)) {
        QTimer::singleShot(firstRunGalleryDelayMs, &app, [] { emit AppNotifications::shared().openGallery(); });
    }

    return app.exec();
}
