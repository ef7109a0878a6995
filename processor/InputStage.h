#pragma once

#include "dsp/SampleRateRule.h"
#include "processor/CommonParameters.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace amp_ui
{

// The first stage of the chain, at the host rate: a smoothed input gain, then a noise gate.
//
// The gate follows the peak of all channels with one envelope (so a loud note on either channel
// opens it for both), opens above the threshold and starts its hold once the envelope falls 4 dB
// below it, closes when the hold runs out, and fades its gain in quickly and out slowly. The two
// lowest threshold positions switch the gate off.
//
// Setters and process() never allocate, lock or wait.
class InputStage
{
public:
    static constexpr float minGainDb = CommonParameters::inputGain.start;
    static constexpr float maxGainDb = CommonParameters::inputGain.end;
    static constexpr float minThresholdDb = CommonParameters::gateThreshold.start;
    static constexpr float maxThresholdDb = CommonParameters::gateThreshold.end;
    // Thresholds at or below this leave the gate off.
    static constexpr float gateOffAtOrBelowDb = -79.5f;
    // The close threshold lies this far below the open threshold.
    static constexpr float hysteresisDb = 4.0f;

    static constexpr double gainRampSeconds = 0.015;
    static constexpr double envelopeAttackSeconds = 0.001;
    static constexpr double envelopeReleaseSeconds = 0.040;
    static constexpr double gateAttackSeconds = 0.0015;
    static constexpr double gateReleaseSeconds = 0.090;
    static constexpr double holdSeconds = 0.035;
    // A closing gate's gain below this (-140 dB) is taken as fully closed.
    static constexpr float closedGain = 1.0e-7f;
    // The largest magnitude the stage passes on (+120 dBFS), far beyond anything the amplifier tells
    // apart from full drive. The oversampling filters after it keep their state in single precision and
    // clear only NaN and tiny values from it: a run of samples near the largest float overflows a state
    // to plus or minus infinity, which they would then hold for good, silencing every later block.
    static constexpr float largestOutput = 1.0e6f;

    // Sets up the smoothing ramp and the gate's time constants for the ProcessSpec's rate (1000 Hz or less
    // is taken as 48 kHz), snaps the gain to its target and opens the gate.
    void prepare(const juce::dsp::ProcessSpec& spec);

    // Opens the gate at unity gain with an empty envelope; gain and thresholds stay.
    void reset() noexcept;

    // Limited to -24..24 dB; the gain glides to the new value over 15 ms once prepared.
    void setInputGainDb(float db) noexcept;

    // Limited to -80..-20 dB; -80 and -79.5 dB switch the gate off. Takes effect at the next block.
    void setGateThresholdDb(float db) noexcept;

    // Applies gain and gate in place to every channel of the block.
    void process(juce::dsp::AudioBlock<float>& block) noexcept;

    // Reads the stage's settings and running gate state; only the tests need them, nothing that plays.
    struct TestProbe
    {
        static float inputGainDb(const InputStage& stage) noexcept { return stage.inputGainDb; }
        static float thresholdDb(const InputStage& stage) noexcept { return stage.thresholdDb; }
        static float openThresholdGain(const InputStage& stage) noexcept { return stage.openThreshold; }
        static float closeThresholdGain(const InputStage& stage) noexcept { return stage.closeThreshold; }
        // Where the input gain's glide is now, as a linear gain.
        static float currentInputGain(const InputStage& stage) noexcept
        {
            return stage.inputGain.getCurrentValue();
        }
        static bool isGateActive(const InputStage& stage) noexcept { return stage.isGateActive(); }

        static float envelopeAttackCoefficient(const InputStage& stage) noexcept
        {
            return stage.envelopeAttack;
        }
        static float envelopeReleaseCoefficient(const InputStage& stage) noexcept
        {
            return stage.envelopeRelease;
        }
        static float gateAttackCoefficient(const InputStage& stage) noexcept { return stage.gainAttack; }
        static float gateReleaseCoefficient(const InputStage& stage) noexcept { return stage.gainRelease; }
        static int holdSamples(const InputStage& stage) noexcept { return stage.holdSamples; }

        static float envelope(const InputStage& stage) noexcept { return stage.envelope; }
        static float gateGain(const InputStage& stage) noexcept { return stage.gateGain; }
        static int holdSamplesLeft(const InputStage& stage) noexcept { return stage.holdCounter; }
        static bool isGateOpen(const InputStage& stage) noexcept { return stage.isOpen; }
    };

private:
    bool isGateActive() const noexcept { return thresholdDb > gateOffAtOrBelowDb; }
    static float onePoleCoefficient(double rate, double seconds) noexcept;
    static float applyGain(const juce::dsp::AudioBlock<float>& block, size_t index, float gain) noexcept;
    void advanceGate(float peak) noexcept;

    double sampleRate = amp_dsp::fallbackSampleRate;
    float inputGainDb = 0.0f;
    float thresholdDb = minThresholdDb;
    float openThreshold = 1.0e-4f;
    float closeThreshold = 6.30957e-5f;
    // Unity, matching inputGainDb, so a stage used before any setter passes the signal.
    juce::SmoothedValue<float> inputGain{1.0f};

    // Placeholders until prepare() computes them for the real rate.
    float envelopeAttack = 0.9f;
    float envelopeRelease = 0.999f;
    float gainAttack = 0.95f;
    float gainRelease = 0.999f;
    int holdSamples = 1680;

    float envelope = 0.0f;
    float gateGain = 1.0f;
    int holdCounter = 0;
    bool isOpen = true;
};

} // namespace amp_ui
