#pragma once

#include <juce_core/juce_core.h>

namespace amp_dsp
{
// A response in one of a cabinet slot's engines, and the source it came from.
struct InstalledResponse
{
    bool isFile = false;
    int stockIndex = 0;
    juce::String path; // as IRLoadRequest::path
    juce::String name;
    int sourceRate = 48000;
    // The prepare whose rate the response was converted for (the loader counts the prepares that
    // changed the rate).
    int rateGeneration = 0;
};
} // namespace amp_dsp
