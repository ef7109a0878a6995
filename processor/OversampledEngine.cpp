/*
 * Runs the amplifier engine at a multiple of the host rate, using oversamplers that prepare()
 * builds for each factor and filter mode. The requested indices are kept apart from the active
 * ones: process() compares the two at the start of a block, and on a difference it selects the
 * other variant, prepares the engine again and starts a fade-in. Each piece of a block is then
 * upsampled, played through the engine, downsampled and faded. Latency queries read the same
 * variants, so they return 0 until prepare() has run.
 */
#include "processor/OversampledEngine.h"

#include <cmath>

namespace amp_ui
{
namespace
{
// Relaxed access gives each index whole, but sets no order between factor and mode.
constexpr auto relaxed = std::memory_order_relaxed;

juce::dsp::Oversampling<float>::FilterType filterFor(int mode)
{
    return mode == 0 ? juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR
                     : juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple;
}
} // namespace

OversampledEngine::OversampledEngine(amp_dsp::AmpEngine* engineToRun) : engine(engineToRun) {}

// Must agree with the stage count prepare() gives each variant: index 2 means three doublings,
// hence 8.
int OversampledEngine::rateFactorFor(int factorIndex) noexcept
{
    if (factorIndex == 0)
        return 2;
    if (factorIndex == 2)
        return 8;
    return 4;
}

int OversampledEngine::variantIndex(int factorIndex, int mode) noexcept
{
    // Slots run mode by mode: 0 to 2 hold the IIR variants and 3 to 5 the FIR ones, so factor
    // index 2 in mode 1 gives 1 * 3 + 2 = 5. Clamping both indices keeps the result inside the
    // array.
    return juce::jlimit(0, numModes - 1, mode) * numFactors + juce::jlimit(0, numFactors - 1, factorIndex);
}

void OversampledEngine::prepare(const juce::dsp::ProcessSpec& spec)
{
    baseSpec = spec;
    const auto channels = (size_t)juce::jmax<juce::uint32>(spec.numChannels, 1);

    for (int mode = 0; mode < numModes; ++mode)
    {
        for (int factorIndex = 0; factorIndex < numFactors; ++factorIndex)
        {
            auto& variant = variants[(size_t)variantIndex(factorIndex, mode)];
            // The second argument counts doublings, not the factor itself. The last one leaves
            // integer latency off, so a variant may report a fractional latency, which the getters
            // round.
            variant = std::make_unique<juce::dsp::Oversampling<float>>(channels, (size_t)factorIndex + 1,
                                                                       filterFor(mode), true, false);
            variant->initProcessing(spec.maximumBlockSize);
            variant->reset();
        }
    }

    // The active indices must be set before prepareEngine(), which takes its rate factor from
    // them.
    activeFactor.store(requestedFactor.load(relaxed), relaxed);
    activeMode.store(requestedMode.load(relaxed), relaxed);
    prepareEngine();
    fadeCountdown = 0;
}

void OversampledEngine::reset()
{
    for (auto& variant : variants)
        if (variant != nullptr)
            variant->reset();

    if (engine != nullptr)
        engine->reset();

    fadeCountdown = 0;
}

void OversampledEngine::setRequested(int factorIndex, int mode) noexcept
{
    requestedFactor.store(factorIndex, relaxed);
    requestedMode.store(mode, relaxed);
}

void OversampledEngine::prepareEngine()
{
    if (engine == nullptr)
        return;

    const auto factor = rateFactorFor(activeFactor.load(relaxed));
    // Block size grows with the rate: 48 kHz and 512 samples at 4x become 192 kHz and 2048
    // samples.
    engine->prepare({baseSpec.sampleRate * factor, baseSpec.maximumBlockSize * (juce::uint32)factor,
                     baseSpec.numChannels});
}

juce::dsp::Oversampling<float>* OversampledEngine::getActiveVariant() const noexcept
{
    return variants[(size_t)variantIndex(activeFactor.load(relaxed), activeMode.load(relaxed))].get();
}

int OversampledEngine::getLatencySamples() const noexcept
{
    const auto* variant = getActiveVariant();
    return variant != nullptr ? (int)std::lround(variant->getLatencyInSamples()) : 0;
}

int OversampledEngine::getLatencySamplesFor(int factorIndex, int mode) const noexcept
{
    const auto* variant = variants[(size_t)variantIndex(factorIndex, mode)].get();
    return variant != nullptr ? (int)std::lround(variant->getLatencyInSamples()) : 0;
}

int OversampledEngine::getLargestLatencySamples() const noexcept
{
    int largest = 0;
    for (int mode = 0; mode < numModes; ++mode)
        for (int factorIndex = 0; factorIndex < numFactors; ++factorIndex)
            largest = juce::jmax(largest, getLatencySamplesFor(factorIndex, mode));
    return largest;
}

bool OversampledEngine::isSettled() const noexcept
{
    return engine != nullptr && getActiveVariant() != nullptr && fadeCountdown == 0 &&
           requestedFactor.load(relaxed) == activeFactor.load(relaxed) &&
           requestedMode.load(relaxed) == activeMode.load(relaxed);
}

void OversampledEngine::switchIfRequested() noexcept
{
    const auto factor = requestedFactor.load(relaxed);
    const auto mode = requestedMode.load(relaxed);
    if (factor == activeFactor.load(relaxed) && mode == activeMode.load(relaxed))
        return;

    // Stored first, because getActiveVariant() and prepareEngine() below both read the active
    // indices.
    activeFactor.store(factor, relaxed);
    activeMode.store(mode, relaxed);

    // The variant may still hold filter state from the last time it was active, which would
    // otherwise leak into the new signal.
    if (auto* variant = getActiveVariant())
        variant->reset();

    // The engine starts the new rate from cleared state; the fade hides the restart.
    prepareEngine();
    // At 48 kHz this is 384 samples; the minimum takes over below 4 kHz.
    fadeLength = juce::jmax(minimumFadeLength, (int)(baseSpec.sampleRate * fadeSeconds));
    fadeCountdown = fadeLength;
}

void OversampledEngine::process(juce::dsp::AudioBlock<float>& block) noexcept
{
    if (engine == nullptr)
        return;

    // Checked once per block and not per piece, so a block that is split runs through a single
    // variant.
    switchIfRequested();

    auto* variant = getActiveVariant();
    if (variant == nullptr)
        return;

    // Some hosts send a block longer than they announced; the variants' buffers hold only the
    // announced size, so such a block runs in consecutive pieces, exactly as shorter blocks would.
    const auto pieceLength = (size_t)juce::jmax<juce::uint32>(baseSpec.maximumBlockSize, 1);
    // With 512 prepared, a block of 1200 runs as 512, 512 and 176. The minimum piece length of 1
    // keeps the loop advancing if the prepared size is 0.
    for (size_t start = 0; start < block.getNumSamples(); start += pieceLength)
    {
        auto piece = block.getSubBlock(start, juce::jmin(pieceLength, block.getNumSamples() - start));
        processPiece(*variant, piece);
    }
}

void OversampledEngine::processPiece(juce::dsp::Oversampling<float>& variant,
                                     juce::dsp::AudioBlock<float>& piece) noexcept
{
    // The returned block refers to the variant's own buffer. The engine works on it in place, and
    // processSamplesDown() then reads that buffer and writes the result back into the piece, so
    // these three calls must keep their order.
    auto oversampled = variant.processSamplesUp(piece);
    engine->process(oversampled);
    variant.processSamplesDown(piece);
    applyFadeIn(piece);
}

void OversampledEngine::applyFadeIn(juce::dsp::AudioBlock<float>& piece) noexcept
{
    const auto numChannels = piece.getNumChannels();
    // The countdown is a member, so a fade longer than one piece carries on in the next piece or
    // block.
    for (size_t n = 0; n < piece.getNumSamples() && fadeCountdown > 0; ++n, --fadeCountdown)
    {
        // Rises linearly from 0: with a length of 384 the first sample is silenced, and the last
        // one gets 1 - 1/384, about 0.997.
        const auto gain = 1.0f - (float)fadeCountdown / (float)fadeLength;
        for (size_t c = 0; c < numChannels; ++c)
            piece.getChannelPointer(c)[n] *= gain;
    }
}
} // namespace amp_ui
