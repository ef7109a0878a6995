#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace amp_render
{
// A processor's state block stored as a file, byte for byte what getStateInformation returned, so
// that a file saved here is also what a host would hand back to the plug-in.
class PluginStateFile
{
public:
    // The largest state file read. The plug-in's own state is a few kilobytes (its parameters and two
    // file paths); a megabyte leaves room for any path and keeps a wrong file from being read whole.
    static constexpr std::uint64_t maxFileBytes = std::uint64_t{1} << 20;

    // Reads the file (a regular file only, so that a FIFO cannot block the run) and gives it to the
    // processor, but only if it holds a state of the processor's own kind: its setStateInformation
    // quietly ignores anything else, which would render with the defaults instead of failing. Returns
    // an error, or an empty string once restored.
    static juce::String restore(const juce::File& file, juce::AudioProcessor& processor);

    static juce::MemoryBlock capture(juce::AudioProcessor& processor);

    // Replaces the file as a whole: a failed write leaves any earlier file as it was.
    static juce::String write(const juce::File& file, const juce::MemoryBlock& state);

private:
    static juce::String stateTagOf(juce::AudioProcessor& processor);
};
} // namespace amp_render
