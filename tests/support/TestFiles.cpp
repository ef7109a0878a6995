#include "tests/support/TestFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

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
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer(juce::WavAudioFormat().createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned int>(samples.getNumChannels()), bitsPerSample, {}, 0));
    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer(samples, 0, samples.getNumSamples());
}
} // namespace test_support
