#include "dsp/cabinet/DualIRLoader.h"
#include "dsp/SampleRateRule.h"

#include "dsp/cabinet/CabinetNames.h"
#include "dsp/cabinet/DecodedResponse.h"
#include "dsp/cabinet/ImpulseResponseLimits.h"
#include "dsp/cabinet/ImpulseResponsePreparation.h"

#include <chrono>
#include <cmath>

namespace amp_dsp
{
DualIRLoader::DualIRLoader() : juce::Thread("Corvane_IRLoaderWorker")
{
    // The shared stock names are made here rather than by a first stock request on the audio thread.
    stockCabinetName(0);
    startThread(juce::Thread::Priority::background);
}

// Every long step of the worker looks at threadShouldExit, so it ends within milliseconds. It is never
// killed: a killed thread would abort the host, or run on in freed memory.
DualIRLoader::~DualIRLoader()
{
    signalThreadShouldExit();
    notify();
    waitForThreadToExit(-1);
}

//==============================================================================
// Requests

void DualIRLoader::loadStock(Slot slot, int stockIndex)
{
    {
        const std::lock_guard<std::mutex> lock(requestLock);
        requestsFor(slot).requestStock(stockIndex, {});
    }
    notify();
}

void DualIRLoader::loadFile(Slot slot, const juce::File& file)
{
    if (!file.existsAsFile())
        return;

    {
        const std::lock_guard<std::mutex> lock(requestLock);
        auto& book = requestsFor(slot);
        book.requestFile(file, book.getStockIndex(), false);
    }
    notify();
}

void DualIRLoader::loadRestoredFile(Slot slot, const juce::File& file, int stockIndex)
{
    {
        const std::lock_guard<std::mutex> lock(requestLock);
        requestsFor(slot).requestFile(file, stockIndex, true);
    }
    notify();
}

void DualIRLoader::loadStockInPlaceOf(Slot slot, int stockIndex, const juce::String& missingPath)
{
    {
        const std::lock_guard<std::mutex> lock(requestLock);
        requestsFor(slot).requestStock(stockIndex, missingPath);
    }
    notify();
}

juce::String DualIRLoader::getFilePath(Slot slot) const
{
    const std::lock_guard<std::mutex> lock(requestLock);
    return requestsFor(slot).getFilePath();
}

juce::String DualIRLoader::getDisplayName(Slot slot) const
{
    const std::lock_guard<std::mutex> lock(requestLock);
    return requestsFor(slot).getDisplayName();
}

int DualIRLoader::getSourceSampleRate(Slot slot) const noexcept
{
    return slots[static_cast<size_t>(slot)].getSourceRate();
}

std::optional<DualIRLoader::Refusal> DualIRLoader::getRefusal(Slot slot) const
{
    const std::lock_guard<std::mutex> lock(requestLock);
    return requestsFor(slot).getRefusal();
}

bool DualIRLoader::waitUntilLoaded(int timeoutMilliseconds) const
{
    std::unique_lock<std::mutex> lock(requestLock);
    return loadFinished.wait_for(lock, std::chrono::milliseconds(juce::jmax(0, timeoutMilliseconds)),
                                 [this] { return requests[0].isSettled() && requests[1].isSettled(); });
}

int DualIRLoader::responseCapacityFor(double rate) noexcept
{
    // The decoder keeps maxSeconds of the source, and a conversion rounds its length up; a few samples
    // to spare cover both.
    constexpr int spare = 4;
    const auto samples = std::ceil(ImpulseResponseLimits::maxSeconds * rate) + spare;
    return static_cast<int>(
        juce::jlimit(1.0, static_cast<double>(ImpulseResponseLimits::maxSamples), samples));
}

juce::dsp::ProcessSpec DualIRLoader::getProcessSpec() const noexcept
{
    return {sampleRate.load(), static_cast<juce::uint32>(maxBlockSize.load()),
            static_cast<juce::uint32>(numChannels.load())};
}

//==============================================================================
// Preparation

void DualIRLoader::prepare(const juce::dsp::ProcessSpec& spec)
{
    const auto rate = usableSampleRate(spec.sampleRate);
    const auto block = static_cast<int>(juce::jmax(static_cast<juce::uint32>(smallestBlockSize),
                                                   juce::jmin(spec.maximumBlockSize, juce::uint32{1} << 30)));
    const auto channels = static_cast<int>(juce::jlimit(juce::uint32{1}, juce::uint32{2}, spec.numChannels));
    juce::dsp::ProcessSpec normalised{rate, static_cast<juce::uint32>(block),
                                      static_cast<juce::uint32>(channels)};

    {
        const std::lock_guard<std::mutex> requestsHeld(requestLock);
        const std::lock_guard<std::mutex> installation(installLock);

        const auto rateChanged = !prepared.load() || std::abs(sampleRate.load() - rate) > sameRateTolerance;
        // A rate within the tolerance is the same rate: the responses stay as they were converted, and
        // nothing is loaded again.
        if (rateChanged)
        {
            ++rateGeneration;
            sampleRate.store(rate);
        }
        normalised.sampleRate = sampleRate.load();

        maxBlockSize.store(block);
        numChannels.store(channels);

        if (dryBuffer.getNumChannels() != channels || dryBuffer.getNumSamples() != block)
            dryBuffer.setSize(channels, block);
        dryBuffer.clear();

        // Every response is cut the same way as the input it convolves, for calls of this size and the
        // longest response at this rate; the history starts from silence.
        const auto newLayout = ConvolverLayout::make(ConvolverLayout::headSizeFor(block),
                                                     responseCapacityFor(normalised.sampleRate));
        if (newLayout != layout || input.getNumChannels() != channels)
        {
            layout = newLayout;
            input.prepare(layout, channels);
        }
        input.reset();

        mixer.prepare(normalised.sampleRate, blendRampSeconds, phaseRampSeconds, bypassRampSeconds);

        const auto fadeLength =
            juce::jmax(minimumFadeLength, juce::roundToInt(normalised.sampleRate * crossfadeSeconds));
        for (size_t s = 0; s < slots.size(); ++s)
        {
            slots[s].prepare(normalised, layout, fadeLength);
            // The responses were prepared for the old rate: the current sources are loaded again and
            // switched in at once. A request still pending is prepared at the new rate anyway.
            if (rateChanged)
            {
                slots[s].switchNextInstantly();
                requests[s].requestCurrentAgain();
            }
        }

        prepared.store(true);
    }
    notify();
}

void DualIRLoader::reset()
{
    const std::lock_guard<std::mutex> installation(installLock);

    input.reset();
    for (auto& slot : slots)
        slot.reset();
    dryBuffer.clear();
}

//==============================================================================
// The worker

void DualIRLoader::run()
{
    while (!threadShouldExit())
    {
        // Requests made before the first prepare wait for it: the host rate is not known yet.
        if (!prepared.load())
        {
            wait(pollBeforePrepareMilliseconds);
            continue;
        }

        auto didSomething = false;
        for (size_t s = 0; s < slots.size(); ++s)
        {
            if (threadShouldExit())
                break;

            LoadRequest request;
            unsigned serial = 0;
            if (takeRequest(s, request, serial))
            {
                didSomething = true;
                load(s, request, serial);
            }
        }

        if (!didSomething)
            wait(pollIdleMilliseconds);
    }
}

bool DualIRLoader::takeRequest(size_t index, LoadRequest& taken, unsigned& serial)
{
    const std::lock_guard<std::mutex> lock(requestLock);
    return requests[index].take(taken, serial);
}

void DualIRLoader::load(size_t index, const LoadRequest& request, unsigned serial)
{
    auto& slot = slots[index];
    const auto& book = requests[index];
    // A load gives up as soon as the loader is destroyed or a newer request for the slot (a prepare at
    // another rate makes one too) has made it pointless.
    const StopCheck shouldStop = [this, &book, serial]
    { return threadShouldExit() || book.isSupersededSince(serial); };
    const auto slotPlaysNothing = [this, &slot]
    {
        const std::lock_guard<std::mutex> installation(installLock);
        return slot.heardResponse() == nullptr;
    };

    DecodedResponse decoded;
    if (decoded.decode(request, shouldStop, slotPlaysNothing))
    {
        const auto target = readLoadTarget();
        auto response =
            std::abs(decoded.sourceRate - target.sampleRate) < sameRateTolerance
                ? std::move(decoded.buffer)
                : resampleImpulseResponse(decoded.buffer, decoded.sourceRate, target.sampleRate, shouldStop);

        // A conversion that was stopped is empty; one that overflowed is not finite.
        if (isPlayableResponse(response) && waitForFreeEngine(slot, shouldStop))
        {
            decoded.source.sourceRate = juce::roundToInt(decoded.sourceRate);
            install(slot, response, std::move(decoded.source), target);
        }
    }
    finishLoad(index, request, serial, decoded.refusal);
}

DualIRLoader::LoadTarget DualIRLoader::readLoadTarget()
{
    const std::lock_guard<std::mutex> lock(requestLock);
    return {sampleRate.load(), rateGeneration};
}

// During a crossfade both engines play, so the worker waits for its end.
bool DualIRLoader::waitForFreeEngine(CabinetSlot& slot, const StopCheck& shouldStop)
{
    for (;;)
    {
        bool tookBack = false;
        if (slot.freeOtherEngine(tookBack))
        {
            const std::lock_guard<std::mutex> installation(installLock);
            slot.recordFreedEngine(tookBack);
            return true;
        }

        if (shouldStopNow(shouldStop))
            return false;

        juce::Thread::sleep(pollCrossfadeMilliseconds);
    }
}

void DualIRLoader::install(CabinetSlot& slot, const juce::AudioBuffer<float>& response,
                           InstalledResponse&& source, const LoadTarget& target)
{
    const std::lock_guard<std::mutex> installation(installLock);

    // A prepare at another rate came in since the target was read; it has queued the slot again.
    if (target.rateGeneration != rateGeneration)
        return;

    source.rateGeneration = target.rateGeneration;
    slot.install(response, layout, numChannels.load(), std::move(source));
}

void DualIRLoader::finishLoad(size_t index, const LoadRequest& request, unsigned serial,
                              IRDecodeResult refusal)
{
    {
        const std::lock_guard<std::mutex> lock(requestLock);
        auto& book = requests[index];
        if (book.finish(request, refusal))
        {
            const std::lock_guard<std::mutex> installation(installLock);
            if (const auto* heard = slots[index].heardResponse())
                book.followHeard(*heard, rateGeneration, serial);
        }
    }
    loadFinished.notify_all();
}

//==============================================================================
// The audio thread

void DualIRLoader::setBlend(float newBlend) noexcept
{
    mixer.setBlend(newBlend);
}

void DualIRLoader::setCabBypass(bool bypassed) noexcept
{
    mixer.setCabBypass(bypassed);
}

void DualIRLoader::setPhaseInvertB(bool inverted) noexcept
{
    mixer.setPhaseInvertB(inverted);
}

bool DualIRLoader::isSettled() const noexcept
{
    return slots[0].isIdle() && slots[1].isIdle() && mixer.isSettled();
}

int DualIRLoader::getLongestResponseLength() const noexcept
{
    return juce::jmax(slots[0].getPlayingLength(), slots[1].getPlayingLength());
}

void DualIRLoader::clearHistory() noexcept
{
    input.clearHistory();
    for (auto& slot : slots)
        slot.clearPlayingSums();
}

void DualIRLoader::skipSilence(std::int64_t numSamples) noexcept
{
    input.skipSilence(numSamples);
    for (auto& slot : slots)
        slot.followSkippedSilence(input);
}

bool DualIRLoader::historyIsSilent() const noexcept
{
    return input.isSilent() && slots[0].playingSumsAreZero() && slots[1].playingSumsAreZero();
}

void DualIRLoader::process(const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto channels = juce::jmin(static_cast<size_t>(dryBuffer.getNumChannels()), block.getNumChannels());
    const auto numSamples = block.getNumSamples();
    const auto chunkCapacity = static_cast<size_t>(juce::jmax(0, dryBuffer.getNumSamples()));
    if (channels == 0 || numSamples == 0 || chunkCapacity == 0)
        return;

    const auto processed = block.getSubsetChannelBlock(0, channels);
    for (size_t start = 0; start < numSamples;)
    {
        const auto length = juce::jmin(numSamples - start, chunkCapacity);
        processChunk(processed.getSubBlock(start, length));
        start += length;
    }
}

void DualIRLoader::processChunk(const juce::dsp::AudioBlock<float>& chunk) noexcept
{
    const auto channels = chunk.getNumChannels();
    const auto length = chunk.getNumSamples();

    // The engines convolve every channel the stage was prepared for: a channel the block lacks is
    // silence, so the input's history stays whole.
    auto dry = juce::dsp::AudioBlock<float>(dryBuffer).getSubBlock(0, length);
    dry.getSubsetChannelBlock(0, channels).copyFrom(chunk);
    if (dry.getNumChannels() > channels)
        dry.getSubsetChannelBlock(channels, dry.getNumChannels() - channels).clear();

    std::array<bool, 2> fading{}, audible{};
    for (size_t s = 0; s < slots.size(); ++s)
    {
        fading[s] = slots[s].pickUp();
        audible[s] = slots[s].hasResponse() && (fading[s] || !mixer.isSilent(s == 0));
    }

    const auto preparedChannels = static_cast<size_t>(dryBuffer.getNumChannels());
    for (size_t start = 0; start < length;)
    {
        const auto piece = juce::jmin(length - start, static_cast<size_t>(input.samplesToBoundary()));
        std::array<const float*, 2> in{};
        for (size_t c = 0; c < preparedChannels; ++c)
            in[c] = dryBuffer.getReadPointer(static_cast<int>(c), static_cast<int>(start));
        input.push(in.data(), static_cast<int>(piece));

        for (size_t s = 0; s < slots.size(); ++s)
            slots[s].convolve(input, preparedChannels, start, static_cast<int>(piece), audible[s], fading[s]);
        start += piece;
    }

    for (size_t s = 0; s < slots.size(); ++s)
        slots[s].finish(dryBuffer, fading[s], audible[s], length, channels);

    mixer.mix(chunk, slots[0].getWet(), slots[1].getWet(), dryBuffer);
}
} // namespace amp_dsp
