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

bool LiveArtworkRenderer::stillStatesChanged(const std::vector<ThemeArtworkOptions>& designs,
                                             std::vector<QByteArray>& last)
{
    const LiveArtworkRenderer* live = installed();
    std::vector<QByteArray> states;
    states.reserve(designs.size());
    bool known = live != nullptr;
    for (const ThemeArtworkOptions& design : designs) {
        states.push_back(live ? live->stillState(design) : QByteArray());
        known = known && !states.back().isEmpty();
    }
    if (known && states == last)
        return false;
    last = std::move(states);
    return true;
}
