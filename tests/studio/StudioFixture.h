#pragma once

// The studio's inspector and settings pages over in-memory models: a dock
// state with power services, the event store behind calendars and
// reminders, the camera mirror, the now-playing and charging models and the
// agent usage monitor, each installed as the application's shared instance
// for as long as the fixture lives.

#include "AgentUsageMonitor.h"
#include "CalendarDockModel.h"
#include "ChargingLiveActivityModel.h"
#include "ClaudeCodeUsage.h"
#include "DesktopServices.h"
#include "DockFixtures.h"
#include "DockWidgetSettingsModel.h"
#include "EventsFixture.h"
#include "FakeUsageTool.h"
#include "MirrorCameraFixture.h"
#include "PlaybackModelFixture.h"
#include "ReminderDockStore.h"

#include <QSignalSpy>

struct StudioFixture {
    DockPowerFixture power;
    EventsFixture events;
    MirrorCameraFixture camera;
    PlaybackModelFixture playback;
    MemoryPowerSource chargingBattery;
    MemorySettingsLinks settingsLinks;
    FakeUsageTool usageTool;
    MemoryHttpClient usageHttp;
    MemoryDesktopServices desktop;
    std::unique_ptr<ChargingLiveActivityModel> charging;
    std::unique_ptr<ReminderDockStore> reminders;
    std::unique_ptr<ClaudeCodeUsage> claude;
    std::unique_ptr<AgentUsageMonitor> usage;

    explicit StudioFixture(bool lidAvailable = true) : power(lidAvailable)
    {
        power.start();
        camera.make();
        playback.make();
        charging = std::make_unique<ChargingLiveActivityModel>(
            events.defaults, events.clock, ChargingLiveActivityModel::powerSourceReader(chargingBattery), nullptr,
            nullptr, false);
        reminders = std::make_unique<ReminderDockStore>(events.store, events.defaults, events.clock, events.system,
                                                        events.dates);
        claude = std::make_unique<ClaudeCodeUsage>(events.clock, usageHttp, QStringLiteral("/nonexistent"));
        usage = std::make_unique<AgentUsageMonitor>(events.defaults, events.clock, usageTool, *claude);

        UtilityDockState::setShared(power.state.get());
        PlaybackLiveActivityModel::setShared(playback.model.get());
        ChargingLiveActivityModel::setShared(charging.get());
        ReminderDockStore::setShared(reminders.get());
        MirrorCameraModel::setShared(camera.model.get());
        CalendarDockModel::setServices({&events.store, &events.clock, &events.system, &events.dates});
        AgentUsageMonitor::setShared(usage.get());
        ClaudeCodeUsage::setShared(claude.get());
        DesktopServices::setShared(&desktop);
        DockWidgetSettingsModel::setSettingsLinks(&settingsLinks);
    }

    ~StudioFixture()
    {
        DockWidgetSettingsModel::setSettingsLinks(nullptr);
        DesktopServices::setShared(nullptr);
        ClaudeCodeUsage::setShared(nullptr);
        AgentUsageMonitor::setShared(nullptr);
        CalendarDockModel::setServices({});
        MirrorCameraModel::setShared(nullptr);
        ReminderDockStore::setShared(nullptr);
        ChargingLiveActivityModel::setShared(nullptr);
        PlaybackLiveActivityModel::setShared(nullptr);
        UtilityDockState::setShared(nullptr);
    }

    UtilityDockState& dock() { return *power.state; }

    // The camera mirror made again over another access state and camera list.
    MirrorCameraModel& remakeCamera(CameraAccess access, const QStringList& cameras = {})
    {
        camera.camera.accessState = access;
        camera.camera.devices.clear();
        camera.withCameras(cameras);
        MirrorCameraModel::setShared(nullptr);
        camera.make();
        MirrorCameraModel::setShared(camera.model.get());
        return *camera.model;
    }

    // The models a page made in C++ acts on: the same shared instances.
    DockWidgetSettingsModel::Models models()
    {
        DockWidgetSettingsModel::Models m;
        m.playback = playback.model.get();
        m.charging = charging.get();
        m.reminders = reminders.get();
        m.mirror = camera.model.get();
        m.settingsLinks = &settingsLinks;
        return m;
    }
};
