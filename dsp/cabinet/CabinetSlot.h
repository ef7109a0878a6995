#pragma once

#include "dsp/cabinet/ConvolverInput.h"
#include "dsp/cabinet/ConvolverLayout.h"
#include "dsp/cabinet/InstalledResponse.h"
#include "dsp/cabinet/ZeroLatencyConvolver.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <optional>

namespace amp_dsp
{
// One cabinet slot's two convolution engines and their hand-over between the worker and the audio
// thread, through one atomic word: idle -> ready by the worker, ready -> crossfading -> idle by the
// audio thread, ready -> idle by the worker when a newer response replaces one nobody has heard.
//
// The worker writes only the engine the audio thread does not play, and only after it has seen idle or
// has itself moved ready to idle; the audio thread changes which engine plays only while it holds the
// slot in crossfading, before it stores idle (a switch without a fade passes through crossfading too).
class CabinetSlot
{
public:
    enum HandOverState : int
    {
        idle = 0,        // the audio thread plays the active engine; the worker may write the other one
        ready = 1,       // the other engine holds a new response the audio thread has not taken yet
        crossfading = 2, // the audio thread plays both engines, fading from the active to the other
    };

    // Prepare and the worker, with the loader's installation lock held, never during process.

    // Sizes the buffers for the channels and block size given, sets the crossfade's length and cuts the
    // engines' responses for the layout; the engines' histories and the buffers start from silence.
    void prepare(const juce::dsp::ProcessSpec& spec, const ConvolverLayout& layout, int fadeLength);
    // After a change of rate: the next response switches in at once, and one that was ready or fading
    // in is dropped, the active engine going on with what it played.
    void switchNextInstantly();
    void reset() noexcept;

    // Worker, without the lock: true once the engine the audio thread does not play is free, taking
    // back a response still waiting unheard in it (tookBack); false while a crossfade runs.
    bool freeOtherEngine(bool& tookBack) noexcept;
    // Worker, lock held, after freeOtherEngine: the records follow what the audio thread plays.
    void recordFreedEngine(bool tookBack);
    // Worker, lock held: the response goes into the free engine and is made ready.
    void install(const juce::AudioBuffer<float>& response, const ConvolverLayout& layout, int numChannels,
                 InstalledResponse&& source);
    // Lock held: the response the slot plays or is about to switch to; none before the first.
    const InstalledResponse* heardResponse() const noexcept;

    // Any thread: the source rate of the heard response, in Hz; 48000 before the first.
    int getSourceRate() const noexcept { return sourceRate.load(); }

    // Audio thread. pickUp takes a response the worker has made ready and says whether the slot
    // crossfades in this chunk; convolve runs its engines over one piece of the input (the channels
    // prepared), from sample start of the chunk; finish makes the slot's output for the mix (see getWet).
    bool pickUp() noexcept;
    bool hasResponse() const noexcept { return hasIR; }
    void convolve(const ConvolverInput& input, size_t channels, size_t start, int numSamples, bool audible,
                  bool fading) noexcept;
    void finish(juce::AudioBuffer<float>& dry, bool fading, bool audible, size_t length,
                size_t channels) noexcept;
    const juce::AudioBuffer<float>& getWet() const noexcept { return wetBuffer; }

    // Audio thread. Whether the slot plays one engine and no response waits to take over.
    bool isIdle() const noexcept { return state.load(std::memory_order_acquire) == idle; }
    // Samples of the response played, the longer one during a crossfade; 0 before the first.
    int getPlayingLength() const noexcept;
    // After the input's clearHistory, while idle: the played engine's sums become zero, as the cleared
    // history gives them. The other engine is the worker's.
    void clearPlayingSums() noexcept;
    bool playingSumsAreZero() const noexcept;
    // After the input has skipped silence: the played engine follows it.
    void followSkippedSilence(const ConvolverInput& input) noexcept;

private:
    void publishSourceRate() noexcept;
    void crossfade(const juce::dsp::AudioBlock<float>& wet, size_t length, size_t channels) noexcept;

    std::array<ZeroLatencyConvolver, 2> engines;
    int activeEngine = 0; // audio thread only changes it
    std::atomic<int> state{idle};
    std::atomic<int> sourceRate{48000};
    bool hasIR = false; // audio thread only
    std::atomic<bool> instantSwitch{true};
    int fadePosition = 0;
    int fadeLength = 960;
    juce::AudioBuffer<float> wetBuffer;
    juce::AudioBuffer<float> fadeBuffer;

    // Guarded by the installation lock. What engines[activeEngine] holds, as the worker last saw it, and
    // what the other engine holds while it is ready or crossfading in.
    std::optional<InstalledResponse> playing;
    std::optional<InstalledResponse> waiting;
};
} // namespace amp_dsp
