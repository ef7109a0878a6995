/*
 * Lays out a 44-byte WAV header field by field, then appends each sample as three bytes, low byte
 * first.
 */
#include "WavBytes.h"

namespace cabinets
{
namespace
{
void putTag(std::vector<std::uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((std::uint8_t)tag[i]);
}

void putLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back((std::uint8_t)((value >> (8 * i)) & 0xffu));
}
} // namespace

std::vector<std::uint8_t> makeMonoWav24(const std::vector<std::int32_t>& samples, int sampleRate)
{
    constexpr int bytesPerSample = 3;
    const auto dataBytes = (std::uint32_t)(samples.size() * bytesPerSample);

    std::vector<std::uint8_t> out;
    putTag(out, "RIFF");
    // Counts what follows this field: 36 bytes of header and the data, so 6144 data bytes give
    // 6180.
    putLittleEndian(out, 4 + 8 + 16 + 8 + dataBytes, 4);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, 1, 2); // PCM
    putLittleEndian(out, 1, 2); // channels
    putLittleEndian(out, (std::uint32_t)sampleRate, 4);
    putLittleEndian(out, (std::uint32_t)sampleRate * bytesPerSample, 4);
    putLittleEndian(out, bytesPerSample, 2);
    putLittleEndian(out, 8 * bytesPerSample, 2);
    putTag(out, "data");
    putLittleEndian(out, dataBytes, 4);
    // The cast keeps the two's complement bits and the top byte is dropped, so -2 becomes fe ff
    // ff; values must fit in 24 bits.
    for (auto s : samples)
        putLittleEndian(out, (std::uint32_t)s, bytesPerSample);
    return out;
}
} // namespace cabinets
