// The spectrum of one 2048-sample block (budget: 0.05 ms) and the whole
// processing of one captured block: mono mix, levels and spectrum.

#include "AudioAnalysis.h"
#include "AudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {
std::vector<float> music(int frames, int channels)
{
    std::vector<float> s(static_cast<size_t>(frames * channels));
    for (int i = 0; i < frames; ++i) {
        const double t = i / 48000.0;
        const float v = float(0.4 * std::sin(2 * std::numbers::pi * 220 * t) + 0.2 * std::sin(2 * std::numbers::pi * 3100 * t));
        for (int c = 0; c < channels; ++c)
            s[size_t(i * channels + c)] = v;
    }
    return s;
}

void spectrumOfABlock(benchmark::State& state)
{
    const auto samples = music(2048, 1);
    for (auto _ : state) {
        auto levels = AudioAnalysis::spectrum(samples, 48000, 24);
        benchmark::DoNotOptimize(levels.data());
    }
}
BENCHMARK(spectrumOfABlock)->Unit(benchmark::kMicrosecond);

void processingOfACapturedBlock(benchmark::State& state)
{
    const auto samples = music(2048, 2);
    const AudioBlock block{AudioFormat{48000, 2, true}, samples, {}};
    AudioProcessor processor;
    double uptime = 0;
    for (auto _ : state) {
        uptime += 1; // past the thirty-a-second limit every time
        auto result = processor.process(block, uptime);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(processingOfACapturedBlock)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
