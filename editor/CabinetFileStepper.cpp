#include "editor/CabinetFileStepper.h"

#include "editor/CabinetFolder.h"

namespace amp_ui
{
namespace
{
// The thread sleeps until a step wakes it; the time-out only bounds a missed wake-up.
constexpr int idleWaitMilliseconds = 500;
} // namespace

CabinetFileStepper::CabinetFileStepper(Arrival onArrival)
    : juce::Thread("Cinderpeak_CabinetFolderLister"), arrival(std::move(onArrival))
{
}

// A listing looks at threadShouldExit every few hundred entries, so the thread ends at once; it is
// never killed.
CabinetFileStepper::~CabinetFileStepper()
{
    signalThreadShouldExit();
    notify();
    waitForThreadToExit(-1);
    cancelPendingUpdate();
}

void CabinetFileStepper::step(Slot slot, const juce::File& from, int steps)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        auto& s = slots[static_cast<size_t>(slot)];
        // Steps asked for while others are under way count on from where those arrive.
        if (isIdle(s))
            s.from = from;
        s.steps += steps;
    }
    if (!isThreadRunning())
        startThread(juce::Thread::Priority::background);
    notify();
}

bool CabinetFileStepper::isStepping() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return !isIdle(slots[0]) || !isIdle(slots[1]);
}

CabinetFileStepper::SlotSteps* CabinetFileStepper::nextToList()
{
    for (auto& s : slots)
        if (s.steps != 0 && !s.listing)
            return &s;
    return nullptr;
}

void CabinetFileStepper::run()
{
    while (!threadShouldExit())
    {
        juce::File from;
        int steps = 0;
        SlotSteps* taken = nullptr;
        {
            const std::lock_guard<std::mutex> guard(lock);
            taken = nextToList();
            if (taken != nullptr)
            {
                from = taken->from;
                steps = taken->steps;
                taken->steps = 0;
                taken->listing = true;
            }
        }
        if (taken == nullptr)
        {
            wait(idleWaitMilliseconds);
            continue;
        }

        // Listed afresh for every step, so that files added or removed since count.
        const auto files =
            CabinetFolder::list(from.getParentDirectory(), [this] { return threadShouldExit(); });
        const auto target = CabinetFolder::stepFrom(files, from, steps);
        {
            const std::lock_guard<std::mutex> guard(lock);
            taken->listing = false;
            // A folder that is gone or holds no cabinet file leaves the slot where it is.
            if (target != juce::File())
            {
                taken->from = target;
                taken->arrival = target;
                taken->arrived = true;
            }
        }
        triggerAsyncUpdate();
    }
}

void CabinetFileStepper::handleAsyncUpdate()
{
    for (size_t i = 0; i < slots.size(); ++i)
    {
        juce::File arrivedAt;
        {
            const std::lock_guard<std::mutex> guard(lock);
            auto& s = slots[i];
            if (!s.arrived || s.listing || s.steps != 0)
                continue; // more steps to come; only where they end is loaded
            arrivedAt = s.arrival;
            s.arrived = false;
        }
        arrival(static_cast<Slot>(i), arrivedAt);
    }
}
} // namespace amp_ui
