#pragma once

#include "Clock.h"
#include "Defaults.h"
#include "FrameClock.h"
#include "LiveArtwork.h"
#include "LiveArtworkRenderer.h"
#include "LiveState.h"
#include "MetricSource.h"
#include "PowerSource.h"
#include "ScriptedSound.h"

#include <cmath>
#include <numbers>
#include <vector>

// The live styles as the application draws them, over a sound capture the
// test feeds and a clock it moves, frames included.
struct LiveStack {
    MemoryDefaults defaults;
    ManualClock clock;
    MemoryPowerSource power;
    MemoryMetricSource metrics;
    LiveState state{defaults, clock, power, metrics, false};
    ScriptedSound sound{clock};
    LiveArtwork live{state, sound.audio, clock};
    FrameClock frames{clock};

    LiveStack() { LiveArtworkRenderer::install(&live); }

    // One block of a tone; true once its levels arrived.
    bool hear(double amplitude, double frequency)
    {
        std::vector<float> tone(2048);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / 48000));
        return sound.hear(tone);
    }
};
