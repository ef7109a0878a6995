#pragma once

#include "dsp/cabinet/RegularFileSource.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace amp_render
{
// A file the renderer reads (its input, a state to restore), opened by RegularFileSource's rules: only
// a regular file of bounded size is opened, so a FIFO, a device or a folder never blocks the run; each
// refusal comes with the line the renderer prints.
struct ReadableFile
{
    std::unique_ptr<amp_dsp::RegularFileSource> source;
    juce::String error;

    // role names the file in messages ("input file"); contents says what it should have been
    // ("WAV file"), for a folder given in its place.
    static ReadableFile open(const juce::File& file, std::uint64_t maxBytes, const juce::String& role,
                             const juce::String& contents);

    // The whole file, for files small enough to hold at once; false when it could not be read.
    bool readAll(juce::MemoryBlock& destination) const;
};
} // namespace amp_render
