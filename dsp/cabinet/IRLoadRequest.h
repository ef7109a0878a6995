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
    // The user file; for a stock request, the missing file that the stock cabinet stands in for (a
    // restored project's), which the slot keeps as its saved path. Empty otherwise.
    juce::String path;
    // A restored project's file: when it cannot be decoded, stock cabinet stockIndex plays in its place
    // and the path is kept.
    bool fallsBackToStock = false;
};
} // namespace amp_dsp
