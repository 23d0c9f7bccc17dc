#pragma once

#include "Appearance.h"
#include "DisplayInfo.h"
#include "Theme.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class AppLog;
class Clock;
class ClockTimer;
class Defaults;
class DurevSizingStore;
class PointerSource;
class ScreenSource;
class SystemEvents;
class SystemSettings;

#include "LiveServices.h"

// What the app model asks of the dock at quit.
class DockServices {
public:
    virtual ~DockServices() = default;
    // Ends the dock's keep-awake and lid-closed holds and stops its timers.
    virtual void shutdown() = 0;
};

using AppearanceMap = QHash<QString, Appearance>;                 // display ID → appearance
using ThemePreferenceMap = QHash<QString, QHash<int, Appearance>>; // display ID → design id → appearance

// The one model behind the gallery window, the menu and the overlay: the
// displays, each display's saved appearance and per-design preferences, the
// favourites and the status line.
class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString selectedDisplay READ selectedDisplay NOTIFY selectedDisplayChanged)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(bool utilityDockEnabled READ utilityDockEnabled NOTIFY utilityDockEnabledChanged)
    Q_PROPERTY(bool showLoginPrompt READ showLoginPrompt WRITE setShowLoginPrompt NOTIFY showLoginPromptChanged)
    Q_PROPERTY(QString wallpaperStatus READ wallpaperStatus NOTIFY wallpaperStatusChanged)
    Q_PROPERTY(bool reducedMotion READ reducedMotion NOTIFY reducedMotionChanged)
    Q_PROPERTY(bool reducedTransparency READ reducedTransparency NOTIFY reducedTransparencyChanged)
    Q_PROPERTY(bool energySaving READ energySaving NOTIFY energySavingChanged)
    Q_PROPERTY(bool compatible READ compatible NOTIFY stateChanged)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY stateChanged)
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
    // The status line after a failed settings write; reason names the file and the error.
    static QString settingsNotSavedMessage(const QString& reason);

    // Runs the whole start-up: stored settings, migrations, crash guard,
    // displays, first renders, observers and the pointer timer.
    explicit AppModel(Services services, QObject* parent = nullptr);
    ~AppModel() override;

    static AppModel& shared();
    static void setShared(AppModel* model);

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

    // Closes every panel; the quit clean-up's last drawing step.
    void renderDisabled();
    // Redraws every display. Counted so the order of start-up and refreshes
    // can be checked.
    void render();
    int renderCount() const { return m_renderCount; }
    // Panels are ordered out at sleep and come back with the next render.
    bool panelsHidden() const { return m_panelsHidden; }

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
    void reducedTransparencyChanged();
    void energySavingChanged();
    void profilesChanged();
    void themePreferencesChanged();
    // Anything that the derived answers (compatible, activeCount) read.
    void stateChanged();
    void rendered();

private:
    void loadStoredAppearances();
    void persist();
    void runMigration(const QString& flagKey, Appearance (*migrate)(Appearance));
    void loadFavorites();
    void runCrashGuard();
    void observeSystem();
    void scheduleRefresh();
    void prepareForSleep();
    void updatePointerInteractions();
    void refreshWallpaper();
    void takeUndoSnapshot();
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

    ThemePreferenceMap m_themeDrafts;
    std::optional<AppearanceMap> m_undoProfiles;
    std::optional<ThemePreferenceMap> m_undoThemePreferences;

    std::unique_ptr<ClockTimer> m_pointerTimer;
    bool m_refreshPending = false;
    bool m_panelsHidden = false;
    int m_renderCount = 0;
};
