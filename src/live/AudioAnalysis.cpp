#include "AudioAnalysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The tables of one frame length and band layout, and the working arrays.
class SpectrumTables {
public:
    void prepare(int n, double sampleRate, int count)
    {
        if (n != m_n) {
            m_n = n;
            buildTransform();
            m_count = 0; // the band table depends on n too
        }
        if (sampleRate != m_rate || count != m_count) {
            m_rate = sampleRate;
            m_count = count;
            m_bands = AudioAnalysis::bandBins(sampleRate, n, count);
        }
    }

    void analyse(std::span<const float> samples, std::span<double> levels)
    {
        // The n real samples as n / 2 complex ones, even samples real and odd
        // imaginary: one transform of half the length gives the spectrum.
        const int half = m_n / 2;
        for (int i = 0; i < half; ++i) {
            const float even = samples[size_t(2 * i)];
            const float odd = samples[size_t(2 * i + 1)];
            m_re[size_t(i)] = std::isfinite(even) ? double(even) * m_window[size_t(2 * i)] : 0.0;
            m_im[size_t(i)] = std::isfinite(odd) ? double(odd) * m_window[size_t(2 * i + 1)] : 0.0;
        }
        for (const auto& [a, b] : m_swaps) {
            std::swap(m_re[size_t(a)], m_re[size_t(b)]);
            std::swap(m_im[size_t(a)], m_im[size_t(b)]);
        }

        double* re = m_re.data();
        double* im = m_im.data();
        for (int size = 2; size <= half; size *= 2) {
            const int step = size / 2;
            const double* wr = m_twiddleRe.data() + (step - 1);
            const double* wi = m_twiddleIm.data() + (step - 1);
            for (int k = 0; k < half; k += size) {
                for (int m = 0; m < step; ++m) {
                    const int a = k + m;
                    const int b = a + step;
                    const double tr = wr[m] * re[b] - wi[m] * im[b];
                    const double ti = wr[m] * im[b] + wi[m] * re[b];
                    re[b] = re[a] - tr;
                    im[b] = im[a] - ti;
                    re[a] += tr;
                    im[a] += ti;
                }
            }
        }

        // Bin k of the real transform from bins k and half - k of the
        // packed one: their even part, plus the odd part turned by bin k's
        // twiddle. The bands use bins 1 to half - 1 only.
        const auto power = [&](int k) {
            const int j = half - k;
            const double evenRe = (re[k] + re[j]) / 2;
            const double evenIm = (im[k] - im[j]) / 2;
            const double oddRe = (im[k] + im[j]) / 2;
            const double oddIm = (re[j] - re[k]) / 2;
            const double cr = m_realTwiddleRe[size_t(k)];
            const double ci = m_realTwiddleIm[size_t(k)];
            const double xr = evenRe + cr * oddRe - ci * oddIm;
            const double xi = evenIm + cr * oddIm + ci * oddRe;
            return xr * xr + xi * xi;
        };
        for (int k = 0; k < m_count; ++k) {
            const auto [low, high] = m_bands[size_t(k)];
            double peak = 0;
            for (int bin = low; bin <= high; ++bin)
                peak = std::max(peak, power(bin));
            const double magnitude = std::sqrt(peak) / m_n;
            const double level = (20 * std::log10(std::max(magnitude, 1e-6)) + 65) / 55;
            levels[k] = std::isnan(level) ? 0.0 : std::clamp(level, 0.0, 1.0);
        }
    }

private:
    void buildTransform()
    {
        const int n = m_n;
        m_window.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            m_window[size_t(i)] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1));

        // The packed transform's bit-reversal and twiddles, of length n / 2.
        const int half = n / 2;
        m_swaps.clear();
        int r = 0;
        for (int j = 1; j < half; ++j) {
            int bit = half / 2;
            while (r & bit) {
                r &= ~bit;
                bit /= 2;
            }
            r |= bit;
            if (j < r)
                m_swaps.emplace_back(j, r);
        }

        // Each stage's twiddles, advanced by repeated multiplication as the
        // transform would inside every block; stage of half-size h at h − 1.
        m_twiddleRe.assign(size_t(std::max(half - 1, 1)), 0.0);
        m_twiddleIm.assign(size_t(std::max(half - 1, 1)), 0.0);
        for (int size = 2; size <= half; size *= 2) {
            const double theta = -2 * std::numbers::pi / size;
            const double stepRe = std::cos(theta);
            const double stepIm = std::sin(theta);
            double wr = 1;
            double wi = 0;
            for (int m = 0; m < size / 2; ++m) {
                m_twiddleRe[size_t(size / 2 - 1 + m)] = wr;
                m_twiddleIm[size_t(size / 2 - 1 + m)] = wi;
                const double next = wr * stepRe - wi * stepIm;
                wi = wr * stepIm + wi * stepRe;
                wr = next;
            }
        }
        m_realTwiddleRe.resize(size_t(half));
        m_realTwiddleIm.resize(size_t(half));
        for (int k = 0; k < half; ++k) {
            m_realTwiddleRe[size_t(k)] = std::cos(-2 * std::numbers::pi * k / n);
            m_realTwiddleIm[size_t(k)] = std::sin(-2 * std::numbers::pi * k / n);
        }
        m_re.assign(size_t(half), 0.0);
        m_im.assign(size_t(half), 0.0);
    }

    int m_n = 0;
    double m_rate = 0;
    int m_count = 0;
    std::vector<double> m_window;
    std::vector<std::pair<int, int>> m_swaps;
    std::vector<double> m_twiddleRe;
    std::vector<double> m_twiddleIm;
    std::vector<double> m_realTwiddleRe;  // e^(-2 pi i k / n) for the real bins
    std::vector<double> m_realTwiddleIm;
    std::vector<std::pair<int, int>> m_bands;
    std::vector<double> m_re;
    std::vector<double> m_im;
};

} // namespace

int AudioAnalysis::frameLength(qsizetype sampleCount)
{
    if (sampleCount < minSamples)
        return 0;
    int n = minSamples;
    while (n * 2 <= std::min<qsizetype>(sampleCount, maxFrame))
        n *= 2;
    return n;
}

std::vector<std::pair<int, int>> AudioAnalysis::bandBins(double sampleRate, int n, int count)
{
    std::vector<std::pair<int, int>> bins;
    if (count < 2 || n < 4)
        return bins;
    const double ratio = std::pow(150.0, 0.5 / (count - 1)); // half a band step
    const double width = sampleRate / n;
    const double top = n / 2 - 1;
    bins.reserve(size_t(count));
    for (int k = 0; k < count; ++k) {
        const double centre = 80 * std::pow(150.0, double(k) / (count - 1));
        // The constant bin 0 is never used; clamping in doubles keeps huge
        // quotients of tiny rates in range.
        const double low = std::min(std::max(std::floor(centre / ratio / width), 1.0), top);
        const double high = std::min(std::max(std::ceil(centre * ratio / width), low), top);
        bins.emplace_back(int(low), int(high));
    }
    return bins;
}

QList<double> AudioAnalysis::spectrum(std::span<const float> samples, double sampleRate, int count)
{
    QList<double> levels(std::max(count, 0), 0.0);
    spectrum(samples, sampleRate, std::span<double>(levels.data(), size_t(levels.size())));
    return levels;
}

void AudioAnalysis::spectrum(std::span<const float> samples, double sampleRate, std::span<double> levels)
{
    const int count = int(levels.size());
    if (qsizetype(samples.size()) < minSamples || !std::isfinite(sampleRate) || sampleRate <= 0 || count < 2) {
        std::fill(levels.begin(), levels.end(), 0.0);
        return;
    }
    thread_local SpectrumTables tables;
    const int n = frameLength(qsizetype(samples.size()));
    tables.prepare(n, sampleRate, count);
    tables.analyse(samples.first(size_t(n)), levels);
}
