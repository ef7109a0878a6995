#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

namespace amp_reference
{
// One stored output: a name (the file's, without extension) and the samples it holds.
struct ReferenceCase
{
    std::string name;
    juce::AudioBuffer<float> output;
};

// Renders every case: the engine on its own over short test signals (mono, stereo, and stereo with
// mono blocks in between, at the default and at moved knobs), and the whole processor over the start
// of the demo phrase at every oversampling variant, stereo and mono.
std::vector<ReferenceCase> renderReferenceCases();

// The file of a case: the four bytes "CPRF", then version, channels and samples as little-endian
// uint32, then each channel's samples in turn as little-endian float32.
std::vector<char> encodeReferenceFile(const juce::AudioBuffer<float>& samples);
// The samples of a file in that form; false when the bytes are not one.
bool decodeReferenceFile(const std::vector<char>& bytes, juce::AudioBuffer<float>& samples);

// The extension of the case files and the name of the digest list beside them (sha256sum's format).
inline constexpr const char* referenceFileExtension = ".f32";
inline constexpr const char* referenceDigestListName = "SHA256SUMS";
} // namespace amp_reference
