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
