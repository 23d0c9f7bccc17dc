#pragma once

#include "Clock.h"
#include "Defaults.h"
#include "MetricSource.h"
#include "PowerSource.h"
#include "SharedInstance.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>

// The live data the live styles, the inspector and the dock read: the battery,
// the focus and task countdowns, the host's metrics with short histories, the
// event ripple, each display's lamp interaction and music introduction. A
// one-second clock drives it for the life of the process; it samples the
// machine's figures only while a reader on screen shows them.
class LiveState : public QObject, public SharedInstance<LiveState> {
    Q_OBJECT
    Q_PROPERTY(QVariant battery READ batteryVariant NOTIFY batteryChanged)
    Q_PROPERTY(bool charging READ charging NOTIFY batteryChanged)
    Q_PROPERTY(QDateTime now READ now NOTIFY nowChanged)
    Q_PROPERTY(double focusDuration READ focusDuration NOTIFY focusChanged)
    Q_PROPERTY(QVariant memoryUsage READ memoryUsageVariant NOTIFY metricsChanged)
    Q_PROPERTY(QVariant cpuUsage READ cpuUsageVariant NOTIFY metricsChanged)
    Q_PROPERTY(double networkDown READ networkDown NOTIFY metricsChanged)
    Q_PROPERTY(double networkUp READ networkUp NOTIFY metricsChanged)
    Q_PROPERTY(bool networkVisible READ networkVisible NOTIFY metricsChanged)
public:
    struct MusicIntro {
        int themeID = 0;
        QDateTime end;
        friend bool operator==(const MusicIntro&, const MusicIntro&) = default;
    };
    struct LampRevealTransition {
        double start = 0;   // the reveal value when it began
        double target = 0;  // 1 revealing, 0 retracting
        QDateTime date;
        friend bool operator==(const LampRevealTransition&, const LampRevealTransition&) = default;
    };

    static inline const QString focusEndKey = QStringLiteral("focus.end");
    static inline const QString focusDurationKey = QStringLiteral("focus.duration");
    static inline const QString focusRemainingKey = QStringLiteral("focus.remaining");
    static inline const QString taskEndKey = QStringLiteral("task.end");
    static inline const QString taskDurationKey = QStringLiteral("task.duration");
    static inline const QString taskRemainingKey = QStringLiteral("task.remaining");

    static constexpr int clockIntervalMs = 1000;
    static constexpr int batteryEveryTicks = 15;
    static constexpr int historyLimit = 24;
    static constexpr double networkVisibleRate = 512;  // bytes per second
    static constexpr double lampPullLimit = 34;        // points
    static constexpr double musicIntroSeconds = 3;
    static constexpr double rippleSeconds = 2;

    LiveState(Defaults& defaults, Clock& clock, PowerSource& power, MetricSource& metrics, bool startClock,
              QObject* parent = nullptr);
    ~LiveState() override;

    // Battery
    std::optional<double> battery() const { return m_battery; }
    bool charging() const { return m_charging; }
    void refreshBattery();

    // Clock
    QDateTime now() const { return m_now; }
    // The clock's time at this moment, for actions taken between ticks.
    QDateTime currentTime() const;
    int ticks() const { return m_ticks; }
    void tick(const QDateTime& at);

    // Focus and task countdowns
    std::optional<QDateTime> focusEnd() const { return m_focusEnd; }
    double focusRemaining() const { return m_focusRemaining; }
    double focusDuration() const { return m_focusDuration; }
    bool focusFinished() const { return m_focusFinished; }

    Q_INVOKABLE void startFocus(double minutes);
    Q_INVOKABLE void resumeFocus();
    Q_INVOKABLE void pauseFocus();
    Q_INVOKABLE void resetFocus();
    // What the dock's and the inspector's single focus button does.
    Q_INVOKABLE void toggleFocus(double minutes);
    QString focusLabel() const;
    double focusProgress() const;

    // The machine's figures, as readers on screen name what they show.
    enum Figure { MemoryFigure = 0x1, ProcessorFigure = 0x2, NetworkFigure = 0x4, BatteryFigure = 0x8, AllFigures = 0xf };
    // What one reader shows now (0: nothing, and the reader is forgotten).
    // A figure no reader shows is not sampled at all. One that comes into
    // view is sampled at once; its rates then start afresh rather than
    // spanning the time nobody looked.
    void readFigures(const void* reader, int figures);
    int figuresRead() const { return m_figuresRead; }

    // Metrics
    std::optional<double> memoryUsage() const { return m_memoryUsage; }
    std::optional<double> cpuUsage() const { return m_cpuUsage; }
    double networkDown() const { return m_networkDown; }
    double networkUp() const { return m_networkUp; }
    QDateTime networkSampleDate() const { return m_networkSampleDate; }
    QList<double> networkDownHistory() const { return m_networkDownHistory; }
    QList<double> networkUpHistory() const { return m_networkUpHistory; }
    bool networkVisible() const;
    // One sample of the figures given, whoever reads them.
    void refreshMetrics(const QDateTime& at, int figures = AllFigures);
    // Appends to a history of at most limit entries; a value that is not
    // finite or is negative is kept as 0.
    static void append(double value, QList<double>& history, int limit);

    // Event ripple
    std::optional<QDateTime> notificationPulse() const { return m_notificationPulse; }
    Q_INVOKABLE void triggerNotificationRipple(const QDateTime& at);

    // Lamp interaction, per display ID
    const QHash<QString, bool>& lampNearby() const { return m_lampNearby; }
    const QHash<QString, double>& lampPull() const { return m_lampPull; }
    const QHash<QString, LampRevealTransition>& lampRevealTransitions() const { return m_lampRevealTransitions; }
    bool lampRetractionPending(const QString& displayID) const { return m_lampHideTasks.count(displayID) > 0; }
    void setLampNearby(bool nearby, const QString& displayID, const QDateTime& at);
    void scheduleLampRetraction(const QString& displayID, double delaySeconds);
    void clearLampInteraction(const std::optional<QString>& displayID);
    void setLampPull(double pull, const QString& displayID);
    Q_INVOKABLE double lampReveal(const QString& displayID, const QDateTime& at) const;
    // The eased value of one transition at a time.
    static double revealValue(const LampRevealTransition& transition, const QDateTime& at);

    // Music introductions, per display ID
    const QHash<QString, MusicIntro>& musicIntros() const { return m_musicIntros; }
    Q_INVOKABLE void previewMusic(const QString& displayID, int themeID, const QDateTime& at);
    Q_INVOKABLE bool isPreviewingMusic(const QString& displayID, int themeID, const QDateTime& at) const;
    void removeMusicIntro(const QString& displayID);
    void clearMusicIntros();
    static bool isMusicDesign(int themeID);

signals:
    void batteryChanged();
    void nowChanged();
    void focusChanged();
    void taskChanged();
    void metricsChanged();
    void notificationPulseChanged();
    void lampChanged();
    void musicIntrosChanged();

private:
    QVariant batteryVariant() const { return m_battery ? QVariant(*m_battery) : QVariant(); }
    QVariant memoryUsageVariant() const { return m_memoryUsage ? QVariant(*m_memoryUsage) : QVariant(); }
    QVariant cpuUsageVariant() const { return m_cpuUsage ? QVariant(*m_cpuUsage) : QVariant(); }

    void clockFired();
    void restoreCountdowns();
    void saveFocus();
    void saveTask();
    // Advances one countdown to a time; true when it finished just now.
    static bool advance(std::optional<QDateTime>& end, double& remaining, bool& finished, const QDateTime& at);

    Defaults& m_defaults;
    Clock& m_clock;
    PowerSource& m_power;
    MetricSource& m_metrics;

    std::optional<double> m_battery;
    bool m_charging = false;
    QDateTime m_now;
    std::optional<QDateTime> m_focusEnd;
    double m_focusRemaining = 0;
    double m_focusDuration = 1500;
    bool m_focusFinished = false;
    std::optional<QDateTime> m_taskEnd;
    double m_taskRemaining = 0;
    double m_taskDuration = 300;
    bool m_taskFinished = false;
    std::optional<double> m_memoryUsage;
    std::optional<double> m_cpuUsage;
    double m_networkDown = 0;
    double m_networkUp = 0;
    QDateTime m_networkSampleDate;
    QList<double> m_networkDownHistory;
    QList<double> m_networkUpHistory;
    std::optional<QDateTime> m_notificationPulse;
    QHash<QString, bool> m_lampNearby;
    QHash<QString, double> m_lampPull;
    QHash<QString, LampRevealTransition> m_lampRevealTransitions;
    // A pending retraction is cancelled by destroying its context object.
    std::map<QString, std::unique_ptr<QObject>> m_lampHideTasks;
    QHash<QString, MusicIntro> m_musicIntros;
    std::unique_ptr<ClockTimer> m_timer;
    int m_ticks = 0;
    std::optional<CPUTicks> m_priorCPU;
    struct PriorNetwork {
        quint64 down;
        quint64 up;
        QDateTime date;
    };
    std::optional<PriorNetwork> m_priorNetwork;
    std::map<const void*, int> m_readers;
    int m_figuresRead = 0;
};
