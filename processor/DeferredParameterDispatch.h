#pragma once

#include "dsp/cabinet/DualIRLoader.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

namespace amp_ui
{
// Parameter changes that reach the processor on a thread other than the message thread: host
// automation applied inside the audio callback, or a host's own parameter thread. Such a thread only
// stores what it wants into atomics and returns; a timer on the message thread, running whether or
// not a window is open, turns what is waiting into cabinet requests and a latency report, in the order
// stock A, stock B, latency. A change made on the message thread acts there at once and discards any
// older value of the same slot still waiting here, so the later change wins.
class DeferredParameterDispatch : private juce::Timer
{
public:
    using Slot = amp_dsp::DualIRLoader::Slot;
    using StockAction = std::function<void(Slot slot, int stockIndex)>;
    using LatencyAction = std::function<void()>;

    static constexpr int intervalMilliseconds = 30;

    // The actions run on the message thread. The timer starts when a message manager exists, as it
    // does in every host.
    DeferredParameterDispatch(StockAction stockAction, LatencyAction latencyAction);
    ~DeferredParameterDispatch() override;

    // Any thread, without a lock: true on the thread that runs the message loop, once it is known.
    bool isMessageThread() const noexcept;

    // Any thread: no allocation, lock, wait or system call.
    void deferStock(Slot slot, int stockIndex) noexcept;
    void deferLatency() noexcept;

    // Message thread: forgets the slot's waiting stock choice, which a newer change replaces.
    void discardStock(Slot slot) noexcept;
    // Message thread: acts on whatever is waiting now, as the timer does.
    void dispatchNow();

private:
    static constexpr int noStock = -1;

    void timerCallback() override;

    // JUCE 7.0.5's MessageManager answers whether a thread is the message thread under a mutex, so the
    // message thread's id is kept here, taken on that thread itself: at construction when that runs
    // there, and at every tick (JUCE may move its message thread). Until it is known, every change is
    // deferred, which is always safe.
    std::atomic<juce::Thread::ThreadID> messageThread{nullptr};
    StockAction stock;
    LatencyAction latency;
    std::array<std::atomic<int>, 2> wantedStock{{noStock, noStock}};
    std::atomic<bool> latencyWanted{false};
    // Counts the deferred changes, so that a timer tick with nothing new costs one load.
    std::atomic<std::uint32_t> changes{0};
    std::uint32_t changesSeen = 0; // message thread only

    JUCE_DECLARE_NON_COPYABLE(DeferredParameterDispatch)
};
} // namespace amp_ui
