#pragma once

#include <juce_core/juce_core.h>

namespace amp_dsp
{
// One cabinet slot's one-entry mailbox: the newest request replaces any that the worker has not
// taken yet.
struct IRLoadRequest
{
    bool pending = false;
    bool isFile = false; // true: load the user file `path`; false: load stock cabinet `stockIndex`
    int stockIndex = 0;
    juce::String path;
};
} // namespace amp_dsp
