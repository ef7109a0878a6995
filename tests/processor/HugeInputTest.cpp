#include "plugin/MonolithAmpProcessor.h"
#include "tests/processor/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

// Samples near the largest float at the input: whatever their sign, number or pattern, the chain gives
// finite output, plays normally again soon after them, and a note after them sounds as it would on a
// fresh instance.
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr int loadTimeoutMilliseconds = 5000;

int samples(double seconds)
{
    return (int)std::lround(seconds * rate);
}

// How long after a burst the level must be back, beyond the cabinet's own ring.
const int recoverySamples = samples(0.1);
// The stock cabinets' length, the longest response a slot plays here.
constexpr int cabinetSamples = 2048;
const int levelWindow = samples(0.05);
const int silenceBeforeNote = samples(1.0);
const int noteLength = samples(0.2);

struct Burst
{
    float value;
    bool alternating; // every other sample negated
    int length;
};

struct Settings
{
    int factorIndex = 1;
    int mode = 0;
    bool cabinet = false;
};

std::vector<float> steadyTone(int length)
{
    std::vector<float> x((size_t)length);
    for (int n = 0; n < length; ++n)
        x[(size_t)n] = (float)(0.2 * std::sin(2.0 * juce::MathConstants<double>::pi * 110.0 * n / rate));
    return x;
}

// A plucked note: a few harmonics, decaying.
std::vector<float> pluckedNote()
{
    std::vector<float> x((size_t)noteLength);
    for (int n = 0; n < noteLength; ++n)
    {
        const double t = n / rate;
        double v = 0.0;
        for (int h = 1; h <= 4; ++h)
            v += std::sin(2.0 * juce::MathConstants<double>::pi * 110.0 * h * t) / h;
        x[(size_t)n] = (float)(0.2 * v * std::exp(-3.0 * t));
    }
    return x;
}

class Instance
{
public:
    explicit Instance(const Settings& settings)
    {
        setParameter(processor, "os_factor", (float)settings.factorIndex);
        setParameter(processor, "os_mode", (float)settings.mode);
        setParameter(processor, "cab_bypass", settings.cabinet ? 0.0f : 1.0f);
        processor.prepareToPlay(rate, blockSize);
        EXPECT_TRUE(processor.getIRLoader().waitUntilLoaded(loadTimeoutMilliseconds));
    }

    // Both channels carry the input; returns channel 0 of the output.
    std::vector<float> play(const std::vector<float>& input)
    {
        std::vector<float> output(input.size());
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        for (size_t start = 0; start < input.size(); start += blockSize)
        {
            const auto length = (int)std::min<size_t>(blockSize, input.size() - start);
            buffer.setSize(2, length, false, false, true);
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom(c, 0, input.data() + start, length);
            processor.processBlock(buffer, midi);
            std::copy(buffer.getReadPointer(0), buffer.getReadPointer(0) + length,
                      output.begin() + (long)start);
        }
        return output;
    }

    std::vector<float> play(int silentSamples) { return play(std::vector<float>((size_t)silentSamples)); }

private:
    MonolithAmpProcessor processor;
};

double rmsOver(const std::vector<float>& x, size_t start, size_t length)
{
    double sum = 0.0;
    for (size_t i = start; i < start + length; ++i)
        sum += (double)x[i] * x[i];
    return std::sqrt(sum / (double)length);
}

bool allFinite(const std::vector<float>& x)
{
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

// Plays each burst inside a steady tone, then silence and a note, on one instance, and compares with
// the tone's level before the burst and with the same note on a fresh instance.
void checkBursts(const Settings& settings, const std::vector<Burst>& bursts)
{
    const auto note = pluckedNote();
    std::vector<float> freshNote;
    {
        Instance fresh(settings);
        fresh.play(silenceBeforeNote);
        freshNote = fresh.play(note);
    }

    const auto wait = recoverySamples + (settings.cabinet ? cabinetSamples : 0);
    const auto before = samples(0.2);
    const auto after = wait + levelWindow;

    Instance instance(settings);
    for (const auto& burst : bursts)
    {
        SCOPED_TRACE(testing::Message()
                     << "factor " << settings.factorIndex << ", mode " << settings.mode
                     << (settings.cabinet ? ", cabinet" : ", cabinet bypassed") << ": " << burst.length
                     << " samples of " << burst.value << (burst.alternating ? " alternating" : ""));

        auto input = steadyTone(before + burst.length + after);
        for (int i = 0; i < burst.length; ++i)
            input[(size_t)(before + i)] = burst.alternating && i % 2 == 1 ? -burst.value : burst.value;

        const auto output = instance.play(input);
        EXPECT_TRUE(allFinite(output));

        const auto levelBefore = rmsOver(output, (size_t)(before - levelWindow), (size_t)levelWindow);
        const auto levelAfter = rmsOver(output, (size_t)(before + burst.length + wait), (size_t)levelWindow);
        ASSERT_GT(levelBefore, 0.1);
        EXPECT_NEAR(20.0 * std::log10(levelAfter / levelBefore), 0.0, 0.5);

        EXPECT_TRUE(allFinite(instance.play(silenceBeforeNote)));
        EXPECT_LT(largestDifference(instance.play(note), freshNote), 1.0e-3f);
    }
}

std::vector<Burst> burstsOf(std::initializer_list<float> values, bool withAlternating)
{
    std::vector<Burst> bursts;
    for (const int length : {1, 64, 4096})
    {
        for (const float value : values)
            bursts.push_back({value, false, length});
        if (withAlternating)
            bursts.push_back({FLT_MAX, true, length});
    }
    return bursts;
}
} // namespace

TEST(HugeInputTest, EveryKindOfBurstLeavesTheDefaultVariantPlaying)
{
    checkBursts({}, burstsOf({FLT_MAX, -FLT_MAX, 1.0e38f, -1.0e38f}, true));
}

// The default variant meets every burst above; the others meet one of each length.
const std::vector<Burst> oneOfEachLength = {
    {FLT_MAX, false, 1}, {-FLT_MAX, false, 64}, {FLT_MAX, true, 4096}};

TEST(HugeInputTest, EveryOversamplingVariantRecoversFromTheLargestBursts)
{
    for (int mode = 0; mode < 2; ++mode)
        for (int factorIndex = 0; factorIndex < 3; ++factorIndex)
            checkBursts({factorIndex, mode, false}, oneOfEachLength);
}

TEST(HugeInputTest, WithTheCabinetTheSoundIsBackOnceTheResponseHasRungOut)
{
    checkBursts({1, 0, true}, oneOfEachLength);
}
