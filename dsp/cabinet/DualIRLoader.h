#pragma once

#include "dsp/SampleRateRule.h"
#include "dsp/cabinet/ConvolverInput.h"
#include "dsp/cabinet/ConvolverLayout.h"
#include "dsp/cabinet/IRDecodeResult.h"
#include "dsp/cabinet/IRLoadRequest.h"
#include "dsp/cabinet/StopCheck.h"
#include "dsp/cabinet/ZeroLatencyConvolver.h"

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
class DualIRLoader : public juce::Thread
{
public:
    enum class Slot
    {
        A = 0,
        B = 1
    };

    // Per-slot hand-over word.
    enum HandOverState : int
    {
        idle = 0,        // the audio thread plays the active engine; the worker may write the other one
        ready = 1,       // the other engine holds a new response the audio thread has not taken yet
        crossfading = 2, // the audio thread plays both engines, fading from the active to the other
    };

    using LoadRequest = IRLoadRequest;

    // Why the file last requested for a slot cannot be used, and that file. It stands from the
    // moment the worker refuses the file until the slot's next request; meanwhile the slot plays what
    // it played before, or its stock choice.
    struct Refusal
    {
        IRDecodeResult reason = IRDecodeResult::decoded;
        juce::String path;
    };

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

    // A response in one of a slot's engines, and the source it came from.
    struct InstalledResponse
    {
        bool isFile = false;
        int stockIndex = 0;
        juce::String path; // as IRLoadRequest::path
        juce::String name;
        int sourceRate = 48000;
        // The prepare whose rate the response was converted for (see rateGeneration).
        int rateGeneration = 0;
    };

    struct IRSlot
    {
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

        // Guarded by requestLock.
        LoadRequest request;
        bool currentIsFile = false;
        int currentStockIndex = 0;
        juce::String currentPath; // as IRLoadRequest::path
        bool currentFallsBackToStock = false;
        juce::String displayName{"Loading..."};
        // The standing refusal, none while its reason is decoded. A request clears only the reason, so
        // that a stock request on the audio thread frees no string.
        Refusal refusal;
        bool loading = false; // the worker holds a request of this slot
        // The request serial of the last reload of the slot's heard response, queued because a failed
        // request left it playing at the rate it was converted for before.
        unsigned reloadSerial = 0;

        // Counts the slot's requests, so that a load can tell it has been superseded and give up.
        std::atomic<unsigned> requestSerial{0};

        // Guarded by installLock. What engines[activeEngine] holds, as the worker last saw it, and what
        // the other engine holds while it is ready or crossfading in.
        std::optional<InstalledResponse> playing;
        std::optional<InstalledResponse> waiting;
    };

    // What the worker decoded for one request.
    struct DecodedResponse
    {
        juce::AudioBuffer<float> buffer;
        double sourceRate = 0.0;
        InstalledResponse source;
        // Why the requested file was not used, when it was not (and its stand-in decoded instead).
        IRDecodeResult refusal = IRDecodeResult::decoded;
    };

    // The host rate a load prepares for, and the prepare that set it.
    struct LoadTarget
    {
        double sampleRate = defaultSampleRate;
        int rateGeneration = 0;
    };

    IRSlot& slotFor(Slot slot) noexcept { return slots[static_cast<size_t>(slot)]; }
    const IRSlot& slotFor(Slot slot) const noexcept { return slots[static_cast<size_t>(slot)]; }

    // Record a request for the slot; requestLock held.
    static void requestStock(IRSlot& slot, int stockIndex, const juce::String& standInPath);
    static void requestFile(IRSlot& slot, const juce::File& file, int stockIndex, bool fallsBackToStock);
    static void queue(IRSlot& slot, const LoadRequest& request);
    bool takeRequest(IRSlot& slot, LoadRequest& taken, unsigned& serial);
    // Loads the request taken with the given serial.
    void load(IRSlot& slot, const LoadRequest& request, unsigned serial);
    bool decode(IRSlot& slot, const LoadRequest& request, DecodedResponse& decoded,
                const StopCheck& shouldStop);
    LoadTarget readLoadTarget();
    bool waitForFreeEngine(IRSlot& slot, const StopCheck& shouldStop);
    void install(IRSlot& slot, juce::AudioBuffer<float>&& response, DecodedResponse&& decoded,
                 const LoadTarget& target);
    void finishLoad(IRSlot& slot, const LoadRequest& request, unsigned serial, IRDecodeResult refusal);
    // After a failed load, a response converted for an earlier rate is loaded again from its source;
    // both locks held.
    void reloadIfConvertedForAnotherRate(IRSlot& slot, const InstalledResponse& heard,
                                         unsigned finishedSerial);
    // The response the slot plays or is about to switch to; installLock held.
    static const InstalledResponse* heardResponse(const IRSlot& slot) noexcept;
    static void publishSourceRate(IRSlot& slot) noexcept;
    static bool isSettled(const IRSlot& slot) noexcept;

    void prepareSlot(IRSlot& slot, const juce::dsp::ProcessSpec& spec, bool rateChanged);
    void processChunk(const juce::dsp::AudioBlock<float>& chunk) noexcept;
    bool isSilent(Slot slot) const noexcept;
    void finishSlot(IRSlot& slot, bool fading, bool audible, size_t length, size_t channels) noexcept;
    bool pickUp(IRSlot& slot) noexcept;
    void crossfade(IRSlot& slot, const juce::dsp::AudioBlock<float>& wet, size_t length,
                   size_t channels) noexcept;
    void mix(const juce::dsp::AudioBlock<float>& chunk) noexcept;

    std::array<IRSlot, 2> slots;
    mutable std::mutex requestLock;
    std::atomic<double> sampleRate{defaultSampleRate};
    std::atomic<int> maxBlockSize{defaultBlockSize};
    std::atomic<int> numChannels{2};
    std::atomic<bool> prepared{false};
    juce::AudioBuffer<float> dryBuffer;
    // The dry signal's history and spectra, shared by all four engines; audio thread, prepare and reset.
    ConvolverInput input;
    juce::SmoothedValue<float> blend{0.0f};
    juce::SmoothedValue<float> phaseB{1.0f};
    juce::SmoothedValue<float> wetLevel{1.0f};

    // Keeps prepare and reset off an engine while the worker installs into it, and guards what the
    // engines hold. Never taken by the audio thread; taken after requestLock where both are held.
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
