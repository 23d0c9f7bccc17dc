/*
 * Puts a camera mirror model on in-memory sources and a manual clock, so that the test decides
 * when a camera start is answered and when time passes. Set the cameras and the access state
 * first, then call make(), or running() to go straight to a started camera.
 */
#pragma once

#include "CameraSource.h"
#include "Clock.h"
#include "MirrorCameraModel.h"
#include "SettingsLinks.h"
#include "SystemEvents.h"

#include <memory>

// The camera mirror over an in-memory camera source on a manual clock.
struct MirrorCameraFixture {
    ManualClock clock;
    MemoryCameraSource camera;
    MemorySettingsLinks settings;
    MemorySystemEvents events;
    // Declared last and so destroyed first, while the clock, camera, settings and events it was
    // built with still exist.
    std::unique_ptr<MirrorCameraModel> model;

    static CameraDevice device(const QString& id, CameraDevice::Position position = CameraDevice::Position::Unspecified)
    {
        return {id, QStringLiteral("Camera ") + id, position};
    }

    MirrorCameraFixture& withCameras(const QStringList& ids)
    {
        for (const QString& id : ids)
            camera.devices.append(device(id));
        return *this;
    }
    MirrorCameraModel& make()
    {
        model = std::make_unique<MirrorCameraModel>(camera, clock, settings, &events);
        return *model;
    }
    // Switched on, on screen, the start answered with success.
    MirrorCameraModel& running()
    {
        // Only an empty list gets the default camera: after withCameras({"a", "b"}) no third one
        // is added.
        if (camera.devices.isEmpty())
            withCameras({QStringLiteral("a")});
        make();
        model->enable();
        model->panelDidAppear();
        camera.answerStart();
        return *model;
    }
    // Reads through the model pointer, so make() or running() has to come first.
    MirrorCameraPhase::Kind phase() const { return model->phase().kind; }
};
