#pragma once

#include <functional>

namespace amp_dsp
{
// Asked between the pieces of a long piece of work; true means give up now. An empty check never stops.
using StopCheck = std::function<bool()>;

inline bool shouldStopNow(const StopCheck& shouldStop)
{
    return shouldStop && shouldStop();
}
} // namespace amp_dsp
