/*
 * Partitioned overlap-save convolution at several block sizes. load and prepare cut the response
 * into partitions and store their spectra; process multiplies these with the input spectra that
 * ConvolverInput keeps. The input must have taken the piece before process runs, because the block
 * numbers are worked out from its position. process computes the head's output directly, then adds
 * output blocks that runStep has prepared for the longer levels. The tags headBlock, outputBlock
 * and jobBlock say which block each stored sum belongs to, and whatever does not match the block
 * needed is computed again.
 */
#include "dsp/cabinet/ZeroLatencyConvolver.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace amp_dsp
{
namespace
{
// Tag for a sum that belongs to no block. -1 would not do, since followSkippedSilence stores block
// - 1, which is -1 while the time is in block 0.
constexpr auto nothingComputed = std::numeric_limits<std::int64_t>::min();

// The smallest order with 2^order >= size: 512 gives 9, 513 gives 10, and sizes up to 1 give 0.
int orderOf(int size) noexcept
{
    int order = 0;
    while ((1 << order) < size)
        ++order;
    return order;
}

// The products of two split spectra, bin by bin: written, or added to what is there. Plain loops over
// unit-stride arrays that do not alias, which the compiler turns into vector code.
void multiply(float* __restrict accRe, float* __restrict accIm, const float* __restrict xRe,
              const float* __restrict xIm, const float* __restrict hRe, const float* __restrict hIm,
              int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        accRe[i] = xRe[i] * hRe[i] - xIm[i] * hIm[i];
        accIm[i] = xRe[i] * hIm[i] + xIm[i] * hRe[i];
    }
}

// Kept apart from multiply so that the first product of a sum can overwrite old contents, which
// saves clearing the accumulator.
void multiplyAdd(float* __restrict accRe, float* __restrict accIm, const float* __restrict xRe,
                 const float* __restrict xIm, const float* __restrict hRe, const float* __restrict hIm,
                 int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        accRe[i] += xRe[i] * hRe[i] - xIm[i] * hIm[i];
        accIm[i] += xRe[i] * hIm[i] + xIm[i] * hRe[i];
    }
}
} // namespace

void ZeroLatencyConvolver::load(const juce::AudioBuffer<float>& newResponse, const ConvolverLayout& newLayout,
                                int channels)
{
    const auto responseChannels = juce::jlimit(0, 2, newResponse.getNumChannels());
    // The whole response is copied, even past the layout's capacity, so a later prepare with a
    // larger layout can use more of it.
    response.setSize(responseChannels, newResponse.getNumSamples());
    for (int c = 0; c < responseChannels; ++c)
        response.copyFrom(c, 0, newResponse, c, 0, newResponse.getNumSamples());

    layout = newLayout;
    numChannels = juce::jlimit(1, 2, channels);
    build();
}

void ZeroLatencyConvolver::prepare(const ConvolverLayout& newLayout, int channels)
{
    channels = juce::jlimit(1, 2, channels);
    // Returning here also keeps the sums and tags, so an unchanged setup goes on without
    // recomputing anything.
    if (newLayout == layout && channels == numChannels)
        return;

    layout = newLayout;
    numChannels = channels;
    build();
}

void ZeroLatencyConvolver::reset() noexcept
{
    // Clearing the tags is enough. The head's accumulators are refilled on a mismatch, and a
    // restarted job overwrites its accumulator and output block before they are read.
    headBlock = nothingComputed;
    for (auto& level : levels)
    {
        level.outputBlock = {nothingComputed, nothingComputed};
        level.jobBlock = nothingComputed;
        level.jobStep = 0;
    }
}

void ZeroLatencyConvolver::clearSums() noexcept
{
    // The tags and jobStep stay untouched: a half-finished job continues from its present step, on
    // sums that are now zero.
    for (auto& level : levels)
    {
        std::fill(level.accumulator.begin(), level.accumulator.end(), 0.0f);
        std::fill(level.outputs.begin(), level.outputs.end(), 0.0f);
    }
}

bool ZeroLatencyConvolver::hasZeroSums() const noexcept
{
    // Negative zero passes this comparison and NaN fails it. Empty vectors, such as the head's
    // outputs, count as zero.
    const auto zero = [](const std::vector<float>& values)
    { return std::all_of(values.begin(), values.end(), [](float v) { return v == 0.0f; }); };
    return std::all_of(levels.begin(), levels.end(),
                       [&](const Level& level) { return zero(level.accumulator) && zero(level.outputs); });
}

void ZeroLatencyConvolver::build()
{
    // With an empty response the function returns with no levels, which is the state isLoaded
    // reports as false.
    levels.clear();
    const auto length = juce::jmin(response.getNumSamples(), layout.capacity());
    if (response.getNumChannels() == 0 || length <= 0)
        return;

    for (size_t i = 0; i < layout.levels.size(); ++i)
    {
        const auto& shape = layout.levels[i];
        // Stopping here makes the levels kept a prefix of the layout, so the head stays at the
        // front.
        if (shape.firstTap() >= length)
            break;

        Level level;
        level.index = static_cast<int>(i);
        level.blockSize = shape.blockSize;
        level.firstPartition = shape.firstPartition;
        // Rounded up, so a partly filled last partition counts: with length 1000, first tap 512
        // and blocks of 256, (488 + 255) / 256 gives 2 partitions.
        level.numPartitions = juce::jmin(shape.numPartitions,
                                         (length - shape.firstTap() + shape.blockSize - 1) / shape.blockSize);
        level.stride = ConvolverInput::strideFor(shape.blockSize);
        level.fft = std::make_unique<RealFft>(orderOf(2 * shape.blockSize));
        level.accumulator.assign(static_cast<size_t>(numChannels * 2 * level.stride), 0.0f);
        // The head gets no output blocks because process runs its inverse transform on every
        // piece.
        if (i > 0)
            level.outputs.assign(static_cast<size_t>(numChannels * 2 * shape.blockSize), 0.0f);
        level.transformed.assign(static_cast<size_t>(2 * shape.blockSize), 0.0f);
        buildLevel(level);
        levels.push_back(std::move(level));
    }

    // Room for one channel's spectrum; process reuses it for each channel in turn.
    headSum.assign(static_cast<size_t>(2 * levels.front().stride), 0.0f);
    reset();
}

// Each partition zero-padded to two blocks and transformed, with the inverse transform's 1 / size
// folded in.
void ZeroLatencyConvolver::buildLevel(Level& level)
{
    const auto block = level.blockSize;
    const auto length = juce::jmin(response.getNumSamples(), layout.capacity());
    const auto scale = 1.0f / static_cast<float>(2 * block);
    level.partitions.assign(
        static_cast<size_t>(response.getNumChannels() * level.numPartitions * 2 * level.stride), 0.0f);

    // The level's transform scratch serves as the time-domain window here, as no job can be
    // running during a build.
    auto& window = level.transformed;
    for (int rc = 0; rc < response.getNumChannels(); ++rc)
        for (int p = 0; p < level.numPartitions; ++p)
        {
            std::fill(window.begin(), window.end(), 0.0f);
            const auto first = (level.firstPartition + p) * block;
            // The last partition may be short. The window was cleared before, so its missing taps
            // are zero, as is the whole second half.
            const auto count = juce::jmin(block, length - first);
            std::memcpy(window.data(), response.getReadPointer(rc, first),
                        static_cast<size_t>(count) * sizeof(float));

            auto* re = partition(level, rc, p);
            level.fft->forward(window.data(), re, re + level.stride);
            for (int k = 0; k < 2 * level.stride; ++k)
                re[k] *= scale;
        }
    std::fill(window.begin(), window.end(), 0.0f);
}

float* ZeroLatencyConvolver::partition(Level& level, int channel, int index) noexcept
{
    return level.partitions.data() +
           static_cast<size_t>((channel * level.numPartitions + index) * 2 * level.stride);
}

const float* ZeroLatencyConvolver::partition(const Level& level, int channel, int index) noexcept
{
    // The cast is harmless because the other overload only computes an address, and the result is
    // const again on return.
    return partition(const_cast<Level&>(level), channel, index);
}

int ZeroLatencyConvolver::responseChannelFor(int channel) const noexcept
{
    // With a mono response both channels get index 0. At least one response channel is needed,
    // which holds whenever levels exist.
    return juce::jmin(channel, response.getNumChannels() - 1);
}

void ZeroLatencyConvolver::process(const ConvolverInput& input, float* const* outputs,
                                   int numSamples) noexcept
{
    // Without a response the outputs are left as they are, not cleared.
    if (levels.empty() || numSamples <= 0)
        return;

    auto& head = levels.front();
    // The input's position lies just after the piece. At position 1216 with 64 samples and head
    // blocks of 256, start is 1152, block 4 and offset 128. The piece must not cross a head
    // block's end, or the copy below would read past the transform's result.
    const auto start = input.getPosition() - numSamples;
    const auto block = start / head.blockSize;
    const auto offset = static_cast<int>(start - block * head.blockSize);

    bringHeadUpToDate(input, block);
    for (size_t i = 1; i < levels.size(); ++i)
        bringLevelUpToDate(input, levels[i], start);

    // The head: the block arriving times the first partition, plus the earlier blocks' products.
    auto* sumRe = headSum.data();
    auto* sumIm = sumRe + head.stride;
    for (int c = 0; c < numChannels; ++c)
    {
        const auto* acc = head.accumulator.data() + static_cast<size_t>(c * 2 * head.stride);
        // Works on a copy, because the accumulator must survive for further pieces of the same
        // block, each of which needs a new product with the first partition.
        std::memcpy(sumRe, acc, static_cast<size_t>(2 * head.stride) * sizeof(float));
        const auto* x = input.getSpectrum(0, c, block);
        const auto* h = partition(head, responseChannelFor(c), 0);
        multiplyAdd(sumRe, sumIm, x, x + head.stride, h, h + head.stride, head.stride);
        head.fft->inverse(sumRe, sumIm, head.transformed.data());
        // Only the second half of the result is used: a partition fills at most half the
        // transform, so circular wrap-around is confined to the first half. This copy overwrites
        // the output, so it has to come before the longer levels are added.
        std::memcpy(outputs[c], head.transformed.data() + head.blockSize + offset,
                    static_cast<size_t>(numSamples) * sizeof(float));
    }

    for (size_t i = 1; i < levels.size(); ++i)
    {
        const auto& level = levels[i];
        const auto levelBlock = start / level.blockSize;
        const auto at = static_cast<size_t>(start - levelBlock * level.blockSize);
        for (int c = 0; c < numChannels; ++c)
        {
            // Even and odd blocks have separate slots, so the next block can be written while this
            // one plays. Channel 1 in block 5 reads from (2 + 1) * blockSize on.
            const auto* computed =
                level.outputs.data() + static_cast<size_t>((c * 2 + (levelBlock & 1)) * level.blockSize) + at;
            auto* out = outputs[c];
            for (int n = 0; n < numSamples; ++n)
                out[n] += computed[n];
        }
    }
}

// The products of the head's earlier partitions with the blocks before the one arriving, once per block.
void ZeroLatencyConvolver::bringHeadUpToDate(const ConvolverInput& input, std::int64_t block) noexcept
{
    if (headBlock == block)
        return;

    auto& head = levels.front();
    for (int c = 0; c < numChannels; ++c)
    {
        auto* re = head.accumulator.data() + static_cast<size_t>(c * 2 * head.stride);
        auto* im = re + head.stride;
        std::fill(re, re + 2 * head.stride, 0.0f);
        // Starts at 1 because partition 0 belongs to the block still arriving, which process
        // handles itself.
        for (int p = 1; p < head.numPartitions; ++p)
        {
            const auto* x = input.getSpectrum(0, c, block - p);
            const auto* h = partition(head, responseChannelFor(c), p);
            multiplyAdd(re, im, x, x + head.stride, h, h + head.stride, head.stride);
        }
    }
    headBlock = block;
}

// The output block being played must be complete, and the next one as far on as its share of the
// time since its newest input block was transformed: of the n head blocks left after that, after the
// k-th, k / n of its work.
void ZeroLatencyConvolver::bringLevelUpToDate(const ConvolverInput& input, Level& level,
                                              std::int64_t time) noexcept
{
    const auto block = time / level.blockSize;
    // In steady running the block was finished ahead of time. After a load, a reset or a gap, its
    // remaining steps all run now. This must precede the work on block + 1, as both jobs share one
    // accumulator and runJob drops the progress of the job it leaves.
    if (level.outputBlock[static_cast<size_t>(block & 1)] != block)
        runJob(input, level, block, stepsPerJob(level));

    if (const auto due = stepsDue(level, time); due > 0)
        runJob(input, level, block + 1, due);
}

int ZeroLatencyConvolver::stepsDue(const Level& level, std::int64_t time) const noexcept
{
    const auto block = time / level.blockSize;
    const auto head = static_cast<std::int64_t>(levels.front().blockSize);
    const auto transformed = static_cast<std::int64_t>(
        layout.levels[static_cast<size_t>(level.index)].transformDelay + numChannels - 1);
    const auto part = (time - block * level.blockSize) / head;
    // Nothing is due before the newest input block's spectra are ready for every channel. The test
    // also keeps the divisor below positive, since part is less than blockSize / head.
    if (part < transformed)
        return 0;
    const auto parts = level.blockSize / head - transformed;
    // Rounded up, so the job is complete in the block's last head block. With 8 head blocks per
    // block, transformed = 2 and 8 steps, parts is 6: part 2 gives 13 / 6 = 2 steps, part 3 gives
    // 3, and part 7 gives 53 / 6 = 8.
    return static_cast<int>(((part - transformed + 1) * stepsPerJob(level) + parts - 1) / parts);
}

// A level's job for output block b + 1 uses input blocks up to b - 1 only (levels begin at two of
// their blocks), so at any time in block b every step due has products of silence: zero, as the
// cleared sums already hold. The block playing and the one before are complete and zero too.
void ZeroLatencyConvolver::followSkippedSilence(const ConvolverInput& input) noexcept
{
    const auto time = input.getPosition();
    headBlock = nothingComputed; // recomputed on the next call, as at any new head block
    for (size_t i = 1; i < levels.size(); ++i)
    {
        auto& level = levels[i];
        const auto block = time / level.blockSize;
        level.outputBlock[static_cast<size_t>(block & 1)] = block;
        level.outputBlock[static_cast<size_t>((block + 1) & 1)] = block - 1;
        level.jobBlock = block + 1;
        level.jobStep = stepsDue(level, time);
        // No step runs here to set the tag, so a job that is already fully due is marked finished
        // by hand. Its slot is the one tagged block - 1 above, which has the same parity.
        if (level.jobStep == stepsPerJob(level))
            level.outputBlock[static_cast<size_t>((block + 1) & 1)] = block + 1;
    }
}

int ZeroLatencyConvolver::stepsPerJob(const Level& level) const noexcept
{
    return numChannels * (level.numPartitions + 1);
}

void ZeroLatencyConvolver::runJob(const ConvolverInput& input, Level& level, std::int64_t block,
                                  int steps) noexcept
{
    // Changing the block abandons any unfinished job. The accumulator needs no clearing, as each
    // channel's first step overwrites it.
    if (level.jobBlock != block)
    {
        level.jobBlock = block;
        level.jobStep = 0;
    }
    // steps is a total counted from the job's start, not an increment, so repeating a call with
    // the same value does nothing.
    while (level.jobStep < steps)
        runStep(input, level, block, level.jobStep++);
}

// Per channel: one product with each partition, then the inverse transform into the output block.
void ZeroLatencyConvolver::runStep(const ConvolverInput& input, Level& level, std::int64_t block,
                                   int step) noexcept
{
    const auto perChannel = level.numPartitions + 1;
    // With 3 partitions a channel takes 4 steps: step 5 is channel 1's product with partition 1,
    // and step 7 its inverse transform.
    const auto c = step / perChannel;
    const auto p = step % perChannel;
    auto* re = level.accumulator.data() + static_cast<size_t>(c * 2 * level.stride);
    auto* im = re + level.stride;

    if (p < level.numPartitions)
    {
        // For output block 10 with firstPartition 2, partition 0 takes input block 8, which is
        // already complete while block 9 plays.
        const auto* x = input.getSpectrum(level.index, c, block - level.firstPartition - p);
        const auto* h = partition(level, responseChannelFor(c), p);
        if (p == 0)
            multiply(re, im, x, x + level.stride, h, h + level.stride, level.stride);
        else
            multiplyAdd(re, im, x, x + level.stride, h, h + level.stride, level.stride);
        return;
    }

    level.fft->inverse(re, im, level.transformed.data());
    std::memcpy(level.outputs.data() + static_cast<size_t>((c * 2 + (block & 1)) * level.blockSize),
                level.transformed.data() + level.blockSize,
                static_cast<size_t>(level.blockSize) * sizeof(float));
    // Tagged only after the last channel, since process would otherwise play a block in which one
    // channel is still old.
    if (c == numChannels - 1)
        level.outputBlock[static_cast<size_t>(block & 1)] = block;
}
} // namespace amp_dsp
