#pragma once

#include <juce_core/juce_core.h>

namespace amp_dsp
{
// The names a cabinet slot shows for what it plays, when that is not a user file's own name.

// A stock cabinet's name as one shared string, so that a stock request made on the audio thread (host
// automation) copies a reference instead of allocating. The strings are made by the first call.
const juce::String& stockCabinetName(int stockIndex);

// The name shown for a stock cabinet that stands in for a restored project's file, missing or
// unreadable: the file's own name and what plays instead ("Room missing, plays 4x12 Closed Heavy").
juce::String standInName(const juce::String& missingPath, int stockIndex);
} // namespace amp_dsp
