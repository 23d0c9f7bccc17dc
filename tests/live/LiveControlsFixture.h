#pragma once

// The live style inspector's models over the platform in memory: the app
// model with display "A" selected, the live data, a scripted audio capture
// and a reminders store as views see it. Used by the tests and by
// tools/live-host.

#include "AppModelFixture.h"
#include "LiveState.h"
#include "MetricSource.h"
#include "PowerSource.h"
#include "SettingsLinks.h"
#include "SystemAudio.h"
#include "Theme.h"

#include <QObject>

// Today's reminders with the properties and the start() the views use.
class FixtureReminders : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString access MEMBER access NOTIFY changed)
    Q_PROPERTY(int completedToday MEMBER completed NOTIFY changed)
    Q_PROPERTY(int remainingToday MEMBER remaining NOTIFY changed)
public:
    QString access = QStringLiteral("full");
    int completed = 0;
    int remaining = 0;
    int starts = 0;

    Q_INVOKABLE void start() { ++starts; }
    void set(const QString& newAccess, int done, int due)
    {
        access = newAccess;
        completed = done;
        remaining = due;
        emit changed();
    }

signals:
    void changed();
};

struct LiveControlsFixture : Fixture {
    MemoryPowerSource power;
    MemoryMetricSource metrics;
    std::shared_ptr<ScriptedAudioCapture::Script> script = std::make_shared<ScriptedAudioCapture::Script>();
    MemorySettingsLinks settingsLinks;
    FixtureReminders reminders;
    std::unique_ptr<LiveState> live;
    std::unique_ptr<SystemAudio> audio;

    ~LiveControlsFixture()
    {
        // Lets an opening still waiting on the script finish.
        script->answerOpen(QStringLiteral("test over"));
        script->end(QStringLiteral("test over"));
        audio.reset();
        live.reset();
    }

    // The app model with display "A" editing a design, and the live models.
    AppModel& startEditing(int themeID)
    {
        AppModel& app = start();
        app.selectDisplay(QStringLiteral("A"));
        app.selectTheme(Theme::findOrBlank(themeID));
        live = std::make_unique<LiveState>(defaults, clock, power, metrics, false);
        audio = std::make_unique<SystemAudio>(clock, [s = script] { return std::make_unique<ScriptedAudioCapture>(s); });
        audio->setSettingsLinks(&settingsLinks);
        return app;
    }

    void setBattery(int percent, bool charging)
    {
        PowerSupply battery;
        battery.name = QStringLiteral("BAT0");
        battery.type = QStringLiteral("Battery");
        battery.status = charging ? QStringLiteral("Charging") : QStringLiteral("Discharging");
        battery.isCharging = charging;
        battery.currentCapacity = percent;
        battery.maxCapacity = 100;
        power.setSupplies(QList<PowerSupply>{battery});
        live->refreshBattery();
    }

    // Two samples a second apart, so the processor and network have readings.
    void sampleMetrics(double memory, double cpuBusyShare, quint64 downPerSecond, quint64 upPerSecond)
    {
        metrics.memory = memory;
        metrics.cpu = CPUTicks{1000, 1000};
        metrics.network = NetworkBytes{0, 0};
        live->refreshMetrics(clock.now());
        clock.advance(1000);
        metrics.cpu = CPUTicks{quint64(1000 + 100 * cpuBusyShare), quint64(1000 + 100 * (1 - cpuBusyShare))};
        metrics.network = NetworkBytes{downPerSecond, upPerSecond};
        live->refreshMetrics(clock.now());
    }
};
