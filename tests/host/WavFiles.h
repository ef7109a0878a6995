#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace host_checks
{
// Whole WAV files in and out of memory, through JUCE's own WAV format, for the render mode and the
// comparison of renders.
class WavFiles
{
public:
    struct Audio
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 0.0;
    };

    // The file's samples; an error when it cannot be read.
    static juce::String read(const juce::File& file, Audio& audio);
    // Replaces the file; 32 bits are written as IEEE floats, bit for bit.
    static juce::String write(const juce::File& file, const juce::AudioBuffer<float>& samples,
                              double sampleRate, int bitsPerSample);
};
} // namespace host_checks
