#include "dsp/cabinet/WavSampleStream.h"

#include "dsp/cabinet/LittleEndian.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace amp_dsp
{
namespace
{
using Encoding = StrictWavReader::Encoding;

// Bytes of one read: large enough that a file's reads are few, small enough that a caller reading
// piece by piece (a cabinet file on the loader's worker) sees a stop request at once. A frame is at
// most 65535 bytes (the block alignment is a 16-bit field), so a piece holds at least one.
constexpr std::size_t readPieceBytes = std::size_t{1} << 18;

// One sample as JUCE 7's WAV reader converts it: integers shifted to the top of an int32 (8-bit data is
// unsigned, offset by 128) and scaled by 1 / 0x7fffffff in single precision; floats as they are.
double decodeSample(const std::uint8_t* p, Encoding encoding, int bits) noexcept
{
    if (encoding == Encoding::ieeeFloat)
    {
        if (bits == 64)
        {
            double value = 0.0;
            const auto raw = littleEndianU64(p);
            std::memcpy(&value, &raw, sizeof value);
            return value;
        }
        float value = 0.0f;
        const auto raw = littleEndianU32(p);
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }

    std::uint32_t top = 0;
    switch (bits)
    {
    case 8:
        top = static_cast<std::uint32_t>(p[0] ^ 0x80u) << 24;
        break;
    case 16:
        top = static_cast<std::uint32_t>(littleEndianU16(p)) << 16;
        break;
    case 24:
        top = (static_cast<std::uint32_t>(p[0]) << 8) | (static_cast<std::uint32_t>(p[1]) << 16) |
              (static_cast<std::uint32_t>(p[2]) << 24);
        break;
    default:
        top = littleEndianU32(p);
        break;
    }
    std::int32_t value = 0;
    std::memcpy(&value, &top, sizeof value);
    constexpr float scale = 1.0f / static_cast<float>(0x7fffffff);
    return static_cast<float>(value) * scale;
}

// A value beyond the float range becomes an infinity, as a float file's own infinities are.
float toFloat(double value) noexcept
{
    constexpr auto largest = static_cast<double>(std::numeric_limits<float>::max());
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    if (std::abs(value) > largest && std::isfinite(value))
        return value > 0.0 ? infinity : -infinity;
    return static_cast<float>(value);
}
} // namespace

WavSampleStream::WavSampleStream(ByteSource& sourceToRead, const StrictWavReader::Format& formatOfSource)
    : source(sourceToRead), format(formatOfSource),
      frameBytes(static_cast<std::size_t>(std::max(1, formatOfSource.blockAlign))),
      framesPerPiece(std::max<std::size_t>(1, readPieceBytes / frameBytes))
{
}

bool WavSampleStream::read(std::uint64_t firstFrame, std::size_t numFrames, float* const* destination,
                           int numChannels)
{
    if (numChannels < 0 || numChannels > format.numChannels || firstFrame > format.numFrames ||
        numFrames > format.numFrames - firstFrame)
        return false;

    for (std::size_t done = 0; done < numFrames;)
    {
        const auto frames = std::min(framesPerPiece, numFrames - done);
        if (!readPiece(firstFrame, done, frames, destination, static_cast<std::size_t>(numChannels)))
            return false;
        done += frames;
    }
    return true;
}

bool WavSampleStream::readPiece(std::uint64_t firstFrame, std::size_t offset, std::size_t numFrames,
                                float* const* destination, std::size_t numChannels)
{
    piece.resize(std::max(piece.size(), numFrames * frameBytes));
    const auto position = format.dataOffset + (firstFrame + offset) * frameBytes;
    if (!source.read(position, piece.data(), numFrames * frameBytes))
        return false;

    const auto sampleBytes = static_cast<std::size_t>(format.bitsPerSample / 8);
    for (std::size_t frame = 0; frame < numFrames; ++frame)
    {
        const auto* bytes = piece.data() + frame * frameBytes;
        for (std::size_t channel = 0; channel < numChannels; ++channel)
        {
            const auto value =
                decodeSample(bytes + channel * sampleBytes, format.encoding, format.bitsPerSample);
            if (std::isfinite(value))
                largestMagnitude = std::max(largestMagnitude, std::abs(value));
            destination[channel][offset + frame] = toFloat(value);
        }
    }
    return true;
}
} // namespace amp_dsp
