#include "dsp/cabinet/CabinetSlot.h"

#include <cmath>

namespace amp_dsp
{
namespace
{
// Equal-power crossfade from the outgoing (cos) to the incoming (sin) response.
constexpr float quarterTurn = juce::MathConstants<float>::halfPi;
} // namespace

void CabinetSlot::prepare(const juce::dsp::ProcessSpec& spec, const ConvolverLayout& layout,
                          int newFadeLength)
{
    const auto channels = static_cast<int>(spec.numChannels);
    const auto block = static_cast<int>(spec.maximumBlockSize);
    for (auto* buffer : {&wetBuffer, &fadeBuffer})
    {
        if (buffer->getNumChannels() != channels || buffer->getNumSamples() != block)
            buffer->setSize(channels, block);
        buffer->clear();
    }

    fadeLength = newFadeLength;
    fadePosition = 0;

    // An engine keeps its response; one cut for another layout is cut again.
    for (auto& engine : engines)
    {
        engine.prepare(layout, channels);
        engine.reset();
    }
}

void CabinetSlot::switchNextInstantly()
{
    instantSwitch.store(true);
    if (state.exchange(idle, std::memory_order_acq_rel) != idle)
    {
        waiting.reset();
        publishSourceRate();
    }
}

void CabinetSlot::reset() noexcept
{
    for (auto& engine : engines)
        engine.reset();
    wetBuffer.clear();
    fadeBuffer.clear();
}

// The free engine is the one the audio thread does not play. A response still waiting in it unheard is
// taken back; during a crossfade both engines play.
bool CabinetSlot::freeOtherEngine(bool& tookBack) noexcept
{
    auto seen = static_cast<int>(ready);
    tookBack =
        state.compare_exchange_strong(seen, idle, std::memory_order_acq_rel, std::memory_order_acquire);
    return tookBack || seen == idle;
}

void CabinetSlot::recordFreedEngine(bool tookBack)
{
    // Idle after ready without a take-back: the audio thread has switched to the waiting response. (A
    // prepare that drops it clears the record itself.)
    if (!tookBack && waiting.has_value())
        playing = std::move(waiting);
    waiting.reset();
    publishSourceRate();
}

// The response is cut into partitions here, on the worker; when the audio thread takes the engine, it
// convolves the input's history at once, as if it had always been loaded.
void CabinetSlot::install(const juce::AudioBuffer<float>& response, const ConvolverLayout& layout,
                          int numChannels, InstalledResponse&& source)
{
    auto& engine = engines[static_cast<size_t>(1 - activeEngine)];
    engine.load(response, layout, numChannels);

    waiting = std::move(source);
    publishSourceRate();
    state.store(ready, std::memory_order_release);
}

const InstalledResponse* CabinetSlot::heardResponse() const noexcept
{
    if (waiting.has_value())
        return &*waiting;
    return playing.has_value() ? &*playing : nullptr;
}

void CabinetSlot::publishSourceRate() noexcept
{
    if (const auto* heard = heardResponse())
        sourceRate.store(heard->sourceRate);
}

// Exactly one of this claim and the worker's take-back succeeds.
bool CabinetSlot::pickUp() noexcept
{
    auto seen = state.load(std::memory_order_acquire);
    if (seen == ready)
    {
        if (!state.compare_exchange_strong(seen, crossfading, std::memory_order_acq_rel,
                                           std::memory_order_acquire))
            return false; // the worker took it back for a newer one

        // The first response, and the first after a change of rate, replaces the dry signal at once.
        if (instantSwitch.exchange(false) || !hasIR)
        {
            activeEngine = 1 - activeEngine;
            hasIR = true;
            state.store(idle, std::memory_order_release);
            return false;
        }

        fadePosition = 0;
        return true;
    }

    return seen == crossfading;
}

void CabinetSlot::convolve(const ConvolverInput& input, size_t channels, size_t start, int numSamples,
                           bool audible, bool fading) noexcept
{
    std::array<float*, 2> wet{}, incoming{};
    for (size_t c = 0; c < channels; ++c)
    {
        wet[c] = wetBuffer.getWritePointer(static_cast<int>(c), static_cast<int>(start));
        incoming[c] = fadeBuffer.getWritePointer(static_cast<int>(c), static_cast<int>(start));
    }
    const auto active = static_cast<size_t>(activeEngine);
    if (audible)
        engines[active].process(input, wet.data(), numSamples);
    if (fading)
        engines[1 - active].process(input, incoming.data(), numSamples);
}

// The dry signal before the slot has a response, silence when it was not convolved, and the
// crossfade's progress.
void CabinetSlot::finish(juce::AudioBuffer<float>& dry, bool fading, bool audible, size_t length,
                         size_t channels) noexcept
{
    auto wet =
        juce::dsp::AudioBlock<float>(wetBuffer).getSubsetChannelBlock(0, channels).getSubBlock(0, length);
    if (!hasIR)
    {
        wet.copyFrom(
            juce::dsp::AudioBlock<float>(dry).getSubsetChannelBlock(0, channels).getSubBlock(0, length));
        return;
    }
    if (!audible)
    {
        wet.clear();
        return;
    }
    if (!fading)
        return;

    crossfade(wet, length, channels);
    if (fadePosition >= juce::jmax(1, fadeLength))
    {
        activeEngine = 1 - activeEngine;
        state.store(idle, std::memory_order_release);
    }
}

int CabinetSlot::getPlayingLength() const noexcept
{
    if (!hasIR)
        return 0;
    const auto active = static_cast<size_t>(activeEngine);
    const auto length = engines[active].getResponseLength();
    if (state.load(std::memory_order_acquire) != crossfading)
        return length;
    return juce::jmax(length, engines[1 - active].getResponseLength());
}

void CabinetSlot::clearPlayingSums() noexcept
{
    engines[static_cast<size_t>(activeEngine)].clearSums();
}

void CabinetSlot::followSkippedSilence(const ConvolverInput& input) noexcept
{
    engines[static_cast<size_t>(activeEngine)].followSkippedSilence(input);
}

bool CabinetSlot::playingSumsAreZero() const noexcept
{
    return engines[static_cast<size_t>(activeEngine)].hasZeroSums();
}

void CabinetSlot::crossfade(const juce::dsp::AudioBlock<float>& wet, size_t length, size_t channels) noexcept
{
    const auto fadeSamples = juce::jmax(1, fadeLength);
    for (size_t i = 0; i < length; ++i)
    {
        const auto progress =
            juce::jlimit(0.0f, 1.0f, static_cast<float>(fadePosition) / static_cast<float>(fadeSamples));
        const auto theta = progress * quarterTurn;
        const auto in = std::sin(theta);
        const auto out = std::cos(theta);

        for (size_t c = 0; c < channels; ++c)
        {
            auto* outgoing = wet.getChannelPointer(c);
            const auto* incoming = fadeBuffer.getReadPointer(static_cast<int>(c));
            outgoing[i] = in * incoming[i] + out * outgoing[i];
        }

        if (fadePosition < fadeSamples)
            ++fadePosition;
    }
}
} // namespace amp_dsp
