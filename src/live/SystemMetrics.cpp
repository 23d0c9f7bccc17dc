/*
 * Turns pairs of processor counters and network rates into values from 0 to 1, keeping no state
 * between calls.
 */
#include "SystemMetrics.h"

#include <algorithm>
#include <cmath>

std::optional<double> SystemMetrics::cpuUsage(const CPUTicks& previous, const CPUTicks& current)
{
    // Checked first, since the unsigned subtractions below would wrap to huge numbers.
    if (current.active < previous.active || current.idle < previous.idle)
        return std::nullopt;
    const quint64 busy = current.active - previous.active;
    const quint64 total = busy + (current.idle - previous.idle);
    if (total == 0)
        return std::nullopt;
    return std::clamp(double(busy) / double(total), 0.0, 1.0);
}

double SystemMetrics::networkSpikeLevel(double rate)
{
    double a = -0.32;
    if (std::isfinite(rate) && rate > 0)
        a = std::min(std::log1p(rate) / std::log1p(5e7), 1.0) - 0.32;
    // At 5000 bytes a second a is about 0.16, b 0.24 and the result 0.20.
    const double b = std::max(a / 0.68, 0.0);
    return std::min(std::pow(b, 1.1), 1.0);
}
