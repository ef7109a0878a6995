#pragma once

#include <juce_dsp/juce_dsp.h>

namespace amp_dsp
{
// The cabinet stage's mix on the audio thread: slot A and slot B blended, B's polarity switchable,
// and the whole stage faded against the dry signal when bypassed, each on a linear ramp.
class CabinetMixer
{
public:
    // Prepare: the ramps' lengths at the rate; each jumps to its target.
    void prepare(double sampleRate, double blendRampSeconds, double phaseRampSeconds,
                 double bypassRampSeconds);

    // Audio thread, once per block before the mix.
    void setBlend(float newBlend) noexcept;
    void setCabBypass(bool bypassed) noexcept;
    void setPhaseInvertB(bool inverted) noexcept;

    // Whether slot A (or else B) has a share of exactly 0 in the whole next chunk, so that it need not
    // be convolved.
    bool isSilent(bool slotA) const noexcept;
    // Whether every ramp has arrived at its target.
    bool isSettled() const noexcept;
    // Writes the mix of the slots' outputs a and b and the dry signal into the chunk, a sample that is
    // not finite as 0.
    void mix(const juce::dsp::AudioBlock<float>& chunk, const juce::AudioBuffer<float>& a,
             const juce::AudioBuffer<float>& b, const juce::AudioBuffer<float>& dry) noexcept;

private:
    juce::SmoothedValue<float> blend{0.0f};
    juce::SmoothedValue<float> phaseB{1.0f};
    juce::SmoothedValue<float> wetLevel{1.0f};
};
} // namespace amp_dsp
