#pragma once

#include "tests/support/TestFiles.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace irprep_test
{
enum class SampleFormat
{
    pcm16,
    float32,
};

// The bytes of a canonical WAV file; `channels` holds each channel's samples, all of one length.
std::vector<std::uint8_t> makeWavBytes(const std::vector<std::vector<float>>& channels, int sampleRate,
                                       SampleFormat format);

// A folder of its own under the temporary directory, deleted with the object.
class ScratchFolder
{
public:
    ScratchFolder();

    juce::File write(const juce::String& name, const std::vector<std::uint8_t>& bytes) const;
    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }

private:
    test_support::TemporaryFolder scratch;
    const juce::File& folder;
};
} // namespace irprep_test
