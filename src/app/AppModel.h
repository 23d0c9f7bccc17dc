#pragma once

#include "AppModelTypes.h"
#include "Appearance.h"
#include "DisplayInfo.h"
#include "SharedInstance.h"
#include "Theme.h"

#include "LoginItem.h"

#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

class AppLog;
class Clock;
class ClockTimer;
class Defaults;
class DurevSizingStore;
class FileChooser;
class OverlayHost;
class PointerSource;
class ScreenSource;
class SystemEvents;
class SystemSettings;
class Wallpaper;

#include "LiveServices.h"
#include "OverlayPlan.h"
#include "SettingsBackup.h"

class FilePresenter;

// What the app model and its menu ask of the dock.
class DockServices {
public:
    virtual ~DockServices() = default;
    // Ends the dock's keep-awake and lid-closed holds and stops its timers.
    virtual void shutdown() = 0;
    // Widget kinds enabled in the dock, in display order (raw values).
    virtual QStringList enabledTabs() const { return {}; }
    // Pending expansions and collapses end and every open dock counts as closed.
    virtual void unregisterPanels() {}
    // Opens or closes each display's dock after its delays.
    virtual void updatePointer(const QPointF& /*location*/) {}
    // Whether the dock shows panels of its own (its views exist); until then
    // nothing of the dock listens to the pointer.
    virtual bool providesPanels() const { return false; }
    // Whether the dock needs pointer passes now. A dock that cannot tell
    // when the pointer comes near wants them all the time.
    virtual bool wantsPointer() const { return true; }
    // After a render, for each display with a dock: its planned frames, from
    // which the dock reads the display's hover frame, and the switch that
    // makes the display's dock panel take the pointer (true) or pass it on.
    virtual void registerPanels(const QString& /*displayID*/, const DurevFrame& /*frame*/,
                                const DockPanelsPlan& /*panels*/, std::function<void(bool)> /*takesPointer*/)
    {
    }
    // Whether this build offers keeping the computer awake with the lid closed.
    virtual bool lidClosedModeAvailable() const { return false; }
    // As read back from the system after the last change.
    virtual bool keepLidClosedAwake() const { return false; }
    virtual void setLidClosedAwake(bool /*on*/) {}

    // What a settings backup carries of the dock, in the dock's own JSON forms.
    struct Backup {
        QJsonArray todos;
        int focusMinutes = 25;
        int lidBatteryFloor = 20;
        QStringList enabledTools;
        QJsonArray pages;
        QUuid selectedPageID;
    };
    virtual Backup backup() const { return {}; }
    // The dock's strict readers of its records; they run on a worker thread,
    // so they must not touch the dock's state.
    virtual SettingsBackup::DockReaders backupReaders() const { return {}; }
    // Both receive records that backupReaders() accepted.
    virtual void applyImportedSettings(const QJsonArray& /*todos*/, int /*focusMinutes*/, int /*lidBatteryFloor*/,
                                       const QStringList& /*enabledTools*/)
    {
    }
    virtual void applyImportedLayout(const QJsonArray& /*pages*/, const std::optional<QUuid>& /*selectedPageID*/) {}

    // Called after every change of enabledTabs(); the app model draws again.
    void setEnabledTabsObserver(std::function<void()> observer) { m_enabledTabsObserver = std::move(observer); }
    // Called when wantsPointer() may have changed outside a pointer pass.
    void setPointerDemandObserver(std::function<void()> observer) { m_pointerDemandObserver = std::move(observer); }
    // Called when the pointer moved over, into or out of the dock's panels: a pointer pass is due.
    void setPointerMoveObserver(std::function<void()> observer) { m_pointerMoveObserver = std::move(observer); }

protected:
    void enabledTabsDidChange() const
    {
        if (m_enabledTabsObserver)
            m_enabledTabsObserver();
    }
    void pointerDemandDidChange() const
    {
        if (m_pointerDemandObserver)
            m_pointerDemandObserver();
    }
    void pointerDidMove() const
    {
        if (m_pointerMoveObserver)
            m_pointerMoveObserver();
    }

private:
    std::function<void()> m_enabledTabsObserver;
    std::function<void()> m_pointerDemandObserver;
    std::function<void()> m_pointerMoveObserver;
};


// The one model behind the gallery window, the menu and the overlay: the
// displays, each display's saved appearance and per-design preferences, the
// favourites and the status line.
class AppModel : public QObject, public SharedInstance<AppModel> {
    Q_OBJECT
    Q_PROPERTY(QString selectedDisplay READ selectedDisplay NOTIFY selectedDisplayChanged)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(bool utilityDockEnabled READ utilityDockEnabled NOTIFY utilityDockEnabledChanged)
    Q_PROPERTY(bool showLoginPrompt READ showLoginPrompt WRITE setShowLoginPrompt NOTIFY showLoginPromptChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY loginItemStatusChanged)
    Q_PROPERTY(bool reducedMotion READ reducedMotion NOTIFY reducedMotionChanged)
    Q_PROPERTY(bool compatible READ compatible NOTIFY stateChanged)
public:
    struct Services {
        Defaults& defaults;
        Clock& clock;
        ScreenSource& screens;
        SystemSettings& settings;
        SystemEvents& events;
        PointerSource& pointer;
        DurevSizingStore& sizing;
        AppLog& log;
        LiveServices* live = nullptr;
        DockServices* dock = nullptr;
        OverlayHost* overlay = nullptr;
        // Without these the preview background is the desktop's or none, no
        // image can be chosen, and launching at login cannot be changed.
        Wallpaper* wallpaper = nullptr;
        FileChooser* fileChooser = nullptr;
        LoginItem* loginItem = nullptr;
        // Shows an exported backup in the file manager.
        FilePresenter* files = nullptr;
    };

    static inline const QString profilesKey = QStringLiteral("profiles.v1");
    static inline const QString themePreferencesKey = QStringLiteral("themePreferences.v1");
    static inline const QString favoritesKey = QStringLiteral("favorites");
    static inline const QString dockEnabledKey = QStringLiteral("utility.dockEnabled");
    static inline const QString sessionRunningKey = QStringLiteral("session.running");
    static inline const QString artworkCorrectionsKey = QStringLiteral("artworkCorrections.v2");
    static inline const QString figmaDefaultsKey = QStringLiteral("selectedFigmaDefaults.v1");
    static inline const QString loginPromptSeenKey = QStringLiteral("loginPrompt.seen");
    static inline const QString previewWallpaperKeyPrefix = QStringLiteral("previewWallpaper.");

    static inline const QString crashMessage =
        QStringLiteral("The previous session ended unexpectedly. Effects are off; enable an effect to resume.");
    static inline const QString allDisabledMessage = QStringLiteral("All effects disabled.");
    static inline const QString unavailableMessage = QStringLiteral("This theme is unavailable on the selected display.");
    static inline const QString restoredMessage = QStringLiteral("Previous appearance restored.");
    static inline const QString displayDisabledMessage =
        QStringLiteral("Effects disabled for this display. Your design settings are kept.");
    static inline const QString layerRemovedMessage = QStringLiteral("Layer removed from this display.");
    static inline const QString baseRemovedMessage =
        QStringLiteral("Base silhouette removed. Live layers remain active.");
    static inline const QString defaultsRestoredMessage =
        QStringLiteral("Design defaults restored and saved for this theme.");
    static inline const QString dockEnabledMessage = QStringLiteral("Durev Dock enabled.");
    static inline const QString dockHiddenMessage = QStringLiteral("Durev Dock hidden.");
    // Live layers a composition holds at most.
    static constexpr int layerLimit = 4;

    static inline const QString chosenImageCaption = QStringLiteral("Chosen preview image");
    static inline const QString desktopPictureCaption = QStringLiteral("Your wallpaper");
    static inline const QString unavailableWallpaperCaption =
        QStringLiteral("Wallpaper file unavailable · Choose an image");
    static inline const QString noWallpaperCaption = QStringLiteral("No wallpaper set · Choose an image");
    static inline const QString choosePreviewImagePrompt =
        QStringLiteral("Choose a wallpaper image for previews. This will not change your computer’s wallpaper.");
    static inline const QString previewImageAccessFailedMessage =
        QStringLiteral("Could not save access to the preview image.");
    static inline const QString loginApprovalMessage =
        QStringLiteral("Approve Zorvane in System Settings → General → Login Items.");
    static inline const QString loginEnabledMessage = QStringLiteral("Launch at login enabled.");
    static inline const QString loginDisabledMessage = QStringLiteral("Launch at login disabled.");
    static inline const QString loginFailedPrefix = QStringLiteral("Launch at login could not be changed: ");
    static inline const QString exportPrompt = QStringLiteral(
        "This backup contains your notch profiles, favorites, dock setup, and task titles. Review it before sharing.");
    static inline const QString importPrompt =
        QStringLiteral("Choose a Zorvane settings backup. Current settings will be replaced after validation.");
    static inline const QString backupFileName = QStringLiteral("Zorvane-Settings.json");
    static inline const QString backupNameFilter = QStringLiteral("JSON files (*.json)");
    static inline const QString exportedMessage = QStringLiteral("Settings backup exported.");
    static inline const QString exportFailedPrefix = QStringLiteral("Could not export settings: ");
    static inline const QString importRefusedMessage =
        QStringLiteral("That settings backup could not be imported safely.");
    static inline const QString importedMessage =
        QStringLiteral("Settings backup imported. Power and administrator permissions were not changed.");
    // The status line after a failed settings write; reason names the file and the error.
    static QString settingsNotSavedMessage(const QString& reason);

    // Runs the whole start-up: stored settings, migrations, crash guard,
    // displays, first renders, observers and the pointer timer.
    explicit AppModel(Services services, QObject* parent = nullptr);
    ~AppModel() override;

    // The store the model keeps its settings in, which the windows' own
    // switches share.
    Defaults& defaults() const { return m_defaults; }

    const QList<DisplayInfo>& displays() const { return m_displays; }
    QString selectedDisplay() const { return m_selectedDisplay; }
    const Appearance& draft() const { return m_draft; }
    const QSet<int>& favorites() const { return m_favorites; }
    QString message() const { return m_message; }
    void setMessage(const QString& message);
    const std::optional<Appearance>& transientPreview() const { return m_transientPreview; }
    bool showLoginPrompt() const { return m_showLoginPrompt; }
    void setShowLoginPrompt(bool show);
    bool utilityDockEnabled() const { return m_utilityDockEnabled; }
    QString wallpaperStatus() const { return m_wallpaperStatus; }
    bool reducedMotion() const { return m_reducedMotion; }
    bool reducedTransparency() const { return m_reducedTransparency; }
    bool energySaving() const { return m_energySaving; }
    const AppearanceMap& profiles() const { return m_profiles; }
    const ThemePreferenceMap& themePreferences() const { return m_themePreferences; }

    // The catalog design of the draft, else the first design.
    Theme theme() const;
    bool compatible() const;
    int activeCount() const;
    std::optional<DisplayInfo> display() const;

    void refreshDisplays();
    void updateAccessibility();

    Q_INVOKABLE void disableAll();

    // Editing the draft, saving, undo and enabling (AppModelEditing.cpp).
    // Every operation that saves ends with preview(); one with a message of
    // its own sets it afterwards.
    std::optional<Theme> compositionBaseTheme() const;
    QList<Theme> compositionLayerThemes() const;
    // The appearance in which a design is shown and edited on the selected
    // display: its own look with the display's composition, switch and
    // virtual-notch settings.
    Appearance appearance(const Theme& theme) const;
    bool isComposed(const Theme& theme) const;
    // The views edit the draft field by field, then call preview().
    void setDraft(const Appearance& draft);
    Q_INVOKABLE void selectDisplay(const QString& displayID);
    void selectTheme(const Theme& theme);
    void showTransient(const Appearance& appearance);
    Q_INVOKABLE void clearTransient();
    Q_INVOKABLE void removeLayer(int themeID);
    Q_INVOKABLE void clearBase();
    Q_INVOKABLE void resetDesignPreferences();
    Q_INVOKABLE void favorite(int themeID);
    Q_INVOKABLE void setUtilityDockEnabled(bool enabled);
    Q_INVOKABLE void preview();
    Q_INVOKABLE void apply();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void toggleEnabled();
    bool canUndo() const { return m_undoProfiles.has_value(); }

    // The preview background and launching at login (AppModelWallpaper.cpp).
    // Pictures are found and decoded off the GUI thread; results arrive later.
    QImage wallpaper() const { return m_wallpaper; }
    // Decoded only while a view that shows it (gallery, tour) holds it.
    void holdWallpaper(bool held);
    Q_INVOKABLE void useDesktopWallpaper();
    Q_INVOKABLE void choosePreviewImage();
    Q_INVOKABLE void offerLoginOnFirstLaunch();
    Q_INVOKABLE void setLogin(bool on);
    // Reads the login item's status again off the GUI thread; views that show
    // it ask when they open instead of at every render.
    Q_INVOKABLE void refreshLoginStatus();
    LoginItem::Status loginItemStatus() const { return m_loginStatus; }
    bool launchAtLogin() const { return m_loginStatus == LoginItem::Status::Enabled; }

    // Closes every panel; the quit clean-up's last drawing step.
    void renderDisabled();
    // Redraws every display, with the given preview on the selected display.
    // Renders of one event-loop turn are shown once, at the end of the turn;
    // each is counted so the order of start-up and refreshes can be checked.
    void render(const std::optional<Appearance>& preview = std::nullopt);
    int renderCount() const { return m_renderCount; }
    // Shows a pending render now instead of at the end of the turn.
    void flushRender();
    // What the overlay shows since the last render was shown.
    const OverlayPlan& overlayPlan() const { return m_overlayPlan; }
    OverlayInputs overlayInputs() const;
    // Switches the lamp of a display (the selected one when empty) on or off.
    Q_INVOKABLE void toggleLamp(const QString& displayID = QString());
    // The pointer pass of the dock hover and the lamp cords.
    void updatePointerInteractions();

    // Settings backup (AppModelBackup.cpp). The file is read and written on
    // the model's worker; the outcome arrives later in the status line.
    SettingsBackup backup() const;
    Q_INVOKABLE void exportSettings();
    Q_INVOKABLE void importSettings();
    // Replaces the settings with a decoded backup's, normalised on the way in.
    void applyBackup(const SettingsBackup& backup);

    // Runs at quit (and from the application's own quit handling); every
    // step is harmless when run again.
    void quitCleanup();
    bool pointerTimerActive() const;

    // One-shot migrations of stored appearances.
    static Appearance corrected(Appearance appearance);
    static Appearance selectedFigmaDefault(Appearance appearance);

    // Stored forms. Entries that cannot be read are returned apart, so they
    // are written back untouched instead of being lost with the next save.
    struct DecodedProfiles {
        AppearanceMap values;
        QJsonObject unreadable;
    };
    struct DecodedPreferences {
        ThemePreferenceMap values;
        // display ID → its unreadable design entries, or its whole value when
        // that is not an object at all
        QHash<QString, QJsonValue> unreadable;
    };
    static std::optional<DecodedProfiles> decodeProfiles(const QByteArray& data, QStringList* problems = nullptr);
    static std::optional<DecodedPreferences> decodePreferences(const QByteArray& data, QStringList* problems = nullptr);

signals:
    void displaysChanged();
    void selectedDisplayChanged();
    void draftChanged();
    void favoritesChanged();
    void messageChanged();
    void transientPreviewChanged();
    void showLoginPromptChanged();
    void utilityDockEnabledChanged();
    void wallpaperStatusChanged();
    void reducedMotionChanged();
    void energySavingChanged();
    void profilesChanged();
    void themePreferencesChanged();
    void wallpaperChanged();
    void undoChanged();
    // Also after a change that left the status as it was, so views read it again.
    void loginItemStatusChanged();
    // Anything that the derived answers (compatible, activeCount) read.
    void stateChanged();
    void rendered();
    // An export or import ended; message is the status line it set.
    void backupFinished(const QString& message);

private:
    void loadStoredAppearances();
    void persist();
    // What persist() stores under the two keys.
    QByteArray storedProfiles() const;
    QByteArray storedPreferences() const;
    // What a display whose stored appearance could not be read shows meanwhile.
    Appearance standIn(const DisplayInfo& display) const;
    void runMigration(const QString& flagKey, Appearance (*migrate)(Appearance));
    void loadFavorites();
    // Stores the favourites in ascending order and announces them.
    void storeFavorites();
    void runCrashGuard();
    void observeSystem();
    void scheduleRefresh();
    void prepareForSleep();
    void showRender();
    void updatePointerTimer();
    // One pass on the next turn, after the panels' views have had the event, however many events came.
    void schedulePointerPass();
    void refreshWallpaper();
    void takeUndoSnapshot();
    void rememberDraft();
    // Announces the draft and the saved appearances, stores them and redraws.
    void saveAndRender();
    // The status line after a save.
    QString saveMessage() const;
    // The maximum size, in device pixels, of the selected display's preview.
    QSize wallpaperPixels() const;
    void showWallpaper(const QImage& image, const QString& sourceKey, const QString& caption);
    void readLoginStatus(std::function<void(LoginItem::Status)> then);
    // Runs work on the model's own worker and hands its result back on the GUI thread.
    template <typename Work, typename Then>
    void inBackground(Work work, Then then);
    void reportUnsavedSettings(const QString& reason);

    Defaults& m_defaults;
    Clock& m_clock;
    ScreenSource& m_screens;
    SystemSettings& m_settings;
    SystemEvents& m_events;
    PointerSource& m_pointer;
    DurevSizingStore& m_sizing;
    AppLog& m_log;
    LiveServices* m_live;
    DockServices* m_dock;
    OverlayHost* m_overlay;
    Wallpaper* m_wallpaperSource;
    FileChooser* m_fileChooser;
    LoginItem* m_loginItem;
    FilePresenter* m_files;

    QList<DisplayInfo> m_displays;
    QString m_selectedDisplay;
    Appearance m_draft = Appearance::blank();
    QSet<int> m_favorites;
    QString m_message;
    std::optional<Appearance> m_transientPreview;
    bool m_showLoginPrompt = false;
    bool m_utilityDockEnabled = true;
    QString m_wallpaperStatus = QStringLiteral("Wallpaper unavailable");
    bool m_reducedMotion = false;
    bool m_reducedTransparency = false;
    bool m_energySaving = false;
    AppearanceMap m_profiles;
    ThemePreferenceMap m_themePreferences;
    QJsonObject m_unreadableProfiles;
    QHash<QString, QJsonValue> m_unreadablePreferences;
    // Set when no display's profile could be read: the whole value was not.
    bool m_profilesUnreadable = false;
    // The profiles standing in for unreadable ones, as they were put in
    // m_profiles; one is stored only once it no longer equals its entry here.
    AppearanceMap m_standIns;
    bool m_previousSessionCrashed = false;

    ThemePreferenceMap m_themeDrafts;
    std::optional<AppearanceMap> m_undoProfiles;
    std::optional<ThemePreferenceMap> m_undoThemePreferences;

    std::unique_ptr<ClockTimer> m_pointerTimer;
    bool m_pointerPassPending = false;
    bool m_refreshPending = false;
    bool m_renderPending = false;
    // Why the settings could not be written, until a later write succeeds.
    QString m_unsavedReason;
    std::optional<Appearance> m_pendingPreview;
    OverlayPlan m_overlayPlan;
    int m_renderCount = 0;

    QImage m_wallpaper;
    // What the shown picture was decoded from, so an unchanged source is not decoded again.
    QString m_wallpaperSourceKey;
    quint64 m_wallpaperGeneration = 0;
    int m_wallpaperHolders = 0;
    LoginItem::Status m_loginStatus = LoginItem::Status::NotRegistered;
    // One worker, in order: a login change never overtakes an earlier one.
    // Declared last so it is destroyed, and waited for, first.
    QThreadPool m_worker;
};

template <typename Work, typename Then>
void AppModel::inBackground(Work work, Then then)
{
    m_worker.start([this, work, then] {
        auto result = work();
        QMetaObject::invokeMethod(this, [then, result] { then(result); }, Qt::QueuedConnection);
    });
}
