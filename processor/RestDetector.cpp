/*
 * Decides block by block whether the chain may stop computing. While it runs, beginsRest adds up
 * quiet samples across blocks until they reach the hold; while it rests, staysAtRest lengthens the
 * rest or wakes the chain and clears the run.
 */
#include "processor/RestDetector.h"

#include <cmath>

namespace amp_ui
{
void RestDetector::reset() noexcept
{
    resting = false;
    quietRun = 0;
}

size_t RestDetector::quietSamplesAtEnd(const juce::dsp::AudioBlock<float>& block, float threshold) noexcept
{
    const auto length = block.getNumSamples();
    auto quiet = length;
    for (size_t c = 0; c < block.getNumChannels() && quiet > 0; ++c)
    {
        const auto* samples = block.getChannelPointer(c);
        // Scanned from the end: only the samples after the last loud one count, and a non-finite
        // sample is loud.
        size_t run = 0;
        // Stopping at the earlier channels' result gives the minimum: tails of 100 and 40 quiet
        // samples yield 40.
        while (run < quiet && std::abs(samples[length - 1 - run]) < threshold)
            ++run;
        quiet = run;
    }
    return quiet;
}

bool RestDetector::staysAtRest(size_t inputQuietSamples, size_t blockLength, bool settled) noexcept
{
    if (isEnabled() && settled && inputQuietSamples == blockLength)
    {
        restLength += static_cast<std::int64_t>(blockLength);
        restBlocks.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    // restLength is left alone, so the ended rest can still be read until beginsRest zeroes it.
    resting = false;
    quietRun = 0;
    wakeCount.fetch_add(1, std::memory_order_relaxed);
    return false;
}

bool RestDetector::beginsRest(size_t quietSamples, size_t blockLength, bool settled,
                              std::int64_t holdSamples) noexcept
{
    // With blocks of 512 and a hold of 1000, quiet tails of 200, 512 and 512 make runs of 200, 712
    // and 1224, so rest begins after the third.
    if (!settled)
        quietRun = 0;
    else if (quietSamples == blockLength)
        quietRun += static_cast<std::int64_t>(blockLength);
    else
        quietRun = static_cast<std::int64_t>(quietSamples);

    if (!isEnabled() || quietRun < holdSamples)
        return false;
    resting = true;
    restLength = 0;
    restStarts.fetch_add(1, std::memory_order_relaxed);
    return true;
}
} // namespace amp_ui
