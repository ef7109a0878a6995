#include "dsp/MonolithAmpEngine.h"

#include <cmath>

namespace amp_dsp
{
namespace
{
constexpr double minimumSampleRate = 1000.0;
constexpr double fallbackSampleRate = 48000.0;

double finiteOrZero(double x) noexcept
{
    return std::isfinite(x) ? x : 0.0;
}
} // namespace

void MonolithAmpEngine::Channel::prepare(double rate)
{
    outputHighPass.prepare(rate);
    outputHighPass.setCutoff(outputHighPassHz, outputHighPassResistance);
}

void MonolithAmpEngine::Channel::reset() noexcept
{
    outputHighPass.reset();
}

double MonolithAmpEngine::Channel::process(double x) noexcept
{
    return outputHighPass.process(finiteOrZero(x));
}

MonolithAmpEngine::MonolithAmpEngine() = default;

void MonolithAmpEngine::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate > minimumSampleRate ? spec.sampleRate : fallbackSampleRate;

    for (auto& channel : channels)
        channel.prepare(sampleRate);

    for (int i = 0; i < numParameters; ++i)
    {
        auto& smoother = smoothers[(size_t)i];
        smoother.reset(sampleRate, rampSeconds[(size_t)i]);
        smoother.setCurrentAndTargetValue(smootherTarget(i, parameters[(size_t)i]));
    }

    reset();
}

void MonolithAmpEngine::reset()
{
    for (auto& channel : channels)
        channel.reset();
}

void MonolithAmpEngine::setParameter(int index, float value)
{
    if (index < 0 || index >= numParameters)
        return;

    const auto clamped = juce::jlimit(0.0f, 1.0f, value);
    parameters[(size_t)index] = clamped;
    smoothers[(size_t)index].setTargetValue(smootherTarget(index, clamped));
}

float MonolithAmpEngine::smootherTarget(int index, float value) noexcept
{
    if (index == masterBypass)
        return value >= 0.5f ? 1.0f : 0.0f;
    return value;
}

void MonolithAmpEngine::process(juce::dsp::AudioBlock<float>& block)
{
    const auto numSamples = block.getNumSamples();
    if (numSamples == 0)
        return;

    const auto numChannels = juce::jmin<size_t>(block.getNumChannels(), channels.size());
    std::array<float*, 2> samples{};
    for (size_t c = 0; c < numChannels; ++c)
        samples[c] = block.getChannelPointer(c);

    std::array<float, numParameters> smoothed{};

    for (size_t n = 0; n < numSamples; ++n)
    {
        // The smoothers advance once per sample for all channels together, even for a block
        // without channels, so that the glides keep time with the host.
        for (size_t i = 0; i < smoothers.size(); ++i)
            smoothed[i] = smoothers[i].getNextValue();

        for (size_t c = 0; c < numChannels; ++c)
            samples[c][n] = (float)channels[c].process((double)samples[c][n]);
    }
}

float MonolithAmpEngine::getSagLevel() const
{
    // The supply sag is computed by the power stage; without it the supply never sags.
    return 0.0f;
}

const char* MonolithAmpEngine::getDescription() const
{
    return "Cinderpeak WDF (Cinderpeak)";
}
} // namespace amp_dsp
