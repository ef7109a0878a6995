#include "processor/ParameterChangeWatch.h"

namespace amp_ui
{
void ParameterChangeWatch::watch(std::vector<const std::atomic<float>*> values)
{
    watched = std::move(values);
    lastSeen.clear();
    for (const auto* value : watched)
        lastSeen.push_back(value->load(std::memory_order_relaxed));
}

bool ParameterChangeWatch::takeChanges() noexcept
{
    auto changed = false;
    for (std::size_t i = 0; i < watched.size(); ++i)
    {
        const auto value = watched[i]->load(std::memory_order_relaxed);
        // Compared bit for bit in effect: a NaN never equals itself and counts as a change each time,
        // which keeps a chain fed one awake.
        if (!(value == lastSeen[i]))
        {
            lastSeen[i] = value;
            changed = true;
        }
    }
    return changed;
}
} // namespace amp_ui
