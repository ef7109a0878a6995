/*
 * Loads a whole WAV file into a float buffer and writes one back, reporting failure as a message
 * and success as an empty string.
 */
#include "WavFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>
#include <memory>

namespace host_checks
{
juce::String WavFiles::read(const juce::File& file, Audio& audio)
{
    juce::WavAudioFormat format;
    // The reader takes over the stream; true has the stream deleted if no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
        return "cannot read " + file.getFullPathName() + " as a WAV file";

    const auto length = reader->lengthInSamples;
    // Buffer sizes are ints, so the length is checked before the casts below could cut it short.
    if (length <= 0 || length > std::numeric_limits<int>::max() || reader->numChannels == 0)
        return file.getFullPathName() + " holds no audio this program reads";

    audio.samples.setSize(static_cast<int>(reader->numChannels), static_cast<int>(length));
    audio.sampleRate = reader->sampleRate;
    if (!reader->read(&audio.samples, 0, static_cast<int>(length), 0, true, true))
        return "cannot read the samples of " + file.getFullPathName();
    return {};
}

juce::String WavFiles::write(const juce::File& file, const juce::AudioBuffer<float>& samples,
                             double sampleRate, int bitsPerSample)
{
    // JUCE's file output stream appends to an existing file, so the old one has to go first.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return "cannot write " + file.getFullPathName();

    juce::WavAudioFormat format;
    // The writer owns the stream only once it exists; until then the stream's own pointer frees it
    // on failure.
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned int>(samples.getNumChannels()), bitsPerSample, {}, 0));
    if (writer == nullptr)
        return "cannot write a WAV file to " + file.getFullPathName();

    stream.release(); // the writer owns it now
    if (!writer->writeFromAudioSampleBuffer(samples, 0, samples.getNumSamples()))
        return "cannot write the samples to " + file.getFullPathName();
    // The writer is destroyed on return, which completes the WAV header and closes the file.
    return {};
}
} // namespace host_checks
