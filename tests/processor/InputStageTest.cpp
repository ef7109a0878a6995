#include "tests/processor/StageSignals.h"

#include "processor/InputStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using amp_ui::InputStage;
using Probe = amp_ui::InputStage::TestProbe;
using namespace stage_signals;

namespace
{
// Runs one sample position (every channel of `frame`) through the stage as a block of its own, so a
// test can watch the gate's state sample by sample.
void processFrame(InputStage& stage, juce::AudioBuffer<float>& frame)
{
    juce::dsp::AudioBlock<float> block(frame);
    stage.process(block);
}

void processSilence(InputStage& stage, juce::AudioBuffer<float>& frame)
{
    frame.clear();
    processFrame(stage, frame);
}

// A gate that has been closed by a quiet input for long enough for its gain to fall well below 1.
void closeGate(InputStage& stage, float quietLevel, int samples)
{
    juce::AudioBuffer<float> buffer(2, samples);
    fillCosine(buffer, 1000.0, 48000.0, quietLevel);
    juce::dsp::AudioBlock<float> block(buffer);
    stage.process(block);
}
} // namespace

TEST(InputStageTest, CoefficientsAndHoldFollowTheRate)
{
    struct Case
    {
        double hostRate, effectiveRate;
        int holdSamples;
    };
    for (const auto& c :
         {Case{48000.0, 48000.0, 1680}, Case{44100.0, 44100.0, 1543}, Case{96000.0, 96000.0, 3360},
          Case{0.0, 48000.0, 1680}, Case{1000.0, 48000.0, 1680}})
    {
        SCOPED_TRACE(c.hostRate);
        InputStage stage;
        stage.prepare(spec(c.hostRate));
        const double r = c.effectiveRate;
        EXPECT_NEAR(Probe::envelopeAttackCoefficient(stage), std::exp(-1.0 / (r * 0.001)), 1e-6);
        EXPECT_NEAR(Probe::envelopeReleaseCoefficient(stage), std::exp(-1.0 / (r * 0.040)), 1e-6);
        EXPECT_NEAR(Probe::gateAttackCoefficient(stage), std::exp(-1.0 / (r * 0.0015)), 1e-6);
        EXPECT_NEAR(Probe::gateReleaseCoefficient(stage), std::exp(-1.0 / (r * 0.090)), 1e-6);
        EXPECT_EQ(Probe::holdSamples(stage), c.holdSamples);
    }

    InputStage at48k;
    at48k.prepare(spec(48000.0));
    EXPECT_NEAR(Probe::envelopeAttackCoefficient(at48k), 0.97938, 1e-5);
    EXPECT_NEAR(Probe::envelopeReleaseCoefficient(at48k), 0.99948, 1e-5);
    EXPECT_NEAR(Probe::gateAttackCoefficient(at48k), 0.98621, 1e-5);
    EXPECT_NEAR(Probe::gateReleaseCoefficient(at48k), 0.99977, 1e-5);
}

TEST(InputStageTest, ThresholdsAreLimitedAndFourDecibelsApart)
{
    struct Case
    {
        float requestedDb, thresholdDb;
    };
    for (const auto& c :
         {Case{-60.0f, -60.0f}, Case{-100.0f, -80.0f}, Case{0.0f, -20.0f}, Case{-20.0f, -20.0f}})
    {
        SCOPED_TRACE(c.requestedDb);
        InputStage stage;
        stage.setGateThresholdDb(c.requestedDb);
        EXPECT_EQ(Probe::thresholdDb(stage), c.thresholdDb);
        EXPECT_NEAR(Probe::openThresholdGain(stage), dbToGain(c.thresholdDb), 1e-6 * dbToGain(c.thresholdDb));
        EXPECT_NEAR(Probe::closeThresholdGain(stage), dbToGain(c.thresholdDb - 4.0),
                    1e-6 * dbToGain(c.thresholdDb - 4.0));
    }

    InputStage stage;
    stage.setGateThresholdDb(-50.0f);
    stage.setGateThresholdDb(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Probe::thresholdDb(stage), -50.0f);
}

// The two lowest threshold steps leave the gate off, so even a signal far below the threshold
// passes untouched; one step above, the gate closes on it.
TEST(InputStageTest, GateIsOffAtTheTwoLowestThresholdSteps)
{
    struct Case
    {
        float thresholdDb;
        bool active;
    };
    for (const auto& c : {Case{-80.0f, false}, Case{-79.5f, false}, Case{-79.0f, true}})
    {
        SCOPED_TRACE(c.thresholdDb);
        InputStage stage;
        stage.setGateThresholdDb(c.thresholdDb);
        stage.prepare(spec(48000.0));
        EXPECT_EQ(Probe::isGateActive(stage), c.active);

        juce::AudioBuffer<float> input(2, 8000);
        fillCosine(input, 1000.0, 48000.0, 1.0e-5f);
        juce::AudioBuffer<float> output(input);
        juce::dsp::AudioBlock<float> block(output);
        stage.process(block);

        if (c.active)
        {
            EXPECT_FALSE(Probe::isGateOpen(stage));
            EXPECT_LT(Probe::gateGain(stage), 0.3f);
            EXPECT_LT(std::abs(output.getSample(0, 7999)), 0.3f * std::abs(input.getSample(0, 7999)));
        }
        else
        {
            EXPECT_TRUE(Probe::isGateOpen(stage));
            EXPECT_EQ(Probe::gateGain(stage), 1.0f);
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < 8000; ++n)
                    ASSERT_EQ(output.getSample(ch, n), input.getSample(ch, n)) << ch << ", " << n;
        }
    }
}

// Threshold -60 dB, a tone well above it that stops: the gate stays open at unity while the
// envelope decays below -64 dB and for the hold after that, closes on the next sample, and then
// fades out with the 90 ms coefficient until it is set to exactly 0.
TEST(InputStageTest, GateHoldsThenFadesToExactlyZeroAfterANoteStops)
{
    struct Case
    {
        double rate;
        int holdSamples;
    };
    for (const auto& c : {Case{48000.0, 1680}, Case{44100.0, 1543}})
    {
        SCOPED_TRACE(c.rate);
        InputStage stage;
        stage.setGateThresholdDb(-60.0f);
        stage.prepare(spec(c.rate, 1));

        juce::AudioBuffer<float> frame(1, 1);
        const int toneSamples = (int)(c.rate / 2);
        for (int n = 0; n < toneSamples; ++n)
        {
            frame.setSample(0, 0, 0.5f * (float)std::cos(2.0 * pi * 1000.0 * n / c.rate));
            processFrame(stage, frame);
            ASSERT_EQ(Probe::gateGain(stage), 1.0f) << n;
        }

        // Once the note stops the envelope falls by the release coefficient per sample.
        const double release = std::exp(-1.0 / (c.rate * 0.040));
        const double close = dbToGain(-64.0);
        const double startEnvelope = Probe::envelope(stage);
        const int predictedBelow = (int)std::ceil(std::log(close / startEnvelope) / std::log(release));

        int firstBelow = 0;
        for (int k = 1; firstBelow == 0; ++k)
        {
            processSilence(stage, frame);
            ASSERT_TRUE(Probe::isGateOpen(stage));
            ASSERT_EQ(Probe::gateGain(stage), 1.0f);
            if (Probe::envelope(stage) < close)
                firstBelow = k;
        }
        EXPECT_NEAR(firstBelow, predictedBelow, 1);

        // The hold counts the first sample below the close threshold: that one and the next
        // holdSamples - 1 pass at unity, and the gate closes on the one after.
        for (int k = 1; k < c.holdSamples; ++k)
        {
            processSilence(stage, frame);
            ASSERT_TRUE(Probe::isGateOpen(stage)) << k;
            ASSERT_EQ(Probe::gateGain(stage), 1.0f) << k;
        }
        processSilence(stage, frame);
        EXPECT_FALSE(Probe::isGateOpen(stage));

        const double fade = std::exp(-1.0 / (c.rate * 0.090));
        EXPECT_NEAR(Probe::gateGain(stage), fade, 1e-6);
        float previous = Probe::gateGain(stage);
        int fadeSamples = 1;
        while (Probe::gateGain(stage) > 0.0f && fadeSamples < 1000000)
        {
            previous = Probe::gateGain(stage);
            processSilence(stage, frame);
            ++fadeSamples;
            if (Probe::gateGain(stage) > 0.0f)
            {
                ASSERT_NEAR(Probe::gateGain(stage) / previous, fade, 1e-6) << fadeSamples;
            }
        }
        // Zeroed on the first sample that would have fallen below 1e-7, not before.
        EXPECT_EQ(Probe::gateGain(stage), 0.0f);
        EXPECT_GE(previous, 1.0e-7f);
        EXPECT_LT(previous * fade, 1.0e-7);
        EXPECT_NEAR(fadeSamples, std::ceil(std::log(1.0e-7) / std::log(fade)), 20.0);

        processSilence(stage, frame);
        EXPECT_EQ(Probe::gateGain(stage), 0.0f);
    }
}

// One detector serves both channels: a loud note on either channel reopens a closed gate for the
// quiet signal on the other one too.
TEST(InputStageTest, LoudNoteOnEitherChannelOpensTheGateForBoth)
{
    for (int loud = 0; loud < 2; ++loud)
    {
        SCOPED_TRACE(loud);
        const int quiet = 1 - loud;
        InputStage stage;
        stage.setGateThresholdDb(-40.0f);
        stage.prepare(spec(48000.0));
        closeGate(stage, 1.0e-3f, 24000);
        ASSERT_FALSE(Probe::isGateOpen(stage));
        ASSERT_LT(Probe::gateGain(stage), 0.01f);

        juce::AudioBuffer<float> input(2, 960);
        fillCosine(input, 1000.0, 48000.0, 1.0e-3f);
        for (int n = 0; n < input.getNumSamples(); ++n)
            input.setSample(loud, n, 0.5f * (float)std::cos(2.0 * pi * 440.0 * n / 48000.0));
        juce::AudioBuffer<float> output(input);
        juce::dsp::AudioBlock<float> block(output);
        stage.process(block);

        EXPECT_TRUE(Probe::isGateOpen(stage));
        // 20 ms after the note starts the 1.5 ms attack has opened the gate completely.
        for (int n = 900; n < 960; ++n)
            ASSERT_NEAR(output.getSample(quiet, n), input.getSample(quiet, n), 1.0e-6f) << n;
    }
}

TEST(InputStageTest, InputGainGlidesLinearlyOver15Milliseconds)
{
    InputStage stage;
    stage.prepare(spec(48000.0));
    stage.setInputGainDb(12.0f);

    juce::AudioBuffer<float> buffer(2, 1000);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 1.0f, 1000);
    juce::dsp::AudioBlock<float> block(buffer);
    stage.process(block);

    const double target = dbToGain(12.0);
    EXPECT_NEAR(target, 3.98, 0.01);
    for (int n = 0; n < 1000; ++n)
    {
        const double expected = n < 720 ? 1.0 + (n + 1) * (target - 1.0) / 720.0 : target;
        ASSERT_NEAR(buffer.getSample(0, n), expected, 1e-5) << n;
        ASSERT_EQ(buffer.getSample(1, n), buffer.getSample(0, n)) << n;
    }
    EXPECT_EQ(buffer.getSample(0, 719), (float)Probe::currentInputGain(stage));
}

TEST(InputStageTest, InputGainIsLimitedAndJumpsBeforePreparation)
{
    struct Case
    {
        float requestedDb, expectedDb;
    };
    for (const auto& c : {Case{30.0f, 24.0f}, Case{-30.0f, -24.0f}, Case{-6.0f, -6.0f}})
    {
        SCOPED_TRACE(c.requestedDb);
        InputStage stage;
        stage.setInputGainDb(c.requestedDb);
        EXPECT_EQ(Probe::inputGainDb(stage), c.expectedDb);

        // No ramp length exists before prepare(), so the very first sample has the new gain.
        juce::AudioBuffer<float> frame(1, 1);
        frame.setSample(0, 0, 1.0f);
        processFrame(stage, frame);
        EXPECT_NEAR(frame.getSample(0, 0), dbToGain(c.expectedDb), 1e-6 * dbToGain(c.expectedDb));
    }

    InputStage stage;
    stage.setInputGainDb(6.0f);
    stage.setInputGainDb(std::numeric_limits<float>::infinity());
    EXPECT_EQ(Probe::inputGainDb(stage), 6.0f);
}

TEST(InputStageTest, ResetPrepareAndSwitchingOffReopenTheGateAtOnce)
{
    InputStage stage;
    stage.setGateThresholdDb(-40.0f);
    stage.setInputGainDb(6.0f);
    stage.prepare(spec(48000.0));
    closeGate(stage, 1.0e-3f, 24000);
    ASSERT_LT(Probe::gateGain(stage), 0.01f);

    stage.reset();
    EXPECT_TRUE(Probe::isGateOpen(stage));
    EXPECT_EQ(Probe::gateGain(stage), 1.0f);
    EXPECT_EQ(Probe::envelope(stage), 0.0f);
    EXPECT_EQ(Probe::holdSamplesLeft(stage), 0);
    EXPECT_EQ(Probe::thresholdDb(stage), -40.0f);
    EXPECT_EQ(Probe::inputGainDb(stage), 6.0f);

    closeGate(stage, 1.0e-3f, 24000);
    ASSERT_LT(Probe::gateGain(stage), 0.01f);
    stage.prepare(spec(44100.0));
    EXPECT_TRUE(Probe::isGateOpen(stage));
    EXPECT_EQ(Probe::gateGain(stage), 1.0f);
    EXPECT_EQ(Probe::envelope(stage), 0.0f);

    closeGate(stage, 1.0e-3f, 24000);
    ASSERT_LT(Probe::gateGain(stage), 0.01f);
    stage.setGateThresholdDb(-80.0f);
    juce::AudioBuffer<float> frame(1, 1);
    frame.setSample(0, 0, 1.0e-3f);
    processFrame(stage, frame);
    EXPECT_FLOAT_EQ(frame.getSample(0, 0), 1.0e-3f * (float)dbToGain(6.0));
    EXPECT_EQ(Probe::gateGain(stage), 1.0f);
}

// A non-finite sample must not stick in the envelope: the gate still closes after the note.
TEST(InputStageTest, NonFiniteSamplesDoNotStallTheDetector)
{
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(bad);
        InputStage stage;
        stage.setGateThresholdDb(-40.0f);
        stage.prepare(spec(48000.0, 1));

        juce::AudioBuffer<float> note(1, 4800);
        fillCosine(note, 440.0, 48000.0, 0.5f);
        note.setSample(0, 4799, bad);
        juce::dsp::AudioBlock<float> noteBlock(note);
        stage.process(noteBlock);
        EXPECT_TRUE(std::isfinite(Probe::envelope(stage)));

        // The envelope falls 34 dB at 40 ms per 1/e (about 320 ms), then the 35 ms hold runs.
        juce::AudioBuffer<float> silence(1, 24000);
        silence.clear();
        juce::dsp::AudioBlock<float> silenceBlock(silence);
        stage.process(silenceBlock);
        EXPECT_FALSE(Probe::isGateOpen(stage));
        EXPECT_LT(Probe::gateGain(stage), 1.0f);
    }
}
