/*
 * Blends two cabinet signals with each other and then with the dry signal. The setters only move
 * the targets of three smoothers; mix advances them sample by sample, and isSettled and isSilent
 * read them to tell whether gains are still moving or a slot is inaudible.
 */
#include "dsp/cabinet/CabinetMixer.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace amp_dsp
{
namespace
{
// Infinity and every NaN: all exponent bits set.
bool isNonFinite(float value) noexcept
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x7f800000u) == 0x7f800000u;
}
} // namespace

void CabinetMixer::prepare(double sampleRate, double blendRampSeconds, double phaseRampSeconds,
                           double bypassRampSeconds)
{
    blend.reset(sampleRate, blendRampSeconds);
    wetLevel.reset(sampleRate, bypassRampSeconds);
    phaseB.reset(sampleRate, phaseRampSeconds);
}

void CabinetMixer::setBlend(float newBlend) noexcept
{
    // A non-finite blend falls back to 0, which is slot A alone.
    blend.setTargetValue(std::isfinite(newBlend) ? juce::jlimit(0.0f, 1.0f, newBlend) : 0.0f);
}

void CabinetMixer::setCabBypass(bool bypassed) noexcept
{
    wetLevel.setTargetValue(bypassed ? 0.0f : 1.0f);
}

void CabinetMixer::setPhaseInvertB(bool inverted) noexcept
{
    // The sign glides through 0, so slot B fades out and returns inverted instead of jumping.
    phaseB.setTargetValue(inverted ? -1.0f : 1.0f);
}

// A slot whose engines are skipped start again from the shared history whenever it is heard, so
// skipping changes no output sample.
bool CabinetMixer::isSettled() const noexcept
{
    return !blend.isSmoothing() && !phaseB.isSmoothing() && !wetLevel.isSmoothing();
}

bool CabinetMixer::isSilent(bool slotA) const noexcept
{
    const auto settled = [](const juce::SmoothedValue<float>& value, float at)
    { return !value.isSmoothing() && value.getCurrentValue() == at; };

    // Fully dry output hides both slots, whatever the blend.
    if (settled(wetLevel, 0.0f))
        return true;
    return slotA ? settled(blend, 1.0f) : settled(blend, 0.0f);
}

void CabinetMixer::mix(const juce::dsp::AudioBlock<float>& chunk, const juce::AudioBuffer<float>& a,
                       const juce::AudioBuffer<float>& b, const juce::AudioBuffer<float>& dry) noexcept
{
    const auto channels = chunk.getNumChannels();
    const auto length = chunk.getNumSamples();

    for (size_t i = 0; i < length; ++i)
    {
        // Drawn once per sample, outside the channel loop, so all channels get equal gains and the
        // ramps keep their length.
        const auto e = blend.getNextValue();
        const auto g = phaseB.getNextValue();
        const auto l = wetLevel.getNextValue();
        const auto n = static_cast<int>(i);

        for (size_t c = 0; c < channels; ++c)
        {
            const auto ch = static_cast<int>(c);
            // With e = 0.25, g = -1 and l = 1 this gives 0.75 a - 0.25 b. A weight of zero does
            // not mask an infinity, since their product is NaN.
            const auto y = ((g * e) * b.getSample(ch, n) + (1.0f - e) * a.getSample(ch, n)) * l +
                           (1.0f - l) * dry.getSample(ch, n);
            chunk.setSample(ch, n, isNonFinite(y) ? 0.0f : y);
        }
    }
}
} // namespace amp_dsp
