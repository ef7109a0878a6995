#pragma once

#include "dsp/cabinet/DualIRLoader.h"

#include <juce_events/juce_events.h>

#include <array>
#include <functional>
#include <mutex>

namespace amp_ui
{
// Steps a cabinet slot through the files of its file's folder. The folder is listed on a thread of
// its own, so that a folder of thousands of files never holds the message thread; the file a step
// arrives at is handed back on the message thread. Steps asked for while a listing runs add up and
// count on from where the running one arrives.
class CabinetFileStepper : private juce::Thread, private juce::AsyncUpdater
{
public:
    using Slot = amp_dsp::DualIRLoader::Slot;
    // Message thread: the file a slot's steps arrived at.
    using Arrival = std::function<void(Slot, const juce::File&)>;

    explicit CabinetFileStepper(Arrival onArrival);
    ~CabinetFileStepper() override;

    // Message thread: `steps` files on from `from` (back when negative), in from's folder.
    void step(Slot slot, const juce::File& from, int steps);
    // True while a slot's steps are being listed or their arrival has not been handed back yet.
    bool isStepping() const;

private:
    struct SlotSteps
    {
        juce::File from;
        int steps = 0;
        bool listing = false;
        bool arrived = false;
        juce::File arrival;
    };

    void run() override;
    void handleAsyncUpdate() override;
    // The next slot with steps to take, or none; lock held.
    SlotSteps* nextToList();
    bool isIdle(const SlotSteps& steps) const noexcept
    {
        return steps.steps == 0 && !steps.listing && !steps.arrived;
    }

    Arrival arrival;
    mutable std::mutex lock;
    std::array<SlotSteps, 2> slots;
};
} // namespace amp_ui
