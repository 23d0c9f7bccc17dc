/*
 * Holds the process-wide renderer pointer and compares the states it reports for a list of designs
 * with those the caller kept from the last call. Both public checks share one comparison and
 * differ only in the state method they pass.
 */
#include "LiveArtworkRenderer.h"

namespace {
LiveArtworkRenderer* g_renderer = nullptr;
}

LiveArtworkRenderer* LiveArtworkRenderer::installed()
{
    return g_renderer;
}

void LiveArtworkRenderer::install(LiveArtworkRenderer* renderer)
{
    g_renderer = renderer;
}

namespace {
bool statesChanged(const std::vector<ThemeArtworkOptions>& designs, std::vector<QByteArray>& last,
                   QByteArray (LiveArtworkRenderer::*stateOf)(const ThemeArtworkOptions&) const)
{
    const LiveArtworkRenderer* live = LiveArtworkRenderer::installed();
    std::vector<QByteArray> states;
    states.reserve(designs.size());
    bool known = live != nullptr;
    for (const ThemeArtworkOptions& design : designs) {
        states.push_back(live ? (live->*stateOf)(design) : QByteArray());
        // A single empty state makes the whole list count as changed, even where the others match.
        known = known && !states.back().isEmpty();
    }
    // Compared by position: the same designs in another order count as changed when their states
    // differ.
    if (known && states == last)
        return false;
    last = std::move(states);
    return true;
}
} // namespace

bool LiveArtworkRenderer::stillStatesChanged(const std::vector<ThemeArtworkOptions>& designs,
                                             std::vector<QByteArray>& last)
{
    return statesChanged(designs, last, &LiveArtworkRenderer::stillState);
}

bool LiveArtworkRenderer::movingStatesChanged(const std::vector<ThemeArtworkOptions>& designs,
                                              std::vector<QByteArray>& last)
{
    return statesChanged(designs, last, &LiveArtworkRenderer::movingState);
}
