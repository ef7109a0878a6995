#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace amp_render
{
// The audio a render starts from: a mono or stereo WAV file streamed from disk, or audio already in
// memory such as the demo phrase.
class RenderInput
{
public:
    static constexpr int maxChannels = 2;

    // Opens the file; if it cannot be used, the input holds only the reason.
    static RenderInput fromWavFile(const juce::File& file);
    static RenderInput fromBuffer(juce::AudioBuffer<float>& audio, double sampleRate);

    bool isValid() const { return source != nullptr; }
    const juce::String& getError() const { return error; }
    double getSampleRate() const { return sampleRate; }
    int getNumChannels() const { return numChannels; }
    juce::int64 getLengthInSamples() const { return source != nullptr ? source->getTotalLength() : 0; }
    juce::PositionableAudioSource& getSource() { return *source; }

private:
    static RenderInput failure(const juce::String& reason);

    std::unique_ptr<juce::PositionableAudioSource> source;
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::String error;
};
} // namespace amp_render
