/*
 * Builds WAV files in memory and writes byte vectors to disk for tests. makeWavBytes turns float
 * channels into a format body and sample bytes, which the shared fixtures join; the result can go
 * straight to ScratchFolder::write, which returns the file it wrote to.
 */
#include "tests/dsp/cabinet/irprep/TestWavFiles.h"

#include "tests/support/wavfixtures/WavFixtures.h"

namespace irprep_test
{
std::vector<std::uint8_t> makeWavBytes(const std::vector<std::vector<float>>& channels, int sampleRate,
                                       SampleFormat format)
{
    const auto isFloat = format == SampleFormat::float32;
    // The same width goes to the format body and the sample encoder, so header and data agree.
    const auto bits = static_cast<std::uint16_t>(isFloat ? 32 : 16);
    std::vector<std::vector<double>> samples;
    for (const auto& channel : channels)
        samples.emplace_back(channel.begin(), channel.end());
    return wav_fixtures::wavFile(
        wav_fixtures::formatBody(isFloat ? wav_fixtures::formatIeeeFloat : wav_fixtures::formatPcm,
                                 static_cast<std::uint16_t>(channels.size()),
                                 static_cast<std::uint32_t>(sampleRate), bits),
        wav_fixtures::sampleBytes(
            samples, isFloat ? wav_fixtures::Encoding::ieeeFloat : wav_fixtures::Encoding::pcm, bits));
}

// Members initialise in declaration order, so scratch must stay declared before the reference
// taken from it.
ScratchFolder::ScratchFolder() : scratch("irprep"), folder(scratch.getFolder()) {}

juce::File ScratchFolder::write(const juce::String& name, const std::vector<std::uint8_t>& bytes) const
{
    auto f = folder.getChildFile(name);
    // juce::File deletes a file it is to fill with nothing; an empty file is made as such.
    if (bytes.empty())
    {
        // create() leaves an existing file as it is, so old contents have to go first.
        f.deleteFile();
        f.create();
    }
    else
    {
        f.replaceWithData(bytes.data(), bytes.size());
    }
    return f;
}
} // namespace irprep_test
