/*
 * Builds WAV files in memory, byte by byte, and gathers them into two lists of fixtures, each with
 * a name, the bytes and the outcome expected of a reader. The put functions append little-endian
 * fields, chunk wraps a body in a tag and a size, and riff wraps the chunks in the file header.
 * Sizes are worked out from the real bytes unless a caller claims another number, which is how the
 * malformed files are made. Noise comes from fixed seeds, so it is the same on every run.
 */
#include "WavFixtures.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace wav_fixtures
{
// Low byte first whatever the host's byte order: 0x1234 is written as 0x34, 0x12.
void putU16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putU32(Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Copies exactly four characters and no terminator, so the tag must have at least four. Shorter
// names carry a space, as in "fmt ".
void putTag(Bytes& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// The two must be different vectors, since inserting a vector's own range into itself is
// undefined.
void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// The size field counts the body alone, without the eight header bytes or the pad: a body of 3
// bytes is written with size 3 and takes 12 bytes in the file. A claimed size changes only that
// field, never the bytes that follow.
Bytes chunk(const char* tag, const Bytes& body, std::optional<std::uint32_t> claimedSize, bool pad)
{
    Bytes out;
    putTag(out, tag);
    putU32(out, claimedSize.value_or(static_cast<std::uint32_t>(body.size())));
    append(out, body);
    // Chunks start at even offsets, so the pad depends on the real body size and not on the
    // claimed one.
    if (pad && body.size() % 2 == 1)
        out.push_back(0);
    return out;
}

Bytes riff(const Bytes& chunks, std::optional<std::uint32_t> claimedSize, const char* tag)
{
    Bytes out;
    putTag(out, tag);
    // The RIFF size counts all that follows it: the four bytes of "WAVE" and the chunks. With no
    // chunks it is 4, in a file of 12 bytes.
    putU32(out, claimedSize.value_or(static_cast<std::uint32_t>(4 + chunks.size())));
    putTag(out, "WAVE");
    append(out, chunks);
    return out;
}

Bytes formatBody(std::uint16_t formatTag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                 std::optional<std::uint16_t> blockAlign)
{
    // bits / 8 rounds down, so 12 bits would count as one byte; a caller with such a depth passes
    // its own block align. For 24-bit stereo this gives 2 * 3 = 6.
    const auto align = blockAlign.value_or(static_cast<std::uint16_t>(channels * (bits / 8)));
    Bytes out;
    putU16(out, formatTag);
    putU16(out, channels);
    putU32(out, rate);
    // Bytes per second, in 32-bit unsigned arithmetic: 48000 * 6 = 288000.
    putU32(out, rate * align);
    putU16(out, align);
    putU16(out, bits);
    return out;
}

// Extends the 16 bytes of formatBody to 40: the 2-byte count below and the 22 bytes it announces
// (2 of valid bits, 4 of channel mask, 16 of subformat).
Bytes extensibleFormatBody(std::uint16_t subFormat, std::uint16_t channels, std::uint32_t rate,
                           std::uint16_t bits)
{
    auto out = formatBody(formatExtensible, channels, rate, bits);
    putU16(out, 22);   // cbSize
    putU16(out, bits); // valid bits
    // Mono sets one speaker bit and any other count sets two, so with 300 channels the mask names
    // fewer speakers than there are channels.
    putU32(out, channels == 1 ? 0x4u : 0x3u);
    // The format tag fills the first two bytes of the 16-byte subformat, and the fourteen below
    // complete it.
    putU16(out, subFormat);
    for (const std::uint8_t b :
         {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71})
        out.push_back(b);
    return out;
}

namespace
{
// Appends one sample. Floats keep their value, even beyond full scale, while integers are clamped
// to -1..1 first.
void putSample(Bytes& out, double value, Encoding encoding, int bits)
{
    if (encoding == Encoding::ieeeFloat)
    {
        if (bits == 64)
        {
            std::uint64_t raw = 0;
            // Copies the bit pattern; a cast to an integer would convert the value instead. The
            // low half is written first, to keep the eight bytes little-endian.
            std::memcpy(&raw, &value, sizeof raw);
            putU32(out, static_cast<std::uint32_t>(raw));
            putU32(out, static_cast<std::uint32_t>(raw >> 32));
            return;
        }
        const auto single = static_cast<float>(value);
        std::uint32_t raw = 0;
        std::memcpy(&raw, &single, sizeof raw);
        putU32(out, raw);
        return;
    }

    // For 16 bits this is 32767, so -1.0 becomes -32767 and the scale is the same on both sides of
    // zero.
    const auto largest = std::ldexp(1.0, bits - 1) - 1.0;
    // fmin and fmax pass over a NaN in favour of the other operand, so a NaN comes out as 1.0 and
    // llround gets a number.
    const auto clamped = std::fmax(-1.0, std::fmin(1.0, value));
    auto integer = static_cast<std::int64_t>(std::llround(clamped * largest));
    if (bits == 8)
        integer += 128; // 8-bit WAV data is unsigned
    // The conversion to unsigned gives two's complement bytes: in 16 bits, -32767 is 0x8001 and is
    // written as 0x01, 0x80.
    for (int i = 0; i < bits / 8; ++i)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(integer) >> (8 * i)));
}
} // namespace

// Interleaves the channels frame by frame. The first channel sets the number of frames, so the
// others must be at least as long; without channels the result is empty.
Bytes sampleBytes(const std::vector<std::vector<double>>& channels, Encoding encoding, int bits)
{
    Bytes out;
    const auto frames = channels.empty() ? 0 : channels.front().size();
    for (std::size_t frame = 0; frame < frames; ++frame)
        for (const auto& channel : channels)
            putSample(out, channel[frame], encoding, bits);
    return out;
}

Bytes noiseBytes(std::size_t numBytes, std::uint32_t seed)
{
    Bytes out(numBytes);
    // A xorshift state of zero would stay zero and give only zero bytes. Adding one makes seed 0
    // start from 1.
    auto state = seed * 2654435761u + 1u;
    for (auto& b : out)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<std::uint8_t>(state >> 11);
    }
    return out;
}

// Puts the format first and the samples after the optional chunks, with the sizes and pads that
// chunk and riff work out.
Bytes wavFile(const Bytes& format, const Bytes& samples, const Bytes& chunksBefore, const Bytes& chunksAfter)
{
    Bytes chunks = chunk("fmt ", format);
    append(chunks, chunksBefore);
    append(chunks, chunk("data", samples));
    append(chunks, chunksAfter);
    return riff(chunks);
}

namespace
{
// A decaying tone, one per channel, within -1..1.
std::vector<std::vector<double>> tone(int channels, std::size_t frames, double peak = 0.9)
{
    // The envelope falls by a factor of e every 40 frames, and each channel's phase is shifted by
    // its index in radians, so the channels differ.
    std::vector<std::vector<double>> out(static_cast<std::size_t>(channels), std::vector<double>(frames));
    for (int c = 0; c < channels; ++c)
        for (std::size_t n = 0; n < frames; ++n)
            out[static_cast<std::size_t>(c)][n] =
                peak * std::exp(-static_cast<double>(n) / 40.0) * std::cos(0.3 * static_cast<double>(n) + c);
    return out;
}

// The channels and frames are those expected from the reader, which may be fewer than the file
// holds: a file of four channels is listed with 2.
Fixture decoding(std::string name, Bytes bytes, int channels, std::size_t frames, std::uint32_t rate = 48000)
{
    return {std::move(name), std::move(bytes), true, channels, frames, rate};
}

// With no decoded result to compare, the counts and the rate are zero.
Fixture failing(std::string name, Bytes bytes)
{
    return {std::move(name), std::move(bytes), false, 0, 0, 0};
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Cuts the copy it was given. A length beyond the end would append zeros instead.
Bytes prefix(Bytes bytes, std::size_t length)
{
    bytes.resize(length);
    return bytes;
}

Bytes zeros(std::size_t n)
{
    return Bytes(n, 0);
}

// Two bytes per sample: 4 channels of 250 frames take 2000 bytes of noise.
Bytes pcm16(int channels, std::size_t frames, std::uint32_t rate = 48000)
{
    return wavFile(formatBody(formatPcm, static_cast<std::uint16_t>(channels), rate, 16),
                   noiseBytes(frames * 2u * static_cast<std::size_t>(channels), 7));
}

Bytes floatFile(const std::vector<double>& samples, std::uint32_t rate = 48000, int bits = 32)
{
    return wavFile(formatBody(formatIeeeFloat, 1, rate, static_cast<std::uint16_t>(bits)),
                   sampleBytes({samples}, Encoding::ieeeFloat, bits));
}

// A chunk whose body holds a count or size field that claims far more than the chunk holds.
Bytes countBomb(const char* tag, std::size_t countOffset, std::size_t bodySize)
{
    // The four bytes from countOffset must lie within the body. They become ff ff ff 7f, which
    // reads as 0x7fffffff, or 2147483647 entries, while the chunk's own size stays true.
    auto body = zeros(bodySize);
    for (int i = 0; i < 4; ++i)
        body[countOffset + static_cast<std::size_t>(i)] = i == 3 ? 0x7f : 0xff;
    return chunk(tag, body);
}
} // namespace

std::vector<Fixture> readableFixtures()
{
    std::vector<Fixture> out;
    for (const int bits : {8, 16, 24, 32})
        for (const int channels : {1, 2})
        {
            // Gives 309, 317, 325 and 333 frames. The counts are odd, so 8-bit mono data ends on
            // an odd byte and gets a pad.
            const auto frames = static_cast<std::size_t>(301 + bits);
            const auto bytes = static_cast<std::size_t>(channels * bits / 8) * frames;
            out.push_back(decoding("pcm" + std::to_string(bits) + (channels == 1 ? "-mono" : "-stereo"),
                                   wavFile(formatBody(formatPcm, static_cast<std::uint16_t>(channels), 44100,
                                                      static_cast<std::uint16_t>(bits)),
                                           noiseBytes(bytes, static_cast<std::uint32_t>(bits + channels))),
                                   channels, frames, 44100));
        }

    // The peak of 0.9 leaves the samples set by hand below as the only ones beyond full scale.
    auto floats = tone(2, 500);
    floats[0][3] = 2.5; // beyond full scale, well within the level bound
    floats[1][4] = -0.0;
    floats[1][5] = 1.0e-40; // a denormal
    out.push_back(decoding(
        "float32-stereo",
        wavFile(formatBody(formatIeeeFloat, 2, 96000, 32), sampleBytes(floats, Encoding::ieeeFloat, 32)), 2,
        500, 96000));
    out.push_back(decoding("float32-mono", floatFile(tone(1, 777)[0]), 1, 777));

    out.push_back(decoding("pcm16-four-channels", pcm16(4, 250), 2, 250));
    out.push_back(decoding("extensible-pcm24-stereo",
                           wavFile(extensibleFormatBody(formatPcm, 2, 48000, 24), noiseBytes(3 * 2 * 400, 3)),
                           2, 400));
    out.push_back(decoding("extensible-float32-mono",
                           wavFile(extensibleFormatBody(formatIeeeFloat, 1, 48000, 32),
                                   sampleBytes(tone(1, 333), Encoding::ieeeFloat, 32)),
                           1, 333));

    // An odd-sized chunk (with its pad byte) before the samples, and odd-sized 8-bit data after which
    // the file ends without the pad byte.
    Bytes oddChunks = chunk("JUNK", zeros(3));
    append(oddChunks, chunk("fact", {1, 2, 3, 4}));
    // The 515 data bytes are odd too, so wavFile pads them as well.
    out.push_back(decoding("odd-sized-chunks",
                           wavFile(formatBody(formatPcm, 1, 22050, 8), noiseBytes(515, 9), oddChunks), 1, 515,
                           22050));
    auto unpadded = riff(
        []
        {
            auto chunks = chunk("fmt ", formatBody(formatPcm, 1, 48000, 8));
            // Without the pad the RIFF size is odd: 4 + 24 for the format chunk + 8 + 99 = 135.
            append(chunks, chunk("data", noiseBytes(99, 4), {}, false));
            return chunks;
        }());
    out.push_back(decoding("no-pad-byte-at-the-end", unpadded, 1, 99));

    // Metadata after the samples, as editors write it.
    Bytes metadata;
    Bytes info;
    // A LIST body starts with its type, followed by chunks of its own. The texts of 31 and 15
    // characters are each padded inside the list, so its size is 4 + 40 + 24 = 68.
    putTag(info, "INFO");
    append(info, chunk("INAM", text("Closed back 4x12, SM57 off-axis")));
    append(info, chunk("ISFT", text("Some editor 1.0")));
    append(metadata, chunk("LIST", info));
    Bytes cue;
    // One cue point: the count, then 24 bytes for the point itself.
    putU32(cue, 1);
    putU32(cue, 1);
    putU32(cue, 0);
    putTag(cue, "data");
    putU32(cue, 0);
    putU32(cue, 0);
    putU32(cue, 12);
    append(metadata, chunk("cue ", cue));
    out.push_back(decoding("trailing-metadata",
                           wavFile(formatBody(formatPcm, 2, 48000, 24), noiseBytes(6 * 600, 5), {}, metadata),
                           2, 600));
    return out;
}

std::vector<Fixture> hostileFixtures()
{
    std::vector<Fixture> out;
    // 64 bytes are 32 frames of 16-bit mono, the count most fixtures below expect.
    const auto samples = noiseBytes(64, 1);

    // Headers JUCE's reader turns into memory corruption.
    out.push_back(
        failing("channel-count-0xffff", wavFile(formatBody(formatPcm, 0xffff, 48000, 16, 2), zeros(8))));
    // One byte per sample makes a frame of 300 bytes; five frames are there and two channels are
    // expected back.
    out.push_back(decoding("extensible-300-channels",
                           wavFile(extensibleFormatBody(formatPcm, 300, 48000, 8), noiseBytes(300 * 5, 2)), 2,
                           5));

    // Hangs: a frame wider than JUCE's read buffer, a trailing LIST/adtl, iXML that its XML parser
    // loops on or reads past.
    out.push_back(decoding("frame-of-4000-channels",
                           wavFile(formatBody(formatPcm, 4000, 48000, 16), noiseBytes(8000 * 3, 3)), 2, 3));
    {
        // The list claims 1000 bytes and holds 8, so the file is expected to fail. In the second
        // case the list's own size is true and only the label inside claims too much, so the
        // samples before it must still decode.
        Bytes adtl;
        putTag(adtl, "adtl");
        putTag(adtl, "labl");
        out.push_back(
            failing("trailing-list-adtl-past-the-end",
                    wavFile(formatBody(formatPcm, 1, 48000, 16), samples, {}, chunk("LIST", adtl, 1000u))));
        Bytes badLabel = adtl;
        putU32(badLabel, 0xfffffffcu);
        putU32(badLabel, 7);
        out.push_back(decoding(
            "trailing-list-adtl-with-a-bad-label",
            wavFile(formatBody(formatPcm, 1, 48000, 16), samples, {}, chunk("LIST", badLabel)), 1, 32));
    }
    out.push_back(
        decoding("ixml-processing-instruction",
                 wavFile(formatBody(formatPcm, 1, 48000, 16), samples,
                         chunk("iXML", text("<?xml version=\"1.0\"?> <BWFXML> <?pi x?> text</BWFXML>"))),
                 1, 32));
    // 0xc3 opens a two-byte sequence that 0x28 cannot continue, 0xff never occurs in UTF-8, and
    // the text ends inside a character reference.
    out.push_back(decoding("ixml-invalid-utf8",
                           wavFile(formatBody(formatPcm, 1, 48000, 16), samples, {},
                                   chunk("iXML", {'<', 'a', ' ', 'b', '=', '"', 0xc3, 0x28, 0xff, '"', '/',
                                                  '>', '&', '#', 'x'})),
                           1, 32));

    // Memory bombs: sizes and counts that claim megabytes to gigabytes.
    for (const char* tag : {"cue ", "smpl", "bext"})
    {
        // 16 bytes are there and nearly 4 GiB are claimed, a number that is -16 when read as a
        // signed 32-bit value.
        out.push_back(
            failing(std::string("size-bomb-") + tag, wavFile(formatBody(formatPcm, 1, 48000, 16), samples,
                                                             chunk(tag, zeros(16), 0xfffffff0u))));
        // Here the chunk follows the samples, and the claim of nearly 2 GiB stays positive in a
        // signed 32-bit integer.
        out.push_back(failing(
            std::string("trailing-size-bomb-") + tag,
            wavFile(formatBody(formatPcm, 1, 48000, 16), samples, {}, chunk(tag, zeros(16), 0x7ffffff0u))));
    }
    // 28 bytes are a count and one cue point; the count sits at offset 0.
    out.push_back(decoding("count-bomb-cue",
                           wavFile(formatBody(formatPcm, 1, 48000, 16), samples, countBomb("cue ", 0, 28)), 1,
                           32));
    // 60 bytes are the 36 fixed ones and one loop of 24; the loop count sits at offset 28.
    out.push_back(decoding("count-bomb-smpl",
                           wavFile(formatBody(formatPcm, 1, 48000, 16), samples, countBomb("smpl", 28, 60)),
                           1, 32));
    out.push_back(decoding("size-bomb-data",
                           riff(
                               [&]
                               {
                                   auto chunks = chunk("fmt ", formatBody(formatPcm, 1, 48000, 16));
                                   // Only the data chunk's size is wrong, and the 64 bytes present
                                   // are expected to decode.
                                   append(chunks, chunk("data", samples, 0xfffffff0u));
                                   return chunks;
                               }()),
                           1, 32));
    out.push_back(decoding("truncated-data",
                           riff(
                               [&]
                               {
                                   auto chunks = chunk("fmt ", formatBody(formatPcm, 2, 48000, 24));
                                   // 64 of the 600 claimed bytes are there: ten whole frames of 6
                                   // bytes, and 4 bytes of an eleventh that must not count.
                                   append(chunks, chunk("data", noiseBytes(6 * 10 + 4, 6), 6 * 100));
                                   return chunks;
                               }()),
                           2, 10));

    // Levels no cabinet file reaches.
    out.push_back(failing("float-at-1e6", floatFile({0.5, 1.0e6, 0.25})));
    out.push_back(
        failing("float-near-the-maximum-at-44100",
                floatFile({std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()}, 44100)));
    // Floats near 8 lie about 0.00000095 apart, so 8.000001 is stored as the next value above 8
    // and does not round down to it.
    out.push_back(failing("float-just-above-8", floatFile({0.5, 8.000001, 0.25})));
    // The bound itself is allowed, on both sides of zero.
    out.push_back(decoding("float-at-8", floatFile({0.5, -8.0, 8.0}), 1, 3));
    // Needs 64 bits, since 1e300 is far beyond the range of a 32-bit float.
    out.push_back(failing("float64-at-1e300", floatFile({0.5, 1.0e300}, 48000, 64)));
    out.push_back(decoding("float64", floatFile({0.5, -0.25, 1.0e-300, 3.0}, 48000, 64), 1, 4));
    // Expected to decode, unlike the finite values that are too large.
    out.push_back(decoding("float-nan-and-infinity",
                           floatFile({std::nan(""), std::numeric_limits<double>::infinity(), 0.5}), 1, 3));
    // Energies no cabinet file reaches, every sample within the peak bound: half a second of full-scale
    // noise (a referred L2 norm near 89) and 8192 samples of a full-scale constant (near 90).
    out.push_back(
        failing("full-scale-noise", wavFile(formatBody(formatPcm, 1, 48000, 8), noiseBytes(24000, 8))));
    // The plain L2 norm is the square root of 8192, about 90.5.
    out.push_back(failing("full-scale-constant", floatFile(std::vector<double>(8192, 1.0))));

    // The structure of the file.
    {
        const auto format = chunk("fmt ", formatBody(formatPcm, 1, 48000, 16));
        const auto data = chunk("data", samples);
        // The format and data chunks count too, so 254 empty JUNK chunks make 256 in all, the
        // largest number accepted, and 255 make one too many.
        const auto manyChunks = [&](int junkChunks)
        {
            Bytes chunks = format;
            for (int i = 0; i < junkChunks; ++i)
                append(chunks, chunk("JUNK", {}));
            append(chunks, data);
            return riff(chunks);
        };
        out.push_back(decoding("256-chunks", manyChunks(254), 1, 32));
        out.push_back(failing("257-chunks", manyChunks(255)));
        auto twoFormats = format;
        append(twoFormats, format);
        append(twoFormats, data);
        out.push_back(failing("second-fmt", riff(twoFormats)));
        auto twoData = format;
        append(twoData, data);
        append(twoData, data);
        out.push_back(failing("second-data", riff(twoData)));
        auto dataFirst = data;
        append(dataFirst, format);
        out.push_back(failing("data-before-fmt", riff(dataFirst)));
        out.push_back(failing("no-data", riff(format)));
        // The chunks themselves are well formed; the claimed size or the tag passed to riff is
        // what makes each file fail.
        auto wrongRiff = format;
        append(wrongRiff, data);
        // 4 + 24 bytes end the RIFF right after the format chunk, with the data chunk still
        // following in the file.
        out.push_back(failing("riff-ends-before-the-data", riff(wrongRiff, 4u + format.size())));
        out.push_back(failing("not-riff", riff(wrongRiff, {}, "RIFX")));
        out.push_back(failing("empty-file", {}));
        out.push_back(failing("riff-header-alone", riff({})));
        out.push_back(failing("text", text("these are not samples, just some words of reasonable length")));

        Bytes rf64Chunks;
        Bytes ds64;
        // 4 for "WAVE", 36 for the ds64 chunk, 24 for the format and 72 for the data: 136, the
        // size a plain RIFF header would hold.
        const auto rf64Size = 4 + (8 + 28) + format.size() + data.size();
        putU32(ds64, static_cast<std::uint32_t>(rf64Size)); // RIFF size, 64 bits
        putU32(ds64, 0);
        putU32(ds64, 64); // data size, 64 bits
        putU32(ds64, 0);
        append(ds64, zeros(12));
        append(rf64Chunks, chunk("ds64", ds64));
        append(rf64Chunks, format);
        // In RF64 a 32-bit size of all ones says that the real one is in ds64, here 64 bytes.
        append(rf64Chunks, chunk("data", samples, 0xffffffffu));
        out.push_back(decoding("rf64", riff(rf64Chunks, 0xffffffffu, "RF64"), 1, 32));
        auto rf64WithoutDs64 = format;
        append(rf64WithoutDs64, data);
        out.push_back(failing("rf64-without-ds64", riff(rf64WithoutDs64, {}, "RF64")));
    }

    // Formats the reader does not take.
    const struct
    {
        const char* name;
        // Only the format changes between these cases; the samples stay the same. The mismatch
        // case claims 2 bytes for a stereo 16-bit frame of 4, and the short ones keep 24 of 40 and
        // 14 of 16 bytes.
        Bytes format;
    } refused[] = {
        {"zero-channels", formatBody(formatPcm, 0, 48000, 16, 2)},
        {"rate-0", formatBody(formatPcm, 1, 0, 16)},
        {"rate-768001", formatBody(formatPcm, 1, 768001, 16)},
        {"pcm-12-bit", formatBody(formatPcm, 1, 48000, 12, 2)},
        {"float-16-bit", formatBody(formatIeeeFloat, 1, 48000, 16)},
        {"block-align-mismatch", formatBody(formatPcm, 2, 48000, 16, 2)},
        {"adpcm", formatBody(2, 1, 48000, 16)},
        {"extensible-unknown-subformat", extensibleFormatBody(0x55, 1, 48000, 16)},
        {"extensible-too-short", prefix(extensibleFormatBody(formatPcm, 1, 48000, 16), 24)},
        {"fmt-too-short", prefix(formatBody(formatPcm, 1, 48000, 16), 14)},
    };
    for (const auto& r : refused)
        out.push_back(failing(r.name, wavFile(r.format, samples)));
    // At one frame per second the 32 frames would last 32 seconds. Two are expected back, which is
    // the two seconds of the longest response the cabinet stage plays.
    out.push_back(decoding("rate-1", wavFile(formatBody(formatPcm, 1, 1, 16), samples), 1, 2, 1));
    // The highest rate accepted; 768001 is refused above.
    out.push_back(
        decoding("rate-768000", wavFile(formatBody(formatPcm, 1, 768000, 16), samples), 1, 32, 768000));
    return out;
}
} // namespace wav_fixtures
