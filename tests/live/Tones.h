/*
 * Helpers that make a sine signal and pick the strongest entry of a band list.
 */
#pragma once

#include <QList>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Tones {
// A sine of `frames` samples.
inline std::vector<float> sine(int frames, double frequency, double amplitude = 1, double sampleRate = 48000)
{
    std::vector<float> s(static_cast<size_t>(std::max(frames, 0)));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / sampleRate));
    return s;
}

inline int loudestBand(const QList<double>& bands)
{
    // An empty list gives 0, not -1, and the first of equal maxima wins.
    return int(std::max_element(bands.begin(), bands.end()) - bands.begin());
}
} // namespace Tones
