#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Settings files of the Standalone, as JUCE's PropertiesFile writes them, holding a tree nested
// deeper than the Standalone ever writes one, in each of the places JUCE parses as XML.
namespace deep_settings
{
enum class Placement
{
    // In the file's own XML, as a value JUCE keeps as an element: the file is that deep.
    inTheFile,
    // As the text of the audio setup, an attribute value, which JUCE parses at every start.
    inTheAudioSetup,
    // As the plug-in's state, a state block in JUCE's base64 ("filterState").
    inThePluginState,
};

inline constexpr const char* placementNames[] = {"in-the-file", "in-the-audio-setup", "in-the-plugin-state"};

// A settings file with a value of its own ("keptMarker") and, beside it, a tree whose deepest element
// lies at the given depth within the file, the audio setup or the state, closed or left open. The state
// is the save given (whose root lies at 1 and PARAM elements at 2), nested further.
std::string settingsText(Placement placement, int depth, bool closed, const juce::MemoryBlock& save);

inline constexpr const char* markerName = "keptMarker";
inline constexpr const char* markerValue = "kept";
} // namespace deep_settings
