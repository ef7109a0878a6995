#pragma once

#include "plugin/MonolithFactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace amp_presets
{
// Writes the factory presets as the hosts' own preset files: VST3 .vstpreset files (Steinberg's preset
// file format: a header with the component's class ID, the component's state, a chunk list) and LV2
// pset:Preset descriptions in the plug-in's bundle (the state the LV2 wrapper stores, and the values of
// the parameters' control ports). Each preset's state is the one the plug-in's processor saves after
// the preset is applied to a fresh instance.
class FactoryPresetFiles
{
public:
    using ProcessorFactory = std::function<std::unique_ptr<juce::AudioProcessor>()>;

    explicit FactoryPresetFiles(ProcessorFactory factory);

    // The processor's saved state after the preset is applied.
    juce::MemoryBlock stateOf(const MonolithFactoryPreset& preset) const;

    // A .vstpreset file's contents for the component whose class ID is given (32 hexadecimal digits).
    static juce::MemoryBlock vst3Preset(const juce::MemoryBlock& componentState, const juce::String& classId);

    // The VST3 class ID of the plug-in's component, as JUCE's VST3 wrapper declares it from the
    // manufacturer's and the plug-in's four-character codes.
    static juce::String vst3ComponentClassId(const char* manufacturerCode, const char* pluginCode);

    // The file name of a preset ("Classic Crunch.vstpreset").
    static juce::String vst3FileName(const MonolithFactoryPreset& preset);

    // Writes every preset's .vstpreset into the folder; returns an error, or an empty string.
    juce::String writeVst3Presets(const juce::File& folder, const juce::String& classId) const;

    // Writes factory-presets.ttl into the LV2 bundle and lists its presets in the bundle's
    // manifest.ttl (replacing an earlier list); returns an error, or an empty string.
    juce::String writeLv2Presets(const juce::File& bundle, const juce::String& pluginUri) const;

    // The preset's URI in the LV2 bundle: <plugin URI>:preset:<name in lower case, words joined by '-'>.
    static juce::String lv2PresetUri(const MonolithFactoryPreset& preset, const juce::String& pluginUri);

private:
    std::unique_ptr<juce::AudioProcessor> processorWith(const MonolithFactoryPreset& preset) const;
    juce::String lv2Description(const MonolithFactoryPreset& preset, const juce::String& pluginUri) const;

    ProcessorFactory createProcessor;
};
} // namespace amp_presets
