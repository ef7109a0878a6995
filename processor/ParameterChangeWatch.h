#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

namespace amp_ui
{
// Notices when any of a processor's parameters has moved since the last look, whoever moved it: the
// host's automation or ports, the window, a preset or a restored state.
class ParameterChangeWatch
{
public:
    // Not on the audio thread: the values to watch, which must outlive the watch.
    void watch(std::vector<const std::atomic<float>*> values);

    // Audio thread: whether any value differs from the last call's (the first call compares with the
    // values at watch()). Allocates nothing.
    bool takeChanges() noexcept;

private:
    std::vector<const std::atomic<float>*> watched;
    std::vector<float> lastSeen;
};
} // namespace amp_ui
