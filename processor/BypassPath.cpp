#include "processor/BypassPath.h"

#include <cmath>

namespace amp_ui
{
BypassPath::BypassPath()
{
    prepare({48000.0, 512, 2}, 0, 0);
}

void BypassPath::prepare(const juce::dsp::ProcessSpec& spec, int largestDelay, int startingDelay)
{
    fadeLength = juce::jmax(1, (int)std::lround(spec.sampleRate * crossfadeSeconds));
    maximumDelay = juce::jmax(0, largestDelay);
    pieceLength = (size_t)juce::jmax<juce::uint32>(spec.maximumBlockSize, 1);

    // A piece and the longest delay behind it fit in the line, so every dry sample a piece mixes is
    // still there; a power of two lets positions wrap with a mask.
    const auto size = (size_t)juce::nextPowerOfTwo((int)pieceLength + maximumDelay + 1);
    lines.assign((size_t)juce::jmax<juce::uint32>(spec.numChannels, 1), std::vector<float>(size, 0.0f));
    mask = size - 1;

    delay = juce::jlimit(0, maximumDelay, startingDelay);
    reset();
}

void BypassPath::reset() noexcept
{
    for (auto& line : lines)
        std::fill(line.begin(), line.end(), 0.0f);
    writePosition = 0;
    previousDelay = delay;
    tapCountdown = 0;
    routeSettled = false;
}

void BypassPath::setRoute(Route route) noexcept
{
    targetSteps = route == Route::processed ? fadeLength : 0;
    if (!routeSettled)
        processedSteps = targetSteps;
    routeSettled = true;
}

bool BypassPath::isMixing() const noexcept
{
    return processedSteps != fadeLength || targetSteps != fadeLength;
}

void BypassPath::writeDry(const juce::dsp::AudioBlock<float>& input) noexcept
{
    const auto numSamples = input.getNumSamples();
    if (numSamples == 0)
        return;

    const auto size = mask + 1;
    // Of a block longer than the line, only its end can still be read.
    const auto first = numSamples > size ? numSamples - size : 0;
    const auto numChannels = juce::jmin(input.getNumChannels(), lines.size());

    for (size_t c = 0; c < numChannels; ++c)
    {
        const auto* source = input.getChannelPointer(c);
        auto& line = lines[c];
        for (auto n = first; n < numSamples; ++n)
            line[(writePosition + n) & mask] = source[n];
    }
    writePosition = (writePosition + numSamples) & mask;
}

void BypassPath::setDelay(int samples) noexcept
{
    const auto wanted = juce::jlimit(0, maximumDelay, samples);
    if (wanted == delay)
        return;

    // While only the processed signal is heard the dry one may jump; once it is heard, the old delay
    // hands over to the new one as the two paths do, without a step.
    previousDelay = processedSteps == fadeLength ? wanted : delay;
    tapCountdown = processedSteps == fadeLength ? 0 : fadeLength;
    delay = wanted;
}

float BypassPath::dryAt(size_t channel, size_t position, int age) const noexcept
{
    return lines[channel][(position - (size_t)age) & mask];
}

float BypassPath::delayedDry(size_t channel, size_t position, float newTapGain) const noexcept
{
    if (tapCountdown == 0)
        return dryAt(channel, position, delay);

    return newTapGain * dryAt(channel, position, delay) +
           (1.0f - newTapGain) * dryAt(channel, position, previousDelay);
}

void BypassPath::advanceFades() noexcept
{
    if (processedSteps < targetSteps)
        ++processedSteps;
    else if (processedSteps > targetSteps)
        --processedSteps;

    if (tapCountdown > 0)
        --tapCountdown;
}

void BypassPath::mix(juce::dsp::AudioBlock<float>& piece) noexcept
{
    const auto numSamples = piece.getNumSamples();
    const auto numChannels = juce::jmin(piece.getNumChannels(), lines.size());
    const auto start = writePosition - numSamples;

    for (size_t n = 0; n < numSamples; ++n)
    {
        advanceFades();
        const auto processedGain = (float)processedSteps / (float)fadeLength;
        const auto newTapGain = 1.0f - (float)tapCountdown / (float)fadeLength;

        for (size_t c = 0; c < numChannels; ++c)
        {
            auto& sample = piece.getChannelPointer(c)[n];
            if (processedSteps == fadeLength)
                continue;

            const auto dry = delayedDry(c, start + n, newTapGain);
            // All dry is the dry sample itself, whatever the processed one holds.
            sample = processedSteps == 0 ? dry : processedGain * sample + (1.0f - processedGain) * dry;
        }
    }
}
} // namespace amp_ui
