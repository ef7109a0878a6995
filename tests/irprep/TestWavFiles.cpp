/*
 * Builds WAV files in memory from float samples and puts bytes on disk for tests. The header and
 * samples go through one little-endian writer, so the layout does not depend on the machine's byte
 * order. A scratch folder turns such bytes into real files, which last as long as the folder
 * object.
 */
#include "TestWavFiles.h"

#include <cmath>
#include <cstring>

namespace irprep_test
{
namespace
{
void putTag(std::vector<std::uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

void putLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back((std::uint8_t)(value >> (8 * i)));
}

std::uint32_t encode(float sample, SampleFormat format)
{
    // The float's bit pattern is kept as it is, so values beyond -1 to 1 survive in this format.
    if (format == SampleFormat::float32)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &sample, sizeof(bits));
        return bits;
    }
    // Clamping comes first so that the result fits 16 bits: 0.5 gives 16383.5 and rounds to 16384,
    // while -1 gives -32767, written as the bytes 01 80.
    const auto value = (std::int32_t)std::lround(juce::jlimit(-1.0f, 1.0f, sample) * 32767.0f);
    return (std::uint32_t)value;
}
} // namespace

std::vector<std::uint8_t> makeWavBytes(const std::vector<std::vector<float>>& channels, int sampleRate,
                                       SampleFormat format)
{
    const int bytesPerSample = format == SampleFormat::float32 ? 4 : 2;
    const auto numChannels = (std::uint32_t)channels.size();
    // The first channel sets the length; the others must have at least as many samples, as the
    // loop below indexes them unchecked.
    const auto numFrames = channels.empty() ? 0u : (std::uint32_t)channels.front().size();
    const std::uint32_t blockAlign = numChannels * (std::uint32_t)bytesPerSample;
    const std::uint32_t dataBytes = numFrames * blockAlign;

    std::vector<std::uint8_t> out;
    putTag(out, "RIFF");
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
    // data header make 36. With 100 stereo 16-bit frames, blockAlign is 4, dataBytes 400 and this
    // field 436.
    putLittleEndian(out, 36 + dataBytes, 4);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, format == SampleFormat::float32 ? 3 : 1, 2);
    putLittleEndian(out, numChannels, 2);
    putLittleEndian(out, (std::uint32_t)sampleRate, 4);
    putLittleEndian(out, (std::uint32_t)sampleRate * blockAlign, 4);
    putLittleEndian(out, blockAlign, 2);
    putLittleEndian(out, 8u * (std::uint32_t)bytesPerSample, 2);
    putTag(out, "data");
    putLittleEndian(out, dataBytes, 4);
    for (std::uint32_t frame = 0; frame < numFrames; ++frame)
        for (const auto& channel : channels)
            putLittleEndian(out, encode(channel[frame], format), bytesPerSample);
    return out;
}

ScratchFolder::ScratchFolder()
    : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                 .getChildFile("irprep-" + juce::Uuid().toString()))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    // Files returned by write() go with the folder, so they must not be used after this object
    // ends.
    folder.deleteRecursively();
}

juce::File ScratchFolder::write(const juce::String& name, const std::vector<std::uint8_t>& bytes) const
{
    auto f = folder.getChildFile(name);
    f.replaceWithData(bytes.data(), bytes.size());
    return f;
}
} // namespace irprep_test
