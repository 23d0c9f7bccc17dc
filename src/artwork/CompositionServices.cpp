/*
 * Keeps the single process-wide services pointer; installing replaces it without deleting the
 * former.
 */
#include "CompositionServices.h"

namespace {
CompositionServices* g_installed = nullptr;
}

CompositionServices* CompositionServices::installed()
{
    return g_installed;
}

void CompositionServices::install(CompositionServices* services)
{
    g_installed = services;
}
