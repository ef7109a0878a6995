/*
 * Walks a WAV file's chunks once to fill a Format, then, for a cabinet response, decodes the
 * frames through WavSampleStream and holds them to the limits. ChunkWalk moves from header to
 * header and stops at the first refusal; the format must come before the data, because the frame
 * count divides by its block alignment. readFormat ends there, while readImpulseResponse goes on
 * to cap the length, size the channels and decode piece by piece with a peak check. Energy comes
 * last, since it needs the finished channels.
 */
#include "dsp/cabinet/StrictWavReader.h"

#include "dsp/cabinet/ImpulseResponseLimits.h"
#include "dsp/cabinet/LittleEndian.h"
#include "dsp/cabinet/WavSampleStream.h"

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

bool isTag(const std::uint8_t* p, const char* tag) noexcept
{
    return std::memcmp(p, tag, 4) == 0;
}

// RIFF chunks start at even offsets, so an odd body is followed by one pad byte: 5 gives 6, 6
// stays 6. In 64 bits, a 32-bit size of 0xffffffff does not wrap to 0.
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

// Reads a "fmt " chunk of chunkSize bytes at offset into format: decoded when it describes one of the
// sample types this reader decodes, otherwise why not.
IRDecodeResult readFormatChunk(ByteSource& source, std::uint64_t offset, std::uint32_t chunkSize,
                               Format& format)
{
    if (chunkSize < plainFormatBytes)
        return IRDecodeResult::damaged;

    std::array<std::uint8_t, extensibleFormatBytes> bytes{};
    // A longer chunk is legal and its tail is ignored; a shorter one leaves the rest of the array
    // zero.
    const auto wanted = std::min<std::uint32_t>(chunkSize, extensibleFormatBytes);
    if (!source.read(offset, bytes.data(), wanted))
        return IRDecodeResult::unreadable;

    auto tag = littleEndianU16(bytes.data());
    if (tag == formatExtensible)
    {
        if (chunkSize < extensibleFormatBytes)
            return IRDecodeResult::damaged;
        // The GUID follows the 16 plain bytes, the extension size (2), the valid bits (2) and the
        // channel mask (4): 16 + 2 + 2 + 4 = 24.
        const auto* guid = bytes.data() + 24;
        if (!std::equal(subFormatGuidTail.begin(), subFormatGuidTail.end(), guid + 2))
            return IRDecodeResult::unsupportedFormat;
        tag = littleEndianU16(guid);
    }

    if (tag == formatPcm)
        format.encoding = Encoding::integerPcm;
    else if (tag == formatIeeeFloat)
        format.encoding = Encoding::ieeeFloat;
    else
        return IRDecodeResult::unsupportedFormat;

    format.numChannels = littleEndianU16(bytes.data() + 2);
    format.sampleRate = littleEndianU32(bytes.data() + 4);
    format.blockAlign = littleEndianU16(bytes.data() + 12);
    format.bitsPerSample = littleEndianU16(bytes.data() + 14);

    // The sample type is tested before the block alignment, so an odd width such as 12 bits is
    // unsupported rather than damaged, and the division by 8 below is exact.
    if (!isDecodableSampleType(format.encoding, format.bitsPerSample) ||
        format.sampleRate < ImpulseResponseLimits::minSourceRate ||
        format.sampleRate > ImpulseResponseLimits::maxSourceRate)
        return IRDecodeResult::unsupportedFormat;
    // 24-bit stereo must have 2 * (24 / 8) = 6 bytes per frame. This also keeps blockAlign at 1 or
    // more, which the walk relies on as a divisor.
    if (format.numChannels < 1 || format.blockAlign != format.numChannels * (format.bitsPerSample / 8))
        return IRDecodeResult::damaged;
    return IRDecodeResult::decoded;
}

// The walk over a file's chunks.
class ChunkWalk
{
public:
    explicit ChunkWalk(ByteSource& sourceToWalk) : source(sourceToWalk), size(sourceToWalk.getSize()) {}

    // decoded when the chunks describe a file this reader decodes, otherwise why not.
    IRDecodeResult run(Format& format)
    {
        if (const auto header = readRiffHeader(); header != IRDecodeResult::decoded)
            return header;

        // Fewer than 8 bytes left before walkEnd cannot hold a chunk header and are ignored.
        for (int chunks = 0; position + chunkHeaderBytes <= walkEnd; ++chunks)
        {
            // Exactly maxChunks chunks are accepted; room for one more header refuses the file.
            if (chunks == StrictWavReader::maxChunks)
                return IRDecodeResult::damaged;

            std::array<std::uint8_t, chunkHeaderBytes> header{};
            if (!source.read(position, header.data(), header.size()))
                return IRDecodeResult::unreadable;

            const auto body = position + chunkHeaderBytes;
            // Cannot wrap, as the loop condition puts body at or before walkEnd, which is at most
            // size. It counts to the end of the file, not to the end the RIFF header gives.
            const auto remaining = size - body;
            const auto chunkSize = littleEndianU32(header.data() + 4);

            if (isTag(header.data(), "data"))
            {
                if (!seenFormat || seenData)
                    return IRDecodeResult::damaged;
                seenData = true;

                // In RF64 the 32-bit size is normally a placeholder, so a non-zero size from ds64
                // takes precedence.
                const std::uint64_t claimed = isRf64 && rf64DataSize > 0 ? rf64DataSize : chunkSize;
                format.dataOffset = body;
                format.numFrames =
                    std::min(claimed, remaining) / static_cast<std::uint64_t>(format.blockAlign);
                // A data chunk cut short by the end of the file keeps its whole frames; it is the last.
                if (claimed > remaining)
                    return IRDecodeResult::decoded;
                // The walk goes on past a complete data chunk, so a damaged chunk after it still
                // refuses the file. Here claimed is at most remaining, which keeps the sum from
                // overflowing.
                position = body + padded(claimed);
                continue;
            }

            // Only a data chunk may be cut short by the end of the file; a truncated chunk of
            // another kind is damage.
            if (chunkSize > remaining)
                return IRDecodeResult::damaged;

            if (isTag(header.data(), "fmt "))
            {
                if (seenFormat)
                    return IRDecodeResult::damaged;
                if (const auto chunk = readFormatChunk(source, body, chunkSize, format);
                    chunk != IRDecodeResult::decoded)
                    return chunk;
                seenFormat = true;
            }
            position = body + padded(chunkSize);
        }

        return seenFormat && seenData ? IRDecodeResult::decoded : IRDecodeResult::damaged;
    }

private:
    IRDecodeResult readRiffHeader()
    {
        std::array<std::uint8_t, 12> header{};
        // A file too short for these 12 bytes is reported as notWav, not as unreadable.
        if (!source.read(0, header.data(), header.size()) || !isTag(header.data() + 8, "WAVE"))
            return IRDecodeResult::notWav;

        isRf64 = isTag(header.data(), "RF64");
        if (!isRf64 && !isTag(header.data(), "RIFF"))
            return IRDecodeResult::notWav;

        position = header.size();
        std::uint64_t riffSize = littleEndianU32(header.data() + 4);
        if (isRf64 && !readDs64(riffSize))
            return IRDecodeResult::damaged;

        // The walk ends where the RIFF chunk says it does, or at the end of the file if that comes first.
        walkEnd = std::min(size, chunkHeaderBytes + std::min(riffSize, size));
        return IRDecodeResult::decoded;
    }

    // RF64 keeps its 64-bit sizes in a "ds64" chunk, which must come first.
    bool readDs64(std::uint64_t& riffSize)
    {
        std::array<std::uint8_t, chunkHeaderBytes + ds64Bytes> chunk{};
        if (!source.read(position, chunk.data(), chunk.size()) || !isTag(chunk.data(), "ds64"))
            return false;

        const auto chunkSize = littleEndianU32(chunk.data() + 4);
        if (chunkSize < ds64Bytes || chunkSize > size - position - chunkHeaderBytes)
            return false;

        // This may be as large as 2^64 - 1; the caller limits it to the file size before adding
        // the 8 header bytes, so that sum does not wrap.
        riffSize = littleEndianU64(chunk.data() + 8);
        rf64DataSize = littleEndianU64(chunk.data() + 16);
        // Steps by the chunk's own size rather than by ds64Bytes, because a table of further chunk
        // sizes may follow the fixed fields.
        position += chunkHeaderBytes + padded(chunkSize);
        return true;
    }

    ByteSource& source;
    const std::uint64_t size;
    std::uint64_t position = 0;
    std::uint64_t walkEnd = 0;
    bool isRf64 = false;
    // Stays 0 for plain RIFF; a 0 in RF64 falls back to the data chunk's own 32-bit size.
    std::uint64_t rf64DataSize = 0;
    bool seenFormat = false;
    bool seenData = false;
};

// The smallest of what the file holds, the time limit and the sample limit: five seconds at 48000
// Hz gives min(240000, 96000, maxSamples).
std::size_t framesToDecode(const Format& format)
{
    const auto twoSeconds = static_cast<std::uint64_t>(ImpulseResponseLimits::maxSeconds * format.sampleRate);
    return static_cast<std::size_t>(std::min(
        {format.numFrames, twoSeconds, static_cast<std::uint64_t>(ImpulseResponseLimits::maxSamples)}));
}

// Fills the response's channels piece by piece, looking at the stop check before each piece and
// refusing at the first piece with a sample beyond the peak bound; non-finite samples become 0.
IRDecodeResult decodePieces(WavSampleStream& stream, StrictWavReader::Response& response,
                            const StopCheck& shouldStop)
{
    // Needs at least one channel; the header check on numChannels guarantees it.
    const auto numFrames = response.channels.front().size();
    const auto numChannels = response.channels.size();
    const auto framesPerPiece = stream.getFramesPerPiece();
    for (std::size_t start = 0; start < numFrames; start += framesPerPiece)
    {
        if (shouldStopNow(shouldStop))
            return IRDecodeResult::stopped;

        // The last piece may be shorter. With 6-byte frames a piece is 262144 / 6 = 43690 frames,
        // so 96000 frames are read as 43690, 43690 and 8620.
        const auto frames = std::min(framesPerPiece, numFrames - start);
        std::array<float*, ImpulseResponseLimits::maxChannels> pieceStart{};
        for (std::size_t channel = 0; channel < numChannels; ++channel)
            pieceStart[channel] = response.channels[channel].data() + start;

        if (!stream.read(start, frames, pieceStart.data(), static_cast<int>(numChannels)))
            return IRDecodeResult::unreadable;
        // The magnitude is taken before conversion to float and leaves out non-finite samples. A
        // 64-bit sample of 1e300 therefore counts as 1e300 here, though it is stored as infinity;
        // checking after the replacement below would see only 0.
        if (stream.getLargestMagnitude() > ImpulseResponseLimits::maxPeak)
            return IRDecodeResult::peakAboveBound;

        // Must precede the energy check: one NaN would make the sum NaN, and the comparison with
        // the bound would then fail.
        for (std::size_t channel = 0; channel < numChannels; ++channel)
            std::replace_if(
                pieceStart[channel], pieceStart[channel] + frames, [](float x) { return !std::isfinite(x); },
                0.0f);
    }
    return IRDecodeResult::decoded;
}

// A channel's gain on a white input referred to the reference rate (see ImpulseResponseLimits).
double referredEnergy(const std::vector<float>& channel, double sampleRate)
{
    double sumOfSquares = 0.0;
    for (const auto x : channel)
        sumOfSquares += static_cast<double>(x) * x;
    // Converting to another rate at unchanged gain scales the sum of squares by the rate ratio.
    // From twice the reference rate, half as many samples remain, each twice as large, so the sum
    // doubles: 4 becomes 8, and the result is about 2.83.
    return std::sqrt(sumOfSquares * sampleRate / ImpulseResponseLimits::energyReferenceRate);
}

// Each channel is held to the bound alone; energies are not added across channels.
bool hasEnergyWithinTheBound(const StrictWavReader::Response& response)
{
    return std::all_of(
        response.channels.begin(), response.channels.end(),
        [&response](const std::vector<float>& channel)
        { return referredEnergy(channel, response.sampleRate) <= ImpulseResponseLimits::maxEnergy; });
}
} // namespace

// Accepts a file with zero frames, unlike readImpulseResponse. After a refusal, format may be
// partly filled.
bool StrictWavReader::readFormat(ByteSource& source, Format& format)
{
    format = {};
    return ChunkWalk(source).run(format) == IRDecodeResult::decoded;
}

IRDecodeResult StrictWavReader::readImpulseResponse(ByteSource& source, Response& response,
                                                    const StopCheck& shouldStop)
{
    Format format;
    if (const auto header = ChunkWalk(source).run(format); header != IRDecodeResult::decoded)
        return header;

    const auto numFrames = framesToDecode(format);
    // Reached with an empty data chunk or one cut off before its first whole frame.
    if (numFrames == 0)
        return IRDecodeResult::noFrames;

    // Further channels are skipped in each frame; the clamp also keeps decodePieces within its
    // fixed array of channel pointers.
    const auto channels = std::min(format.numChannels, ImpulseResponseLimits::maxChannels);
    response.sampleRate = format.sampleRate;
    // The allocation is bounded by the frames present and by the limits, not by the size the data
    // chunk claims.
    response.channels.assign(static_cast<std::size_t>(channels), std::vector<float>(numFrames));

    WavSampleStream stream(source, format);
    if (const auto result = decodePieces(stream, response, shouldStop); result != IRDecodeResult::decoded)
        return result;
    return hasEnergyWithinTheBound(response) ? IRDecodeResult::decoded : IRDecodeResult::energyAboveBound;
}
} // namespace amp_dsp
