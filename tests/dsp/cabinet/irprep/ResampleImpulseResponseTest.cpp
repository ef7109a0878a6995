#include "dsp/cabinet/ImpulseResponsePreparation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using amp_dsp::besselI0;
using amp_dsp::resampleImpulseResponse;

constexpr double pi = 3.14159265358979323846;

// The interpolator written out tap by tap, with the library's I0, as the reference for the
// converter's reorganised arithmetic.
std::vector<std::vector<double>> directResample(const juce::AudioBuffer<float>& input, double sourceRate,
                                                double targetRate)
{
    const double ratio = targetRate / sourceRate;
    const int length = input.getNumSamples();
    const int outLength = std::max(1, (int)std::ceil(length * ratio));
    const double cutoff = std::min(0.96 * ratio, 1.0);
    const double gain = sourceRate / targetRate * cutoff;
    const double norm = 1.0 / std::cyl_bessel_i(0.0, 8.5);

    std::vector<std::vector<double>> out((size_t)input.getNumChannels(),
                                         std::vector<double>((size_t)outLength));
    for (int c = 0; c < input.getNumChannels(); ++c)
    {
        for (int j = 0; j < outLength; ++j)
        {
            const double t = j / ratio;
            const int n = (int)std::floor(t);
            double sum = 0.0;
            for (int k = std::max(0, n - 31); k <= std::min(n + 32, length - 1); ++k)
            {
                const double x = t - k;
                const double u = x / 32.0;
                if (std::abs(u) >= 1.0)
                    continue;
                const double a = pi * cutoff * x;
                const double s = std::abs(a) < 1e-12 ? 1.0 : std::sin(a) / a;
                const double w = std::cyl_bessel_i(0.0, 8.5 * std::sqrt(std::max(0.0, 1.0 - u * u))) * norm;
                sum += w * (input.getSample(c, k) * s);
            }
            out[(size_t)c][(size_t)j] = (float)(sum * gain);
        }

        double mean = 0.0;
        for (double v : out[(size_t)c])
            mean += v;
        mean /= outLength;
        for (double& v : out[(size_t)c])
            v -= mean;
    }
    return out;
}

// Deterministic noise with an impulse and a step in it, so that every tap of the kernel matters.
juce::AudioBuffer<float> testSignal(int channels, int length)
{
    juce::AudioBuffer<float> b(channels, length);
    juce::Random random(1234);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample(c, i,
                        random.nextFloat() - 0.5f + (i == length / 3 ? 1.0f : 0.0f) +
                            (i > length / 2 ? 0.2f : 0.0f));
    return b;
}

juce::AudioBuffer<float> sine(double frequency, double rate, int length, float amplitude)
{
    juce::AudioBuffer<float> b(1, length);
    for (int i = 0; i < length; ++i)
        b.setSample(0, i, amplitude * (float)std::sin(2.0 * pi * frequency * i / rate));
    return b;
}
} // namespace

TEST(BesselI0, MatchesPublishedValues)
{
    EXPECT_EQ(besselI0(0.0), 1.0);
    EXPECT_NEAR(besselI0(1.0), 1.2660658777520082, 1e-15);
    EXPECT_NEAR(besselI0(8.5), 683.16192699011, 1e-9);
}

TEST(BesselI0, MatchesTheLibraryOverTheKaiserWindowsRange)
{
    for (double x = 0.0; x <= 8.5; x += 0.125)
        EXPECT_NEAR(besselI0(x), std::cyl_bessel_i(0.0, x), 1e-13 * std::cyl_bessel_i(0.0, x)) << x;
}

TEST(ResampleImpulseResponse, MatchesTheTapByTapFormula)
{
    const struct
    {
        double source, target;
        int channels, length;
    } cases[] = {
        {44100.0, 48000.0, 2, 900}, // upwards, kernels repeat every 160 outputs
        {48000.0, 44100.0, 1, 900}, // downwards, every 147
        {96000.0, 48000.0, 2, 500}, // halving
        {22050.0, 48000.7, 1, 300}, // no short period: every kernel computed afresh
        {48000.0, 8000.0, 1, 600},  // far downwards, cutoff 0.16
        {48000.0, 48000.0, 1, 100}, // same rate
        {48000.0, 44100.0, 1, 1},   // a single sample
    };

    for (const auto& c : cases)
    {
        const auto input = testSignal(c.channels, c.length);
        const auto output = resampleImpulseResponse(input, c.source, c.target);
        const auto expected = directResample(input, c.source, c.target);

        ASSERT_EQ(output.getNumChannels(), c.channels) << c.source << " -> " << c.target;
        ASSERT_EQ(output.getNumSamples(), (int)expected[0].size()) << c.source << " -> " << c.target;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int j = 0; j < output.getNumSamples(); ++j)
                ASSERT_NEAR(output.getSample(ch, j), expected[(size_t)ch][(size_t)j], 1e-6)
                    << c.source << " -> " << c.target << " channel " << ch << " sample " << j;
    }
}

TEST(ResampleImpulseResponse, OutputLengthIsTheCeilingOfTheScaledLength)
{
    EXPECT_EQ(resampleImpulseResponse(testSignal(1, 2048), 48000.0, 44100.0).getNumSamples(), 1882);
    EXPECT_EQ(resampleImpulseResponse(testSignal(1, 2048), 44100.0, 48000.0).getNumSamples(), 2230);
    EXPECT_EQ(resampleImpulseResponse(testSignal(2, 96000), 48000.0, 44100.0).getNumSamples(), 88200);
}

// An impulse response keeps its frequency response across the conversion: in the pass band a sine
// comes out at the same frequency with its amplitude scaled by source rate / target rate (upwards:
// gain 0.91875 on a full-band kernel; downwards: gain 0.96 on a kernel of cutoff 0.882).
TEST(ResampleImpulseResponse, PassBandSineKeepsItsShapeScaledByTheRateRatio)
{
    const struct
    {
        double source, target;
    } cases[] = {{44100.0, 48000.0}, {48000.0, 44100.0}};

    for (const auto& c : cases)
    {
        const int length = (int)c.source / 10; // 100 periods of 1 kHz
        const auto output = resampleImpulseResponse(sine(1000.0, c.source, length, 0.5f), c.source, c.target);
        const double amplitude = 0.5 * c.source / c.target;
        for (int j = 100; j < output.getNumSamples() - 100; ++j)
            ASSERT_NEAR(output.getSample(0, j), amplitude * std::sin(2.0 * pi * 1000.0 * j / c.target), 1e-3)
                << c.source << " -> " << c.target << " sample " << j;
    }
}

TEST(ResampleImpulseResponse, KeepsContentAboveTheNewNyquistOut)
{
    // 23.5 kHz is above the 22.05 kHz Nyquist frequency of the target and would fold down to 20.6 kHz.
    const auto output = resampleImpulseResponse(sine(23500.0, 48000.0, 4800, 0.5f), 48000.0, 44100.0);
    for (int j = 100; j < output.getNumSamples() - 100; ++j)
        ASSERT_LT(std::abs(output.getSample(0, j)), 0.005f) << j;
}

TEST(ResampleImpulseResponse, RemovesEachChannelsDcOffset)
{
    auto input = testSignal(2, 1000);
    input.applyGain(1, 0, 1000, 0.5f);
    for (int i = 0; i < 1000; ++i)
        input.addSample(1, i, 0.3f);

    const auto output = resampleImpulseResponse(input, 48000.0, 44100.0);
    for (int c = 0; c < 2; ++c)
    {
        double sum = 0.0;
        for (int i = 0; i < output.getNumSamples(); ++i)
            sum += output.getSample(c, i);
        EXPECT_NEAR(sum / output.getNumSamples(), 0.0, 1e-7) << c;
    }
}
