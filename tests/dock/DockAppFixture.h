#pragma once

// The app model over the real dock, both on one in-memory store.

#include "AppModelFixture.h"
#include "UtilityDockServices.h"
#include "UtilityDockState.h"

#include <memory>

struct DockAppFixture : Fixture {
    std::unique_ptr<UtilityDockState> dockState;
    std::unique_ptr<UtilityDockServices> services;

    // The model stops observing the dock as it goes, so it must go first.
    ~DockAppFixture() { model.reset(); }

    // Makes the dock over what the store holds now, then starts the model.
    AppModel& begin()
    {
        dockState = std::make_unique<UtilityDockState>(defaults, clock);
        services = std::make_unique<UtilityDockServices>(*dockState);
        dockServices = services.get();
        return start();
    }
};
