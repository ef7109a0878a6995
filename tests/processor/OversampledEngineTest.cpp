/*
 * Drives an oversampling wrapper around a recording amplifier and checks what the wrapper asks of
 * it and what comes out. The requested factor and mode are picked up by prepare, or by the next
 * process call once the wrapper is running, and that second route prepares the amplifier again and
 * fades its output in. Most expectations are read from the amplifier's recorded spec and counters,
 * or from the wrapper's latency and fade fields. Where audio matters, two wrappers get the same
 * signal and their outputs are compared sample by sample.
 */
#include "tests/support/RealtimeGuard.h"

#include "processor/OversampledEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using amp_ui::OversampledEngine;
using Oversampling = juce::dsp::Oversampling<float>;

// A stand-in amplifier: a gentle memoryless curve, and a record of how it was prepared.
class RecordingEngine final : public amp_dsp::AmpEngine
{
public:
    void prepare(const juce::dsp::ProcessSpec& spec) override
    {
        lastSpec = spec;
        ++prepareCount;
    }
    void reset() override { ++resetCount; }
    void setParameter(int, float) override {}
    void process(juce::dsp::AudioBlock<float>& block) override
    {
        // The curve keeps no state between samples, so any difference between two wrappers'
        // outputs comes from the wrappers and not from here.
        for (size_t c = 0; c < block.getNumChannels(); ++c)
            for (size_t n = 0; n < block.getNumSamples(); ++n)
                block.getChannelPointer(c)[n] = std::tanh(2.0f * block.getChannelPointer(c)[n]);
        // Counts samples per channel at the raised rate, so 512 host samples at four times the
        // rate add 2048.
        processedSamples += (int)block.getNumSamples();
    }
    float getSagLevel() const override { return 0.0f; }
    double getSettlingSeconds() const override { return 0.0; }
    const char* getDescription() const override { return "recording"; }

    juce::dsp::ProcessSpec lastSpec{};
    int prepareCount = 0, resetCount = 0, processedSamples = 0;
};

// The offset continues the phase of an earlier block, and adding the channel index to the phase
// makes the channels differ, so swapped channels would show.
juce::AudioBuffer<float> sineBlock(int channels, int samples, int offset = 0)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < samples; ++n)
            buffer.setSample(c, n, 0.4f * std::sin(0.02f * (float)(n + offset) + (float)c));
    return buffer;
}

void run(OversampledEngine& amp, juce::AudioBuffer<float>& buffer)
{
    juce::dsp::AudioBlock<float> block(buffer);
    amp.process(block);
}

// The index is one less than the power of two: 0, 1 and 2 give 2x, 4x and 8x. The last constructor
// argument leaves the latency fractional, hence the rounding to whole samples.
int expectedLatency(int factorIndex, int mode)
{
    Oversampling reference(2, (size_t)factorIndex + 1,
                           mode == 0 ? Oversampling::filterHalfBandPolyphaseIIR
                                     : Oversampling::filterHalfBandFIREquiripple,
                           true, false);
    return (int)std::lround(reference.getLatencyInSamples());
}

struct OversampledEngineTest : ::testing::Test
{
    // Declared before the wrapper that holds its address, so it is built first and destroyed last.
    RecordingEngine engine;
    OversampledEngine amp{&engine};
};
} // namespace

TEST_F(OversampledEngineTest, PassesTheAmplifierByUntilPrepared)
{
    auto buffer = sineBlock(2, 64);
    const auto original = sineBlock(2, 64);
    run(amp, buffer);

    EXPECT_EQ(engine.processedSamples, 0);
    EXPECT_EQ(amp.getLatencySamples(), 0);
    for (int n = 0; n < 64; ++n)
        ASSERT_EQ(buffer.getSample(1, n), original.getSample(1, n));
}

TEST_F(OversampledEngineTest, DefaultsRunTheEngineAtFourTimesTheHostRate)
{
    amp.prepare({48000.0, 512, 2});

    EXPECT_DOUBLE_EQ(engine.lastSpec.sampleRate, 192000.0);
    EXPECT_EQ(engine.lastSpec.maximumBlockSize, 2048u);
    EXPECT_EQ(engine.lastSpec.numChannels, 2u);
    EXPECT_EQ(amp.getLatencySamples(), expectedLatency(1, 0));
    EXPECT_EQ(amp.fadeCountdown, 0);

    auto buffer = sineBlock(2, 512);
    run(amp, buffer);
    EXPECT_EQ(engine.processedSamples, 2048);
}

TEST_F(OversampledEngineTest, EveryVariantRunsAtItsRateAndReportsItsOwnLatency)
{
    for (int mode = 0; mode < 2; ++mode)
        for (int factorIndex = 0; factorIndex < 3; ++factorIndex)
        {
            SCOPED_TRACE(testing::Message() << "factor " << factorIndex << " mode " << mode);
            // Requested before prepare, so the variant is already in place when prepare returns
            // and no block has to run first.
            amp.setRequested(factorIndex, mode);
            amp.prepare({44100.0, 256, 1});

            const int factor = 2 << factorIndex;
            EXPECT_DOUBLE_EQ(engine.lastSpec.sampleRate, 44100.0 * factor);
            EXPECT_EQ(engine.lastSpec.numChannels, 1u);
            EXPECT_EQ(amp.getActiveVariant()->getOversamplingFactor(), (size_t)factor);
            EXPECT_EQ(amp.getLatencySamples(), expectedLatency(factorIndex, mode));
        }
    EXPECT_GT(expectedLatency(2, 1), expectedLatency(2, 0)); // the table is not degenerate
}

TEST_F(OversampledEngineTest, SwitchingFactorPreparesTheEngineAgainAndFadesTheAmplifierIn)
{
    struct Case
    {
        double rate;
        int fade;
    };
    // Eight milliseconds is 384 samples at 48 kHz and 352.8 at 44.1 kHz, where 352 is expected. At
    // 2 kHz it would be 16, but 32 is expected.
    for (const auto& c : {Case{48000.0, 384}, Case{44100.0, 352}, Case{2000.0, 32}})
    {
        SCOPED_TRACE(c.rate);
        RecordingEngine switched, direct;
        OversampledEngine switching{&switched}, reference{&direct};
        switching.prepare({c.rate, 512, 2});
        reference.setRequested(2, 0);
        reference.prepare({c.rate, 512, 2});

        // Gets the default variant running first, so the request below is a switch in mid-stream.
        // The reference never hears this block, so a match also shows that the new variant starts
        // with no leftover signal.
        auto warmUp = sineBlock(2, 512);
        run(switching, warmUp);
        switching.setRequested(2, 0);

        auto faded = sineBlock(2, 512, 512);
        auto full = sineBlock(2, 512, 512);
        run(switching, faded);
        run(reference, full);

        EXPECT_DOUBLE_EQ(switched.lastSpec.sampleRate, c.rate * 8);
        EXPECT_EQ(switching.fadeLength, c.fade);
        for (int n = 0; n < 512; ++n)
        {
            // With a fade of 384 the gain is 0 at sample 0, 0.5 at sample 192 and 1 from sample
            // 384 on.
            const float gain = n < c.fade ? 1.0f - (float)(c.fade - n) / (float)c.fade : 1.0f;
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_NEAR(faded.getSample(ch, n), full.getSample(ch, n) * gain, 1e-6f) << n;
        }
    }
}

TEST_F(OversampledEngineTest, AChoiceChangedAndChangedBackBetweenBlocksSwitchesNothing)
{
    amp.prepare({48000.0, 512, 2});
    const auto prepares = engine.prepareCount;

    amp.setRequested(2, 1);
    // Factor index 1 with mode 0 is the default that prepare put in place, so the next block finds
    // nothing to change.
    amp.setRequested(1, 0);
    auto buffer = sineBlock(2, 512);
    run(amp, buffer);

    EXPECT_EQ(engine.prepareCount, prepares);
    EXPECT_EQ(amp.fadeCountdown, 0);
}

TEST_F(OversampledEngineTest, ResetClearsEveryVariantTheEngineAndAnyFade)
{
    amp.prepare({48000.0, 512, 2});
    amp.setRequested(0, 1);
    // Shorter than the 384-sample fade at this rate, so the fade is still under way when reset is
    // called.
    auto buffer = sineBlock(2, 100);
    run(amp, buffer);
    ASSERT_GT(amp.fadeCountdown, 0);

    amp.reset();
    EXPECT_EQ(amp.fadeCountdown, 0);
    EXPECT_EQ(engine.resetCount, 1);
}

TEST_F(OversampledEngineTest, AnOversizedBlockRunsInPiecesWithoutAllocating)
{
    // A host that announced 512 samples and then sends 3 x 512 + 100 must hear exactly what a host
    // sending the same audio in announced-size blocks hears.
    RecordingEngine twinEngine;
    OversampledEngine twin{&twinEngine};
    amp.prepare({48000.0, 512, 2});
    twin.prepare({48000.0, 512, 2});
    amp.setRequested(2, 1); // a switch and its fade inside the oversized block, too
    twin.setRequested(2, 1);

    const int length = 3 * 512 + 100;
    auto oversized = sineBlock(2, length);
    auto pieces = sineBlock(2, length);
    {
        RealtimeGuard guard;
        run(amp, oversized);
        EXPECT_EQ(guard.allocations(), 0);
        EXPECT_EQ(guard.locks(), 0);
    }
    for (int start = 0; start < length; start += 512)
    {
        juce::dsp::AudioBlock<float> block(pieces);
        // The 1636 samples split into 512, 512, 512 and a last piece of 100.
        auto piece = block.getSubBlock((size_t)start, (size_t)juce::jmin(512, length - start));
        twin.process(piece);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < length; ++n)
            ASSERT_EQ(oversized.getSample(ch, n), pieces.getSample(ch, n)) << n;
}
