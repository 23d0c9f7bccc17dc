/*
 * Feeds AudioProcessor::process() blocks in different channel layouts, each with a time in
 * seconds, and checks the two channel levels and the bands it returns. Levels are compared with
 * five times the channel's RMS, capped at 1, and bands with AudioAnalysis::spectrum() run on a
 * mono mix made here. The processor remembers when it last analysed, so each test builds its own
 * and passes rising times.
 */
#include "AudioAnalysis.h"
#include "AudioProcessor.h"
#include "Tones.h"

#include <QTest>

#include <cmath>

namespace {
// Takes amplitude before frequency, the reverse of Tones::sine.
std::vector<float> tone(int frames, double amplitude, double frequency = 1000)
{
    return Tones::sine(frames, frequency, amplitude);
}

// Walks the length of the left channel, so the right one must be at least as long.
std::vector<float> interleave(const std::vector<float>& l, const std::vector<float>& r)
{
    std::vector<float> out;
    for (size_t i = 0; i < l.size(); ++i) {
        out.push_back(l[i]);
        out.push_back(r[i]);
    }
    return out;
}

double rms(const std::vector<float>& s, size_t frames)
{
    double sum = 0;
    for (size_t i = 0; i < frames; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(frames));
}

// Both channels must hold the given number of frames. Passing the same channel twice returns it
// unchanged, which lets the mono case share this helper.
std::vector<float> mix(const std::vector<float>& l, const std::vector<float>& r, size_t frames)
{
    std::vector<float> m(frames);
    for (size_t i = 0; i < frames; ++i)
        m[i] = (l[i] + r[i]) * 0.5f;
    return m;
}
} // namespace

class AudioProcessorTest : public QObject {
    Q_OBJECT
private slots:
    void layoutsGiveAMonoMixAndTwoLevels_data();
    void layoutsGiveAMonoMixAndTwoLevels();
    void shortBlocksAndEmptyBuffersAreSkipped();
    void longBlocksUseTheirFirst2048Frames();
    void atMostThirtyAnalysesASecond();
};

void AudioProcessorTest::layoutsGiveAMonoMixAndTwoLevels_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("stereo interleaved") << "interleaved";
    QTest::newRow("stereo in two buffers") << "planar";
    QTest::newRow("mono") << "mono";
}

void AudioProcessorTest::layoutsGiveAMonoMixAndTwoLevels()
{
    QFETCH(QString, layout);
    const auto l = tone(2048, 0.1);
    // Quieter and at another pitch than the left, so swapped channels or a one-sided mix would
    // show. The levels come to about 0.35 and 0.14, clear of the cap.
    const auto r = tone(2048, 0.04, 3000);
    std::vector<float> first;
    std::vector<float> second;
    AudioBlock block;
    if (layout == "interleaved") {
        first = interleave(l, r);
        block.format = AudioFormat{48000, 2, true};
    } else if (layout == "planar") {
        first = l;
        second = r;
        block.format = AudioFormat{48000, 2, false};
    } else {
        first = l;
        block.format = AudioFormat{48000, 1, true};
    }
    block.first = first;
    block.second = second;

    AudioProcessor processor;
    const auto result = processor.process(block, 10);
    QVERIFY(result);
    const auto& right = layout == "mono" ? l : r;
    QVERIFY(qAbs(result->left - std::min(rms(l, 2048) * 5, 1.0)) < 1e-9);
    QVERIFY(qAbs(result->right - std::min(rms(right, 2048) * 5, 1.0)) < 1e-9);
    if (layout == "mono")
        QCOMPARE(result->left, result->right);
    QCOMPARE(result->bands, AudioAnalysis::spectrum(mix(l, right, 2048), 48000, 24));
}

void AudioProcessorTest::shortBlocksAndEmptyBuffersAreSkipped()
{
    AudioProcessor processor;
    // 40 frames make 80 interleaved floats, which is above the minimum of 64: the limit has to be
    // applied to frames, not to floats.
    const auto shortBlock = interleave(tone(40, 0.5), tone(40, 0.5));
    AudioBlock block{AudioFormat{48000, 2, true}, shortBlock, {}};
    QVERIFY(!processor.process(block, 10));
    AudioBlock empty{AudioFormat{48000, 2, true}, {}, {}};
    // The times lie whole seconds apart, so the rate limit cannot be what turns a block away.
    QVERIFY(!processor.process(empty, 20));
    // A second buffer shorter than the first: only the frames both hold.
    const auto l = tone(2048, 0.5);
    const auto r = tone(100, 0.5);
    AudioBlock uneven{AudioFormat{48000, 2, false}, l, r};
    // Both buffers hold 100 frames in common, from which a 64-frame analysis is taken.
    const auto result = processor.process(uneven, 30);
    QVERIFY(result);
    QCOMPARE(result->bands, AudioAnalysis::spectrum(mix(l, r, 64), 48000, 24));
}

void AudioProcessorTest::longBlocksUseTheirFirst2048Frames()
{
    auto l = tone(4096, 0.1);
    // Counting this tail would push the level to its cap of 1 instead of about 0.35.
    for (size_t i = 2048; i < l.size(); ++i)
        l[i] = 1.0f; // beyond the analysed frames
    AudioBlock block{AudioFormat{48000, 1, true}, l, {}};
    AudioProcessor processor;
    const auto result = processor.process(block, 10);
    QVERIFY(result);
    QVERIFY(qAbs(result->left - rms(l, 2048) * 5) < 1e-9);
}

void AudioProcessorTest::atMostThirtyAnalysesASecond()
{
    const auto samples = tone(2048, 0.3);
    AudioBlock block{AudioFormat{48000, 1, true}, samples, {}};
    AudioProcessor processor;
    QVERIFY(processor.process(block, 100.0));
    // Only 0.02 s after the accepted block, less than the 1/30 s required.
    QVERIFY(!processor.process(block, 100.02));
    // The rejected block did not move the mark.
    QVERIFY(processor.process(block, 100.0 + 1.0 / 30.0 + 1e-9));
    // A too-short block taken in time still counts as the last analysis.
    const auto shortSamples = tone(10, 0.3);
    // A full second later, so it passes the rate limit and is refused for its 10 frames, yet it
    // still moves the mark. That is why the good block 0.01 s later is refused too.
    QVERIFY(!processor.process(AudioBlock{AudioFormat{48000, 1, true}, shortSamples, {}}, 101.0));
    QVERIFY(!processor.process(block, 101.01));
}

QTEST_GUILESS_MAIN(AudioProcessorTest)
#include "AudioProcessorTest.moc"
