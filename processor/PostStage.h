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
// applied once per 16-sample sub-block; the output gain glides linearly per sample. A non-finite
// value inside a filter is cleared at the end of the sub-block in which it shows as NaN (an infinity
// turns into NaN on the next sample), so the filters recover by themselves.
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

    // Ready to run at 48 kHz in stereo before the first prepare().
    PostStage();

    // Sets the filters up for the ProcessSpec's rate (1000 Hz or less is taken as 48 kHz), gives the
    // smoothers their ramp lengths, snaps them to their targets and clears the filters.
    void prepare(const juce::dsp::ProcessSpec& spec);

    // Clears the filters' state; the smoothers keep their values.
    void reset() noexcept;

    // Limited to 40..200 Hz; glides there over 20 ms once prepared.
    void setHighPassHz(float hz) noexcept;
    // Limited to 3000..18000 Hz; glides there over 20 ms once prepared.
    void setLowPassHz(float hz) noexcept;
    // Limited to -24..24 dB; the linear gain glides there over 15 ms once prepared.
    void setOutputLevelDb(float db) noexcept;

    // Filters and scales the first two channels of the block in place.
    void process(juce::dsp::AudioBlock<float>& block) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    float getHighPassHz() const noexcept { return hpfHz; }
    float getLowPassHz() const noexcept { return lpfHz; }
    float getOutputDb() const noexcept { return outputDb; }

    // The cutoffs the filters currently run at, after smoothing and limits.
    float getHighPassCutoff() const noexcept { return highPass.getCutoffFrequency(); }
    float getLowPassCutoff() const noexcept { return lowPass.getCutoffFrequency(); }
    float getCurrentOutputGain() const noexcept { return outputGain.getCurrentValue(); }

private:
    using CutoffSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>;

    void prepareFilters(const juce::dsp::ProcessSpec& spec);
    void updateFilters(float highPassHz, float lowPassHz) noexcept;
    void processSubBlock(juce::dsp::AudioBlock<float>& subBlock) noexcept;
    void applyOutputGain(juce::dsp::AudioBlock<float>& subBlock) noexcept;
    static void filterInPlace(Filter& filter, juce::dsp::AudioBlock<float>& subBlock) noexcept;

    double sampleRate = amp_dsp::fallbackSampleRate;
    float hpfHz = 80.0f;
    float lpfHz = 12000.0f;
    float outputDb = 0.0f;

    Filter dcBlocker;
    Filter highPass;
    Filter lowPass;

    // Start at the values above, so a stage used before any setter runs as its fields say.
    CutoffSmoother hpfSmoother{hpfHz};
    CutoffSmoother lpfSmoother{lpfHz};
    juce::SmoothedValue<float> outputGain{1.0f};
};

} // namespace amp_ui
