#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace host_checks
{
// Channel 0's answer to a unit impulse in both channels of a prepared stereo instance, over eight
// test blocks.
std::vector<float> impulseResponseOf(juce::AudioProcessor& instance);

// The largest sample-to-sample difference of two responses; huge when their lengths differ.
double largestDifference(const std::vector<float>& a, const std::vector<float>& b);
} // namespace host_checks
