#pragma once

#include "dsp/SampleRateRule.h"
#include "dsp/cabinet/CabinetMixer.h"
#include "dsp/cabinet/CabinetSlot.h"
#include "dsp/cabinet/ConvolverInput.h"
#include "dsp/cabinet/ConvolverLayout.h"
#include "dsp/cabinet/IRDecodeResult.h"
#include "dsp/cabinet/IRLoadRequest.h"
#include "dsp/cabinet/InstalledResponse.h"
#include "dsp/cabinet/SlotRequestBook.h"
#include "dsp/cabinet/StopCheck.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace amp_dsp
{
// The cabinet stage: two impulse-response slots, A and B, each convolved with zero latency, blended,
// with slot B's polarity switchable and the whole stage bypassable.
//
// New responses are requested from any thread, decoded and prepared on this object's worker thread, and
// built into the slot's convolution engine that is not playing. One atomic word per slot hands that
// engine to the audio thread (idle -> ready by the worker, ready -> crossfading -> idle by the audio
// thread, ready -> idle by the worker when a newer response replaces one nobody has heard), so the audio
// thread never locks, allocates or waits in here.
//
// The loader holds the locks and runs the worker; each slot's requests and names are its
// SlotRequestBook, its engines and hand-over its CabinetSlot, a request's decoding a DecodedResponse,
// and the blend, polarity and bypass the CabinetMixer.
class DualIRLoader : public juce::Thread
{
public:
    enum class Slot
    {
        A = 0,
        B = 1
    };

    // Per-slot hand-over word.
    using HandOverState = CabinetSlot::HandOverState;

    using LoadRequest = IRLoadRequest;

    // Why the file last requested for a slot cannot be used, and that file.
    using Refusal = SlotRequestBook::Refusal;

    DualIRLoader();
    ~DualIRLoader() override;

    // The worker loop.
    void run() override;

    // Host prepare call; never concurrent with process. A change of rate (by more than half a hertz)
    // reloads both slots at the new rate and switches them in without a crossfade; a rate within that
    // counts as the same rate and is not taken over.
    void prepare(const juce::dsp::ProcessSpec& spec);
    // Audio thread: the cabinet stage in place, in chunks of at most the prepared block size.
    void process(const juce::dsp::AudioBlock<float>& block) noexcept;
    // Host release call: clears the engines' histories and the buffers, keeps every response.
    void reset();

    // Any thread. Only the newest request of a slot is ever loaded.
    void loadStock(Slot slot, int stockIndex);
    // Message thread. A path that is not an existing file is ignored.
    void loadFile(Slot slot, const juce::File& file);
    // Message thread, for a restored project's file: plays it, or, when it cannot be decoded, stock
    // cabinet stockIndex in its place while keeping its path for the next save, shown as missing.
    void loadRestoredFile(Slot slot, const juce::File& file, int stockIndex);
    // Message thread, for a restored project whose file is missing (an unmounted drive, say, or a path of
    // another system): plays stock cabinet stockIndex and shows the file as missing ("Cab missing, plays
    // 4x12 Closed Heavy"), but keeps missingPath as the slot's file path, so that saving the project
    // again does not lose the user's file. The next request of the slot replaces both.
    void loadStockInPlaceOf(Slot slot, int stockIndex, const juce::String& missingPath);

    // The path a saved state stores for the slot, and the name shown for it. While a request loads they
    // name the request; once it has loaded (or failed) they name the response the slot plays: its user
    // file, or the missing or unreadable restored file its stock cabinet stands in for. The path is
    // empty for a stock cabinet.
    juce::String getFilePath(Slot slot) const;
    juce::String getDisplayName(Slot slot) const;
    // Rate of the source of the response the slot plays or is about to switch to, in Hz; 48000 before
    // the first.
    int getSourceSampleRate(Slot slot) const noexcept;
    // Message thread: the slot's standing refusal, if any.
    std::optional<Refusal> getRefusal(Slot slot) const;

    // Audio thread, once per block before process.
    void setBlend(float newBlend) noexcept;
    void setCabBypass(bool bypassed) noexcept;
    void setPhaseInvertB(bool inverted) noexcept;

    // Audio thread, for the processor's rest. Whether no response waits to switch in, no crossfade runs
    // and the mix's ramps have arrived.
    bool isSettled() const noexcept;
    // The longest response the slots play, in samples.
    int getLongestResponseLength() const noexcept;
    // While settled: forgets the signal convolved so far, as if it had been silence, so that the stage
    // can stop and later go on where it stopped; the responses' schedules stay, so the first chunk after
    // costs what any does. Allocates nothing, locks nothing.
    void clearHistory() noexcept;
    // After clearHistory, before the next process: goes on as if numSamples of silence had been
    // convolved, with nothing to compute for them, so that the partitions' boundaries fall where they
    // would have.
    void skipSilence(std::int64_t numSamples) noexcept;
    // Whether the history and the played engines' sums are exactly zero; for the tests.
    bool historyIsSilent() const noexcept;

    // Message thread, for offline rendering and tests: waits until neither slot has a request pending
    // or being loaded, so each has switched in or made ready its newest response. False on time-out.
    bool waitUntilLoaded(int timeoutMilliseconds) const;

    // Rate, block size and channel count of the last prepare.
    juce::dsp::ProcessSpec getProcessSpec() const noexcept;

    // Samples of response the cabinet stage plays at most, at a host rate.
    static int responseCapacityFor(double sampleRate) noexcept;

    static constexpr double crossfadeSeconds = 0.02;
    static constexpr double blendRampSeconds = 0.02;
    static constexpr double bypassRampSeconds = 0.02;
    static constexpr double phaseRampSeconds = 0.015;
    static constexpr int minimumFadeLength = 64;

private:
    static constexpr double defaultSampleRate = fallbackSampleRate;
    static constexpr int defaultBlockSize = 512;
    static constexpr int smallestBlockSize = 64;
    static constexpr double sameRateTolerance = 0.5;
    static constexpr int pollBeforePrepareMilliseconds = 25;
    static constexpr int pollIdleMilliseconds = 50;
    static constexpr int pollCrossfadeMilliseconds = 2;

    // The host rate a load prepares for, and the prepare that set it.
    struct LoadTarget
    {
        double sampleRate = defaultSampleRate;
        int rateGeneration = 0;
    };

    SlotRequestBook& requestsFor(Slot slot) noexcept { return requests[static_cast<size_t>(slot)]; }
    const SlotRequestBook& requestsFor(Slot slot) const noexcept
    {
        return requests[static_cast<size_t>(slot)];
    }

    // The worker's steps for the slot of that index: loads the request taken with the given serial.
    bool takeRequest(size_t index, LoadRequest& taken, unsigned& serial);
    void load(size_t index, const LoadRequest& request, unsigned serial);
    LoadTarget readLoadTarget();
    bool waitForFreeEngine(CabinetSlot& slot, const StopCheck& shouldStop);
    void install(CabinetSlot& slot, const juce::AudioBuffer<float>& response, InstalledResponse&& source,
                 const LoadTarget& target);
    void finishLoad(size_t index, const LoadRequest& request, unsigned serial, IRDecodeResult refusal);

    void processChunk(const juce::dsp::AudioBlock<float>& chunk) noexcept;

    // Indexed by Slot: what the slots play, on the audio thread and in the worker's installations, and
    // what was asked of them, guarded by requestLock.
    std::array<CabinetSlot, 2> slots;
    std::array<SlotRequestBook, 2> requests;
    mutable std::mutex requestLock;
    std::atomic<double> sampleRate{defaultSampleRate};
    std::atomic<int> maxBlockSize{defaultBlockSize};
    std::atomic<int> numChannels{2};
    std::atomic<bool> prepared{false};
    juce::AudioBuffer<float> dryBuffer;
    // The dry signal's history and spectra, shared by all four engines; audio thread, prepare and reset.
    ConvolverInput input;
    CabinetMixer mixer;

    // Keeps prepare and reset off an engine while the worker installs into it, and guards what the
    // engines hold (the slots' records of their responses). Never taken by the audio thread; taken after
    // requestLock where both are held.
    std::mutex installLock;
    // Counts the prepare calls that changed the rate (under both locks), so an installation can tell
    // that the rate it prepared for is gone.
    int rateGeneration = 0;
    // The input's partitioning, which every installed response follows; guarded by installLock.
    ConvolverLayout layout;
    // Signalled, with requestLock, whenever the worker finishes a load.
    mutable std::condition_variable loadFinished;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DualIRLoader)
};
} // namespace amp_dsp
