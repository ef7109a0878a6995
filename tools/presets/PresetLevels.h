#pragma once

#include "plugin/MonolithFactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace amp_presets
{
// How loud a preset plays the demo phrase: integrated loudness (ITU-R BS.1770, K-weighted and gated,
// measured by libebur128) and the largest sample, over the whole render with its tail.
struct PresetLevel
{
    juce::String name;
    double loudness = 0.0; // LUFS
    double peak = 0.0;     // dBFS
    juce::String error;    // why it could not be measured
};

class PresetLevels
{
public:
    using ProcessorFactory = std::function<std::unique_ptr<juce::AudioProcessor>()>;

    // The limits the presets keep: each peaks at or below peakLimit and plays within loudnessSpread of
    // the presets' median loudness.
    static constexpr double peakLimit = -1.0;
    static constexpr double loudnessSpread = 1.0;

    static PresetLevel measure(const MonolithFactoryPreset& preset, const ProcessorFactory& factory);
    static std::vector<PresetLevel> measureAll(const ProcessorFactory& factory);

    static double medianLoudness(const std::vector<PresetLevel>& levels);

    // docs/presets.md: the presets' names, loudness and peaks, and how they were measured.
    static juce::String markdownTable(const std::vector<PresetLevel>& levels);

    // The figures of a table markdownTable wrote, by preset name; empty if none can be read.
    static std::vector<PresetLevel> readTable(const juce::String& markdown);
};
} // namespace amp_presets
