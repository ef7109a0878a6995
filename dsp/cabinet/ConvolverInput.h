#pragma once

#include "dsp/cabinet/ConvolverLayout.h"
#include "dsp/cabinet/RealFft.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace amp_dsp
{
// The input side of zero-latency partitioned convolution, shared by every response that convolves
// the same signal (ZeroLatencyConvolver): its recent history and, for each level of the layout, the
// spectra of its latest blocks. Each block is transformed once, however many responses use it, and a
// response that starts using it finds the whole history it needs there.
//
// The signal arrives in pieces that never cross the end of a head block. On every piece the head
// block so far is transformed again (with the block before it, zero-padded), so the head's newest
// partition can be applied to samples that have just arrived; a level's blocks are transformed when
// the piece that ends the layout's transformDelay after them arrives.
class ConvolverInput
{
public:
    ConvolverInput() = default;
    ConvolverInput(const ConvolverInput&) = delete;
    ConvolverInput& operator=(const ConvolverInput&) = delete;

    // Allocates everything for the layout and 1 or 2 channels, and clears the history.
    void prepare(const ConvolverLayout& layout, int numChannels);
    // Clears the history: as if only silence had arrived before. Allocates nothing.
    void reset() noexcept;
    // Audio thread: clears the history but keeps the position, so the responses convolving it go on
    // from where they are, as if the signal had been silence all along. Allocates nothing.
    void clearHistory() noexcept;
    // Audio thread, while the history is silent (cleared, nothing pushed since): moves on by that many
    // samples of silence at no cost, as if they had been pushed.
    void skipSilence(std::int64_t numSamples) noexcept { position += numSamples; }
    // Whether every sample and spectrum held is exactly zero; for the tests.
    bool isSilent() const noexcept;

    const ConvolverLayout& getLayout() const noexcept { return layout; }
    int getNumChannels() const noexcept { return numChannels; }

    // Samples the next piece may hold at most: up to the end of the head block.
    int samplesToBoundary() const noexcept;
    // Audio thread: appends numSamples (1 .. samplesToBoundary()) of each channel.
    void push(const float* const* channels, int numSamples) noexcept;
    // Samples pushed since the last prepare or reset.
    std::int64_t getPosition() const noexcept { return position; }

    // Spectrum of block `block` of a level (the 2 * blockSize samples ending with that block), split
    // into real and imaginary parts of strideFor(blockSize) floats each (blockSize + 1 bins used).
    // Blocks kept: the level's first partition, partition count and two more of the newest ones
    // transformed; for the head, the newest is the block still arriving.
    const float* getSpectrum(int level, int channel, std::int64_t block) const noexcept;

    // Bins rounded up to a whole number of vectors, so every product loop runs over full ones.
    static int strideFor(int blockSize) noexcept { return (blockSize + 1 + 7) & ~7; }

private:
    struct LevelData
    {
        int blockSize = 0;
        int stride = 0;
        int ringLength = 0;
        std::unique_ptr<RealFft> fft;
        std::vector<float> spectra; // [channel][ring slot][re, im]
        std::vector<float> window;  // 2 * blockSize samples gathered for a transform
    };

    float* spectrumSlot(LevelData& level, int channel, std::int64_t block) noexcept;
    void transformHead(int channel) noexcept;
    void transformCompletedBlock(LevelData& level, int channel, std::int64_t block) noexcept;

    ConvolverLayout layout;
    int numChannels = 0;
    std::vector<LevelData> levels;
    // Per channel: the head's previous block followed by the block arriving (zeros beyond what has).
    std::vector<std::vector<float>> headWindows;
    // Per channel: the last historyLength samples, a ring.
    std::vector<std::vector<float>> history;
    int historyLength = 0;
    std::int64_t position = 0;
};
} // namespace amp_dsp
