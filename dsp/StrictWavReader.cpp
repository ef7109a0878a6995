/*
 * Turns a RIFF or RF64 wave file behind a ByteSource into float channels for an impulse response,
 * and refuses a file whose structure does not add up. ChunkWalk goes over the chunk headers first,
 * checks the format and records where the samples start and how many whole frames exist. Only when
 * that succeeds does readImpulseResponse allocate and decode, piece by piece, with a stop check
 * before each piece. Outputs are filled along the way, so they are meaningful only after a true
 * return.
 */
#include "dsp/StrictWavReader.h"

#include "dsp/ImpulseResponseLimits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace amp_dsp
{
namespace
{
using Format = StrictWavReader::Format;
using Encoding = StrictWavReader::Encoding;

constexpr std::uint16_t formatPcm = 0x0001;
constexpr std::uint16_t formatIeeeFloat = 0x0003;
constexpr std::uint16_t formatExtensible = 0xfffe;

constexpr std::uint32_t chunkHeaderBytes = 8;
constexpr std::uint32_t plainFormatBytes = 16;
constexpr std::uint32_t extensibleFormatBytes = 40;
constexpr std::uint32_t ds64Bytes = 28;

// Bytes 2..15 of the KSDATAFORMAT_SUBTYPE GUIDs; bytes 0..1 hold the plain format tag.
constexpr std::array<std::uint8_t, 14> subFormatGuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                            0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

// Frames decoded per read: large enough that a file's reads are few, small enough that a stop request
// is seen at once. A frame is at most 65535 bytes (the block alignment is a 16-bit field).
constexpr std::size_t readPieceBytes = std::size_t{1} << 18;

// The integer readers assemble little-endian values byte by byte, so neither the host's byte order
// nor the pointer's alignment matters.
std::uint16_t u16(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t u32(const std::uint8_t* p) noexcept
{
    // Each byte is widened before its shift; a plain byte would promote to signed int, where a top
    // byte of 0x80 or more does not fit after shifting by 24.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t u64(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint64_t>(u32(p)) | (static_cast<std::uint64_t>(u32(p + 4)) << 32);
}

bool isTag(const std::uint8_t* p, const char* tag) noexcept
{
    return std::memcmp(p, tag, 4) == 0;
}

// Chunk bodies are followed by a pad byte when their size is odd: 5 becomes 6. The 64-bit type
// keeps a 32-bit size of 0xffffffff from wrapping to 0.
std::uint64_t padded(std::uint64_t size) noexcept
{
    return size + (size & 1);
}

bool isDecodableSampleType(Encoding encoding, int bits) noexcept
{
    if (encoding == Encoding::ieeeFloat)
        return bits == 32 || bits == 64;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Reads a "fmt " chunk of chunkSize bytes at offset into format; false when it describes anything
// but the sample types this reader decodes.
bool readFormatChunk(ByteSource& source, std::uint64_t offset, std::uint32_t chunkSize, Format& format)
{
    if (chunkSize < plainFormatBytes)
        return false;

    std::array<std::uint8_t, extensibleFormatBytes> bytes{};
    // A longer chunk is accepted and its surplus ignored. A shorter one leaves the tail of bytes
    // zero, which is not used unless the tag is extensible, and that requires all 40 bytes.
    const auto wanted = std::min<std::uint32_t>(chunkSize, extensibleFormatBytes);
    if (!source.read(offset, bytes.data(), wanted))
        return false;

    auto tag = u16(bytes.data());
    if (tag == formatExtensible)
    {
        if (chunkSize < extensibleFormatBytes)
            return false;
        // The sub-format GUID starts at byte 24 of the chunk. Its first two bytes replace the tag,
        // so the checks below treat both layouts alike.
        const auto* guid = bytes.data() + 24;
        if (!std::equal(subFormatGuidTail.begin(), subFormatGuidTail.end(), guid + 2))
            return false;
        tag = u16(guid);
    }

    if (tag == formatPcm)
        format.encoding = Encoding::integerPcm;
    else if (tag == formatIeeeFloat)
        format.encoding = Encoding::ieeeFloat;
    else
        return false;

    format.numChannels = u16(bytes.data() + 2);
    format.sampleRate = u32(bytes.data() + 4);
    format.blockAlign = u16(bytes.data() + 12);
    format.bitsPerSample = u16(bytes.data() + 14);

    // Frames must be tightly packed: stereo 24-bit needs a blockAlign of 2 * 3 = 6. Together with
    // at least one channel this also keeps blockAlign above zero, which the later divisions by it
    // rely on.
    return isDecodableSampleType(format.encoding, format.bitsPerSample) && format.numChannels >= 1 &&
           format.blockAlign == format.numChannels * (format.bitsPerSample / 8) &&
           format.sampleRate >= ImpulseResponseLimits::minSourceRate &&
           format.sampleRate <= ImpulseResponseLimits::maxSourceRate;
}

// The walk over a file's chunks.
class ChunkWalk
{
public:
    explicit ChunkWalk(ByteSource& sourceToWalk) : source(sourceToWalk), size(sourceToWalk.getSize()) {}

    // Succeeds only with one format chunk followed by one data chunk. The position and the flags
    // are not rewound, so a walk object serves a single run.
    bool run(Format& format)
    {
        if (!readRiffHeader())
            return false;

        // walkEnd never exceeds size, so the header lies inside the file and size - body below
        // cannot wrap. Fewer than 8 trailing bytes end the walk quietly.
        for (int chunks = 0; position + chunkHeaderBytes <= walkEnd; ++chunks)
        {
            // Bounds the work on a file made of countless tiny chunks; exactly maxChunks of them
            // still pass.
            if (chunks == StrictWavReader::maxChunks)
                return false;

            std::array<std::uint8_t, chunkHeaderBytes> header{};
            if (!source.read(position, header.data(), header.size()))
                return false;

            const auto body = position + chunkHeaderBytes;
            // Counted to the end of the file, not to walkEnd, so a body may reach past the end
            // that the RIFF header states.
            const auto remaining = size - body;
            const auto chunkSize = u32(header.data() + 4);

            if (isTag(header.data(), "data"))
            {
                // The frame count divides by blockAlign, so the format has to be known before the
                // data.
                if (!seenFormat || seenData)
                    return false;
                seenData = true;

                // In RF64 the 32-bit field may be only a placeholder, so a nonzero size from the
                // ds64 chunk takes precedence. If 1003 bytes are claimed, 1000 remain and
                // blockAlign is 6, the result is 166 frames and the last 4 bytes are dropped.
                const std::uint64_t claimed = isRf64 && rf64DataSize > 0 ? rf64DataSize : chunkSize;
                format.dataOffset = body;
                format.numFrames =
                    std::min(claimed, remaining) / static_cast<std::uint64_t>(format.blockAlign);
                // A data chunk cut short by the end of the file keeps its whole frames; it is the last.
                if (claimed > remaining)
                    return true;
                position = body + padded(claimed);
                continue;
            }

            // Unlike sample data, any other chunk that is cut short makes the file invalid.
            if (chunkSize > remaining)
                return false;

            if (isTag(header.data(), "fmt "))
            {
                if (seenFormat || !readFormatChunk(source, body, chunkSize, format))
                    return false;
                seenFormat = true;
            }
            position = body + padded(chunkSize);
        }

        return seenFormat && seenData;
    }

private:
    bool readRiffHeader()
    {
        std::array<std::uint8_t, 12> header{};
        if (!source.read(0, header.data(), header.size()) || !isTag(header.data() + 8, "WAVE"))
            return false;

        isRf64 = isTag(header.data(), "RF64");
        if (!isRf64 && !isTag(header.data(), "RIFF"))
            return false;

        // Set before readDs64, which reads at position and then moves it past its own chunk.
        position = header.size();
        // Held in 64 bits because readDs64 may replace it. It is limited to the file size before
        // the 8 header bytes are added, so a huge value cannot wrap the sum.
        std::uint64_t riffSize = u32(header.data() + 4);
        if (isRf64 && !readDs64(riffSize))
            return false;

        // The walk ends where the RIFF chunk says it does, or at the end of the file if that comes first.
        walkEnd = std::min(size, chunkHeaderBytes + std::min(riffSize, size));
        return true;
    }

    // RF64 keeps its 64-bit sizes in a "ds64" chunk, which must come first.
    bool readDs64(std::uint64_t& riffSize)
    {
        std::array<std::uint8_t, chunkHeaderBytes + ds64Bytes> chunk{};
        if (!source.read(position, chunk.data(), chunk.size()) || !isTag(chunk.data(), "ds64"))
            return false;

        const auto chunkSize = u32(chunk.data() + 4);
        // The read above covered 36 bytes from position 12, so size is at least 48 and the
        // subtraction cannot wrap.
        if (chunkSize < ds64Bytes || chunkSize > size - position - chunkHeaderBytes)
            return false;

        riffSize = u64(chunk.data() + 8);
        rf64DataSize = u64(chunk.data() + 16);
        position += chunkHeaderBytes + padded(chunkSize);
        return true;
    }

    ByteSource& source;
    const std::uint64_t size;
    std::uint64_t position = 0;
    std::uint64_t walkEnd = 0;
    bool isRf64 = false;
    std::uint64_t rf64DataSize = 0;
    bool seenFormat = false;
    bool seenData = false;
};

// One sample as JUCE 7's WAV reader converts it: integers shifted to the top of an int32 (8-bit data is
// unsigned, offset by 128) and scaled by 1 / 0x7fffffff in single precision; floats as they are.
double decodeSample(const std::uint8_t* p, Encoding encoding, int bits) noexcept
{
    if (encoding == Encoding::ieeeFloat)
    {
        if (bits == 64)
        {
            double value = 0.0;
            const auto raw = u64(p);
            std::memcpy(&value, &raw, sizeof value);
            return value;
        }
        float value = 0.0f;
        const auto raw = u32(p);
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }

    std::uint32_t top = 0;
    switch (bits)
    {
    case 8:
        // Flipping the top bit turns offset-128 data into two's complement: 0x80 becomes 0, 0x00
        // becomes the most negative value.
        top = static_cast<std::uint32_t>(p[0] ^ 0x80u) << 24;
        break;
    case 16:
        top = static_cast<std::uint32_t>(u16(p)) << 16;
        break;
    case 24:
        top = (static_cast<std::uint32_t>(p[0]) << 8) | (static_cast<std::uint32_t>(p[1]) << 16) |
              (static_cast<std::uint32_t>(p[2]) << 24);
        break;
    default:
        top = u32(p);
        break;
    }
    std::int32_t value = 0;
    std::memcpy(&value, &top, sizeof value);
    // As a float 0x7fffffff rounds to 2^31, so the most negative integer gives exactly -1 and a
    // 16-bit 0x4000 gives 0.5.
    constexpr float scale = 1.0f / static_cast<float>(0x7fffffff);
    return static_cast<float>(value) * scale;
}

// Takes the smallest of the frames present, the time limit at the file's own rate and the absolute
// sample limit. This happens before any allocation, so a long file cannot inflate the buffers.
std::size_t framesToDecode(const Format& format)
{
    const auto twoSeconds = static_cast<std::uint64_t>(ImpulseResponseLimits::maxSeconds * format.sampleRate);
    return static_cast<std::size_t>(std::min(
        {format.numFrames, twoSeconds, static_cast<std::uint64_t>(ImpulseResponseLimits::maxSamples)}));
}
} // namespace

bool StrictWavReader::readFormat(ByteSource& source, Format& format)
{
    format = {};
    return ChunkWalk(source).run(format);
}

bool StrictWavReader::readImpulseResponse(ByteSource& source, Response& response, const StopCheck& shouldStop)
{
    Format format;
    if (!readFormat(source, format))
        return false;

    const auto numFrames = framesToDecode(format);
    if (numFrames == 0)
        return false;

    // Surplus channels are neither decoded nor checked, but they still count in frameBytes, the
    // stride from frame to frame.
    const auto channels =
        static_cast<size_t>(std::min(format.numChannels, ImpulseResponseLimits::maxChannels));
    const auto frameBytes = static_cast<std::size_t>(format.blockAlign);
    const auto sampleBytes = static_cast<std::size_t>(format.bitsPerSample / 8);
    // With 6-byte frames a piece holds 262144 / 6 = 43690 frames. Whole frames only, so no sample
    // straddles two reads.
    const auto framesPerPiece = std::max<std::size_t>(1, readPieceBytes / frameBytes);

    response.sampleRate = format.sampleRate;
    response.channels.assign(channels, std::vector<float>(numFrames));
    std::vector<std::uint8_t> piece(std::min(framesPerPiece, numFrames) * frameBytes);

    for (std::size_t start = 0; start < numFrames; start += framesPerPiece)
    {
        if (shouldStopNow(shouldStop))
            return false;

        const auto frames = std::min(framesPerPiece, numFrames - start);
        if (!source.read(format.dataOffset + start * frameBytes, piece.data(), frames * frameBytes))
            return false;

        for (std::size_t frame = 0; frame < frames; ++frame)
        {
            for (std::size_t channel = 0; channel < channels; ++channel)
            {
                const auto* bytes = piece.data() + frame * frameBytes + channel * sampleBytes;
                auto value = decodeSample(bytes, format.encoding, format.bitsPerSample);
                // Must precede the peak test: an infinity would otherwise reject the whole file,
                // and a NaN would pass, since its comparison is false.
                if (!std::isfinite(value))
                    value = 0.0;
                // One sample beyond the limit refuses the whole response, and the test runs before
                // the value is narrowed to float.
                if (std::abs(value) > ImpulseResponseLimits::maxPeak)
                    return false;
                response.channels[channel][start + frame] = static_cast<float>(value);
            }
        }
    }

    return true;
}
} // namespace amp_dsp
