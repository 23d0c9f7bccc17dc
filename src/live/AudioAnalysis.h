#pragma once

#include <QList>

#include <span>
#include <utility>
#include <vector>

// Band levels of a block of mono samples: `count` bands spaced logarithmically
// from 80 Hz to 12 kHz, each 0…1 (−65 dB to −10 dB of the windowed magnitude).
namespace AudioAnalysis {

constexpr int maxFrame = 2048;
constexpr int minSamples = 64;

// Pure in effect: the window, the transform's tables and the band table are
// kept per thread and rebuilt only when the frame length, rate or band count
// changes.
QList<double> spectrum(std::span<const float> samples, double sampleRate, int count);
// The same into levels, one band per element: allocates nothing once the
// tables are built, for the capture's block loop.
void spectrum(std::span<const float> samples, double sampleRate, std::span<double> levels);

// The frame the transform uses: the largest power of two up to
// min(sampleCount, 2048); 0 below 64 samples.
int frameLength(qsizetype sampleCount);
// The first and last frequency bin of each band.
std::vector<std::pair<int, int>> bandBins(double sampleRate, int n, int count);

} // namespace AudioAnalysis
