/*
 * Works out how a response is split: headSizeFor doubles the smallest head until it holds a call
 * or reaches the largest, and make adds levels from the head on until their taps cover the
 * capacity.
 */
#include "dsp/cabinet/ConvolverLayout.h"

#include <algorithm>

namespace amp_dsp
{
int ConvolverLayout::headSizeFor(int maxBlockSize) noexcept
{
    int head = smallestHead;
    while (head < maxBlockSize && head < largestHead)
        head *= 2;
    return head;
}

// A head of 64 and a capacity of 48000 give 8 partitions of 64, 6 of 256, 6 of 1024 and 10 of
// 4096, ending at tap 49152, with transform delays of 0, 0, 2 and 4.
ConvolverLayout ConvolverLayout::make(int headSize, int capacity)
{
    static_assert((largestHead & (largestHead - 1)) == 0 && (largestBlock & (largestBlock - 1)) == 0);
    static_assert(largestBlock >= growth * largestHead);
    // Every level's transforms, both channels', come within its first block.
    static_assert(growth > transformSpacing);

    ConvolverLayout layout;
    Level level{std::clamp(headSize, smallestHead, largestHead), 0, 0};
    capacity = std::max(capacity, 1);

    for (;;)
    {
        const int remaining = (capacity - level.firstTap() + level.blockSize - 1) / level.blockSize;
        const int nextBlock = std::min(level.blockSize * growth, largestBlock);
        if (remaining <= mostPartitionsInLastLevel || level.blockSize == largestBlock)
        {
            level.numPartitions = std::max(1, remaining);
            layout.levels.push_back(level);
            return layout;
        }

        // The next level starts at levelLead of its own blocks; this one fills the taps before.
        level.numPartitions = (levelLead * nextBlock - level.firstTap()) / level.blockSize;
        layout.levels.push_back(level);
        const auto index = static_cast<int>(layout.levels.size());
        level = Level{nextBlock, levelLead, 0, (index - 1) * transformSpacing};
    }
}
} // namespace amp_dsp
