#include "dsp/cabinet/DualIRLoader.h"
#include "dsp/SampleRateRule.h"

#include "dsp/cabinet/ImpulseResponseLimits.h"
#include "dsp/cabinet/ImpulseResponsePreparation.h"
#include "dsp/cabinet/StockCabinet.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace amp_dsp
{
namespace
{
// Infinity and every NaN: all exponent bits set.
bool isNonFinite(float value) noexcept
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x7f800000u) == 0x7f800000u;
}

// The stock names as shared strings, so that a stock request made on the audio thread (host
// automation) copies a reference instead of allocating.
const juce::String& stockDisplayName(int stockIndex)
{
    static const std::array<juce::String, 3> names{juce::String(getStockCabinet(0).name),
                                                   juce::String(getStockCabinet(1).name),
                                                   juce::String(getStockCabinet(2).name)};
    return names[static_cast<size_t>(getStockCabinet(stockIndex).id)];
}

// The name shown for a stock cabinet that stands in for a restored project's file, missing or
// unreadable: the file's own name and what plays instead. The name is cut at the last separator of
// either system, so that a project saved on the other one (C:\Users\... here, /home/... on Windows)
// shows the file's name and not its whole path.
juce::String standInDisplayName(const juce::String& missingPath, int stockIndex)
{
    const auto fileName =
        missingPath.fromLastOccurrenceOf("/", false, false).fromLastOccurrenceOf("\\", false, false);
    const auto name =
        fileName.containsChar('.') ? fileName.upToLastOccurrenceOf(".", false, false) : fileName;
    return name + " missing, plays " + stockDisplayName(stockIndex);
}

// Equal-power crossfade from the outgoing (cos) to the incoming (sin) response.
constexpr float quarterTurn = juce::MathConstants<float>::halfPi;
} // namespace

DualIRLoader::DualIRLoader() : juce::Thread("Corvane_IRLoaderWorker")
{
    // The shared stock names are made here rather than by a first stock request on the audio thread.
    stockDisplayName(0);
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
        requestStock(slotFor(slot), stockIndex, {});
    }
    notify();
}

void DualIRLoader::loadFile(Slot slot, const juce::File& file)
{
    if (!file.existsAsFile())
        return;

    {
        const std::lock_guard<std::mutex> lock(requestLock);
        auto& s = slotFor(slot);
        requestFile(s, file, s.currentStockIndex, false);
    }
    notify();
}

void DualIRLoader::loadRestoredFile(Slot slot, const juce::File& file, int stockIndex)
{
    {
        const std::lock_guard<std::mutex> lock(requestLock);
        requestFile(slotFor(slot), file, stockIndex, true);
    }
    notify();
}

void DualIRLoader::loadStockInPlaceOf(Slot slot, int stockIndex, const juce::String& missingPath)
{
    {
        const std::lock_guard<std::mutex> lock(requestLock);
        requestStock(slotFor(slot), stockIndex, missingPath);
    }
    notify();
}

void DualIRLoader::requestStock(IRSlot& s, int stockIndex, const juce::String& standInPath)
{
    LoadRequest request;
    request.stockIndex = stockIndex;
    request.path = standInPath;
    queue(s, request);
    s.displayName =
        standInPath.isEmpty() ? stockDisplayName(stockIndex) : standInDisplayName(standInPath, stockIndex);
    s.refusal.reason = IRDecodeResult::decoded;
}

void DualIRLoader::requestFile(IRSlot& s, const juce::File& file, int stockIndex, bool fallsBackToStock)
{
    LoadRequest request;
    request.isFile = true;
    request.stockIndex = stockIndex;
    request.path = file.getFullPathName();
    request.fallsBackToStock = fallsBackToStock;
    queue(s, request);
    s.displayName = file.getFileNameWithoutExtension();
    s.refusal.reason = IRDecodeResult::decoded;
}

// The request replaces any still pending, and becomes the slot's current source.
void DualIRLoader::queue(IRSlot& s, const LoadRequest& request)
{
    s.request = request;
    s.request.pending = true;
    s.currentIsFile = request.isFile;
    s.currentStockIndex = request.stockIndex;
    s.currentPath = request.path;
    s.currentFallsBackToStock = request.fallsBackToStock;
    s.requestSerial.fetch_add(1);
}

juce::String DualIRLoader::getFilePath(Slot slot) const
{
    const std::lock_guard<std::mutex> lock(requestLock);
    return slotFor(slot).currentPath;
}

juce::String DualIRLoader::getDisplayName(Slot slot) const
{
    const std::lock_guard<std::mutex> lock(requestLock);
    return slotFor(slot).displayName;
}

int DualIRLoader::getSourceSampleRate(Slot slot) const noexcept
{
    return slotFor(slot).sourceRate.load();
}

std::optional<DualIRLoader::Refusal> DualIRLoader::getRefusal(Slot slot) const
{
    const std::lock_guard<std::mutex> lock(requestLock);
    const auto& refusal = slotFor(slot).refusal;
    if (refusal.reason == IRDecodeResult::decoded)
        return std::nullopt;
    return refusal;
}

bool DualIRLoader::isSettled(const IRSlot& slot) noexcept
{
    return !slot.request.pending && !slot.loading;
}

bool DualIRLoader::waitUntilLoaded(int timeoutMilliseconds) const
{
    std::unique_lock<std::mutex> lock(requestLock);
    return loadFinished.wait_for(lock, std::chrono::milliseconds(juce::jmax(0, timeoutMilliseconds)),
                                 [this] { return isSettled(slots[0]) && isSettled(slots[1]); });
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
        const std::lock_guard<std::mutex> requests(requestLock);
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

        blend.reset(normalised.sampleRate, blendRampSeconds);
        wetLevel.reset(normalised.sampleRate, bypassRampSeconds);
        phaseB.reset(normalised.sampleRate, phaseRampSeconds);

        for (auto& slot : slots)
            prepareSlot(slot, normalised, rateChanged);

        prepared.store(true);
    }
    notify();
}

void DualIRLoader::prepareSlot(IRSlot& slot, const juce::dsp::ProcessSpec& spec, bool rateChanged)
{
    const auto channels = static_cast<int>(spec.numChannels);
    const auto block = static_cast<int>(spec.maximumBlockSize);
    for (auto* buffer : {&slot.wetBuffer, &slot.fadeBuffer})
    {
        if (buffer->getNumChannels() != channels || buffer->getNumSamples() != block)
            buffer->setSize(channels, block);
        buffer->clear();
    }

    slot.fadeLength = juce::jmax(minimumFadeLength, juce::roundToInt(spec.sampleRate * crossfadeSeconds));
    slot.fadePosition = 0;

    // An engine keeps its response; one cut for another layout is cut again (a change of rate reloads
    // the slot besides, below).
    for (auto& engine : slot.engines)
    {
        engine.prepare(layout, channels);
        engine.reset();
    }

    if (!rateChanged)
        return;

    // The responses were prepared for the old rate: load the current sources again and switch them in
    // at once. A request still pending is prepared at the new rate anyway. A response that was waiting
    // or fading in is dropped: the active engine goes on playing what it played.
    slot.instantSwitch.store(true);
    if (slot.state.exchange(idle, std::memory_order_acq_rel) != idle)
    {
        slot.waiting.reset();
        publishSourceRate(slot);
    }
    if (!slot.request.pending)
    {
        LoadRequest current;
        current.isFile = slot.currentIsFile;
        current.stockIndex = slot.currentStockIndex;
        current.path = slot.currentPath;
        current.fallsBackToStock = slot.currentFallsBackToStock;
        queue(slot, current);
    }
}

void DualIRLoader::reset()
{
    const std::lock_guard<std::mutex> installation(installLock);

    input.reset();
    for (auto& slot : slots)
    {
        for (auto& engine : slot.engines)
            engine.reset();
        slot.wetBuffer.clear();
        slot.fadeBuffer.clear();
    }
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
        for (auto& slot : slots)
        {
            if (threadShouldExit())
                break;

            LoadRequest request;
            unsigned serial = 0;
            if (takeRequest(slot, request, serial))
            {
                didSomething = true;
                load(slot, request, serial);
            }
        }

        if (!didSomething)
            wait(pollIdleMilliseconds);
    }
}

bool DualIRLoader::takeRequest(IRSlot& slot, LoadRequest& taken, unsigned& serial)
{
    const std::lock_guard<std::mutex> lock(requestLock);
    if (!slot.request.pending)
        return false;

    taken = slot.request;
    serial = slot.requestSerial.load();
    slot.request.pending = false;
    slot.loading = true;
    return true;
}

void DualIRLoader::load(IRSlot& slot, const LoadRequest& request, unsigned serial)
{
    // A load gives up as soon as the loader is destroyed or a newer request for the slot (a prepare at
    // another rate makes one too) has made it pointless.
    const StopCheck shouldStop = [this, &slot, serial]
    { return threadShouldExit() || slot.requestSerial.load() != serial; };

    DecodedResponse decoded;
    if (decode(slot, request, decoded, shouldStop))
    {
        const auto target = readLoadTarget();
        auto response =
            std::abs(decoded.sourceRate - target.sampleRate) < sameRateTolerance
                ? std::move(decoded.buffer)
                : resampleImpulseResponse(decoded.buffer, decoded.sourceRate, target.sampleRate, shouldStop);

        // A conversion that was stopped is empty; one that overflowed is not finite.
        if (isPlayableResponse(response) && waitForFreeEngine(slot, shouldStop))
            install(slot, std::move(response), std::move(decoded), target);
    }
    finishLoad(slot, request, serial, decoded.refusal);
}

// A file that cannot be decoded leaves the slot as it was, with two exceptions, which play the stock
// choice instead: a restored project's file, and any file when the slot has nothing to play at all.
bool DualIRLoader::decode(IRSlot& slot, const LoadRequest& request, DecodedResponse& decoded,
                          const StopCheck& shouldStop)
{
    auto& source = decoded.source;
    const auto result =
        decodeImpulseResponse(request, decoded.buffer, decoded.sourceRate, source.name, shouldStop);
    if (result == IRDecodeResult::decoded)
    {
        source.isFile = request.isFile;
        source.stockIndex = request.stockIndex;
        source.path = request.path;
        // A stock cabinet standing in for a restored project's file that was not there, or was a folder.
        if (!request.isFile && request.path.isNotEmpty())
        {
            source.name = standInDisplayName(request.path, request.stockIndex);
            decoded.refusal =
                juce::File::isAbsolutePath(request.path) && juce::File(request.path).isDirectory()
                    ? IRDecodeResult::notRegularFile
                    : IRDecodeResult::missing;
        }
        return true;
    }

    if (!request.isFile || result == IRDecodeResult::stopped || shouldStopNow(shouldStop))
        return false;
    decoded.refusal = result;

    bool playsNothing = false;
    {
        const std::lock_guard<std::mutex> installation(installLock);
        playsNothing = heardResponse(slot) == nullptr;
    }
    if (!request.fallsBackToStock && !playsNothing)
        return false;

    LoadRequest stock;
    stock.stockIndex = request.stockIndex;
    if (decodeImpulseResponse(stock, decoded.buffer, decoded.sourceRate, source.name, shouldStop) !=
        IRDecodeResult::decoded)
        return false;

    source.isFile = false;
    source.stockIndex = request.stockIndex;
    source.path = request.fallsBackToStock ? request.path : juce::String();
    if (request.fallsBackToStock)
        source.name = standInDisplayName(request.path, request.stockIndex);
    return true;
}

DualIRLoader::LoadTarget DualIRLoader::readLoadTarget()
{
    const std::lock_guard<std::mutex> lock(requestLock);
    return {sampleRate.load(), rateGeneration};
}

// The free engine is the one the audio thread does not play. A response still waiting in it unheard is
// taken back; during a crossfade both engines play, so the worker waits for its end.
bool DualIRLoader::waitForFreeEngine(IRSlot& slot, const StopCheck& shouldStop)
{
    for (;;)
    {
        auto seen = static_cast<int>(ready);
        const auto tookBack = slot.state.compare_exchange_strong(seen, idle, std::memory_order_acq_rel,
                                                                 std::memory_order_acquire);
        if (tookBack || seen == idle)
        {
            const std::lock_guard<std::mutex> installation(installLock);
            // Idle after ready without a take-back: the audio thread has switched to the waiting
            // response. (A prepare that drops it clears the record itself.)
            if (!tookBack && slot.waiting.has_value())
                slot.playing = std::move(slot.waiting);
            slot.waiting.reset();
            publishSourceRate(slot);
            return true;
        }

        if (shouldStopNow(shouldStop))
            return false;

        juce::Thread::sleep(pollCrossfadeMilliseconds);
    }
}

void DualIRLoader::install(IRSlot& slot, juce::AudioBuffer<float>&& response, DecodedResponse&& decoded,
                           const LoadTarget& target)
{
    const std::lock_guard<std::mutex> installation(installLock);

    // A prepare at another rate came in since the target was read; it has queued the slot again.
    if (target.rateGeneration != rateGeneration)
        return;

    // The response is cut into partitions here, on the worker; when the audio thread takes the engine,
    // it convolves the input's history at once, as if it had always been loaded.
    auto& engine = slot.engines[static_cast<size_t>(1 - slot.activeEngine)];
    engine.load(response, layout, numChannels.load());

    decoded.source.sourceRate = juce::roundToInt(decoded.sourceRate);
    decoded.source.rateGeneration = target.rateGeneration;
    slot.waiting = std::move(decoded.source);
    publishSourceRate(slot);
    slot.state.store(ready, std::memory_order_release);
}

const DualIRLoader::InstalledResponse* DualIRLoader::heardResponse(const IRSlot& slot) noexcept
{
    if (slot.waiting.has_value())
        return &*slot.waiting;
    return slot.playing.has_value() ? &*slot.playing : nullptr;
}

void DualIRLoader::publishSourceRate(IRSlot& slot) noexcept
{
    if (const auto* heard = heardResponse(slot))
        slot.sourceRate.store(heard->sourceRate);
}

// The name and path follow the request until the load ends; then, unless a newer request came in, they
// are those of what the slot plays: the new response, or after a failure the previous one.
void DualIRLoader::finishLoad(IRSlot& slot, const LoadRequest& request, unsigned serial,
                              IRDecodeResult refusal)
{
    {
        const std::lock_guard<std::mutex> lock(requestLock);
        slot.loading = false;
        if (!slot.request.pending)
        {
            // A newer request would have cleared it; the file's own refusal outlives reloads of it.
            if (refusal != IRDecodeResult::decoded)
                slot.refusal = {refusal, request.path};

            const std::lock_guard<std::mutex> installation(installLock);
            if (const auto* heard = heardResponse(slot))
            {
                slot.displayName = heard->name;
                slot.currentIsFile = heard->isFile;
                slot.currentStockIndex = heard->stockIndex;
                slot.currentPath = heard->path;
                slot.currentFallsBackToStock = false;
                reloadIfConvertedForAnotherRate(slot, *heard, serial);
            }
        }
    }
    loadFinished.notify_all();
}

// A prepare at a new rate queues each slot's newest request, or its current source when none is
// pending. When that request fails (a file that cannot be decoded, asked for just before the change),
// the slot is left with the response converted for the old rate, which its engine, prepared for the
// new one, would convert a second time. So the source of what the slot plays is loaded once more,
// after any failed load but the failure of that reload itself, which leaves nothing better to load; a
// file of it that can no longer be read gives way to the slot's stock choice, keeping its path, as a
// restored project's missing file does.
void DualIRLoader::reloadIfConvertedForAnotherRate(IRSlot& slot, const InstalledResponse& heard,
                                                   unsigned finishedSerial)
{
    if (heard.rateGeneration == rateGeneration || finishedSerial == slot.reloadSerial)
        return;

    LoadRequest again;
    again.isFile = heard.isFile;
    again.stockIndex = heard.stockIndex;
    again.path = heard.path;
    again.fallsBackToStock = heard.isFile;
    queue(slot, again);
    slot.reloadSerial = slot.requestSerial.load();
}

//==============================================================================
// The audio thread

void DualIRLoader::setBlend(float newBlend) noexcept
{
    blend.setTargetValue(std::isfinite(newBlend) ? juce::jlimit(0.0f, 1.0f, newBlend) : 0.0f);
}

void DualIRLoader::setCabBypass(bool bypassed) noexcept
{
    wetLevel.setTargetValue(bypassed ? 0.0f : 1.0f);
}

void DualIRLoader::setPhaseInvertB(bool inverted) noexcept
{
    phaseB.setTargetValue(inverted ? -1.0f : 1.0f);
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
        auto& slot = slots[s];
        fading[s] = pickUp(slot);
        audible[s] = slot.hasIR && (fading[s] || !isSilent(static_cast<Slot>(s)));
    }

    const auto prepared = static_cast<size_t>(dryBuffer.getNumChannels());
    for (size_t start = 0; start < length;)
    {
        const auto piece = juce::jmin(length - start, static_cast<size_t>(input.samplesToBoundary()));
        std::array<const float*, 2> in{};
        for (size_t c = 0; c < prepared; ++c)
            in[c] = dryBuffer.getReadPointer(static_cast<int>(c), static_cast<int>(start));
        input.push(in.data(), static_cast<int>(piece));

        for (size_t s = 0; s < slots.size(); ++s)
        {
            auto& slot = slots[s];
            std::array<float*, 2> wet{}, incoming{};
            for (size_t c = 0; c < prepared; ++c)
            {
                wet[c] = slot.wetBuffer.getWritePointer(static_cast<int>(c), static_cast<int>(start));
                incoming[c] = slot.fadeBuffer.getWritePointer(static_cast<int>(c), static_cast<int>(start));
            }
            const auto active = static_cast<size_t>(slot.activeEngine);
            if (audible[s])
                slot.engines[active].process(input, wet.data(), static_cast<int>(piece));
            if (fading[s])
                slot.engines[1 - active].process(input, incoming.data(), static_cast<int>(piece));
        }
        start += piece;
    }

    for (size_t s = 0; s < slots.size(); ++s)
        finishSlot(slots[s], fading[s], audible[s], length, channels);

    mix(chunk);
}

// A slot whose share of the mix is exactly 0 for the whole chunk is not convolved: its engines start
// again from the shared history whenever it is heard, so skipping changes no output sample.
bool DualIRLoader::isSilent(Slot slot) const noexcept
{
    const auto settled = [](const juce::SmoothedValue<float>& value, float at)
    { return !value.isSmoothing() && value.getCurrentValue() == at; };

    if (settled(wetLevel, 0.0f))
        return true;
    return slot == Slot::A ? settled(blend, 1.0f) : settled(blend, 0.0f);
}

// Takes a response the worker has made ready. Exactly one of this claim and the worker's take-back
// succeeds; returns true when the slot is crossfading afterwards.
bool DualIRLoader::pickUp(IRSlot& slot) noexcept
{
    auto seen = slot.state.load(std::memory_order_acquire);
    if (seen == ready)
    {
        if (!slot.state.compare_exchange_strong(seen, crossfading, std::memory_order_acq_rel,
                                                std::memory_order_acquire))
            return false; // the worker took it back for a newer one

        // The first response, and the first after a change of rate, replaces the dry signal at once.
        if (slot.instantSwitch.exchange(false) || !slot.hasIR)
        {
            slot.activeEngine = 1 - slot.activeEngine;
            slot.hasIR = true;
            slot.state.store(idle, std::memory_order_release);
            return false;
        }

        slot.fadePosition = 0;
        return true;
    }

    return seen == crossfading;
}

// The slot's output for the mix: the dry signal before it has a response, silence when it was not
// convolved, and the crossfade's progress.
void DualIRLoader::finishSlot(IRSlot& slot, bool fading, bool audible, size_t length,
                              size_t channels) noexcept
{
    auto wet = juce::dsp::AudioBlock<float>(slot.wetBuffer)
                   .getSubsetChannelBlock(0, channels)
                   .getSubBlock(0, length);
    if (!slot.hasIR)
    {
        wet.copyFrom(juce::dsp::AudioBlock<float>(dryBuffer)
                         .getSubsetChannelBlock(0, channels)
                         .getSubBlock(0, length));
        return;
    }
    if (!audible)
    {
        wet.clear();
        return;
    }
    if (!fading)
        return;

    crossfade(slot, wet, length, channels);
    if (slot.fadePosition >= juce::jmax(1, slot.fadeLength))
    {
        slot.activeEngine = 1 - slot.activeEngine;
        slot.state.store(idle, std::memory_order_release);
    }
}

void DualIRLoader::crossfade(IRSlot& slot, const juce::dsp::AudioBlock<float>& wet, size_t length,
                             size_t channels) noexcept
{
    const auto fadeSamples = juce::jmax(1, slot.fadeLength);
    for (size_t i = 0; i < length; ++i)
    {
        const auto progress =
            juce::jlimit(0.0f, 1.0f, static_cast<float>(slot.fadePosition) / static_cast<float>(fadeSamples));
        const auto theta = progress * quarterTurn;
        const auto in = std::sin(theta);
        const auto out = std::cos(theta);

        for (size_t c = 0; c < channels; ++c)
        {
            auto* outgoing = wet.getChannelPointer(c);
            const auto* incoming = slot.fadeBuffer.getReadPointer(static_cast<int>(c));
            outgoing[i] = in * incoming[i] + out * outgoing[i];
        }

        if (slot.fadePosition < fadeSamples)
            ++slot.fadePosition;
    }
}

void DualIRLoader::mix(const juce::dsp::AudioBlock<float>& chunk) noexcept
{
    const auto channels = chunk.getNumChannels();
    const auto length = chunk.getNumSamples();
    const auto& a = slotFor(Slot::A).wetBuffer;
    const auto& b = slotFor(Slot::B).wetBuffer;

    for (size_t i = 0; i < length; ++i)
    {
        const auto e = blend.getNextValue();
        const auto g = phaseB.getNextValue();
        const auto l = wetLevel.getNextValue();
        const auto n = static_cast<int>(i);

        for (size_t c = 0; c < channels; ++c)
        {
            const auto ch = static_cast<int>(c);
            const auto y = ((g * e) * b.getSample(ch, n) + (1.0f - e) * a.getSample(ch, n)) * l +
                           (1.0f - l) * dryBuffer.getSample(ch, n);
            chunk.setSample(ch, n, isNonFinite(y) ? 0.0f : y);
        }
    }
}
} // namespace amp_dsp
