#pragma once

// The app model over the real dock, both on one in-memory store.

#include "AppModelFixture.h"
#include "DockPointerTracker.h"
#include "UtilityDockServices.h"
#include "UtilityDockState.h"

#include <memory>

struct DockAppFixture : Fixture {
    std::unique_ptr<UtilityDockState> dockState;
    std::unique_ptr<UtilityDockServices> services;
    // The panels' enter and leave events, when a test follows them.
    std::unique_ptr<DockPointerTracker> tracker;

    // The model stops observing the dock as it goes, so it must go first.
    ~DockAppFixture() { model.reset(); }

    // Makes the dock over what the store holds now, then starts the model.
    AppModel& begin(bool tracked = false)
    {
        dockState = std::make_unique<UtilityDockState>(defaults, clock);
        if (tracked)
            tracker = std::make_unique<DockPointerTracker>(pointer, clock);
        services = std::make_unique<UtilityDockServices>(*dockState, tracker.get());
        dockServices = services.get();
        return start();
    }
};
