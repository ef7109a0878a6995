#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace amp_ui
{
// The host's bypass: the dry input, delayed by the latency the processed path has, so that a host's
// latency compensation keeps a bypassed track in time; and a short linear crossfade between the
// processed and the delayed dry signal whenever the host switches between processing and bypassing.
// A change of the delay while the dry signal is heard crossfades from the old delay to the new one.
//
// Every block writes its input into the delay line before the chain overwrites it, so that the dry
// signal is ready the moment the host bypasses. Audio thread only, apart from prepare.
class BypassPath
{
public:
    enum class Route
    {
        processed,
        bypassed
    };

    static constexpr double crossfadeSeconds = 0.015;

    // Holds a delay line for 512-sample blocks and no delay, for blocks played before prepare.
    BypassPath();

    // Allocates the delay line for delays up to maximumDelay and pieces of spec.maximumBlockSize
    // samples, starts at the given delay and takes the next block's route at once, without a fade.
    void prepare(const juce::dsp::ProcessSpec& spec, int maximumDelay, int delay);
    // Clears the delay line; the next block's route is again taken without a fade.
    void reset() noexcept;

    // Which call the host made for this block; before anything else of the block.
    void setRoute(Route route) noexcept;
    // True while output must be mixed: bypassed or crossfading. The chain then runs in pieces of at most
    // getPieceLength() samples, each stored with writeDry before the chain runs and mixed after.
    bool isMixing() const noexcept;
    size_t getPieceLength() const noexcept { return pieceLength; }

    // Stores the input of a block or a piece, which must be exactly what follows the last one stored.
    void writeDry(const juce::dsp::AudioBlock<float>& input) noexcept;
    // The delay the dry signal gets from the next sample mixed on, limited to the prepared maximum.
    void setDelay(int samples) noexcept;
    int getDelay() const noexcept { return delay; }
    // Turns the processed piece just stored with writeDry into the output.
    void mix(juce::dsp::AudioBlock<float>& piece) noexcept;

private:
    // The dry sample that entered `age` samples before the one stored at `position`.
    float dryAt(size_t channel, size_t position, int age) const noexcept;
    float delayedDry(size_t channel, size_t position, float newTapGain) const noexcept;
    void advanceFades() noexcept;

    std::vector<std::vector<float>> lines;
    size_t mask = 0;
    size_t writePosition = 0;
    size_t pieceLength = 0;
    int maximumDelay = 0;
    int delay = 0;
    int previousDelay = 0;
    int fadeLength = 1;
    // The processed signal's share, in steps of 1 / fadeLength: fadeLength is all processed, 0 all dry.
    int processedSteps = 0;
    int targetSteps = 0;
    // Samples still to go of the crossfade from previousDelay to delay.
    int tapCountdown = 0;
    // After prepare and reset the first block's route is taken as it is.
    bool routeSettled = false;
};
} // namespace amp_ui
