#include "dsp/MonolithAmpEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using amp_dsp::MonolithAmpEngine;
using EngineProbe = MonolithAmpEngine::TestProbe;
using HighPassProbe = amp_dsp::wdf::WdfRcHighPass::TestProbe;

juce::dsp::ProcessSpec specAt(double rate)
{
    return {rate, 512, 2};
}

// A block of the given channels over owned storage, filled with a deterministic test signal.
struct TestBlock
{
    TestBlock(int channels, int samples) : buffer(channels, samples)
    {
        for (int c = 0; c < channels; ++c)
            for (int n = 0; n < samples; ++n)
                buffer.setSample(c, n, 0.3f * std::sin(0.05f * (float)(n + 1) * (float)(c + 1)));
    }

    juce::dsp::AudioBlock<float> block() { return juce::dsp::AudioBlock<float>(buffer); }

    juce::AudioBuffer<float> buffer;
};

void process(MonolithAmpEngine& engine, juce::AudioBuffer<float>& buffer)
{
    juce::dsp::AudioBlock<float> block(buffer);
    engine.process(block);
}

int samplesUntilSettled(MonolithAmpEngine& engine, int index)
{
    juce::AudioBuffer<float> one(1, 1);
    int count = 0;
    while (EngineProbe::smoother(engine, index).isSmoothing() && count < 100000)
    {
        one.clear();
        process(engine, one);
        ++count;
    }
    return count;
}

class MonolithAmpEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { engine.prepare(specAt(192000.0)); }

    MonolithAmpEngine engine;
};
} // namespace

TEST(MonolithAmpEngineConstruction, StartsAt48kWithTheInitialParametersAndNoSag)
{
    MonolithAmpEngine engine;
    EXPECT_EQ(engine.getSampleRate(), 48000.0);
    const float initial[] = {0.65f, 0.55f, 0.6f, 0.58f, 0.5f, 0.6f, 0.0f};
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(engine.getStoredParameter(i), initial[i]);
    EXPECT_EQ(engine.getSagLevel(), 0.0f);
    EXPECT_STREQ(engine.getDescription(), "Cinderpeak WDF (Cinderpeak)");
}

TEST(MonolithAmpEngineConstruction, AppliesParametersAtOnceBeforeTheFirstPrepare)
{
    MonolithAmpEngine engine;
    engine.setParameter(MonolithAmpEngine::gain, 0.2f);
    EXPECT_FALSE(EngineProbe::smoother(engine, MonolithAmpEngine::gain).isSmoothing());
    EXPECT_FLOAT_EQ(EngineProbe::smoother(engine, MonolithAmpEngine::gain).getCurrentValue(), 0.2f);
}

// Before the first prepare a new value takes effect without a glide, so no smoother moves: the
// engine must still notice the change between two blocks rather than repeat the last controls, for
// each control that reaches the signal in its own place.
TEST(MonolithAmpEngineConstruction, AChangeWithoutAGlideReachesTheNextBlock)
{
    for (int index : {(int)MonolithAmpEngine::gain, (int)MonolithAmpEngine::treble,
                      (int)MonolithAmpEngine::hfDrive, (int)MonolithAmpEngine::master})
    {
        MonolithAmpEngine changed, unchanged;
        TestBlock first(2, 64), firstTwin(2, 64), second(2, 64), secondTwin(2, 64);
        process(changed, first.buffer);
        process(unchanged, firstTwin.buffer);

        changed.setParameter(index, 0.05f);
        process(changed, second.buffer);
        process(unchanged, secondTwin.buffer);

        int differing = 0;
        for (int n = 0; n < 64; ++n)
            differing += second.buffer.getSample(0, n) != secondTwin.buffer.getSample(0, n) ? 1 : 0;
        EXPECT_GT(differing, 32) << "parameter " << index;
    }
}

TEST(MonolithAmpEnginePrepare, ReplacesImplausibleRatesBy48k)
{
    struct Case
    {
        double requested, expected;
    };
    for (const auto& c : {Case{0.0, 48000.0}, Case{-44100.0, 48000.0}, Case{1000.0, 48000.0},
                          Case{1000.5, 1000.5}, Case{96000.0, 96000.0}})
    {
        MonolithAmpEngine engine;
        engine.prepare(specAt(c.requested));
        EXPECT_EQ(engine.getSampleRate(), c.expected) << c.requested;
    }
}

TEST_F(MonolithAmpEngineTest, TunesTheOutputHighPassTo12HzAcross100kOhm)
{
    // C = 1 / (2 pi 12 Hz 100 kOhm); the capacitor's port resistance is 1 / (2 C fs).
    const double capacitance = 1.0 / (2.0 * juce::MathConstants<double>::pi * 12.0 * 100.0e3);
    for (int c = 0; c < 2; ++c)
    {
        const auto& highPass = EngineProbe::channel(engine, c).outputHighPass;
        EXPECT_NEAR(HighPassProbe::capacitance(highPass), capacitance, 1e-15);
        EXPECT_DOUBLE_EQ(HighPassProbe::resistance(highPass), 100.0e3);
        EXPECT_NEAR(HighPassProbe::capacitorPortResistance(highPass), 1.0 / (2.0 * capacitance * 192000.0),
                    1e-9);
        EXPECT_NEAR(HighPassProbe::capacitorPortResistance(highPass), 19.6350, 1e-4);
    }
}

TEST_F(MonolithAmpEngineTest, ClampsAndIgnoresParametersAsDocumented)
{
    engine.setParameter(0, 1.5f);
    EXPECT_EQ(engine.getStoredParameter(0), 1.0f);
    engine.setParameter(0, -0.2f);
    EXPECT_EQ(engine.getStoredParameter(0), 0.0f);

    const auto before = engine.getStoredParameter(6);
    engine.setParameter(7, 0.9f);
    engine.setParameter(-1, 0.9f);
    EXPECT_EQ(engine.getStoredParameter(6), before);
}

TEST_F(MonolithAmpEngineTest, BypassGlidesTowardsZeroOrOneByTheHalfwayThreshold)
{
    engine.setParameter(MonolithAmpEngine::masterBypass, 0.5f);
    EXPECT_EQ(EngineProbe::smoother(engine, MonolithAmpEngine::masterBypass).getTargetValue(), 1.0f);
    engine.setParameter(MonolithAmpEngine::masterBypass, 0.49f);
    EXPECT_EQ(EngineProbe::smoother(engine, MonolithAmpEngine::masterBypass).getTargetValue(), 0.0f);
    EXPECT_FLOAT_EQ(engine.getStoredParameter(MonolithAmpEngine::masterBypass), 0.49f);
}

TEST_F(MonolithAmpEngineTest, PrepareSnapsSmoothersToTheStoredValuesWithoutARamp)
{
    engine.setParameter(MonolithAmpEngine::treble, 0.1f);
    engine.setParameter(MonolithAmpEngine::masterBypass, 0.7f);
    engine.prepare(specAt(96000.0));

    for (int i = 0; i < MonolithAmpEngine::numParameters; ++i)
        EXPECT_FALSE(EngineProbe::smoother(engine, i).isSmoothing()) << i;
    EXPECT_FLOAT_EQ(EngineProbe::smoother(engine, MonolithAmpEngine::treble).getCurrentValue(), 0.1f);
    EXPECT_FLOAT_EQ(EngineProbe::smoother(engine, MonolithAmpEngine::masterBypass).getCurrentValue(), 1.0f);
}

TEST_F(MonolithAmpEngineTest, RampsLast15Or20MillisecondsAtTheEngineRate)
{
    // floor(0.015 * 192000) = 2880 and floor(0.02 * 192000) = 3840 samples.
    const int expected[] = {2880, 3840, 3840, 3840, 2880, 2880, 2880};
    for (int i = 0; i < MonolithAmpEngine::numParameters; ++i)
    {
        engine.setParameter(i, engine.getStoredParameter(i) > 0.5f ? 0.1f : 0.9f);
        EXPECT_EQ(samplesUntilSettled(engine, i), expected[i]) << i;
    }
}

TEST_F(MonolithAmpEngineTest, ProcessesTwoChannelsAndLeavesFurtherOnesUntouched)
{
    TestBlock input(3, 64);
    TestBlock output(3, 64);
    auto block = output.block();
    engine.process(block);

    for (int n = 0; n < 64; ++n)
        ASSERT_EQ(output.buffer.getSample(2, n), input.buffer.getSample(2, n)) << n;
    EXPECT_NE(output.buffer.getSample(0, 10), input.buffer.getSample(0, 10));
    EXPECT_NE(output.buffer.getSample(1, 10), input.buffer.getSample(1, 10));
}

TEST_F(MonolithAmpEngineTest, MonoBlocksFreezeTheSecondChannelsState)
{
    // Channel 1 of an engine that sees a mono block in between must continue exactly where a twin
    // that never saw that block is.
    MonolithAmpEngine twin;
    twin.prepare(specAt(192000.0));

    TestBlock first(2, 32), mono(1, 32), last(2, 32);
    TestBlock twinFirst(2, 32), twinMono(1, 32), twinLast(2, 32);
    process(engine, first.buffer);
    process(engine, mono.buffer);
    process(engine, last.buffer);
    process(twin, twinFirst.buffer);
    process(twin, twinLast.buffer);

    for (int n = 0; n < 32; ++n)
        ASSERT_EQ(last.buffer.getSample(1, n), twinLast.buffer.getSample(1, n)) << n;
}

// Tone knobs that move during mono blocks reach channel 0's tone stack only; channel 1's keeps its
// positions. A glide of 0.01 and then a step of 6e-6 leave the two stacks with different stored
// positions for good: channel 0 stored the glide's end and ignores the step (within the 1e-5
// tolerance), channel 1 stores the step's value at the next stereo block. The stereo blocks after
// that must still give each channel what it would get alone: channel 0 what a mono engine fed only
// channel 0 gives, channel 1 what a mono engine gives that sat out the mono blocks (a block without
// channels advances its smoothers all the same).
TEST_F(MonolithAmpEngineTest, ChannelsStayExactAfterAMonoBlockMovedTheToneKnobs)
{
    MonolithAmpEngine leftAlone, rightAlone;
    leftAlone.prepare(specAt(192000.0));
    rightAlone.prepare(specAt(192000.0));

    TestBlock first(2, 256), mono(1, 4096), third(2, 512), fourth(2, 512);
    auto channelOf = [](const TestBlock& block, int c)
    {
        juce::AudioBuffer<float> one(1, block.buffer.getNumSamples());
        one.copyFrom(0, 0, block.buffer, c, 0, block.buffer.getNumSamples());
        return one;
    };
    std::vector<juce::AudioBuffer<float>> left, right;
    for (const TestBlock* block : {&first, &third, &fourth})
    {
        left.push_back(channelOf(*block, 0));
        right.push_back(channelOf(*block, 1));
    }
    juce::AudioBuffer<float> monoLeft = channelOf(mono, 0);
    juce::AudioBuffer<float> noChannels(0, 4096);

    process(engine, first.buffer);
    process(leftAlone, left[0]);
    process(rightAlone, right[0]);

    const float glideEnd = MonolithAmpEngine::initialValues[MonolithAmpEngine::treble] + 0.01f;
    for (float treble : {glideEnd, glideEnd + 6.0e-6f})
    {
        for (auto* e : {&engine, &leftAlone, &rightAlone})
            e->setParameter(MonolithAmpEngine::treble, treble);
        process(engine, mono.buffer);
        process(leftAlone, monoLeft);
        process(rightAlone, noChannels);
    }

    process(engine, third.buffer);
    process(engine, fourth.buffer);
    for (size_t b = 1; b < 3; ++b)
    {
        process(leftAlone, left[b]);
        process(rightAlone, right[b]);
    }

    const TestBlock* after[] = {&third, &fourth};
    for (size_t b = 0; b < 2; ++b)
        for (int n = 0; n < 512; ++n)
        {
            ASSERT_EQ(after[b]->buffer.getSample(0, n), left[b + 1].getSample(0, n)) << b << "," << n;
            ASSERT_EQ(after[b]->buffer.getSample(1, n), right[b + 1].getSample(0, n)) << b << "," << n;
        }
}

TEST_F(MonolithAmpEngineTest, AnEmptyBlockChangesNothingNotEvenTheSmoothers)
{
    engine.setParameter(MonolithAmpEngine::gain, 0.0f);
    const auto before = EngineProbe::smoother(engine, MonolithAmpEngine::gain).getCurrentValue();

    juce::AudioBuffer<float> empty(2, 0);
    process(engine, empty);

    EXPECT_EQ(EngineProbe::smoother(engine, MonolithAmpEngine::gain).getCurrentValue(), before);
    EXPECT_EQ(samplesUntilSettled(engine, MonolithAmpEngine::gain), 2880);
}

TEST_F(MonolithAmpEngineTest, ResetClearsTheSignalStateButKeepsTheTuning)
{
    TestBlock warmUp(2, 256);
    process(engine, warmUp.buffer);
    EXPECT_LT(engine.getSagLevel(), 0.0f);
    engine.reset();
    EXPECT_EQ(engine.getSagLevel(), 0.0f);

    MonolithAmpEngine fresh;
    fresh.prepare(specAt(192000.0));
    TestBlock a(2, 64), b(2, 64);
    process(engine, a.buffer);
    process(fresh, b.buffer);
    for (int n = 0; n < 64; ++n)
        ASSERT_EQ(a.buffer.getSample(0, n), b.buffer.getSample(0, n)) << n;
    EXPECT_EQ(engine.getSampleRate(), 192000.0);
}

TEST_F(MonolithAmpEngineTest, NonFiniteInputNeverReachesTheOutput)
{
    juce::AudioBuffer<float> buffer(2, 8);
    buffer.clear();
    buffer.setSample(0, 0, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample(1, 0, std::numeric_limits<float>::infinity());
    process(engine, buffer);

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 8; ++n)
            ASSERT_TRUE(std::isfinite(buffer.getSample(c, n))) << c << "," << n;
}

TEST(MonolithAmpEngineSignal, StaysFiniteForAnyInputAtEveryOversampledRate)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    juce::Random random(7);

    for (double rate : {96000.0, 192000.0, 384000.0})
    {
        MonolithAmpEngine engine;
        engine.setParameter(MonolithAmpEngine::gain, 1.0f);
        engine.setParameter(MonolithAmpEngine::hfDrive, 1.0f);
        engine.setParameter(MonolithAmpEngine::master, 1.0f);
        engine.prepare(specAt(rate));

        juce::AudioBuffer<float> buffer(2, 4096);
        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            const float hostile[] = {nan, inf, -inf, 1.0e6f, -1.0e6f, random.nextFloat() * 2.0f - 1.0f};
            buffer.setSample(0, n, hostile[n % 6]);
            buffer.setSample(1, n, random.nextFloat() * 2.0f - 1.0f);
        }
        process(engine, buffer);

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < buffer.getNumSamples(); ++n)
                ASSERT_TRUE(std::isfinite(buffer.getSample(c, n))) << rate << " " << c << "," << n;
        EXPECT_GE(engine.getSagLevel(), -5.2f);
        EXPECT_LE(engine.getSagLevel(), 0.0f);
    }
}

TEST_F(MonolithAmpEngineTest, ChannelsAreIndependentAndOnlyChannelZeroSetsTheSagLevel)
{
    MonolithAmpEngine mono;
    mono.prepare(specAt(192000.0));

    TestBlock stereo(2, 2048);
    juce::AudioBuffer<float> left(1, 2048);
    left.copyFrom(0, 0, stereo.buffer, 0, 0, 2048);
    stereo.buffer.applyGain(1, 0, 2048, 3.0f); // a much louder second channel
    process(engine, stereo.buffer);
    process(mono, left);

    for (int n = 0; n < 2048; ++n)
        ASSERT_EQ(stereo.buffer.getSample(0, n), left.getSample(0, n)) << n;
    EXPECT_EQ(engine.getSagLevel(), mono.getSagLevel());

    MonolithAmpEngine quietLeft;
    quietLeft.prepare(specAt(192000.0));
    TestBlock onlyRight(2, 2048);
    onlyRight.buffer.clear(0, 0, 2048);
    process(quietLeft, onlyRight.buffer);
    // Silence leaves the supply at rest but for the diode model's approximation error at zero.
    EXPECT_NEAR(quietLeft.getSagLevel(), 0.0f, 1e-5f);
}

// Stereo blocks step both channels through each stage together; each channel must still get exactly
// what it gets alone, also while every knob glides and the tone stack re-solves.
TEST_F(MonolithAmpEngineTest, SecondChannelOfAStereoBlockMatchesTheSameSignalAlone)
{
    MonolithAmpEngine alone;
    alone.prepare(specAt(192000.0));

    TestBlock stereo(2, 4096);
    juce::AudioBuffer<float> right(1, 4096);
    right.copyFrom(0, 0, stereo.buffer, 1, 0, 4096);

    const float targets[] = {1.0f, 0.1f, 0.9f, 0.2f, 1.0f, 0.25f, 1.0f};
    for (int i = 0; i < MonolithAmpEngine::numParameters; ++i)
    {
        engine.setParameter(i, targets[i]);
        alone.setParameter(i, targets[i]);
    }
    process(engine, stereo.buffer);

    // The right channel alone runs as channel 0 of a mono block.
    process(alone, right);

    for (int n = 0; n < 4096; ++n)
        ASSERT_EQ(stereo.buffer.getSample(1, n), right.getSample(0, n)) << n;
}

// How a host cuts the stream into stereo blocks must not matter: every block hands the channels'
// state back, and long blocks run in chunks, so blocks of odd sizes around the chunk length must give
// what one long block gives, also while the knobs glide.
TEST_F(MonolithAmpEngineTest, StereoOutputDoesNotDependOnTheBlockSizes)
{
    MonolithAmpEngine piecewise;
    piecewise.prepare(specAt(192000.0));
    for (auto* e : {&engine, &piecewise})
    {
        e->setParameter(MonolithAmpEngine::gain, 1.0f);
        e->setParameter(MonolithAmpEngine::treble, 0.1f);
        e->setParameter(MonolithAmpEngine::hfDrive, 0.9f);
    }

    TestBlock whole(2, 3000);
    TestBlock pieces(2, 3000);
    process(engine, whole.buffer);

    const int sizes[] = {1, 31, 32, 33, 64, 5, 100, 511};
    int start = 0;
    for (int i = 0; start < 3000; ++i)
    {
        const int size = std::min(sizes[i % 8], 3000 - start);
        juce::dsp::AudioBlock<float> block(pieces.buffer);
        auto part = block.getSubBlock((size_t)start, (size_t)size);
        piecewise.process(part);
        start += size;
    }

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 3000; ++n)
            ASSERT_EQ(whole.buffer.getSample(c, n), pieces.buffer.getSample(c, n)) << c << "," << n;
}

// The gain and master laws are reused while their smoothers rest; a knob that jumps with a prepare
// (no glide at all) must still reach the signal.
TEST_F(MonolithAmpEngineTest, AKnobSnappedByPrepareReachesTheSignalAfterARest)
{
    TestBlock rest(2, 512);
    process(engine, rest.buffer); // gain and master rest at their initial values

    MonolithAmpEngine fresh;
    for (auto* e : {&engine, &fresh})
    {
        e->setParameter(MonolithAmpEngine::gain, 0.2f);
        e->setParameter(MonolithAmpEngine::master, 0.9f);
        e->prepare(specAt(192000.0));
    }

    TestBlock played(2, 1024), expected(2, 1024);
    process(engine, played.buffer);
    process(fresh, expected.buffer);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 1024; ++n)
            ASSERT_EQ(played.buffer.getSample(c, n), expected.buffer.getSample(c, n)) << c << ", " << n;
}

TEST_F(MonolithAmpEngineTest, DrivesALowNoteIntoHeavyCentredDistortion)
{
    // 110 Hz at 0.3 through the whole amplifier at its default settings: most of the settled
    // output's energy moves out of the fundamental, and the output stays centred.
    constexpr double rate = 192000.0, frequency = 110.0;
    juce::AudioBuffer<float> buffer(1, 192000 / 2);
    for (int n = 0; n < buffer.getNumSamples(); ++n)
        buffer.setSample(0, n,
                         (float)(0.3 * std::sin(juce::MathConstants<double>::twoPi * frequency * n / rate)));
    process(engine, buffer);

    // A whole number of periods of the settled second half.
    const int start = buffer.getNumSamples() / 2;
    const int length =
        (int)(std::floor((buffer.getNumSamples() - start) * frequency / rate) * rate / frequency);
    double total = 0.0, mean = 0.0, re = 0.0, im = 0.0;
    for (int n = start; n < start + length; ++n)
    {
        const double x = buffer.getSample(0, n);
        const double phase = juce::MathConstants<double>::twoPi * frequency * n / rate;
        total += x * x;
        mean += x;
        re += x * std::cos(phase);
        im += x * std::sin(phase);
    }
    const double fundamentalPower = 2.0 * (re * re + im * im) / ((double)length * length);
    const double totalPower = total / length;
    mean /= length;

    const double distortion = std::sqrt(1.0 - fundamentalPower / totalPower);
    EXPECT_GT(distortion, 0.25);
    EXPECT_GT(std::sqrt(totalPower), 0.2);
    EXPECT_LT(std::abs(mean), 0.01 * std::sqrt(totalPower));
}
