#pragma once

#include "dsp/AmpEngine.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

namespace amp_ui
{
// The amplifier inside its oversampling. All six variants (three factors, two filter designs) are
// built in advance, so a change of factor or filter during playback only selects another ready-made
// variant on the audio thread, re-prepares the engine for the new rate and fades the amplifier back
// in; nothing is allocated there.
class OversampledEngine
{
public:
    static constexpr int numFactors = 3; // 2x, 4x, 8x
    static constexpr int numModes = 2;   // half-band polyphase IIR, half-band equiripple FIR
    static constexpr double fadeSeconds = 0.008;
    static constexpr int minimumFadeLength = 32;

    explicit OversampledEngine(amp_dsp::AmpEngine* engineToRun);

    // Builds every variant for the ProcessSpec, makes the requested one active without a fade and prepares
    // the engine at its rate.
    void prepare(const juce::dsp::ProcessSpec& spec);
    // Clears the running state of the variants, the engine and any fade; frees nothing.
    void reset();

    // Latched once per block by the processor from its choice parameters.
    void setRequested(int factorIndex, int mode) noexcept;

    // Prepares the engine at the host rate times the active factor.
    void prepareEngine();

    // The amplifier section of one block, in place: the variant switch if one was requested, then
    // up, engine, down and the fade-in. Blocks longer than the prepared size run in pieces.
    void process(juce::dsp::AudioBlock<float>& block) noexcept;

    juce::dsp::Oversampling<float>* getActiveVariant() const noexcept;
    // The active variant's latency at the host rate, rounded to the nearest integer; 0 without one.
    int getLatencySamples() const noexcept;
    // The latency the variant of this factor and mode has at the host rate, rounded; 0 before prepare.
    // Lets the message thread report a requested variant before the audio thread switches to it.
    int getLatencySamplesFor(int factorIndex, int mode) const noexcept;
    // The largest latency of the six variants at the host rate, rounded; 0 before prepare.
    int getLargestLatencySamples() const noexcept;

    // Audio thread: whether the section runs the variant requested, with no switch to make and no fade
    // running; false without an engine or a variant.
    bool isSettled() const noexcept;
    // How long the active variant's filters remember their input, in host samples: a linear-phase
    // filter is twice its latency long. (The IIR's tail is part of the engine's settling time, which
    // is measured through the filters.)
    int getFilterMemorySamples() const noexcept { return 2 * getLatencySamples(); }

    static int rateFactorFor(int factorIndex) noexcept;
    static int variantIndex(int factorIndex, int mode) noexcept;

    // The fade-in after a switch: its length and the samples of it still to come.
    int fadeLength = 256;
    int fadeCountdown = 0;

private:
    amp_dsp::AmpEngine* engine = nullptr;
    juce::dsp::ProcessSpec baseSpec{48000.0, 512, 2};
    std::array<std::unique_ptr<juce::dsp::Oversampling<float>>, numFactors * numModes> variants;
    // Written by setRequested; the audio thread makes them active at its next block.
    std::atomic<int> requestedFactor{1};
    std::atomic<int> requestedMode{0};
    std::atomic<int> activeFactor{1};
    std::atomic<int> activeMode{0};

    void switchIfRequested() noexcept;
    void processPiece(juce::dsp::Oversampling<float>& variant, juce::dsp::AudioBlock<float>& piece) noexcept;
    void applyFadeIn(juce::dsp::AudioBlock<float>& piece) noexcept;
};
} // namespace amp_ui
