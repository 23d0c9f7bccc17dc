#pragma once

#include "Appearance.h"
#include "DurevSizing.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class AppModel;
class Clock;
class ClockTimer;
class Defaults;
class DurevSizingStore;
class LiveServices;

// The pages of the tour, in the order they are shown.
enum class OnboardingStep { Welcome, Durev, Look, Life, Dock, Finish };

namespace OnboardingSteps {
const QList<OnboardingStep>& all();
// "welcome", "durev", "look", "life", "dock", "finish": how the views name them.
QString name(OnboardingStep step);
} // namespace OnboardingSteps

struct OnboardingShowcaseEntry {
    int base = 0;
    QList<int> layers;
};

struct OnboardingDurevPreset {
    QString name;
    double width = 0;
    double height = 0;
};

// One run of the first-run tour. Every choice is shown on the selected
// display as a passing preview and nothing is saved until finish(); only the
// virtual notch size is stored at once, and put back when the tour is
// skipped or left early (the window going away, the application quitting).
class OnboardingTour : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A tour comes from OnboardingTours.create().")
    Q_PROPERTY(QString step READ stepName NOTIFY stepChanged)
    Q_PROPERTY(QStringList steps READ stepNames CONSTANT)
    Q_PROPERTY(bool isFirst READ isFirst NOTIFY stepChanged)
    Q_PROPERTY(bool isLast READ isLast NOTIFY stepChanged)
    Q_PROPERTY(QString stepLabel READ stepLabel NOTIFY stepChanged)
    Q_PROPERTY(QString primaryText READ primaryText NOTIFY stepChanged)
    Q_PROPERTY(int chosenBase READ chosenBase WRITE setChosenBase NOTIFY chosenBaseChanged)
    Q_PROPERTY(bool addBatteryRim READ addBatteryRim WRITE setAddBatteryRim NOTIFY addBatteryRimChanged)
    Q_PROPERTY(bool batteryAbsent READ batteryAbsent NOTIFY batteryAbsentChanged)
    Q_PROPERTY(bool playingSample READ playingSample NOTIFY playingSampleChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool addsDurev READ addsDurev WRITE setAddsDurev NOTIFY addsDurevChanged)
    Q_PROPERTY(double durevWidth READ durevWidth NOTIFY durevSizeChanged)
    Q_PROPERTY(double durevHeight READ durevHeight NOTIFY durevSizeChanged)
    Q_PROPERTY(bool needsDurevSetup READ needsDurevSetup CONSTANT)
    Q_PROPERTY(QVariantList durevPresets READ durevPresetList CONSTANT)
    Q_PROPERTY(QSizeF hardwareSize READ hardwareSize NOTIFY hardwareSizeChanged)
    Q_PROPERTY(bool dockOpened READ dockOpened NOTIFY dockOpenedChanged)
    Q_PROPERTY(bool dockEnabled READ dockEnabled NOTIFY dockEnabledChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    // The live preview over every page: what the model shows for now.
    Q_PROPERTY(int previewBaseID READ previewBaseID NOTIFY previewChanged)
    Q_PROPERTY(QList<int> previewLayerIDs READ previewLayerIDs NOTIFY previewChanged)
    Q_PROPERTY(QVariantMap previewAppearances READ previewAppearances NOTIFY previewChanged)
    Q_PROPERTY(QString previewLabel READ previewLabel NOTIFY previewChanged)
    Q_PROPERTY(QString previewCaption READ previewCaption NOTIFY hardwareSizeChanged)
    Q_PROPERTY(QString selectedDisplay READ selectedDisplay CONSTANT)
    Q_PROPERTY(QImage wallpaper READ wallpaper NOTIFY wallpaperChanged)
public:
    struct Services {
        AppModel& model;
        Defaults& defaults;
        DurevSizingStore& sizing;
        Clock& clock;
        // The music sample's start on the display; none in hosts without live data.
        LiveServices* live = nullptr;
        // Whether a display's dock is open; none when there is no dock.
        std::function<bool(const QString& displayID)> dockExpanded;
        // Whether a reading found that this computer has no battery; none
        // where nobody reads the battery.
        std::function<bool()> batteryAbsent;
    };

    static inline const QString completedKey = QStringLiteral("onboarding.v1.completed");
    static inline const QString loginPromptSeenKey = QStringLiteral("loginPrompt.seen");
    static constexpr int fallbackBase = Appearance::defaultThemeID;
    static constexpr int batteryRimID = 60;
    static constexpr int musicSampleID = 57;
    static constexpr int sampleDurationMs = 3200;
    static constexpr int showcaseIntervalMs = 2600;

    static const QList<OnboardingShowcaseEntry>& showcase();
    static const QList<int>& lookChoices();
    static const QList<OnboardingDurevPreset>& durevPresets();

    // notchless: whether the selected display needs the virtual notch
    // choice; without it the display decides.
    explicit OnboardingTour(Services services, std::optional<bool> notchless = std::nullopt, QObject* parent = nullptr);
    ~OnboardingTour() override;

    OnboardingStep step() const { return m_step; }
    QString stepName() const { return OnboardingSteps::name(m_step); }
    const QList<OnboardingStep>& steps() const { return m_steps; }
    QStringList stepNames() const;
    // 0 for the first page; 0 when the step is not among the pages.
    int stepPosition() const;
    bool isFirst() const;
    bool isLast() const;
    // "Step 3 of 6", the footer dots' accessible label.
    QString stepLabel() const;
    QString primaryText() const;
    // "STEP 2 · YOUR LOOK".
    Q_INVOKABLE QString eyebrow(const QString& word) const;

    int chosenBase() const { return m_chosenBase; }
    void setChosenBase(int themeID);
    bool addBatteryRim() const { return m_addBatteryRim; }
    void setAddBatteryRim(bool add);
    bool batteryAbsent() const { return m_batteryAbsent; }
    bool playingSample() const { return m_playingSample; }
    bool launchAtLogin() const { return m_launchAtLogin; }
    void setLaunchAtLogin(bool launch);
    bool addsDurev() const { return m_addsDurev; }
    void setAddsDurev(bool adds);
    double durevWidth() const { return m_durevWidth; }
    double durevHeight() const { return m_durevHeight; }
    bool needsDurevSetup() const { return m_needsDurevSetup; }
    QVariantList durevPresetList() const;
    QList<int> lookOptions() const;
    QList<int> finalLayers() const;
    bool ended() const { return m_ended; }
    QString selectedDisplay() const;
    // The previews' background: the model's picture of the selected display.
    QImage wallpaper() const;

    // The notch size every preview of the tour draws with.
    QSizeF hardwareSize() const;

    bool dockOpened() const { return m_dockOpened; }
    bool dockEnabled() const;
    // Shown by the window while it is on screen; the showcase runs only then.
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    // The desktop's own reduce-motion setting as the window reads it.
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);

    int previewBaseID() const;
    QList<int> previewLayerIDs() const;
    QVariantMap previewAppearances() const;
    QString previewLabel() const;
    QString previewCaption() const;

    // A look card: {id, name, appearance, current, chosen, accessibleName}.
    Q_INVOKABLE QVariantList lookCards() const;
    Q_INVOKABLE double lookCardWidth() const;

    Appearance composition(int base, const QList<int>& layers) const;

    Q_INVOKABLE void showStep();
    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    Q_INVOKABLE void setDurevSize(double width, double height);
    Q_INVOKABLE void advanceShowcase();
    Q_INVOKABLE void playMusicSample();
    Q_INVOKABLE void finish();
    Q_INVOKABLE void skip();
    Q_INVOKABLE void abandon();
    // Whether the selected display's dock is open may have changed.
    Q_INVOKABLE void dockExpansionChanged();
    // Whether this computer has a battery may have changed.
    void batteryChanged();

signals:
    void stepChanged();
    void chosenBaseChanged();
    void addBatteryRimChanged();
    void batteryAbsentChanged();
    void playingSampleChanged();
    void launchAtLoginChanged();
    void addsDurevChanged();
    void durevSizeChanged();
    void hardwareSizeChanged();
    void dockOpenedChanged();
    void dockEnabledChanged();
    void shownChanged();
    void reduceMotionChanged();
    void previewChanged();
    void wallpaperChanged();

private:
    std::optional<Appearance> storedAppearance() const;
    DurevDisplaySizingProfile currentSizingProfile() const;
    void setStep(OnboardingStep step);
    void cancelSample();
    void updateShowcaseTimer();
    void restoreSizing();
    void schedulePersist();

    AppModel& m_model;
    Defaults& m_defaults;
    DurevSizingStore& m_sizing;
    Clock& m_clock;
    LiveServices* m_live;
    std::function<bool(const QString&)> m_dockExpanded;
    std::function<bool()> m_readBatteryAbsent;

    OnboardingStep m_step = OnboardingStep::Welcome;
    int m_chosenBase = fallbackBase;
    bool m_addBatteryRim = true;
    // Without a stored design the rim is offered where there is a battery,
    // until the user decides.
    bool m_rimDecided = false;
    bool m_batteryAbsent = false;
    int m_showcaseIndex = 0;
    bool m_playingSample = false;
    bool m_launchAtLogin = false;
    bool m_launchTouched = false;
    bool m_addsDurev = false;
    double m_durevWidth = 185;
    double m_durevHeight = 32;

    std::optional<int> m_currentBase;
    bool m_needsDurevSetup = false;
    QList<OnboardingStep> m_steps;
    std::optional<DurevDisplaySizingProfile> m_originalSizing;
    bool m_ended = false;
    // Set once the application quits: the tour has been left and must not
    // touch the model, which may go before the window does.
    bool m_detached = false;
    bool m_persistQueued = false;

    // Owned here, so the sample ends with the tour.
    std::unique_ptr<ClockTimer> m_sampleTimer;
    std::unique_ptr<ClockTimer> m_showcaseTimer;
    bool m_shown = false;
    bool m_reduceMotion = false;
    bool m_dockWasExpanded = false;
    bool m_dockOpened = false;
};

// Makes the application's tours for the windows: a QML singleton with the
// application's services, installed once by main().
class OnboardingTours : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit OnboardingTours(QObject* parent = nullptr) : QObject(parent) {}

    static void install(const OnboardingTour::Services& services);
    // Tells every tour made here that a dock opened or closed.
    static void dockExpansionChanged();
    // Tells every tour made here that the battery was read.
    static void batteryChanged();
    // The tour belongs to owner; none without installed services.
    Q_INVOKABLE OnboardingTour* create(QObject* owner) const;
};
