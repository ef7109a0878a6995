#pragma once

#include "dsp/cabinet/ConvolverInput.h"
#include "dsp/cabinet/ConvolverLayout.h"
#include "dsp/cabinet/RealFft.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace amp_dsp
{
// One impulse response convolved with a ConvolverInput without added latency: output sample n
// depends on input samples up to n. A mono response is applied to every channel, a stereo one
// channel for channel.
//
// The response is cut into the input's layout. The head's partitions are applied on every piece; the
// work of a longer level for one of its output blocks (the products with its partitions, then the
// inverse transform) is spread evenly over the block before, in head-block steps, so no single call
// pays for a long level at once.
//
// What it has computed is tagged with the input's block numbers and is brought up to date from the
// input's history whenever it is used: a response that was just loaded, or not run for a while (its
// slot silent), starts exactly where one that had always run would be.
class ZeroLatencyConvolver
{
public:
    ZeroLatencyConvolver() = default;
    ZeroLatencyConvolver(const ZeroLatencyConvolver&) = delete;
    ZeroLatencyConvolver& operator=(const ZeroLatencyConvolver&) = delete;

    // Not on the audio thread: takes the response (1 or 2 channels; what lies beyond the layout's
    // capacity is not used) and builds its partitions for the layout and channel count.
    void load(const juce::AudioBuffer<float>& response, const ConvolverLayout& layout, int numChannels);
    // Not on the audio thread: builds the partitions again when the layout or the channel count differ.
    void prepare(const ConvolverLayout& layout, int numChannels);
    // Forgets what was computed, keeping the response; the next process starts from the input's history.
    void reset() noexcept;

    // Audio thread, after the input's clearHistory: the sums computed and in progress become what the
    // cleared history gives, zero, while everything stays scheduled as it was, so the next process
    // costs what it would have. Allocates nothing.
    void clearSums() noexcept;
    // After the input has skipped silence, with the sums zero: schedules everything for the input's new
    // position as running through that silence would have, with nothing to compute for it.
    void followSkippedSilence(const ConvolverInput& input) noexcept;
    // Whether every sum computed or in progress is exactly zero; for the tests.
    bool hasZeroSums() const noexcept;

    bool isLoaded() const noexcept { return !levels.empty(); }
    // Samples of the response in use; 0 before the first load.
    int getResponseLength() const noexcept { return response.getNumSamples(); }

    // Audio thread: the piece the input took last (numSamples, as pushed) convolved into outputs[c]
    // for each of the input's channels. Same layout and channel count as the input's.
    void process(const ConvolverInput& input, float* const* outputs, int numSamples) noexcept;

private:
    struct Level
    {
        int index = 0; // in the layout
        int blockSize = 0;
        int firstPartition = 0;
        int numPartitions = 0; // the ones the response reaches
        int stride = 0;
        std::unique_ptr<RealFft> fft;
        std::vector<float> partitions;  // [response channel][partition][re, im], scaled for the inverse
        std::vector<float> accumulator; // [channel][re, im]
        std::vector<float> outputs;     // [channel][2 blocks][blockSize], by the parity of the block
        std::vector<float> transformed; // 2 * blockSize
        std::array<std::int64_t, 2> outputBlock{};
        std::int64_t jobBlock = 0;
        int jobStep = 0;
    };

    void build();
    void buildLevel(Level& level);
    static float* partition(Level& level, int channel, int index) noexcept;
    static const float* partition(const Level& level, int channel, int index) noexcept;
    int responseChannelFor(int channel) const noexcept;

    void bringHeadUpToDate(const ConvolverInput& input, std::int64_t block) noexcept;
    void bringLevelUpToDate(const ConvolverInput& input, Level& level, std::int64_t time) noexcept;
    void runJob(const ConvolverInput& input, Level& level, std::int64_t block, int steps) noexcept;
    int stepsPerJob(const Level& level) const noexcept;
    // How many steps of the job for the output block after the one playing at `time` are due by then.
    int stepsDue(const Level& level, std::int64_t time) const noexcept;
    void runStep(const ConvolverInput& input, Level& level, std::int64_t block, int step) noexcept;

    juce::AudioBuffer<float> response;
    ConvolverLayout layout;
    int numChannels = 0;
    std::vector<Level> levels;   // the head first, then the longer levels the response reaches
    std::int64_t headBlock = -1; // the head block the accumulators are for
    std::vector<float> headSum;  // re, im
};
} // namespace amp_dsp
