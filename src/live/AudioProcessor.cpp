#include "AudioProcessor.h"

#include "AudioAnalysis.h"

#include <algorithm>
#include <cmath>

AudioProcessor::AudioProcessor() : m_mono(size_t(AudioAnalysis::maxFrame), 0.0f)
{
    m_result.bands = QList<double>(bandCount, 0.0);
}

const AudioProcessor::Result* AudioProcessor::process(const AudioBlock& block, double uptime)
{
    // Checked before the data is touched, and counted also for a block
    // rejected below.
    if (uptime - m_last < minInterval)
        return nullptr;
    m_last = uptime;

    if (block.first.empty())
        return nullptr;
    const bool interleaved = block.format.interleaved;
    const size_t stride = interleaved ? size_t(std::max(block.format.channels, 1)) : 1;
    size_t frames = block.first.size() / stride;
    const bool secondBuffer = !block.second.empty();
    // A shorter second channel must not be read past its end.
    if ((!interleaved || stride < 2) && secondBuffer)
        frames = std::min(frames, block.second.size());
    if (frames < size_t(minFrames))
        return nullptr;
    frames = std::min(frames, size_t(AudioAnalysis::maxFrame));

    double leftSquares = 0;
    double rightSquares = 0;
    for (size_t i = 0; i < frames; ++i) {
        const float l = block.first[stride * i];
        float r = l;
        if (!interleaved || stride < 2) {
            if (secondBuffer)
                r = block.second[i];
        } else {
            r = block.first[stride * i + 1];
        }
        m_mono[i] = (l + r) * 0.5f;
        leftSquares += double(l * l);
        rightSquares += double(r * r);
    }

    Result& result = m_result;
    // data() detaches only when a caller kept a copy of the last bands.
    AudioAnalysis::spectrum(std::span<const float>(m_mono.data(), frames), block.format.sampleRate,
                            std::span<double>(result.bands.data(), size_t(result.bands.size())));
    // A sample that is not a number must not leave a level that is not one.
    auto level = [frames](double squares) {
        const double v = std::sqrt(squares / double(frames)) * 5;
        return std::isnan(v) ? 0.0 : std::min(v, 1.0);
    };
    result.left = level(leftSquares);
    result.right = level(rightSquares);
    return &result;
}
