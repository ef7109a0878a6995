#include "tests/processor/StageSignals.h"

#include "processor/PostStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using amp_ui::PostStage;
using Probe = PostStage::TestProbe;
using namespace stage_signals;

namespace
{
// Magnitude of a second-order Butterworth section at `hz` after the bilinear transform with the
// cutoff prewarped, which is what a topology-preserving state-variable filter realises.
double butterworthMagnitude(double hz, double cutoffHz, double rate, bool highPass)
{
    const double w = std::tan(pi * hz / rate) / std::tan(pi * cutoffHz / rate);
    const double denominator = std::sqrt((1.0 - w * w) * (1.0 - w * w) + 2.0 * w * w);
    return (highPass ? w * w : 1.0) / denominator;
}

void process(PostStage& stage, juce::AudioBuffer<float>& buffer)
{
    juce::dsp::AudioBlock<float> block(buffer);
    stage.process(block);
}

// Runs the buffer through the stage in calls of `chunk` samples.
void processInChunks(PostStage& stage, juce::AudioBuffer<float>& buffer, int chunk)
{
    juce::dsp::AudioBlock<float> whole(buffer);
    for (int start = 0; start < buffer.getNumSamples(); start += chunk)
    {
        auto part = whole.getSubBlock((size_t)start, (size_t)std::min(chunk, buffer.getNumSamples() - start));
        stage.process(part);
    }
}

PostStage preparedStage(double rate, float hpf, float lpf, float outputDb = 0.0f, int channels = 2)
{
    PostStage stage;
    stage.setHighPassHz(hpf);
    stage.setLowPassHz(lpf);
    stage.setOutputLevelDb(outputDb);
    stage.prepare(spec(rate, channels));
    return stage;
}

void expectIdentical(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels)
{
    for (int ch = 0; ch < channels; ++ch)
        for (int n = 0; n < a.getNumSamples(); ++n)
            ASSERT_EQ(a.getSample(ch, n), b.getSample(ch, n)) << ch << ", " << n;
}
} // namespace

// The DC blocker, high-pass and low-pass in series, each a Butterworth section at its cutoff:
// a steady tone comes out scaled by the product of the three analytic magnitudes.
TEST(PostStageTest, SteadyToneFollowsTheThreeButterworthSections)
{
    struct Case
    {
        float hpf, lpf;
        double hz;
    };
    const double rate = 48000.0;
    for (const auto& c : {Case{80, 12000, 12}, Case{80, 12000, 80}, Case{80, 12000, 1000},
                          Case{80, 12000, 12000}, Case{40, 18000, 40}, Case{40, 18000, 18000},
                          Case{200, 3000, 200}, Case{200, 3000, 3000}, Case{200, 3000, 6000}})
    {
        SCOPED_TRACE(testing::Message() << c.hpf << " / " << c.lpf << " at " << c.hz << " Hz");
        PostStage stage = preparedStage(rate, c.hpf, c.lpf);

        juce::AudioBuffer<float> settle(2, 48000);
        fillCosine(settle, c.hz, rate, 0.5f);
        process(stage, settle);
        juce::AudioBuffer<float> measured(2, 48000);
        fillCosine(measured, c.hz, rate, 0.5f, 48000);
        process(stage, measured);

        const double expected = 0.5 * butterworthMagnitude(c.hz, 12.0, rate, true) *
                                butterworthMagnitude(c.hz, c.hpf, rate, true) *
                                butterworthMagnitude(c.hz, c.lpf, rate, false);
        EXPECT_NEAR(amplitudeAt(measured, c.hz, rate), expected, 1e-3 * expected + 1e-6);
    }
}

TEST(PostStageTest, ConstantInputIsBlocked)
{
    PostStage stage = preparedStage(48000.0, 40, 18000);
    juce::AudioBuffer<float> buffer(2, 48000);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 0.5f, 48000);
    process(stage, buffer);
    EXPECT_LT(std::abs(buffer.getSample(0, 47999)), 1e-5f);
    EXPECT_LT(std::abs(buffer.getSample(1, 47999)), 1e-5f);
}

TEST(PostStageTest, CutoffsAreLimitedToTheirRangesAndBelowTheRateLimit)
{
    struct Case
    {
        double hostRate;
        float requestedHpf, requestedLpf, hpf, lpf, hpfCutoff, lpfCutoff;
    };
    for (const auto& c :
         {Case{48000, 80, 18000, 80, 18000, 80, 18000}, Case{32000, 80, 18000, 80, 18000, 80, 14400},
          Case{32000, 80, 16000, 80, 16000, 80, 14400}, Case{32000, 80, 14000, 80, 14000, 80, 14000},
          Case{48000, 10, 100, 40, 3000, 40, 3000}, Case{48000, 500, 30000, 200, 18000, 200, 18000},
          Case{0, 120, 18000, 120, 18000, 120, 18000}})
    {
        SCOPED_TRACE(testing::Message()
                     << c.hostRate << " Hz, " << c.requestedHpf << " / " << c.requestedLpf);
        PostStage stage = preparedStage(c.hostRate, c.requestedHpf, c.requestedLpf);
        EXPECT_EQ(Probe::sampleRate(stage), c.hostRate > 1000 ? c.hostRate : 48000.0);
        EXPECT_EQ(Probe::highPassHz(stage), c.hpf);
        EXPECT_EQ(Probe::lowPassHz(stage), c.lpf);
        EXPECT_EQ(Probe::highPassCutoff(stage), c.hpfCutoff);
        EXPECT_EQ(Probe::lowPassCutoff(stage), c.lpfCutoff);

        // The limits hold while the filters run too, not only after prepare().
        juce::AudioBuffer<float> buffer(2, 64);
        buffer.clear();
        process(stage, buffer);
        EXPECT_EQ(Probe::lowPassCutoff(stage), c.lpfCutoff);
    }

    PostStage stage = preparedStage(48000.0, 100, 5000);
    stage.setHighPassHz(std::numeric_limits<float>::quiet_NaN());
    stage.setLowPassHz(std::numeric_limits<float>::infinity());
    EXPECT_EQ(Probe::highPassHz(stage), 100.0f);
    EXPECT_EQ(Probe::lowPassHz(stage), 5000.0f);
}

// post_hpf 80 -> 160 Hz and post_lpf 12000 -> 6000 Hz at 48 kHz: the cutoffs move by one constant
// ratio per 16-sample sub-block and land on their targets after 20 ms (960 samples).
TEST(PostStageTest, CutoffsGlideByEqualRatiosInSixteenSampleSteps)
{
    PostStage stage = preparedStage(48000.0, 80, 12000);
    stage.setHighPassHz(160.0f);
    stage.setLowPassHz(6000.0f);

    juce::AudioBuffer<float> buffer(2, 16);
    for (int step = 1; step <= 70; ++step)
    {
        buffer.clear();
        process(stage, buffer);
        const double progress = std::min(step * 16, 960) / 960.0;
        ASSERT_NEAR(Probe::highPassCutoff(stage), 80.0 * std::pow(2.0, progress), 1e-4 * 160.0) << step;
        ASSERT_NEAR(Probe::lowPassCutoff(stage), 12000.0 * std::pow(0.5, progress), 1e-4 * 12000.0) << step;
    }
    EXPECT_EQ(Probe::highPassCutoff(stage), 160.0f);
    EXPECT_EQ(Probe::lowPassCutoff(stage), 6000.0f);

    // Inside a longer block the steps are still 16 samples: 40 samples are 16 + 16 + 8.
    PostStage longBlock = preparedStage(48000.0, 80, 12000);
    longBlock.setHighPassHz(160.0f);
    juce::AudioBuffer<float> forty(2, 40);
    forty.clear();
    process(longBlock, forty);
    EXPECT_NEAR(Probe::highPassCutoff(longBlock), 80.0 * std::pow(2.0, 40.0 / 960.0), 1e-4 * 80.0);
}

// The coefficients change once per sub-block of a block, whatever the block length: one 960-sample
// block filters exactly as sixty blocks of 16, and not as a cutoff retuned every sample would.
TEST(PostStageTest, LongBlocksRetuneOncePerSixteenSamples)
{
    auto glide = [](int chunk)
    {
        PostStage stage = preparedStage(48000.0, 80, 12000);
        stage.setHighPassHz(200.0f);
        stage.setLowPassHz(3000.0f);
        juce::AudioBuffer<float> buffer(2, 960);
        fillCosine(buffer, 150.0, 48000.0, 0.5f);
        processInChunks(stage, buffer, chunk);
        return buffer;
    };

    const auto whole = glide(960);
    expectIdentical(whole, glide(16), 2);

    const auto perSample = glide(1);
    double largestDifference = 0.0;
    for (int n = 0; n < 960; ++n)
        largestDifference =
            std::max(largestDifference, (double)std::abs(whole.getSample(0, n) - perSample.getSample(0, n)));
    EXPECT_GT(largestDifference, 1e-6);
}

TEST(PostStageTest, OutputLevelScalesByItsLimitedLinearFactor)
{
    struct Case
    {
        float requestedDb;
        double factor;
    };
    for (const auto& c : {Case{-24.0f, 0.0630957}, Case{24.0f, 15.848932}, Case{30.0f, 15.848932},
                          Case{-30.0f, 0.0630957}, Case{-6.0f, 0.5011872}})
    {
        SCOPED_TRACE(c.requestedDb);
        PostStage stage = preparedStage(48000.0, 80, 12000, c.requestedDb);
        PostStage unity = preparedStage(48000.0, 80, 12000, 0.0f);

        juce::AudioBuffer<float> scaled(2, 480);
        fillCosine(scaled, 1000.0, 48000.0, 0.5f);
        juce::AudioBuffer<float> reference(scaled);
        process(stage, scaled);
        process(unity, reference);

        for (int n = 0; n < 480; ++n)
        {
            if (std::abs(reference.getSample(0, n)) > 1e-3f)
            {
                ASSERT_NEAR(scaled.getSample(0, n) / reference.getSample(0, n), c.factor, 1e-5 * c.factor)
                    << n;
            }
        }
    }
}

TEST(PostStageTest, OutputLevelChangeRampsLinearlyOver720Samples)
{
    PostStage stage = preparedStage(48000.0, 80, 12000);
    PostStage unity = preparedStage(48000.0, 80, 12000);
    stage.setOutputLevelDb(24.0f);

    juce::AudioBuffer<float> scaled(2, 1000);
    fillCosine(scaled, 1000.0, 48000.0, 0.5f, 0, 0.3);
    juce::AudioBuffer<float> reference(scaled);
    processInChunks(stage, scaled, 100);
    processInChunks(unity, reference, 100);

    const double target = dbToGain(24.0);
    for (int n = 0; n < 1000; ++n)
    {
        if (std::abs(reference.getSample(0, n)) < 1e-2f)
            continue;
        const double expected = n < 720 ? 1.0 + (n + 1) * (target - 1.0) / 720.0 : target;
        ASSERT_NEAR(scaled.getSample(0, n) / reference.getSample(0, n), expected, 1e-5 * expected) << n;
    }
}

// A non-finite sample leaves as 0, and the filters of its channel are clean again once the value has
// been cleared from their state (at the end of the sub-block in which it shows as NaN); from there on
// they filter exactly as a freshly prepared stage would. The other channel never notices.
TEST(PostStageTest, NonFiniteInputLeavesAsZeroAndTheFiltersRecover)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float bad;
        int at, cleanFrom;
    };
    for (const auto& c :
         {Case{nan, 5, 16}, Case{inf, 5, 16}, Case{-inf, 5, 16}, Case{inf, 15, 32}, Case{nan, 0, 16}})
    {
        SCOPED_TRACE(testing::Message() << c.bad << " at " << c.at);
        PostStage stage = preparedStage(48000.0, 80, 12000);
        juce::AudioBuffer<float> buffer(2, 256);
        fillCosine(buffer, 440.0, 48000.0, 0.5f);
        juce::AudioBuffer<float> input(buffer);
        buffer.setSample(1, c.at, c.bad);
        process(stage, buffer);

        for (int n = 0; n < 256; ++n)
            ASSERT_TRUE(std::isfinite(buffer.getSample(1, n))) << n;
        EXPECT_EQ(buffer.getSample(1, c.at), 0.0f);

#if JUCE_INTEL && JUCE_DSP_ENABLE_SNAP_TO_ZERO
        // JUCE clears the bad values channel by channel here; elsewhere the whole filter restarts.
        PostStage clean = preparedStage(48000.0, 80, 12000);
        juce::AudioBuffer<float> cleanOutput(input);
        process(clean, cleanOutput);
        for (int n = 0; n < 256; ++n)
            ASSERT_EQ(buffer.getSample(0, n), cleanOutput.getSample(0, n)) << n;
#endif

        PostStage fresh = preparedStage(48000.0, 80, 12000);
        juce::AudioBuffer<float> tail(2, 256 - c.cleanFrom);
        for (int ch = 0; ch < 2; ++ch)
            tail.copyFrom(ch, 0, input, ch, c.cleanFrom, tail.getNumSamples());
        process(fresh, tail);
        for (int n = 0; n < tail.getNumSamples(); ++n)
            ASSERT_EQ(buffer.getSample(1, c.cleanFrom + n), tail.getSample(1, n)) << n;
    }
}

TEST(PostStageTest, ExtremeInputsGiveFiniteOutput)
{
    const float denormal = std::numeric_limits<float>::denorm_min() * 1000.0f;
    const float huge = std::numeric_limits<float>::max();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float a, b; // alternating sample values
        bool leavesCleanState;
    };
    for (const auto& c :
         {Case{"+-100", 100.0f, -100.0f, true}, Case{"denormal", denormal, -denormal, true},
          Case{"max", huge, huge, false}, Case{"+-max", huge, -huge, false}, Case{"nan", nan, nan, true},
          Case{"inf", inf, -inf, true}, Case{"nan and 1", nan, 1.0f, true}})
    {
        SCOPED_TRACE(c.name);
        PostStage stage = preparedStage(48000.0, 80, 12000, 24.0f);
        juce::AudioBuffer<float> buffer(2, 1024);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 1024; ++n)
                buffer.setSample(ch, n, n % 2 == 0 ? c.a : c.b);
        processInChunks(stage, buffer, 100);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 1024; ++n)
                ASSERT_TRUE(std::isfinite(buffer.getSample(ch, n))) << ch << ", " << n;

        // Afterwards an ordinary signal comes through again (a huge finite input instead leaves a
        // huge, slowly decaying tail in the DC blocker, as any linear filter would).
        if (!c.leavesCleanState)
            continue;
        juce::AudioBuffer<float> tone(2, 4800);
        fillCosine(tone, 1000.0, 48000.0, 0.1f);
        process(stage, tone);
        EXPECT_NEAR(tone.getMagnitude(0, 2400, 2400), 0.1 * dbToGain(24.0), 0.02);
    }
}

TEST(PostStageTest, MonoBlocksAndSingleSampleBlocksFilterLikeStereoBlocks)
{
    juce::AudioBuffer<float> stereo(2, 500);
    fillCosine(stereo, 220.0, 48000.0, 0.5f);
    juce::AudioBuffer<float> mono(1, 500);
    mono.copyFrom(0, 0, stereo, 0, 0, 500);
    juce::AudioBuffer<float> singles(stereo);

    PostStage stereoStage = preparedStage(48000.0, 80, 12000);
    PostStage monoStage = preparedStage(48000.0, 80, 12000, 0.0f, 1);
    PostStage singleStage = preparedStage(48000.0, 80, 12000);
    process(stereoStage, stereo);
    process(monoStage, mono);
    processInChunks(singleStage, singles, 1);

    expectIdentical(stereo, mono, 1);
    expectIdentical(stereo, singles, 2);
}

TEST(PostStageTest, EmptyBlocksChangeNothing)
{
    PostStage stage = preparedStage(48000.0, 80, 12000);
    stage.setHighPassHz(160.0f);
    juce::AudioBuffer<float> empty(2, 0);
    process(stage, empty);
    juce::AudioBuffer<float> noChannels(0, 16);
    process(stage, noChannels);
    EXPECT_EQ(Probe::highPassCutoff(stage), 80.0f);
}

// A stage that has never been prepared already filters a stereo block as one prepared at 48 kHz.
TEST(PostStageTest, UnpreparedStageRunsAsAt48kHz)
{
    PostStage unprepared;
    PostStage prepared = preparedStage(48000.0, 80, 12000);

    juce::AudioBuffer<float> a(2, 600);
    fillCosine(a, 30.0, 48000.0, 0.5f);
    juce::AudioBuffer<float> b(a);
    process(unprepared, a);
    process(prepared, b);
    expectIdentical(a, b, 2);
}

// reset() clears the filters (the next block filters as from a fresh preparation) and leaves the
// smoothers where they are.
TEST(PostStageTest, ResetClearsTheFiltersButKeepsTheSmoothers)
{
    PostStage stage = preparedStage(48000.0, 80, 12000, -6.0f);
    juce::AudioBuffer<float> noise(2, 300);
    fillCosine(noise, 3000.0, 48000.0, 0.9f);
    process(stage, noise);
    stage.reset();

    PostStage fresh = preparedStage(48000.0, 80, 12000, -6.0f);
    juce::AudioBuffer<float> a(2, 200);
    fillCosine(a, 100.0, 48000.0, 0.5f);
    juce::AudioBuffer<float> b(a);
    process(stage, a);
    process(fresh, b);
    expectIdentical(a, b, 2);

    // A glide in progress carries on where it was: half-way after 480 of its 960 samples.
    stage.setHighPassHz(160.0f);
    juce::AudioBuffer<float> half(2, 480);
    half.clear();
    process(stage, half);
    stage.reset();
    juce::AudioBuffer<float> step(2, 16);
    step.clear();
    process(stage, step);
    EXPECT_NEAR(Probe::highPassCutoff(stage), 80.0 * std::pow(2.0, 496.0 / 960.0), 1e-2);
}

// A new preparation ends any glide at its target: the host may re-prepare with parameters that moved.
TEST(PostStageTest, PrepareSnapsGlidesToTheirTargets)
{
    PostStage stage = preparedStage(48000.0, 80, 12000);
    stage.setHighPassHz(160.0f);
    stage.setLowPassHz(6000.0f);
    stage.setOutputLevelDb(24.0f);
    juce::AudioBuffer<float> buffer(2, 16);
    buffer.clear();
    process(stage, buffer);
    ASSERT_LT(Probe::highPassCutoff(stage), 160.0f);

    stage.prepare(spec(44100.0));
    EXPECT_EQ(Probe::highPassCutoff(stage), 160.0f);
    EXPECT_EQ(Probe::lowPassCutoff(stage), 6000.0f);
    EXPECT_NEAR(Probe::currentOutputGain(stage), dbToGain(24.0), 1e-5);

    juce::AudioBuffer<float> ones(1, 16);
    juce::FloatVectorOperations::fill(ones.getWritePointer(0), 1.0f, 16);
    process(stage, ones);
    EXPECT_EQ(Probe::highPassCutoff(stage), 160.0f);
    EXPECT_NEAR(Probe::currentOutputGain(stage), dbToGain(24.0), 1e-5);
}
