/*
 * Passes parameter changes to the message thread through one atomic slot per kind of change. The
 * deferring calls store the value and then raise a counter; the timer compares that counter with
 * the last one it saw and empties each slot by exchange. Several changes to one slot between two
 * ticks therefore collapse into the latest.
 */
#include "processor/DeferredParameterDispatch.h"

namespace amp_ui
{
DeferredParameterDispatch::DeferredParameterDispatch(StockAction stockAction, LatencyAction latencyAction)
    : stock(std::move(stockAction)), latency(std::move(latencyAction))
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        messageThread.store(juce::Thread::getCurrentThreadId());
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer(intervalMilliseconds);
}

bool DeferredParameterDispatch::isMessageThread() const noexcept
{
    const auto id = messageThread.load();
    return id != nullptr && id == juce::Thread::getCurrentThreadId();
}

DeferredParameterDispatch::~DeferredParameterDispatch()
{
    // Stops here, while the actions and atomics that a tick uses still exist.
    stopTimer();
}

void DeferredParameterDispatch::deferStock(Slot slot, int stockIndex) noexcept
{
    // Negative indices become 0, so a request can never equal noStock (-1) and be skipped.
    wantedStock[static_cast<size_t>(slot)].store(juce::jmax(0, stockIndex));
    // Raised after the store, so a dispatch that sees the new count also finds the value.
    changes.fetch_add(1);
}

void DeferredParameterDispatch::deferLatency() noexcept
{
    latencyWanted.store(true);
    changes.fetch_add(1);
}

void DeferredParameterDispatch::discardStock(Slot slot) noexcept
{
    wantedStock[static_cast<size_t>(slot)].store(noStock);
}

void DeferredParameterDispatch::timerCallback()
{
    messageThread.store(juce::Thread::getCurrentThreadId());
    dispatchNow();
}

void DeferredParameterDispatch::dispatchNow()
{
    // A change deferred after this load is seen by the exchanges below or by the next tick.
    const auto count = changes.load();
    if (count == changesSeen)
        return;
    changesSeen = count;

    for (const auto slot : {Slot::A, Slot::B})
    {
        const auto index = wantedStock[static_cast<size_t>(slot)].exchange(noStock);
        if (index != noStock)
            stock(slot, index);
    }
    if (latencyWanted.exchange(false))
        latency();
}
} // namespace amp_ui
