#pragma once

#include <vector>

namespace amp_dsp
{
// How a response is cut into partitions for zero-latency convolution, the same for every response
// convolved with one input (ConvolverInput) so that they can share its spectra.
//
// Level 0, the head, has partitions of headSize samples from tap 0 on; its newest partition is
// convolved with the block that is still arriving on every call, so no delay is added. Every further
// level has partitions four times as long as the one before, up to largestBlock, and begins at tap
// 2 * blockSize: the transform of a block completed at time t is first needed at t + blockSize, which
// leaves one block's time to spread its work over. The last level takes the rest of the capacity.
//
// The blocks of all levels end together now and then; so that no call pays for several long
// transforms at once, each level transforms its blocks a few head blocks after they end
// (transformDelay, and one more for the second channel), a different number for each level, and its
// products wait for them.
struct ConvolverLayout
{
    struct Level
    {
        int blockSize = 0;
        int firstPartition = 0; // taps begin at firstPartition * blockSize
        int numPartitions = 0;
        // Head blocks after the end of one of its blocks at which the level transforms it (channel 0;
        // channel c one head block later per channel).
        int transformDelay = 0;

        int firstTap() const noexcept { return firstPartition * blockSize; }
        int endTap() const noexcept { return (firstPartition + numPartitions) * blockSize; }
        bool operator==(const Level& other) const noexcept
        {
            return blockSize == other.blockSize && firstPartition == other.firstPartition &&
                   numPartitions == other.numPartitions && transformDelay == other.transformDelay;
        }
    };

    static constexpr int smallestHead = 64;
    static constexpr int largestHead = 1024;
    static constexpr int largestBlock = 16384;
    static constexpr int growth = 4;
    // A level that would need more partitions than this to reach the end hands on to a longer one.
    static constexpr int mostPartitionsInLastLevel = 12;
    // Levels after the head start at this many of their own blocks.
    static constexpr int levelLead = 2;
    // Head blocks between the transforms of one level and the next, room for both channels'.
    static constexpr int transformSpacing = 2;

    std::vector<Level> levels;

    int headSize() const noexcept { return levels.empty() ? 0 : levels.front().blockSize; }
    int capacity() const noexcept { return levels.empty() ? 0 : levels.back().endTap(); }
    bool operator==(const ConvolverLayout& other) const noexcept { return levels == other.levels; }
    bool operator!=(const ConvolverLayout& other) const noexcept { return !(*this == other); }

    // The head for calls of at most maxBlockSize samples: one call is one head block.
    static int headSizeFor(int maxBlockSize) noexcept;
    // Levels for responses of up to capacity samples (at least one head partition).
    static ConvolverLayout make(int headSize, int capacity);
};
} // namespace amp_dsp
