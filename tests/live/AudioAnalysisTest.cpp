/*
 * Pins down how AudioAnalysis turns samples into band levels between 0 and 1. The early tests fix
 * the parts: the frame length taken from a sample count, the range of bins each band covers, and
 * the zeros returned for unusable input. The later ones run the whole spectrum() on tones, silence
 * and damaged samples. The last compares it with a slow, direct sum written here, which borrows
 * the frame length and bin table from the code under test and so relies on the early tests for
 * those.
 */
#include "AudioAnalysis.h"
#include "Tones.h"

#include <QTest>

#include <cmath>
#include <numbers>

using Tones::sine;

class AudioAnalysisTest : public QObject {
    Q_OBJECT
private slots:
    void guards_data();
    void guards();
    void binTableAt48kHz_data();
    void binTableAt48kHz();
    void shortestFrameBins();
    void frameLength_data();
    void frameLength();
    void usesOnlyTheFirstFrame();
    void silenceReadsZero();
    void binCentredUnitSine();
    void unusableSamplesCountAsZero();
    void tablesFollowTheRateAndCount();
    void matchesTheDefiningSum_data();
    void matchesTheDefiningSum();
};

void AudioAnalysisTest::guards_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("count");
    // Length of the all-zero list expected back. A bad rate or too few samples still yields one
    // level per band, so callers can index it; a count of zero or less yields an empty list.
    QTest::addColumn<int>("zeros");
    QTest::newRow("63 samples") << 63 << 48000.0 << 24 << 24;
    QTest::newRow("no bands") << 2048 << 48000.0 << 0 << 0;
    QTest::newRow("negative band count") << 2048 << 48000.0 << -3 << 0;
    QTest::newRow("one band") << 2048 << 48000.0 << 1 << 1;
    QTest::newRow("rate 0") << 2048 << 0.0 << 24 << 24;
    QTest::newRow("negative rate") << 2048 << -48000.0 << 24 << 24;
    QTest::newRow("rate not a number") << 2048 << qQNaN() << 24 << 24;
    QTest::newRow("infinite rate") << 2048 << qInf() << 24 << 24;
}

void AudioAnalysisTest::guards()
{
    QFETCH(int, samples);
    QFETCH(double, rate);
    QFETCH(int, count);
    QFETCH(int, zeros);
    const auto s = sine(samples, 1000);
    QCOMPARE(AudioAnalysis::spectrum(s, rate, count), QList<double>(zeros, 0.0));
}

void AudioAnalysisTest::binTableAt48kHz_data()
{
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    // The rows fit centres spaced by a constant ratio of about 1.243, with edges half a step
    // either side, the low one rounded down and the high one up. At 23.4375 Hz a bin, 80 Hz spans
    // 71.7 to 89.2 Hz, or 3.06 to 3.81, giving 3 and 4. Neighbouring bands may share bins.
    QTest::newRow("80 Hz") << 0 << 3 << 4;
    QTest::newRow("99.5 Hz") << 1 << 3 << 5;
    QTest::newRow("123.7 Hz") << 2 << 4 << 6;
    QTest::newRow("1092.6 Hz") << 12 << 41 << 52;
    QTest::newRow("9650.9 Hz") << 22 << 369 << 460;
    QTest::newRow("12 kHz") << 23 << 459 << 571;
}

void AudioAnalysisTest::binTableAt48kHz()
{
    QFETCH(int, band);
    QFETCH(int, low);
    QFETCH(int, high);
    const auto bins = AudioAnalysis::bandBins(48000, 2048, 24);
    QCOMPARE(int(bins.size()), 24);
    QCOMPARE(bins[size_t(band)], std::make_pair(low, high));
}

void AudioAnalysisTest::shortestFrameBins()
{
    const auto bins = AudioAnalysis::bandBins(48000, 64, 24);
    // Bins are 750 Hz wide at this length, so the lowest bands lie below bin 1. They are held to
    // bin 1 rather than reaching down to bin 0, the constant part of the signal.
    for (int k = 0; k < 4; ++k)
        QCOMPARE(bins[size_t(k)], std::make_pair(1, 1));
    QCOMPARE(bins[23], std::make_pair(14, 18));
}

void AudioAnalysisTest::frameLength_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("n");
    QTest::newRow("63") << 63 << 0;
    QTest::newRow("64") << 64 << 64;
    // The frame is the largest power of two that fits, from 64 up to 2048; under 64 samples there
    // is none. So 1500 gives 1024 and 3000 gives 2048.
    QTest::newRow("1500") << 1500 << 1024;
    QTest::newRow("2048") << 2048 << 2048;
    QTest::newRow("3000") << 3000 << 2048;
}

void AudioAnalysisTest::frameLength()
{
    QFETCH(int, samples);
    QFETCH(int, n);
    QCOMPARE(AudioAnalysis::frameLength(samples), n);
}

void AudioAnalysisTest::usesOnlyTheFirstFrame()
{
    auto s = sine(3000, 440);
    // Taken before the tail is overwritten, so it describes the untouched first frame.
    const auto expected = AudioAnalysis::spectrum(std::span(s).first(2048), 48000, 24);
    // What lies beyond the frame does not count.
    std::fill(s.begin() + 2048, s.end(), 1.0f);
    QCOMPARE(AudioAnalysis::spectrum(s, 48000, 24), expected);
    QCOMPARE(AudioAnalysis::spectrum(std::span(s).first(1500), 48000, 24),
             AudioAnalysis::spectrum(std::span(s).first(1024), 48000, 24));
}

void AudioAnalysisTest::silenceReadsZero()
{
    const std::vector<float> silence(2048, 0.0f);
    QCOMPARE(AudioAnalysis::spectrum(silence, 48000, 24), QList<double>(24, 0.0));
}

void AudioAnalysisTest::binCentredUnitSine()
{
    // Bin 46 lies in band 12 alone.
    const double frequency = 46 * 48000.0 / 2048;
    const auto levels = AudioAnalysis::spectrum(sine(2048, frequency), 48000, 24);
    QCOMPARE(levels.size(), 24);
    // Amplitude 1 after the window: a magnitude of about n/4, −12 dB.
    QVERIFY2(qAbs(levels[12] - 0.9629) < 0.002, qPrintable(QString::number(levels[12])));
    // Level 0.05 stands for about −62 dB. Bands nearer the tone are left out, since the window
    // spreads it over neighbouring bins.
    for (int band : {0, 1, 2, 3, 20, 21, 22, 23})
        QVERIFY2(levels[band] < 0.05, qPrintable(QStringLiteral("band %1: %2").arg(band).arg(levels[band])));
}

void AudioAnalysisTest::unusableSamplesCountAsZero()
{
    auto clean = sine(2048, 1000);
    auto poisoned = clean;
    // One sample of each kind, all inside the frame: NaN at 3, minus infinity at 500, infinity at
    // 1700. The clean copy holds 0 at the same places, because a single NaN let into the sums
    // would spread to the bins.
    for (size_t i : {size_t(3), size_t(500), size_t(1700)}) {
        clean[i] = 0;
        poisoned[i] = i == 500 ? -INFINITY : (i == 3 ? NAN : INFINITY);
    }
    const auto levels = AudioAnalysis::spectrum(poisoned, 48000, 24);
    QCOMPARE(levels, AudioAnalysis::spectrum(clean, 48000, 24));
    // A NaN fails both comparisons, so this also rejects levels that are not numbers.
    for (double v : levels)
        QVERIFY(v >= 0 && v <= 1);
}

void AudioAnalysisTest::tablesFollowTheRateAndCount()
{
    // The same samples at another rate or band count get their own tables.
    const auto s = sine(2048, 1000);
    const auto at48 = AudioAnalysis::spectrum(s, 48000, 24);
    const auto at8 = AudioAnalysis::spectrum(s, 8000, 24);
    QVERIFY(at48 != at8);
    QCOMPARE(AudioAnalysis::spectrum(s, 48000, 12).size(), 12);
    // Back to the first rate and count after two others: tables left over from the call before
    // would show here.
    QCOMPARE(AudioAnalysis::spectrum(s, 48000, 24), at48);
}

// The levels from the transform's own sum, bin by bin: the Hann-windowed
// samples' magnitude at each bin, the loudest bin of each band, in dB.
QList<double> levelsBySum(std::span<const float> samples, double rate, int count)
{
    const int n = AudioAnalysis::frameLength(qsizetype(samples.size()));
    QList<double> levels;
    for (const auto& [low, high] : AudioAnalysis::bandBins(rate, n, count)) {
        double peak = 0;
        for (int bin = low; bin <= high; ++bin) {
            double re = 0, im = 0;
            for (int i = 0; i < n; ++i) {
                // Dividing by n - 1 makes the window zero at both the first and the last sample.
                // Dividing by n would shift the weights and break the match.
                const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1));
                const double angle = -2 * std::numbers::pi * double(bin) * i / n;
                re += w * samples[size_t(i)] * std::cos(angle);
                im += w * samples[size_t(i)] * std::sin(angle);
            }
            // Holds the squared magnitude; the root is taken once per band, below.
            peak = std::max(peak, re * re + im * im);
        }
        // Maps −65 dB to 0 and −10 dB to 1. The 1e-6 floor keeps log10 away from zero: silence
        // becomes −120 dB, which maps to −1 and is clamped to 0.
        const double level = (20 * std::log10(std::max(std::sqrt(peak) / n, 1e-6)) + 65) / 55;
        levels << std::clamp(level, 0.0, 1.0);
    }
    return levels;
}

void AudioAnalysisTest::matchesTheDefiningSum_data()
{
    // Number of samples passed in, not the frame length: the second row gives 1500 to have them
    // cut to 1024.
    QTest::addColumn<int>("frames");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("count");
    QTest::newRow("2048 at 48 kHz") << 2048 << 48000.0 << 24;
    QTest::newRow("1024 at 44.1 kHz") << 1500 << 44100.0 << 24;
    QTest::newRow("shortest frame") << 64 << 48000.0 << 12;
    QTest::newRow("8 kHz, few bands") << 512 << 8000.0 << 4;
}

// Tones across the range with noise, odd and even samples unlike: every
// band's level is the one the transform's definition gives.
void AudioAnalysisTest::matchesTheDefiningSum()
{
    QFETCH(int, frames);
    QFETCH(double, rate);
    QFETCH(int, count);
    std::vector<float> s(size_t(frames), 0.0f);
    // A fixed seed and unsigned wrap-around give the same noise on each run.
    quint32 noise = 12345;
    for (size_t i = 0; i < s.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        // The top 24 bits scaled to between 0 and 1, then centred: noise within ±0.025.
        double v = 0.05 * (double(noise >> 8) / double(1 << 24) - 0.5);
        // The frequency doubles as the phase, so the tones do not all start at zero. At 8 kHz the
        // 7777 Hz tone folds down to 223 Hz, which is harmless as both sides get the same samples.
        for (double f : {97.0, 440.0, 1234.5, 3100.0, 7777.0})
            v += 0.2 * std::sin(2 * std::numbers::pi * f * double(i) / rate + f);
        s[i] = float(v + (i % 2 ? 0.01 : -0.01));
    }
    const QList<double> levels = AudioAnalysis::spectrum(s, rate, count);
    const QList<double> expected = levelsBySum(s, rate, count);
    QCOMPARE(levels.size(), expected.size());
    for (qsizetype k = 0; k < levels.size(); ++k)
        QVERIFY2(std::abs(levels[k] - expected[k]) < 1e-9,
                 qPrintable(QStringLiteral("band %1: %2 against %3").arg(k).arg(levels[k]).arg(expected[k])));
    // Loud enough that the comparison means something.
    QVERIFY(*std::max_element(levels.begin(), levels.end()) > 0.5);
}

QTEST_GUILESS_MAIN(AudioAnalysisTest)
#include "AudioAnalysisTest.moc"
