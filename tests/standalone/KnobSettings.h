#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

// Settings files of the Standalone holding the plug-in's state with its knobs away from their defaults,
// and the check that a settings file the Standalone wrote back restores those knobs.
namespace knob_settings
{
struct Knob
{
    const char* id;
    float value;
};

// Values every one of which differs from its parameter's default.
inline constexpr Knob knobs[] = {
    {"mn_gain", 7.6f}, {"mn_bass", 2.5f}, {"mn_treble", 8.0f}, {"output_level", -12.0f}};

// The state's one value that is not a number: the plug-in restores that parameter's default, and the
// state the Standalone saves from the plug-in holds a number there. So a state saved at quitting never
// equals the one written, whatever else it holds.
inline constexpr const char* unreadableId = "mn_middle";

// A settings file choosing JACK's "system" device with the inputs of the mask given (binary, lowest
// channel last, as JUCE writes it) and both outputs, and holding the plug-in's state with the knobs set
// (in the processor given, whose state it is).
std::string settingsText(juce::AudioProcessor& processor, const std::string& inputMask);

// Empty when the settings file's plug-in state is not the one written, restores every knob in a fresh
// processor, and restores the unreadable value's parameter at its default; otherwise what is wrong.
std::string problemsWith(const juce::File& settingsFile, const std::string& writtenText,
                         juce::AudioProcessor& freshProcessor);
} // namespace knob_settings
