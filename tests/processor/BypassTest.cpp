#include "tests/processor/ProcessorTestHelpers.h"
#include "tests/support/OversamplingLatency.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The host's bypass: the dry input comes out delayed by the latency the host is told, whatever the
// oversampling variant and rate; switching between processing and bypassing makes no click; and
// un-bypassing plays what a processor that was never bypassed plays.

namespace
{
using test_support::oversamplingLatency;

constexpr int blockSize = 512;

struct Variant
{
    int factor; // 0 2x, 1 4x, 2 8x
    int mode;   // 0 IIR, 1 linear phase
};

constexpr Variant variants[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};

void chooseVariant(MonolithAmpProcessor& processor, Variant variant)
{
    setParameter(processor, "os_factor", static_cast<float>(variant.factor));
    setParameter(processor, "os_mode", static_cast<float>(variant.mode));
}

// One host block through either call, in place.
void play(MonolithAmpProcessor& processor, juce::AudioBuffer<float>& buffer, bool bypassed)
{
    juce::MidiBuffer midi;
    if (bypassed)
        processor.processBlockBypassed(buffer, midi);
    else
        processor.processBlock(buffer, midi);
}

// Where the output of an impulse entering at `at` went on each channel: every sample must be 0 but
// one, which must be exactly 1.
void expectImpulseAt(const juce::AudioBuffer<float>& output, int expected, const std::string& name)
{
    for (int c = 0; c < output.getNumChannels(); ++c)
        for (int n = 0; n < output.getNumSamples(); ++n)
            ASSERT_EQ(output.getSample(c, n), n == expected ? 1.0f : 0.0f)
                << name << ", channel " << c << ", sample " << n;
}

juce::AudioBuffer<float> impulseBlock(int channels, int at)
{
    juce::AudioBuffer<float> buffer(channels, blockSize);
    buffer.clear();
    for (int c = 0; c < channels; ++c)
        buffer.setSample(c, at, 1.0f);
    return buffer;
}

struct Sine
{
    double phase = 0.0;
    void fill(juce::AudioBuffer<float>& buffer, int channels)
    {
        for (int n = 0; n < buffer.getNumSamples(); ++n, phase += 0.0575)
            for (int c = 0; c < channels; ++c)
                buffer.setSample(c, n, static_cast<float>(0.3 * std::sin(phase)));
    }
};

float largestStep(const std::vector<float>& signal, size_t from, size_t to)
{
    float largest = 0.0f;
    for (auto n = std::max<size_t>(from, 1); n < to; ++n)
        largest = std::max(largest, std::abs(signal[n] - signal[n - 1]));
    return largest;
}
} // namespace

TEST(BypassTest, AnImpulseComesOutAtTheReportedLatencyForEveryVariantAndRate)
{
    for (const auto rate : {44100.0, 48000.0, 96000.0})
        for (const auto variant : variants)
        {
            const auto name = std::to_string(rate) + " Hz, factor " + std::to_string(variant.factor) +
                              ", mode " + std::to_string(variant.mode);
            MonolithAmpProcessor processor;
            chooseVariant(processor, variant);
            processor.prepareToPlay(rate, blockSize);
            const auto latency = processor.getLatencySamples();
            ASSERT_EQ(latency, oversamplingLatency(variant.factor, variant.mode)) << name;

            constexpr int at = 3;
            auto buffer = impulseBlock(2, at);
            play(processor, buffer, true);
            expectImpulseAt(buffer, at + latency, name);
        }
}

TEST(BypassTest, AMonoInputComesOutDelayedOnBothChannelsOfAStereoOutput)
{
    MonolithAmpProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::mono());
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    ASSERT_TRUE(processor.setBusesLayout(layout));
    processor.prepareToPlay(48000.0, blockSize);

    auto buffer = impulseBlock(1, 0);
    buffer.setSize(2, blockSize, true, true); // the host's second channel holds whatever it held
    buffer.setSample(1, 7, 0.5f);
    play(processor, buffer, true);
    expectImpulseAt(buffer, processor.getLatencySamples(), "mono in, stereo out");
}

// The oversampling moved while the host bypasses: the dry delay follows the latency the host is then
// told, and the delay's change itself makes no step in the dry signal.
TEST(BypassTest, AVariantChosenWhileBypassedMovesTheDelayToTheNewLatencyWithoutAStep)
{
    MonolithAmpProcessor processor;
    processor.prepareToPlay(48000.0, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (const auto bypassed : {false, false, true, true})
    {
        buffer.clear();
        play(processor, buffer, bypassed);
    }

    Sine sine;
    for (const auto change : {Variant{2, 1}, Variant{0, 0}, Variant{1, 1}})
    {
        const auto name = "factor " + std::to_string(change.factor) + ", mode " + std::to_string(change.mode);
        std::vector<float> dry;
        std::vector<float> output;
        for (int block = 0; block < 4; ++block)
        {
            // The sine is in the delay line when the variant changes.
            if (block == 2)
                chooseVariant(processor, change);
            sine.fill(buffer, 2);
            dry.insert(dry.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
            play(processor, buffer, true);
            output.insert(output.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        }
        // The first samples still carry the silence before the sine.
        const auto skip = static_cast<size_t>(blockSize);
        EXPECT_LE(largestStep(output, skip, output.size()), 1.1f * largestStep(dry, 0, dry.size())) << name;

        const auto expected = oversamplingLatency(change.factor, change.mode);
        ASSERT_TRUE(
            test_support::pumpMessagesUntil([&] { return processor.getLatencySamples() == expected; }))
            << name;
        buffer.clear();
        play(processor, buffer, true); // the sine leaves the delay line
        constexpr int at = 11;
        auto impulse = impulseBlock(2, at);
        play(processor, impulse, true);
        expectImpulseAt(impulse, at + expected, name);
    }
}

// A sine held while the host bypasses, plays, and bypasses again: each switch is a crossfade whose
// steps are no larger than those of the steady processed or bypassed output. And once the crossfade
// back is over, the output is exactly what a processor that was never bypassed plays: nothing of
// what the chain held before the bypass comes back.
TEST(BypassTest, SwitchingIsClickFreeAndUnbypassingPlaysNoStaleState)
{
    MonolithAmpProcessor switched;
    MonolithAmpProcessor neverBypassed;
    for (auto* processor : {&switched, &neverBypassed})
    {
        setParameter(*processor, "mn_gain", 8.0f);
        processor->prepareToPlay(48000.0, blockSize);
        ASSERT_TRUE(processor->getIRLoader().waitUntilLoaded(30000));
    }

    // Blocks: processed (warming up, then steady), bypassed, processed, bypassed.
    constexpr int warmUp = 12, segment = 8;
    std::vector<bool> route(warmUp + segment, false);
    route.insert(route.end(), segment, true);
    route.insert(route.end(), segment, false);
    route.insert(route.end(), segment, true);

    Sine sine;
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::AudioBuffer<float> reference(2, blockSize);
    std::vector<float> input, output, processed;
    for (size_t block = 0; block < route.size(); ++block)
    {
        sine.fill(buffer, 2);
        reference.makeCopyOf(buffer);
        input.insert(input.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        play(switched, buffer, route[block]);
        play(neverBypassed, reference, false);
        output.insert(output.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        processed.insert(processed.end(), reference.getReadPointer(0),
                         reference.getReadPointer(0) + blockSize);

        // The blocks after the crossfade back to processing (720 samples), to the end of that segment.
        const auto backAt = static_cast<size_t>(warmUp + 2 * segment);
        if (block > backAt + 1 && block < backAt + segment)
        {
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < blockSize; ++n)
                    ASSERT_EQ(buffer.getSample(c, n), reference.getSample(c, n))
                        << "block " << block << ", channel " << c << ", sample " << n;
        }
    }

    // A crossfade lasts 720 samples here; each segment's last four blocks are steady.
    auto at = [](int block) { return static_cast<size_t>(block * blockSize); };
    const auto steady =
        std::max({largestStep(output, at(warmUp + segment - 4), at(warmUp + segment)),
                  largestStep(output, at(warmUp + 2 * segment - 4), at(warmUp + 2 * segment)),
                  largestStep(output, at(warmUp + 3 * segment - 4), at(warmUp + 3 * segment))});
    for (const auto switchBlock : {warmUp + segment, warmUp + 2 * segment, warmUp + 3 * segment})
        EXPECT_LE(largestStep(output, at(switchBlock) - 1, at(switchBlock + 2)), 1.1f * steady)
            << "switch at block " << switchBlock;

    // The test means something only if a hard switch would click: somewhere the processed and the
    // delayed dry signal are far apart.
    const auto latency = static_cast<size_t>(switched.getLatencySamples());
    float gap = 0.0f;
    for (auto n = at(warmUp); n < output.size(); ++n)
        gap = std::max(gap, std::abs(processed[n] - input[n - latency]));
    EXPECT_GT(gap, 2.0f * steady);
}
