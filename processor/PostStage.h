#pragma once

#include "dsp/SampleRateRule.h"
#include "processor/CommonParameters.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace amp_ui
{

// The last stage of the chain, after the cabinet: a fixed DC blocker, the user's high-pass and
// low-pass, the output level, and a guard that lets no non-finite sample out.
//
// All three filters are second-order Butterworth sections. The cutoffs glide exponentially and are
// applied once per sub-block of subBlockSize samples; the output gain glides linearly per sample. A
// non-finite value inside a filter is cleared at the end of the sub-block in which it shows as NaN (an
// infinity turns into NaN on the next sample), so the filters recover by themselves.
//
// Setters and process() never allocate, lock or wait.
class PostStage
{
public:
    using Filter = juce::dsp::StateVariableTPTFilter<float>;

    static constexpr float minHighPassHz = CommonParameters::postHpf.start;
    static constexpr float maxHighPassHz = CommonParameters::postHpf.end;
    static constexpr float minLowPassHz = CommonParameters::postLpf.start;
    static constexpr float maxLowPassHz = CommonParameters::postLpf.end;
    static constexpr float minOutputDb = CommonParameters::outputLevel.start;
    static constexpr float maxOutputDb = CommonParameters::outputLevel.end;

    static constexpr float dcBlockerHz = 12.0f;
    static constexpr float butterworthResonance = 0.70710677f;
    // Cutoffs are kept at or below amp_dsp::highestCorner(sampleRate), and at or above these floors.
    static constexpr float lowestHighPassHz = 20.0f;
    static constexpr float lowestLowPassHz = 200.0f;

    static constexpr double cutoffRampSeconds = 0.02;
    static constexpr double gainRampSeconds = 0.015;
    static constexpr size_t subBlockSize = 16;
    // The filters keep state for this many channels; further channels of a block are left alone.
    static constexpr size_t maxChannels = 2;

    // Ready to run at amp_dsp::fallbackSampleRate on maxChannels channels before the first prepare().
    PostStage();

    // Sets the filters up for the ProcessSpec's rate as amp_dsp::usableSampleRate takes it, gives the
    // smoothers their ramp lengths, snaps them to their targets and clears the filters.
    void prepare(const juce::dsp::ProcessSpec& spec);

    // Clears the filters' state; the smoothers keep their values.
    void reset() noexcept;

    // Limited to [minHighPassHz, maxHighPassHz]; glides there over cutoffRampSeconds once prepared.
    void setHighPassHz(float hz) noexcept;
    // Limited to [minLowPassHz, maxLowPassHz]; glides there over cutoffRampSeconds once prepared.
    void setLowPassHz(float hz) noexcept;
    // Limited to [minOutputDb, maxOutputDb]; the linear gain glides there over gainRampSeconds once
    // prepared.
    void setOutputLevelDb(float db) noexcept;

    // Whether the cutoffs and the output level have arrived at their targets.
    bool isSettled() const noexcept
    {
        return !hpfSmoother.isSmoothing() && !lpfSmoother.isSmoothing() && !outputGain.isSmoothing();
    }

    // Filters and scales the first maxChannels channels of the block in place.
    void process(juce::dsp::AudioBlock<float>& block) noexcept;

    // Reads the stage's settings and where its glides are now; only the tests need them, nothing that
    // plays.
    struct TestProbe
    {
        static double sampleRate(const PostStage& stage) noexcept { return stage.sampleRate; }
        // The cutoffs as last set, after their limits.
        static float highPassHz(const PostStage& stage) noexcept { return stage.hpfHz; }
        static float lowPassHz(const PostStage& stage) noexcept { return stage.lpfHz; }

        // The cutoffs the filters currently run at, after smoothing and limits.
        static float highPassCutoff(const PostStage& stage) noexcept
        {
            return stage.highPass.getCutoffFrequency();
        }
        static float lowPassCutoff(const PostStage& stage) noexcept
        {
            return stage.lowPass.getCutoffFrequency();
        }
        // Where the output level's glide is now, as a linear gain.
        static float currentOutputGain(const PostStage& stage) noexcept
        {
            return stage.outputGain.getCurrentValue();
        }
    };

private:
    using CutoffSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>;

    void prepareFilters(const juce::dsp::ProcessSpec& spec);
    void updateFilters(float highPassHz, float lowPassHz) noexcept;
    void processSubBlock(juce::dsp::AudioBlock<float>& subBlock) noexcept;
    void applyOutputGain(juce::dsp::AudioBlock<float>& subBlock) noexcept;
    static void filterInPlace(Filter& filter, juce::dsp::AudioBlock<float>& subBlock) noexcept;

    double sampleRate = amp_dsp::fallbackSampleRate;
    float hpfHz = CommonParameters::postHpf.defaultValue;
    float lpfHz = CommonParameters::postLpf.defaultValue;
    float outputDb = CommonParameters::outputLevel.defaultValue;

    Filter dcBlocker;
    Filter highPass;
    Filter lowPass;

    // Start at the values above, so a stage used before any setter runs as its fields say.
    CutoffSmoother hpfSmoother{hpfHz};
    CutoffSmoother lpfSmoother{lpfHz};
    juce::SmoothedValue<float> outputGain{juce::Decibels::decibelsToGain(outputDb)};
};

} // namespace amp_ui
