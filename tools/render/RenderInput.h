#pragma once

#include "tools/render/WavFileAudioSource.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>

namespace amp_render
{
// The audio a render starts from: a mono or stereo WAV file streamed from disk through our own reader
// (StrictWavReader's checks, opened by RegularFileSource's rules), or audio already in memory such as
// the demo phrase.
class RenderInput
{
public:
    static constexpr int maxChannels = 2;

    // The largest input file read. Streaming keeps the renderer's memory flat whatever the length, so
    // the bound is about time, not memory: 16 GiB hold six hours of 96 kHz stereo in 32-bit float (three
    // at 192 kHz), longer than any DI take, while a file beyond it (a sparse file, a disk image named
    // .wav) would keep the renderer busy for a day before anyone noticed.
    static constexpr std::uint64_t maxFileBytes = std::uint64_t{16} << 30;

    // Opens the file; if it cannot be used, the input holds only the reason.
    static RenderInput fromWavFile(const juce::File& file);
    static RenderInput fromBuffer(juce::AudioBuffer<float>& audio, double sampleRate);

    bool isValid() const { return source != nullptr; }
    const juce::String& getError() const { return error; }
    double getSampleRate() const { return sampleRate; }
    int getNumChannels() const { return numChannels; }
    juce::int64 getLengthInSamples() const { return source != nullptr ? source->getTotalLength() : 0; }
    juce::PositionableAudioSource& getSource() { return *source; }

    // Once rendered: why the file's samples could not all be read (it was cut short meanwhile), or an
    // empty string.
    juce::String getReadError() const;

private:
    static RenderInput failure(const juce::String& reason);

    std::unique_ptr<juce::PositionableAudioSource> source;
    const WavFileAudioSource* file = nullptr; // the source, when it is a file
    juce::String path;
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::String error;
};
} // namespace amp_render
