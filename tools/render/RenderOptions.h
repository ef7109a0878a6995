#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace amp_render
{
// One `--set ID=VALUE`, still as text: only the processor knows what the value means.
struct ParameterAssignment
{
    juce::String id;
    juce::String value;
};

// What one run of the renderer was asked to do. Files are already resolved against the working
// folder; an empty input file means the built-in demo phrase.
struct RenderOptions
{
    juce::File input;
    juce::File output;
    std::vector<ParameterAssignment> assignments;
    juce::String preset; // a factory preset's name, applied after the state and before --set
    juce::File stateToLoad;
    juce::File stateToSave;
    int blockSize = 512;
    bool renderTail = true;
    bool quiet = false;
    bool floatSamples = false; // 32-bit float output instead of 24-bit integers
    bool showHelp = false;
    bool listPresets = false;

    bool usesDemoPhrase() const { return input == juce::File(); }
};

// The outcome of reading the command line: the options, or the reason they could not be read.
struct ParsedOptions
{
    RenderOptions options;
    juce::String error;

    bool ok() const { return error.isEmpty(); }
};

inline constexpr int maxBlockSize = 65536;

// Reads the arguments that follow the program name. Paths are resolved against workingFolder.
ParsedOptions parseRenderOptions(const juce::StringArray& args,
                                 const juce::File& workingFolder = juce::File::getCurrentWorkingDirectory());

// The usage text printed by --help.
juce::String renderUsage();
} // namespace amp_render
