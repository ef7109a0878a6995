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
// Writes the longest response the cabinet stage plays, a stereo WAV of two seconds at the rate: a
// decaying noise burst like a long room response, different for each seed, well inside the limits of
// a cabinet file at 48 kHz (peak 0.5, referred L2 norm about 29).
bool writeLongestResponse(const juce::File& file, double sampleRate, int seed);

// Two of those, "long A.wav" and "long B.wav" (seeds firstSeed and firstSeed + 1), one for each cabinet
// slot, in a temporary folder of their own.
class LongestResponsePair
{
public:
    LongestResponsePair(const juce::String& folderPrefix, double sampleRate, int firstSeed);

    bool isWritten() const noexcept { return written; }
    // By the slot's index (DualIRLoader::Slot).
    template <typename Slot> const juce::File& operator[](Slot slot) const
    {
        return files[static_cast<size_t>(slot)];
    }

private:
    TemporaryFolder folder;
    const juce::File files[2] = {folder.getChildFile("long A.wav"), folder.getChildFile("long B.wav")};
    bool written = false;
};
} // namespace test_support
