#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

namespace test_support
{
// A thread with a small stack of its own, for work that must not recurse without bound: a host may
// restore a state on a thread of 1 MiB of stack or less, and a recursion that overflows it crashes
// the host there.
class SmallStackThread final : private juce::Thread
{
public:
    static constexpr std::size_t stackBytes = 512 * 1024;

    // Runs the work on a new thread of stackBytes and returns once it has finished.
    static void runToCompletion(std::function<void()> work);

private:
    explicit SmallStackThread(std::function<void()> workToRun);
    void run() override;

    std::function<void()> work;
};
} // namespace test_support
