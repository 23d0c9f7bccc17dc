#pragma once

#include "AudioCapture.h"

#include <QList>

#include <vector>

// Turns captured blocks into 24 band levels and a left and a right level, at
// most thirty times a second, on the thread the blocks reach.
class AudioProcessor {
public:
    struct Result {
        QList<double> bands;
        double left = 0;
        double right = 0;
    };

    static constexpr int bandCount = 24;
    static constexpr double minInterval = 1.0 / 30.0;  // seconds
    static constexpr int minFrames = 64;

    AudioProcessor();

    // uptime: a monotonic time in seconds. Null for a block that comes too
    // soon after the last analysed one, is too short or has no data; else
    // the result, valid until the next call: its storage is reused, so the
    // block loop allocates nothing.
    const Result* process(const AudioBlock& block, double uptime);

private:
    double m_last = 0;
    std::vector<float> m_mono;
    Result m_result;
};
