#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace amp_render
{
// How the samples are stored. 24-bit integers clip what goes beyond full scale; 32-bit floats
// (format tag 3, IEEE float) keep every sample as the plug-in produced it.
enum class SampleFormat
{
    int24,
    float32
};

// A WAV file written beside its target under a temporary name and moved over the target only by
// commit(). Until then, and whenever something fails, the target stays as it was and the temporary
// file is removed.
class WavOutputFile
{
public:
    WavOutputFile(const juce::File& target, double sampleRate, int numChannels,
                  SampleFormat format = SampleFormat::int24);

    static int bitsPerSample(SampleFormat format) { return format == SampleFormat::float32 ? 32 : 24; }

    // Whether samples beyond full scale reach the file as they are, rather than clipped.
    bool keepsSamplesBeyondFullScale() const { return format == SampleFormat::float32; }

    // Empty while the file can be written.
    const juce::String& getError() const { return error; }

    bool write(const juce::AudioBuffer<float>& block);

    // Finishes the file and puts it in place of the target; returns an error, or an empty string.
    juce::String commit();

private:
    juce::File target;
    SampleFormat format;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::String error;
};
} // namespace amp_render
