#include "AudioCapture.h"
#include "AudioProcessor.h"
#include "FuzzSupport.h"

#include <cmath>
#include <cstring>
#include <vector>

// The bytes as a captured block: a sample rate (8 bytes, any double), a
// channel count and layout, where a second buffer starts, then raw 32-bit
// samples, any bit pattern (not-a-number, infinities, subnormals, the
// largest floats). Whatever arrives, every level is a number from 0 to 1.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 11)
        return 0;
    AudioFormat format;
    std::memcpy(&format.sampleRate, data, sizeof(double));
    format.channels = int(int8_t(data[8]));
    format.interleaved = (data[9] & 1) != 0;
    const size_t split = data[10];
    std::vector<float> samples((size - 11) / sizeof(float));
    if (!samples.empty())
        std::memcpy(samples.data(), data + 11, samples.size() * sizeof(float));
    const std::span<const float> all(samples);
    AudioBlock block;
    block.format = format;
    if (split * 8 < all.size() && !format.interleaved) {
        block.first = all.first(split * 8);
        block.second = all.subspan(split * 8);
    } else {
        block.first = all;
    }

    static AudioProcessor processor;
    static double uptime = 0;
    uptime += 1;
    if (const AudioProcessor::Result* result = processor.process(block, uptime)) {
        for (double level : result->bands)
            fuzzRequire(level >= 0 && level <= 1, "a band's level is from 0 to 1");
        fuzzRequire(result->left >= 0 && result->left <= 1, "the left level is from 0 to 1");
        fuzzRequire(result->right >= 0 && result->right <= 1, "the right level is from 0 to 1");
    }
    return 0;
}
