#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace amp_render
{
// A 24-bit WAV file written beside its target under a temporary name and moved over the target only
// by commit(). Until then, and whenever something fails, the target stays as it was and the
// temporary file is removed.
class WavOutputFile
{
public:
    static constexpr int bitsPerSample = 24;

    WavOutputFile(const juce::File& target, double sampleRate, int numChannels);

    // Empty while the file can be written.
    const juce::String& getError() const { return error; }

    bool write(const juce::AudioBuffer<float>& block);

    // Finishes the file and puts it in place of the target; returns an error, or an empty string.
    juce::String commit();

private:
    juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::String error;
};
} // namespace amp_render
