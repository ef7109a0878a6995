#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// WAV files built byte by byte, valid and hostile, for the reader's tests, the plug-in's tests with
// damaged cabinet files, and the fuzzer's seed corpus. Nothing here depends on JUCE.
namespace wav_fixtures
{
using Bytes = std::vector<std::uint8_t>;

enum class Encoding
{
    pcm,
    ieeeFloat,
};

constexpr std::uint16_t formatPcm = 1;
constexpr std::uint16_t formatIeeeFloat = 3;
constexpr std::uint16_t formatExtensible = 0xfffe;

void putU16(Bytes& out, std::uint16_t value);
void putU32(Bytes& out, std::uint32_t value);
void putTag(Bytes& out, const char* tag);
void append(Bytes& out, const Bytes& more);

// A chunk: its tag, its size (the body's unless claimedSize says otherwise), the body and a pad byte
// after an odd-sized body unless told not to.
Bytes chunk(const char* tag, const Bytes& body, std::optional<std::uint32_t> claimedSize = {},
            bool pad = true);

// "RIFF" (or "RF64"), the size (of what follows unless claimedSize says otherwise), "WAVE", chunks.
Bytes riff(const Bytes& chunks, std::optional<std::uint32_t> claimedSize = {}, const char* tag = "RIFF");

// The 16 bytes of a plain "fmt " body; the block alignment is channels times bytes per sample unless
// given.
Bytes formatBody(std::uint16_t formatTag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                 std::optional<std::uint16_t> blockAlign = {});

// The 40 bytes of a WAVE_FORMAT_EXTENSIBLE "fmt " body with the KSDATAFORMAT subtype of subFormat.
Bytes extensibleFormatBody(std::uint16_t subFormat, std::uint16_t channels, std::uint32_t rate,
                           std::uint16_t bits);

// Interleaved samples. For PCM, values in -1..1 are scaled to the integer range and rounded; for IEEE
// float of 32 or 64 bits they are stored as they are.
Bytes sampleBytes(const std::vector<std::vector<double>>& channels, Encoding encoding, int bits);

// Raw sample bytes covering every bit pattern of the sample type, deterministic for a seed.
Bytes noiseBytes(std::size_t numBytes, std::uint32_t seed);

// A canonical file: "fmt " then "data", with extra chunks before and after the data if given.
Bytes wavFile(const Bytes& format, const Bytes& samples, const Bytes& chunksBefore = {},
              const Bytes& chunksAfter = {});

struct Fixture
{
    std::string name;
    Bytes bytes;
    bool decodes = false;
    int channels = 0;       // of the decoded response, when it decodes
    std::size_t frames = 0; // likewise
    std::uint32_t rate = 0; // likewise
};

// Files any WAV reader should read, in every layout the cabinet reader takes, for comparing it with
// JUCE's reader: PCM of 8 to 32 bits and 32-bit float, mono, stereo and wider, plain and extensible,
// odd-sized chunks, metadata after the samples.
std::vector<Fixture> readableFixtures();

// Damaged and crafted files, each with the outcome the cabinet reader must give.
std::vector<Fixture> hostileFixtures();
} // namespace wav_fixtures
