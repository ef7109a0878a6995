#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>

namespace amp_ui
{
// The Standalone's settings file (a juce::PropertiesFile), checked before JUCE reads it.
//
// JUCE reads the file with its XML parser as the Standalone starts, before any of our code sees it,
// and parses some of its values as XML again: the audio setup at every start, every value at every
// save. That parser recurses once per element level and mishandles some texts (see StateBlockParser),
// so a damaged or crafted file would crash the Standalone at every start. A file is kept when its text
// is what the plug-in's state parser accepts and each of its values is safe to parse; any other is
// moved aside, and the Standalone starts with fresh settings. The plug-in's own state among the values
// ("filterState", base64) goes through the plug-in's restore, which checks it itself.
class StandaloneSettingsGuard
{
public:
    enum class Outcome
    {
        noFile,
        kept,
        movedAside,
        // Refused, but where it is it stays: JUCE must not be given it.
        notMovable
    };

    // Checks the file, and moves a refused one to refusedFileFor(settingsFile).
    static Outcome check(const juce::File& settingsFile);

    static bool isSafeToRead(const juce::File& settingsFile);
    // Whether JUCE's parseXML may be given the value.
    static bool isSafeValue(const juce::String& value);

    // Where a refused file goes: beside it, its name followed by ".refused".
    static juce::File refusedFileFor(const juce::File& settingsFile);

    // Far beyond the few KiB of the settings the Standalone writes, so that the check never reads a file
    // without bound; a larger one is refused.
    static constexpr std::uint64_t maxFileBytes = 16u << 20;
};
} // namespace amp_ui
