#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace test_support
{
// A folder of its own under the system's temporary folder, made at construction and removed with
// everything in it at destruction.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const juce::String& prefix);
    ~TemporaryFolder();

    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const juce::File& getFolder() const noexcept { return folder; }
    juce::File getChildFile(const juce::String& name) const { return folder.getChildFile(name); }

private:
    juce::File folder;
};

// Writes the samples as a WAV file through JUCE's writer, replacing any file there (integer PCM of 16
// or 24 bits, or 32-bit float); false when the file could not be written.
bool writeWavFile(const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                  int bitsPerSample = 32);
} // namespace test_support
