#include "processor/InputStage.h"
#include "dsp/SampleRateRule.h"

#include <algorithm>
#include <cmath>

namespace amp_ui
{

void InputStage::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = amp_dsp::usableSampleRate(spec.sampleRate);

    inputGain.reset(sampleRate, gainRampSeconds);
    inputGain.setCurrentAndTargetValue(juce::Decibels::decibelsToGain(inputGainDb));

    envelopeAttack = onePoleCoefficient(sampleRate, envelopeAttackSeconds);
    envelopeRelease = onePoleCoefficient(sampleRate, envelopeReleaseSeconds);
    gainAttack = onePoleCoefficient(sampleRate, gateAttackSeconds);
    gainRelease = onePoleCoefficient(sampleRate, gateReleaseSeconds);
    holdSamples = (int)(sampleRate * holdSeconds);

    reset();
}

void InputStage::reset() noexcept
{
    envelope = 0.0f;
    gateGain = 1.0f;
    holdCounter = 0;
    isOpen = true;
}

void InputStage::setInputGainDb(float db) noexcept
{
    // A non-finite value would poison the smoother for good; keep the last good one.
    if (!std::isfinite(db))
        return;

    inputGainDb = juce::jlimit(minGainDb, maxGainDb, db);
    inputGain.setTargetValue(juce::Decibels::decibelsToGain(inputGainDb));
}

void InputStage::setGateThresholdDb(float db) noexcept
{
    if (!std::isfinite(db))
        return;

    thresholdDb = juce::jlimit(minThresholdDb, maxThresholdDb, db);
    openThreshold = juce::Decibels::decibelsToGain(thresholdDb);
    closeThreshold = juce::Decibels::decibelsToGain(thresholdDb - hysteresisDb);
}

void InputStage::process(juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();
    const bool gateActive = isGateActive();

    for (size_t n = 0; n < numSamples; ++n)
    {
        const float peak = applyGain(block, n, inputGain.getNextValue());

        if (!gateActive)
        {
            gateGain = 1.0f;
            isOpen = true;
            continue;
        }

        advanceGate(peak);
        for (size_t c = 0; c < numChannels; ++c)
            block.getChannelPointer(c)[n] *= gateGain;
    }
}

float InputStage::onePoleCoefficient(double rate, double seconds) noexcept
{
    return std::exp(-1.0f / (float)(rate * seconds));
}

// Scales one sample position of every channel by the input gain, limits it to largestOutput and
// returns the largest magnitude of the finite products. Non-finite products are kept out of the
// detector, where a single one would otherwise hold the envelope at infinity or NaN for good; an
// infinite one leaves the stage limited, a NaN as it is, for the chain's later guards.
float InputStage::applyGain(const juce::dsp::AudioBlock<float>& block, size_t index, float gain) noexcept
{
    float peak = 0.0f;
    for (size_t c = 0; c < block.getNumChannels(); ++c)
    {
        float& sample = block.getChannelPointer(c)[index];
        const float scaled = sample * gain;
        sample = juce::jlimit(-largestOutput, largestOutput, scaled);
        if (std::isfinite(scaled))
            peak = std::max(peak, std::abs(sample));
    }
    return peak;
}

void InputStage::advanceGate(float peak) noexcept
{
    const float a = peak > envelope ? envelopeAttack : envelopeRelease;
    envelope = envelope * a + (1.0f - a) * peak;

    if (isOpen)
    {
        if (closeThreshold > envelope)
        {
            if (holdCounter > 0)
                --holdCounter;
            else
                isOpen = false;
        }
        else
        {
            holdCounter = holdSamples;
        }
    }
    else if (envelope > openThreshold)
    {
        isOpen = true;
        holdCounter = holdSamples;
    }

    const float target = isOpen ? 1.0f : 0.0f;
    const float b = target > gateGain ? gainAttack : gainRelease;
    gateGain = gateGain * b + (1.0f - b) * target;
    if (gateGain < closedGain)
        gateGain = 0.0f;
}

} // namespace amp_ui
