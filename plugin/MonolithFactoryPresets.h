#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// The factory presets: named starting points, each one setting of every parameter with the stock
// cabinets. The hosts' own preset systems offer them (the VST3 preset files and the LV2 bundle's
// presets are written from this table at build time); the offline renderer takes them by name.
struct MonolithFactoryPreset
{
    // One parameter the preset moves from its default, in the parameter's own units (dB, Hz, 0..10,
    // a choice's index, 0 or 1).
    struct Value
    {
        const char* id = "";
        float value = 0.0f;
    };

    const char* name = "";
    std::vector<Value> values; // every other parameter is at its default
};

class MonolithFactoryPresets
{
public:
    static const std::vector<MonolithFactoryPreset>& all();

    // The preset of that name, or nullptr.
    static const MonolithFactoryPreset* find(const juce::String& name);

    // Sets every parameter of the processor to the preset's value, as a host's automation would
    // (setValueNotifyingHost).
    static void apply(const MonolithFactoryPreset& preset, juce::AudioProcessor& processor);

    // The preset's value of a parameter: its own or the parameter's default.
    static float valueOf(const MonolithFactoryPreset& preset, const juce::RangedAudioParameter& parameter);
};
