#pragma once

#include "MetricSource.h"

#include <optional>

// Rules over the host's samples.
namespace SystemMetrics {
// Busy share of the processors between two samples; nullopt when a counter
// went back or no time passed.
std::optional<double> cpuUsage(const CPUTicks& previous, const CPUTicks& current);
// 0 up to about 290 bytes a second, 1 from 50 MB a second, logarithmic between.
double networkSpikeLevel(double rate);
} // namespace SystemMetrics
