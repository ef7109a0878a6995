/*
 * Makes temporary folders, writes buffers as WAV files and fills a pair of them with decaying
 * noise.
 */
#include "tests/support/TestFiles.h"

#include "dsp/cabinet/ImpulseResponseLimits.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace test_support
{
TemporaryFolder::TemporaryFolder(const juce::String& prefix)
    : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                 .getChildFile(prefix + "-" + juce::Uuid().toString()))
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}

bool writeWavFile(const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                  int bitsPerSample)
{
    // JUCE opens an existing file for appending, so old content would stay in front of the new
    // header.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    // The stream is only lent here: if no writer is made, the unique_ptr still deletes it.
    std::unique_ptr<juce::AudioFormatWriter> writer(juce::WavAudioFormat().createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned int>(samples.getNumChannels()), bitsPerSample, {}, 0));
    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now
    // The writer is destroyed on return, which completes the header with the final length.
    return writer->writeFromAudioSampleBuffer(samples, 0, samples.getNumSamples());
}

bool writeLongestResponse(const juce::File& file, double sampleRate, int seed)
{
    const auto length = static_cast<int>(amp_dsp::ImpulseResponseLimits::maxSeconds * sampleRate);
    // At 48 kHz this is 20000 samples, so after two seconds the envelope is e^-4.8, about 0.008.
    const auto decaySamples = static_cast<float>(sampleRate / 2.4);
    juce::AudioBuffer<float> samples(2, length);
    juce::Random random(seed);
    // One generator runs on through both channels, so they get different noise.
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < length; ++n)
            samples.setSample(c, n,
                              (random.nextFloat() - 0.5f) * std::exp(-static_cast<float>(n) / decaySamples));
    return writeWavFile(file, samples, sampleRate);
}

LongestResponsePair::LongestResponsePair(const juce::String& folderPrefix, double sampleRate, int firstSeed)
    : folder(folderPrefix)
{
    // When the first write fails the second is not tried.
    written = writeLongestResponse(files[0], sampleRate, firstSeed) &&
              writeLongestResponse(files[1], sampleRate, firstSeed + 1);
}
} // namespace test_support
