#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>

namespace amp_ui
{
// Tells when the chain after the input stage may stop computing: the signal entering the amplifier
// and the plug-in's output have both stayed below their thresholds for a hold time long enough that
// everything the chain remembers has died away, and nothing is changing. Then the chain rests: it
// writes silence and keeps every state as it stood, until a block's input rises above the threshold
// or something changes, when it wakes and goes on from there.
//
// The input threshold is low enough that continuous processing, at the most gainful settings, makes
// less than outputThreshold from an input that small: the amplifier's small-signal gain from its
// input to the output is at most 1.8e5 with the stock cabinets (tools/rest), so 1e-13 makes at most
// 1.8e-8. Digital silence and a closed gate are exact zeros, far below.
//
// Audio thread only, apart from setEnabled; nothing here allocates, locks or waits.
class RestDetector
{
public:
    static constexpr float inputThreshold = 1.0e-13f;
    static constexpr float outputThreshold = 1.0e-7f;

    // Any thread: with detection off the chain never rests (for the tests and the benchmarks). Turning
    // it off wakes a resting chain at its next block.
    void setEnabled(bool shouldDetect) noexcept { enabled.store(shouldDetect, std::memory_order_relaxed); }
    bool isEnabled() const noexcept { return enabled.load(std::memory_order_relaxed); }

    // Awake, with no quiet counted.
    void reset() noexcept;

    bool isResting() const noexcept { return resting; }
    // Samples of the rest that ended last (or of the one still running).
    std::int64_t getRestLength() const noexcept { return restLength; }

    // How many samples at the end of the block lie below the threshold on every channel.
    static size_t quietSamplesAtEnd(const juce::dsp::AudioBlock<float>& block, float threshold) noexcept;

    // A resting chain, once its block's input has been measured: true when the block stays at rest (all
    // of its input below the threshold, nothing changing, detection on); otherwise the chain wakes and
    // runs the block.
    bool staysAtRest(size_t inputQuietSamples, size_t blockLength, bool settled) noexcept;

    // A running chain, after its block: the quiet samples at the end of the block (input and output
    // alike) extend or restart the quiet run; true when rest begins with the next block, which is when
    // the run has lasted holdSamples while everything was settled.
    bool beginsRest(size_t quietSamples, size_t blockLength, bool settled, std::int64_t holdSamples) noexcept;

    // What the chain has done, for the tests.
    struct TestProbe
    {
        // Blocks (or the host bypass's pieces) that stayed at rest.
        static std::int64_t blocksAtRest(const RestDetector& detector) noexcept
        {
            return detector.restBlocks.load(std::memory_order_relaxed);
        }
        static std::int64_t restsBegun(const RestDetector& detector) noexcept
        {
            return detector.restStarts.load(std::memory_order_relaxed);
        }
        static std::int64_t wakes(const RestDetector& detector) noexcept
        {
            return detector.wakeCount.load(std::memory_order_relaxed);
        }
    };

private:
    std::atomic<bool> enabled{true};
    bool resting = false;
    std::int64_t quietRun = 0;
    std::int64_t restLength = 0;
    std::atomic<std::int64_t> restBlocks{0};
    std::atomic<std::int64_t> restStarts{0};
    std::atomic<std::int64_t> wakeCount{0};
};
} // namespace amp_ui
