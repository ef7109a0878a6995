#pragma once

#include "tests/support/TestFiles.h"

#include "dsp/cabinet/DualIRLoader.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace cabinet_test
{
using Slot = amp_dsp::DualIRLoader::Slot;

// Long enough for any load of these tests, short enough that a hang fails quickly.
constexpr int loadTimeoutMilliseconds = 5000;

// A decaying response, different for every seed; peak about `peak` at sample 0.
std::vector<float> makeResponse(int seed, int length, float peak = 0.5f);

// The response as the convolution engines see it: one channel per response.
juce::AudioBuffer<float> toBuffer(const std::vector<std::vector<float>>& channels);

// Writes a 32-bit float WAV, which reads back bit for bit.
void writeWav(const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate);
void writeWav(const juce::File& file, const std::vector<float>& samples, double sampleRate);

// A built-in cabinet decoded straight from its embedded bytes.
std::vector<float> readStockCabinet(int stockIndex);

// Direct convolution of the first `length` output samples, in double precision.
std::vector<float> convolve(const std::vector<float>& input, const std::vector<float>& response, int length);

// An impulse of height 1 at sample 0, then silence.
std::vector<float> impulse(int length);

// Deterministic noise in -0.5..0.5.
std::vector<float> noise(int length, int seed);

// The largest absolute value of the response, for tolerances relative to it.
float peakOf(const std::vector<float>& samples);

// Runs one mono signal through the loader in blocks of blockSize; returns channel 0 of the output.
std::vector<float> processMono(amp_dsp::DualIRLoader& loader, const std::vector<float>& input, int blockSize);

// A folder of fixture files that is removed with the object.
class FixtureFolder
{
public:
    FixtureFolder();

    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }
    juce::File wav(const juce::String& name, const std::vector<float>& samples, double sampleRate) const;

private:
    test_support::TemporaryFolder scratch;
    const juce::File& folder;
};

// Expects actual to match expected sample for sample within tolerance, naming the first mismatch.
::testing::AssertionResult matches(const std::vector<float>& actual, const std::vector<float>& expected,
                                   float tolerance, size_t offset = 0);
} // namespace cabinet_test
