// The one place where the real platform implementations are wired together.

#include "AgentUsageMonitor.h"
#include "AppDelegate.h"
#include "AppDiagnostics.h"
#include "AppVersion.h"
#include "FilePresenter.h"
#include "GalleryPlacement.h"
#include "GalleryView.h"
#include "AppLog.h"
#include "AppModel.h"
#include "AppNotifications.h"
#include "AppPaths.h"
#include "AudioCapture.h"
#include "BundleInfo.h"
#include "ChargingCompositionServices.h"
#include "ChargingDockBatterySource.h"
#include "ChargingLiveActivityModel.h"
#include "ChargingSnapshotFeed.h"
#include "ClaudeCodeUsage.h"
#include "Clock.h"
#include "CodexBarRunner.h"
#include "Defaults.h"
#include "DockActivitySources.h"
#include "DockPointerTracker.h"
#include "DockWidgetBodies.h"
#include "OverlayDesktop.h"
#include "OverlayWindows.h"
#include "DurevSizingStore.h"
#include "LoginItem.h"
#include "LiveArtwork.h"
#include "MemoryRelease.h"
#include "MediaPlayerBridge.h"
#include "PlaybackLiveActivityModel.h"
#include "HttpClient.h"
#include "LiveServicesAdapter.h"
#include "LiveState.h"
#include "MetricSource.h"
#include "FeedbackService.h"
#include "OnboardingTour.h"
#include "MirrorCameraModel.h"
#include "CameraSource.h"
#include "SettingsLinks.h"
#include "PointerSource.h"
#include "ProcessRunner.h"
#include "PowerSource.h"
#include "ScreenSource.h"
#include "SingleInstance.h"
#include "StartupSteps.h"
#include "StatusMenu.h"
#include "SystemAudio.h"
#include "SystemEvents.h"
#include "SystemSettings.h"
#include "UpdateManager.h"
#include "UtilityDockPanels.h"
#include "UtilityDockServices.h"
#include "UtilityDockState.h"
#include "LidSleepControl.h"
#include "LocalNetworkAccessFactory.h"
#include "PowerAssertions.h"
#include "Wallpaper.h"
#include "CalendarDockModel.h"
#include "DockWidgetSettingsModel.h"
#include "DateEvents.h"
#include "ReminderDockStore.h"
#include "ReminderProgressFeed.h"
#include "VdirEventStore.h"
#include "FileBookmarks.h"
#include "SharingService.h"
#include "ShelfGridModel.h"
#include "ShelfStore.h"

#include <QPointer>
#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Zorvane_AppPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ArtworkPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ResourcesPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_AgentsPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_GalleryPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_DockPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_StudioPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_LivePlugin)

namespace {
// The gallery window, created the first time something asks for it. Closing
// it destroys it with its state and with a QML engine of its own, so a closed
// gallery costs no memory: its scripts, compiled views and script heap go with
// the engine. The next request builds it afresh.
class GalleryWindow {
public:
    GalleryWindow(AppModel& model, Defaults& defaults, DurevSizingStore& sizing, LiveState& live,
                  AppDiagnostics& diagnostics, AppDelegate& delegate)
        : m_model(model), m_defaults(defaults), m_sizing(sizing), m_live(live), m_diagnostics(diagnostics),
          m_delegate(delegate) {}
    // The window's view reads the app model: it must go before the model
    // does, and so must a closed one still being taken apart.
    ~GalleryWindow()
    {
        // Cleared first: hiding on the way out reports back here.
        QQuickWindow* window = m_window.data();
        m_window = nullptr;
        delete window;
        m_engine.reset();
    }
    GalleryWindow(const GalleryWindow&) = delete;
    GalleryWindow& operator=(const GalleryWindow&) = delete;

    void open()
    {
        if (!m_window) {
            if (!m_engine) {
                m_engine = std::make_unique<QQmlEngine>();
                LocalNetworkAccessFactory::install(*m_engine);
                m_engine->addImportPath(QStringLiteral("qrc:/"));
            }
            auto* view =
                new GalleryView({m_model, m_defaults, &m_live, &AppNotifications::shared()});
            QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/Zorvane/Gallery/GalleryWindow.qml")));
            QObject* made = component.createWithInitialProperties(
                {{QStringLiteral("gallery"), QVariant::fromValue(view)},
                 {QStringLiteral("appModel"), QVariant::fromValue(&m_model)},
                 {QStringLiteral("sizingStore"), QVariant::fromValue(&m_sizing)},
                 {QStringLiteral("liveState"), QVariant::fromValue(&m_live)},
                 {QStringLiteral("diagnostics"), QVariant::fromValue(&m_diagnostics)},
                 {QStringLiteral("systemAudio"), QVariant::fromValue(&SystemAudio::shared())},
                 {QStringLiteral("reminders"), QVariant::fromValue(&ReminderDockStore::shared())}});
            m_window = qobject_cast<QQuickWindow*>(made);
            if (!m_window) {
                qCritical().noquote() << "The gallery window could not be created." << component.errorString();
                delete made;
                delete view;
                return;
            }
            view->setParent(m_window);
            // Every opening makes a new window: it is sized afresh for the
            // pointer's screen, and placed there where the desktop tells its
            // work area.
            QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
            if (!screen)
                screen = QGuiApplication::primaryScreen();
            if (screen) {
                m_window->setScreen(screen);
                new GalleryPlacement(m_window, screen);
            }
            // Closed, it goes with its engine, a step at a time; an opening
            // meanwhile makes both afresh.
            QObject::connect(m_window, &QWindow::visibleChanged, m_window, [this](bool visible) {
                if (visible || !m_window)
                    return;
                std::unique_ptr<QQuickWindow> closed(m_window.data());
                m_window = nullptr;
                m_teardown.add(std::move(closed));
                m_teardown.add(std::move(m_engine));
            });
        }
        m_window->show();
        m_window->raise();
        m_window->requestActivate();
        // From its first appearance on, the delegate's quit handling has the model.
        m_delegate.setModel(&m_model);
    }

private:
    WindowTeardown m_teardown;
    std::unique_ptr<QQmlEngine> m_engine;
    AppModel& m_model;
    Defaults& m_defaults;
    DurevSizingStore& m_sizing;
    LiveState& m_live;
    AppDiagnostics& m_diagnostics;
    AppDelegate& m_delegate;
    QPointer<QQuickWindow> m_window;
};
} // namespace

int main(int argc, char* argv[])
{
    MemoryRelease::configureAllocator();
    // Every window is painted with QPainter, and the software scene graph
    // needs about a third of the memory and threads of the OpenGL one.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // An animated design repaints a small part of its panel each frame. Sent
    // through shared memory, every paint first waits for the X server to have
    // read the previous one; copying those few kilobytes through the socket
    // costs less and wakes the process half as often. Only Zorvane's own
    // connection is meant: the programs it starts get the setting they had.
    const bool userChose = qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (!userChose)
        qputenv("QT_XCB_NO_MITSHM", "1");
    // A window asked to update is drawn after an idle time of 5 ms by
    // default: one more wake-up per frame of an animated design, which here
    // draws a frame when its data arrives and has no other events to gather.
    // Qt reads this at the first update of a window, well after start, so it
    // stays set (the programs Zorvane starts see it too).
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QApplication app(argc, argv);
    if (!userChose)
        qunsetenv("QT_XCB_NO_MITSHM");
    StartupSteps::mark("application made");
    // What the first overlay does not need waits until it is on screen.
    StartupSteps startup;
    QApplication::setApplicationName(QStringLiteral("Zorvane"));
    QApplication::setDesktopFileName(QStringLiteral("zorvane"));
    QApplication::setQuitOnLastWindowClosed(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());

    XdgAppPaths paths;
    SingleInstance instance(paths);
    if (const auto status = instance.claimOrActivateExisting())
        return *status;

    TerminationSignals termination;
    SystemClock clock;
    AppLog& log = AppLog::shared();
    FileDefaults defaults(paths.defaultsFile(), clock);
    if (!defaults.loadProblem().isEmpty())
        qWarning().noquote() << defaults.loadProblem();

    QtScreenSource screens;
    LinuxSystemSettings::Options settingsOptions;
    settingsOptions.desktopSettingsLater = true;
    LinuxSystemSettings settings(clock, QDBusConnection::systemBus(), settingsOptions);
    startup.later([&settings] { settings.readDesktopSettings(); });
    LinuxSystemEvents events;
    CursorPointerSource cursor(clock);
    DockPointerTracker pointer(cursor, clock);

    DurevSizingStore sizing(defaults, &screens, true);
    DurevSizingStore::setShared(&sizing);
    QObject::connect(&sizing, &DurevSizingStore::durevSizingDidChange, &AppNotifications::shared(),
                     &AppNotifications::durevSizingDidChange);

    SysfsPowerSource power;
    UdevPowerSupplyEvents powerEvents;
    ChargingLiveActivityModel charging(defaults, clock, ChargingLiveActivityModel::powerSourceReader(power), &settings,
                                       &powerEvents, true);
    ChargingLiveActivityModel::setShared(&charging);
    // Installed before any composition exists, so every one of them follows it.
    ChargingCompositionServices compositionServices(charging, clock);
    CompositionServices::install(&compositionServices);

    DBusMediaPlayerBridge mediaPlayers(QDBusConnection::sessionBus());
    // One HTTP client serves every caller: it keeps no state between requests.
    QtHttpClient http(clock);
    PlaybackLiveActivityModel playback({defaults, clock, mediaPlayers, http, [] {
                                            // Players refuse callers through the bus policy or a sandbox's
                                            // portal; the desktop's application permissions are the place.
                                            if (!QProcess::startDetached(QStringLiteral("gnome-control-center"),
                                                                         {QStringLiteral("applications")}))
                                                qInfo("Allow Zorvane to reach media players in your desktop's "
                                                      "application permissions.");
                                        }});
    PlaybackLiveActivityModel::setShared(&playback);
    ProcMetricSource metrics;
    LiveState live(defaults, clock, power, metrics, true);
    LiveState::setShared(&live);
    SystemAudio audio(clock, [] { return std::make_unique<PulseAudioCapture>(); });
    SystemAudio::setShared(&audio);
    LiveServicesAdapter liveServices(live, audio);
    // Reminders and calendars from vdir folders. The reminders store is one
    // for the process; each calendar card makes its model over these services.
    WidgetFileChooser fileChooser;
    VdirEventStore eventStore(defaults, clock, fileChooser);
    LinuxDateEvents dateEvents(clock);
    ReminderDockStore reminders(eventStore, defaults, clock, events, dateEvents);
    ReminderDockStore::setShared(&reminders);
    CalendarDockModel::setServices({&eventStore, &clock, &events, &dateEvents});

    // Before the engine, so that every artwork view finds it and it outlives them.
    ChargingSnapshotFeed chargingFeed(charging);
    ReminderProgressFeed reminderFeed(reminders);
    LiveArtwork liveArtwork(live, audio, clock, &chargingFeed, &reminderFeed);
    LiveArtworkRenderer::install(&liveArtwork);

    // Agent usage stays idle until a card or the setup view asks for it.
    LinuxProcessRunner processes;
    CodexBarRunner usageTool(CodexBarRunner::Config::fromEnvironment(), processes);
    ClaudeCodeUsage claudeUsage(clock, http, QDir::homePath());
    ClaudeCodeUsage::setShared(&claudeUsage);
    AgentUsageMonitor agentUsage(defaults, clock, usageTool, claudeUsage);
    AgentUsageMonitor::setShared(&agentUsage);

    // The camera mirror begins switched off at every launch; its card alone
    // turns the camera on, and only while it is shown.
    QtCameraSource cameraSource;
    DesktopSettingsLinks settingsLinks;
    MirrorCameraModel mirror(cameraSource, clock, settingsLinks, &events);
    DockWidgetSettingsModel::setSettingsLinks(&settingsLinks);
    audio.setSettingsLinks(&settingsLinks);
    MirrorCameraModel::setShared(&mirror);

    StartupSteps::mark("services made");
    QQmlApplicationEngine engine;
    LocalNetworkAccessFactory::install(engine);
    engine.addImportPath(QStringLiteral("qrc:/"));
    StartupSteps::mark("engine made");
    const std::unique_ptr<OverlayDesktop> overlayDesktop = OverlayDesktop::create();
    OverlayWindows overlay(engine, clock, overlayDesktop.get());

    LinuxWallpaper wallpaper = LinuxWallpaper::fromEnvironment();
    // The same executable the installed desktop entry starts.
    XdgLoginItem loginItem(XdgLoginItem::defaultAutostartFolder(), QCoreApplication::applicationFilePath());

    LinuxPowerAssertions powerAssertions;
    LinuxLidSleepControl lidSleep;
    UtilityDockState dock(defaults, DockPowerServices{powerAssertions, lidSleep, power, settings, clock}, true);
    UtilityDockState::setShared(&dock);
    // The dock's battery card reads the charging model through this.
    ChargingDockBatterySource dockBattery(charging);
    DockBatterySource::setShared(&dockBattery);
    UtilityDockServices dockServices(dock, &pointer);
    // An open dock covers the notch, so the automatic rim stays off that display.
    const auto dockCoversDisplay = [&dock](const QString& id) { return dock.expandedDisplays().contains(id); };
    compositionServices.setDockExpanded(dockCoversDisplay);
    QObject::connect(&dock, &UtilityDockState::expandedDisplaysChanged, &compositionServices,
                     &ChargingCompositionServices::dockChanged);

    // The dock's panels and the bodies of widgets drawn by other subsystems.
    UtilityDockPanels dockPanels(dock, &live, &pointer);
    overlay.setDockViews(&dockPanels);
    dockServices.setProvidesPanels(true);
    DockWidgetBodies& dockBodies = DockWidgetBodies::shared();
    dockBodies.add(UtilityDock::Tab::Playback, QUrl(QStringLiteral("qrc:/Zorvane/Widgets/PlaybackLiveActivityCard.qml")),
                   {{QStringLiteral("model"), QVariant::fromValue(&playback)}});
    for (const auto kind : {UtilityDock::Tab::CodexUsage, UtilityDock::Tab::ClaudeUsage, UtilityDock::Tab::AgentUsage})
        dockBodies.add(kind, QUrl(QStringLiteral("qrc:/Zorvane/Agents/AgentUsageGridWidget.qml")));
    DockActivitySources& dockActivities = DockActivitySources::shared();
    dockActivities.setHooks({[&playback](bool on) { playback.setEnabled(on); }, [&charging] { charging.start(); }});
    const auto showTrack = [&playback, &dockActivities] {
        const auto& s = playback.snapshot();
        dockActivities.setTrack(s && s->isPlayable() ? std::optional(DockActivitySources::Track{
                                                          s->state == PlaybackSnapshot::State::Playing, s->title})
                                                    : std::nullopt);
    };
    QObject::connect(&playback, &PlaybackLiveActivityModel::snapshotChanged, &dockActivities, showTrack);
    showTrack();

    AppModel::Services services{defaults, clock, screens, settings, events, pointer, sizing, log};
    services.live = &liveServices;
    services.dock = &dockServices;
    services.overlay = &overlay;
    services.wallpaper = &wallpaper;
    services.fileChooser = &fileChooser;
    services.loginItem = &loginItem;
    LinuxFilePresenter files;
    services.files = &files;
    // The shelf resolves its stored list on its own worker from the start on.
    LinuxFileBookmarks shelfBookmarks;
    ShelfStore shelf({defaults, clock, shelfBookmarks, ShelfManagedCopies::folderIn(paths.dataDir())});
    ShelfStore::setShared(&shelf);
    UnavailableSharingService sharing;
    ShelfGridModel::setSharedServices(&files, &sharing);

    // The card bodies of the dock's widget kinds drawn by the widgets subsystem.
    dockBodies.add(UtilityDock::Tab::Reminders, QUrl(QStringLiteral("qrc:/Zorvane/Widgets/RemindersGridWidget.qml")),
                   {{QStringLiteral("store"), QVariant::fromValue(&reminders)},
                    {QStringLiteral("dock"), QVariant::fromValue(static_cast<QObject*>(&dock))}});
    dockBodies.add(UtilityDock::Tab::Calendar, QUrl(QStringLiteral("qrc:/Zorvane/Widgets/CalendarGridWidget.qml")));
    dockBodies.add(UtilityDock::Tab::Shelf, QUrl(QStringLiteral("qrc:/Zorvane/Widgets/ShelfGridWidget.qml")));
    dockBodies.add(UtilityDock::Tab::Mirror, QUrl(QStringLiteral("qrc:/Zorvane/Widgets/MirrorGridWidget.qml")),
                   {{QStringLiteral("model"), QVariant::fromValue(&mirror)}});
    for (const auto kind : {UtilityDock::Tab::MonthDots, UtilityDock::Tab::YearDots})
        dockBodies.add(kind, QUrl(QStringLiteral("qrc:/Zorvane/Widgets/TimeDotsGridWidget.qml")));
    const auto showReminders = [&reminders, &dockActivities] {
        dockActivities.setReminders(reminders.completedToday(), reminders.remainingToday());
    };
    QObject::connect(&reminders, &ReminderDockStore::progressChanged, &dockActivities, showReminders);
    showReminders();
    AppModel model(services);
    AppModel::setShared(&model);
    StartupSteps::mark("app model made");

    // The tour and the feedback form of the gallery window.
    FeedbackService feedback(http, log, &FeedbackService::linuxVersion, {});
    FeedbackService::setShared(&feedback);
    OnboardingTours::install({model, defaults, sizing, clock, &liveServices, dockCoversDisplay,
                              [&charging] { return charging.batteryAbsent(); }});
    QObject::connect(&charging, &ChargingLiveActivityModel::batteryAbsentChanged, &app,
                     &OnboardingTours::batteryChanged);
    QObject::connect(&dock, &UtilityDockState::expandedDisplaysChanged, &app, &OnboardingTours::dockExpansionChanged);

    // The tray icon, its menu and the reading of the panel's shade (X, D-Bus,
    // perhaps gsettings) wait for the first overlay on screen.
    std::unique_ptr<TrayPanel> trayPanel;
    std::unique_ptr<StatusMenu> statusMenu;
    startup.later([&] {
        trayPanel = TrayPanel::create();
        statusMenu = std::make_unique<StatusMenu>(model, UpdateManager::shared(), &dockServices, nullptr,
                                                  trayPanel.get());
        if (!statusMenu->show())
            qInfo("The desktop shows no tray; start Zorvane again to bring its window forward.");
    });
    AppDelegate delegate(defaults, clock, log, UpdateManager::shared(), AppNotifications::shared());
    LinuxSystemFactsSource systemFacts;
    AppDiagnostics diagnostics({log, clock, settings, systemFacts, fileChooser, files, AppVersion::display()});
    QObject::connect(&diagnostics, &AppDiagnostics::alertRequested, &app,
                     [](const QString& message, const QString& informativeText) {
        auto* alert = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::Ok);
        alert->setInformativeText(informativeText);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
    });
    GalleryWindow gallery(model, defaults, sizing, live, diagnostics, delegate);
    QObject::connect(&AppNotifications::shared(), &AppNotifications::openGallery, &app, [&gallery] { gallery.open(); });
    // A second start has no window of its own to show: it brings the gallery forward.
    QObject::connect(&instance, &SingleInstance::activationRequested, &app, [&gallery] { gallery.open(); });

    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    delegate.applicationDidFinishLaunching();

    startup.start();
    StartupSteps::mark("event loop starts");
    return app.exec();
}
