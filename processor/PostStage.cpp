#include "processor/PostStage.h"
#include "dsp/CornerLimit.h"
#include "dsp/SampleRateRule.h"

#include <algorithm>
#include <cmath>

namespace amp_ui
{

#if !(JUCE_INTEL && JUCE_DSP_ENABLE_SNAP_TO_ZERO)
namespace
{
bool allFinite(const juce::dsp::AudioBlock<float>& block) noexcept
{
    for (size_t c = 0; c < block.getNumChannels(); ++c)
    {
        const float* samples = block.getChannelPointer(c);
        for (size_t n = 0; n < block.getNumSamples(); ++n)
            if (!std::isfinite(samples[n]))
                return false;
    }
    return true;
}
} // namespace
#endif

PostStage::PostStage()
{
    // Until it is prepared, JUCE's filter holds one (non-zero) state value per integrator, and a
    // stereo block would read past them; set the filters up for the fallback rate now.
    prepareFilters({amp_dsp::fallbackSampleRate, 512, (juce::uint32)maxChannels});
    updateFilters(hpfHz, lpfHz);
}

void PostStage::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = amp_dsp::usableSampleRate(spec.sampleRate);
    prepareFilters({sampleRate, spec.maximumBlockSize, (juce::uint32)maxChannels});

    hpfSmoother.reset(sampleRate, cutoffRampSeconds);
    lpfSmoother.reset(sampleRate, cutoffRampSeconds);
    hpfSmoother.setCurrentAndTargetValue(hpfHz);
    lpfSmoother.setCurrentAndTargetValue(lpfHz);

    outputGain.reset(sampleRate, gainRampSeconds);
    outputGain.setCurrentAndTargetValue(juce::Decibels::decibelsToGain(outputDb));

    updateFilters(hpfHz, lpfHz);
    reset();
}

void PostStage::reset() noexcept
{
    dcBlocker.reset();
    highPass.reset();
    lowPass.reset();
}

void PostStage::setHighPassHz(float hz) noexcept
{
    // A non-finite value would poison the smoother for good; keep the last good one.
    if (!std::isfinite(hz))
        return;

    hpfHz = juce::jlimit(minHighPassHz, maxHighPassHz, hz);
    hpfSmoother.setTargetValue(hpfHz);
}

void PostStage::setLowPassHz(float hz) noexcept
{
    if (!std::isfinite(hz))
        return;

    lpfHz = juce::jlimit(minLowPassHz, maxLowPassHz, hz);
    lpfSmoother.setTargetValue(lpfHz);
}

void PostStage::setOutputLevelDb(float db) noexcept
{
    if (!std::isfinite(db))
        return;

    outputDb = juce::jlimit(minOutputDb, maxOutputDb, db);
    outputGain.setTargetValue(juce::Decibels::decibelsToGain(outputDb));
}

void PostStage::process(juce::dsp::AudioBlock<float>& block) noexcept
{
    const size_t numChannels = std::min(block.getNumChannels(), maxChannels);
    const size_t numSamples = block.getNumSamples();
    if (numChannels == 0)
        return;

    auto channels = block.getSubsetChannelBlock(0, numChannels);
    for (size_t start = 0; start < numSamples; start += subBlockSize)
    {
        auto subBlock = channels.getSubBlock(start, std::min(subBlockSize, numSamples - start));
        processSubBlock(subBlock);
    }
}

void PostStage::prepareFilters(const juce::dsp::ProcessSpec& spec)
{
    dcBlocker.prepare(spec);
    highPass.prepare(spec);
    lowPass.prepare(spec);

    dcBlocker.setType(Filter::Type::highpass);
    highPass.setType(Filter::Type::highpass);
    lowPass.setType(Filter::Type::lowpass);

    for (auto* filter : {&dcBlocker, &highPass, &lowPass})
        filter->setResonance(butterworthResonance);
    dcBlocker.setCutoffFrequency(dcBlockerHz);
}

void PostStage::updateFilters(float highPassHz, float lowPassHz) noexcept
{
    const auto limit = amp_dsp::highestCorner<float>(sampleRate);
    highPass.setCutoffFrequency(highPassHz < lowestHighPassHz ? lowestHighPassHz
                                                              : std::min(highPassHz, limit));
    lowPass.setCutoffFrequency(lowPassHz < lowestLowPassHz ? lowestLowPassHz : std::min(lowPassHz, limit));
}

void PostStage::processSubBlock(juce::dsp::AudioBlock<float>& subBlock) noexcept
{
    const auto n = (int)subBlock.getNumSamples();
    const float highPassHz = hpfSmoother.skip(n);
    const float lowPassHz = lpfSmoother.skip(n);
    updateFilters(highPassHz, lowPassHz);

    filterInPlace(dcBlocker, subBlock);
    filterInPlace(highPass, subBlock);
    filterInPlace(lowPass, subBlock);
    applyOutputGain(subBlock);
}

void PostStage::applyOutputGain(juce::dsp::AudioBlock<float>& subBlock) noexcept
{
    for (size_t n = 0; n < subBlock.getNumSamples(); ++n)
    {
        const float gain = outputGain.getNextValue();
        for (size_t c = 0; c < subBlock.getNumChannels(); ++c)
        {
            float& sample = subBlock.getChannelPointer(c)[n];
            const float scaled = gain * sample;
            sample = std::isfinite(scaled) ? scaled : 0.0f;
        }
    }
}

// JUCE's filter ends each pass by snapping every state value that is tiny (so a decaying tail never
// turns denormal) or not a number to 0, channel by channel; an infinite state turns into NaN on the
// next sample and is cleared at the end of that sub-block.
void PostStage::filterInPlace(Filter& filter, juce::dsp::AudioBlock<float>& subBlock) noexcept
{
    filter.process(juce::dsp::ProcessContextReplacing<float>(subBlock));
#if !(JUCE_INTEL && JUCE_DSP_ENABLE_SNAP_TO_ZERO)
    // Here JUCE compiles that snap to nothing. Any non-finite state shows in the output, within the
    // next pass at the latest, so a non-finite output clears the whole filter instead.
    if (!allFinite(subBlock))
        filter.reset();
#endif
}

} // namespace amp_ui
