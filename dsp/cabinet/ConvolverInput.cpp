/*
 * Turns the input stream into the block spectra that partitioned convolution needs. push writes
 * each piece into the history ring and the head window, transforms the unfinished head block again
 * and, when a head block ends, starts the delayed transforms of the longer levels, which read
 * their samples back from the history. The results land in one ring per level, which getSpectrum
 * looks up by block number; position, the count of samples so far, decides the slots. prepare has
 * to run first: until then the head size is 0 and position cannot be divided by it.
 */
#include "dsp/cabinet/ConvolverInput.h"

#include <algorithm>
#include <cstring>

namespace amp_dsp
{
namespace
{
int orderOf(int size) noexcept
{
    int order = 0;
    while ((1 << order) < size)
        ++order;
    return order;
}

// Slot of a block in a ring; blocks before the first (negative) count as silence already there.
std::size_t ringSlot(std::int64_t block, int ringLength) noexcept
{
    // The remainder keeps the sign of block, so in a ring of 8 block -1 gives -1 and is moved to
    // slot 7.
    const auto slot = block % ringLength;
    return static_cast<std::size_t>(slot < 0 ? slot + ringLength : slot);
}
} // namespace

void ConvolverInput::prepare(const ConvolverLayout& newLayout, int channels)
{
    layout = newLayout;
    numChannels = std::clamp(channels, 1, 2);

    levels.clear();
    levels.resize(layout.levels.size());
    int longest = 0;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const auto& shape = layout.levels[i];
        auto& level = levels[i];
        level.blockSize = shape.blockSize;
        level.stride = strideFor(shape.blockSize);
        // The newest block, the ones its partitions reach back to, and one more for a response that
        // starts using the level halfway through a block.
        level.ringLength = shape.firstPartition + shape.numPartitions + 2;
        level.fft = std::make_unique<RealFft>(orderOf(2 * shape.blockSize));
        level.spectra.assign(static_cast<size_t>(numChannels * level.ringLength * 2 * level.stride), 0.0f);
        level.window.assign(static_cast<size_t>(2 * shape.blockSize), 0.0f);
        // The second channel's transform comes transformDelay + 1 head blocks after the block's
        // end, and both blocks it reads must still be in the ring then. A 4096 level with delay 4
        // and a head of 64 needs 8192 + 5 * 64 = 8512 samples, which becomes a ring of 16384; the
        // power of two lets a mask do the wrapping.
        longest = std::max(longest, 2 * shape.blockSize + (shape.transformDelay + 1) * layout.headSize());
    }

    // Long enough for the latest transform: two blocks, taken a few head blocks after they end.
    historyLength = 1;
    while (historyLength < longest)
        historyLength *= 2;
    history.assign(static_cast<size_t>(numChannels), std::vector<float>(static_cast<size_t>(historyLength)));
    headWindows.assign(static_cast<size_t>(numChannels),
                       std::vector<float>(static_cast<size_t>(2 * layout.headSize())));
    reset();
}

void ConvolverInput::reset() noexcept
{
    clearHistory();
    position = 0;
}

void ConvolverInput::clearHistory() noexcept
{
    // The spectra have to go along with the samples, or the old input would still be heard through
    // them until their slots are written again.
    for (auto& level : levels)
        std::fill(level.spectra.begin(), level.spectra.end(), 0.0f);
    for (auto& channel : history)
        std::fill(channel.begin(), channel.end(), 0.0f);
    for (auto& window : headWindows)
        std::fill(window.begin(), window.end(), 0.0f);
}

bool ConvolverInput::isSilent() const noexcept
{
    const auto zero = [](const std::vector<float>& values)
    { return std::all_of(values.begin(), values.end(), [](float v) { return v == 0.0f; }); };
    return std::all_of(levels.begin(), levels.end(),
                       [&](const LevelData& level) { return zero(level.spectra); }) &&
           std::all_of(history.begin(), history.end(), zero) &&
           std::all_of(headWindows.begin(), headWindows.end(), zero);
}

int ConvolverInput::samplesToBoundary() const noexcept
{
    const auto head = layout.headSize();
    // From 1 to head: on a boundary a whole head block is free, not 0 samples.
    return head - static_cast<int>(position % head);
}

float* ConvolverInput::spectrumSlot(LevelData& level, int channel, std::int64_t block) noexcept
{
    const auto slot = ringSlot(block, level.ringLength);
    return level.spectra.data() +
           (static_cast<size_t>(channel) * static_cast<size_t>(level.ringLength) + slot) * 2 *
               static_cast<size_t>(level.stride);
}

const float* ConvolverInput::getSpectrum(int level, int channel, std::int64_t block) const noexcept
{
    auto* self = const_cast<ConvolverInput*>(this);
    return self->spectrumSlot(self->levels[static_cast<size_t>(level)], channel, block);
}

void ConvolverInput::push(const float* const* channels, int numSamples) noexcept
{
    const int head = layout.headSize();
    const int offset = static_cast<int>(position % head);
    const auto mask = static_cast<std::int64_t>(historyLength - 1);

    for (int c = 0; c < numChannels; ++c)
    {
        const float* in = channels[c];
        auto& ring = history[static_cast<size_t>(c)];
        for (int i = 0; i < numSamples; ++i)
            ring[static_cast<size_t>((position + i) & mask)] = in[i];

        // The arriving block fills the window's second half; a piece longer than
        // samplesToBoundary() would write past its end.
        std::memcpy(headWindows[static_cast<size_t>(c)].data() + head + offset, in,
                    static_cast<size_t>(numSamples) * sizeof(float));
        transformHead(c);
    }
    // Advanced only after the head transforms, which take their block number from position: with a
    // head of 64, a full piece from position 0 belongs to block 0, but 64 / 64 would already name
    // block 1.
    position += numSamples;

    if (position % head != 0)
        return;

    // The head block is complete: its spectrum stays in the ring as it is, and the next block starts.
    for (auto& window : headWindows)
    {
        std::memcpy(window.data(), window.data() + head, static_cast<size_t>(head) * sizeof(float));
        std::fill(window.begin() + head, window.end(), 0.0f);
    }

    for (size_t i = 1; i < levels.size(); ++i)
    {
        auto& level = levels[i];
        for (int c = 0; c < numChannels; ++c)
        {
            // With a head of 64, a 1024 level with delay 2 transforms its block 0 at position 1152
            // for channel 0 (1152 - 128 = 1024) and at 1216 for channel 1.
            const auto blockEnd = position - (layout.levels[i].transformDelay + c) * head;
            if (blockEnd > 0 && blockEnd % level.blockSize == 0)
                transformCompletedBlock(level, c, blockEnd / level.blockSize - 1);
        }
    }
}

void ConvolverInput::transformHead(int channel) noexcept
{
    auto& level = levels.front();
    const auto block = position / level.blockSize;
    auto* spectrum = spectrumSlot(level, channel, block);
    level.fft->forward(headWindows[static_cast<size_t>(channel)].data(), spectrum, spectrum + level.stride);
}

void ConvolverInput::transformCompletedBlock(LevelData& level, int channel, std::int64_t block) noexcept
{
    // The block and the one before it, from the history ring.
    const auto length = 2 * level.blockSize;
    const auto mask = static_cast<std::int64_t>(historyLength - 1);
    // For block 0 the start is negative and the mask wraps it to the ring's end, still silent at
    // that point: with blocks of 4096 in a ring of 16384, -4096 becomes 12288, and the window
    // takes 4096 zeros from there, then 4096 samples from the ring's beginning.
    const auto start = ((block + 1) * level.blockSize - length) & mask;
    const auto& ring = history[static_cast<size_t>(channel)];
    const auto first = std::min<std::int64_t>(length, historyLength - start);
    std::memcpy(level.window.data(), ring.data() + start, static_cast<size_t>(first) * sizeof(float));
    std::memcpy(level.window.data() + first, ring.data(),
                static_cast<size_t>(length - first) * sizeof(float));

    auto* spectrum = spectrumSlot(level, channel, block);
    level.fft->forward(level.window.data(), spectrum, spectrum + level.stride);
}
} // namespace amp_dsp
