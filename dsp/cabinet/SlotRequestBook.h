#pragma once

#include "dsp/cabinet/IRDecodeResult.h"
#include "dsp/cabinet/IRLoadRequest.h"
#include "dsp/cabinet/InstalledResponse.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <optional>

namespace amp_dsp
{
// One cabinet slot's requests: its one-entry mailbox, the source the slot names (what a saved state
// stores), the name it shows and its standing refusal.
//
// Not locked itself: every call but isSupersededSince is made with the loader's request lock held. A
// request is recorded on the thread that makes it, which may be the audio thread (a stock choice the
// host automates), so recording a stock request allocates nothing.
class SlotRequestBook
{
public:
    // Why the file last requested for the slot cannot be used, and that file. It stands from the
    // moment the worker refuses the file until the slot's next request; meanwhile the slot plays what
    // it played before, or its stock choice.
    struct Refusal
    {
        IRDecodeResult reason = IRDecodeResult::decoded;
        juce::String path;
    };

    // A stock cabinet; with a standInPath, in place of a restored project's file of that path, which
    // the slot keeps naming.
    void requestStock(int stockIndex, const juce::String& standInPath);
    // A user file; when fallsBackToStock, a restored project's file, for which stock cabinet
    // stockIndex plays if it cannot be decoded.
    void requestFile(const juce::File& file, int stockIndex, bool fallsBackToStock);
    // The slot's current source once more (its response was converted for a rate that is gone),
    // unless a request is pending anyway.
    void requestCurrentAgain();

    // The worker takes the pending request, with the serial it was counted under; false when none is.
    bool take(IRLoadRequest& taken, unsigned& serial);
    // The worker has finished a request it took. False when a newer one is pending, which then names
    // the slot; otherwise the refusal (when there is one) stands, and followHeard is to be called.
    bool finish(const IRLoadRequest& request, IRDecodeResult refusal);
    // After finish, with what the slot plays or is about to switch to: the slot names that. When it
    // was converted for an earlier rate than rateGeneration, its source is queued once more; see the
    // definition.
    void followHeard(const InstalledResponse& heard, int rateGeneration, unsigned finishedSerial);

    // Neither a request pending nor one being loaded.
    bool isSettled() const noexcept { return !request.pending && !loading; }
    // Any thread, without the lock: a request newer than the one of that serial was made.
    bool isSupersededSince(unsigned serial) const noexcept { return requestSerial.load() != serial; }

    int getStockIndex() const noexcept { return currentStockIndex; }
    const juce::String& getFilePath() const noexcept { return currentPath; }
    const juce::String& getDisplayName() const noexcept { return displayName; }
    std::optional<Refusal> getRefusal() const;

private:
    // The request replaces any still pending, and becomes the slot's current source.
    void queue(const IRLoadRequest& request);

    IRLoadRequest request;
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
};
} // namespace amp_dsp
