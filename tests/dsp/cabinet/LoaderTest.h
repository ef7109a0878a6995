#pragma once

#include "tests/dsp/cabinet/CabinetFixtures.h"

namespace cabinet_test
{
// A loader of its own, a folder for fixture files, and mono processing at 48 kHz unless told.
class LoaderTest : public ::testing::Test
{
protected:
    void prepare(double sampleRate = 48000.0, int blockSize = 512, int channels = 1)
    {
        loader.prepare(
            {sampleRate, static_cast<juce::uint32>(blockSize), static_cast<juce::uint32>(channels)});
    }

    void waitUntilLoaded() { ASSERT_TRUE(loader.waitUntilLoaded(loadTimeoutMilliseconds)); }

    std::vector<float> run(const std::vector<float>& input, int blockSize = 512)
    {
        return processMono(loader, input, blockSize);
    }

    FixtureFolder fixtures;
    amp_dsp::DualIRLoader loader;
};

// What an impulse gives during a crossfade from one response to another that starts with it.
inline std::vector<float> crossfadeOfImpulse(const std::vector<float>& from, const std::vector<float>& to,
                                             int fadeLength)
{
    std::vector<float> expected(to.size());
    for (size_t i = 0; i < to.size(); ++i)
    {
        const auto theta = juce::jmin(1.0f, static_cast<float>(i) / static_cast<float>(fadeLength)) *
                           juce::MathConstants<float>::halfPi;
        expected[i] = std::cos(theta) * (i < from.size() ? from[i] : 0.0f) + std::sin(theta) * to[i];
    }
    return expected;
}
// A crossfade from one signal to another over fadeLength samples from sample `start` on.
inline std::vector<float> crossfadeOfSignals(const std::vector<float>& from, const std::vector<float>& to,
                                             int start, int fadeLength)
{
    std::vector<float> mixed(to.size());
    for (size_t i = 0; i < to.size(); ++i)
    {
        const auto done = static_cast<int>(i) - start;
        const auto theta =
            juce::jlimit(0.0f, 1.0f, static_cast<float>(done) / static_cast<float>(fadeLength)) *
            juce::MathConstants<float>::halfPi;
        mixed[i] = done < 0 ? from[i] : std::cos(theta) * from[i] + std::sin(theta) * to[i];
    }
    return mixed;
}
} // namespace cabinet_test
