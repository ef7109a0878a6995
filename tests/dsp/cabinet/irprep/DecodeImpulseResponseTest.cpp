/*
 * Checks what decodeImpulseResponse returns for files and for the embedded stock cabinets:
 * samples, rate, name and the reason for a refusal. The file tests build WAV bytes in memory,
 * sometimes damage chosen header bytes, write them to a scratch folder and decode them by path.
 * Both kinds of request go through decode, which gathers the out-parameters and the result in one
 * Decoded. Where the stored format keeps a float exactly the comparisons are exact; 16-bit samples
 * get a tolerance of two quantisation steps.
 */
#include "dsp/cabinet/ImpulseResponsePreparation.h"
#include "dsp/cabinet/StockCabinet.h"

#include "tests/dsp/cabinet/irprep/TestWavFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using amp_dsp::decodeImpulseResponse;
using amp_dsp::IRLoadRequest;
using irprep_test::makeWavBytes;
using irprep_test::SampleFormat;

// Only the path goes into the request, not an open file, so a file can vanish between making the
// request and decoding it. An empty juce::File gives an empty path.
IRLoadRequest fileRequest(const juce::File& file)
{
    IRLoadRequest r;
    r.pending = true;
    r.isFile = true;
    r.path = file.getFullPathName();
    return r;
}

IRLoadRequest stockRequest(int index)
{
    IRLoadRequest r;
    r.pending = true;
    r.stockIndex = index;
    return r;
}

// A channel whose every sample tells its channel and position apart.
std::vector<float> ramp(int channel, int length)
{
    // Channel 0 runs from 0.1 to 0.595 and starts again every 100 samples; channel 3 runs from 0.4
    // to 0.895. All four channels used here stay below 1, so 16-bit storage does not clip them.
    std::vector<float> x((size_t)length);
    for (int i = 0; i < length; ++i)
        x[(size_t)i] = 0.1f * (float)(channel + 1) + 0.5f * (float)(i % 100) / 100.0f;
    return x;
}

// ok is shorthand for result == decoded, so that a test can assert success first and read the
// buffer only after that.
struct Decoded
{
    amp_dsp::IRDecodeResult result = amp_dsp::IRDecodeResult::unreadable;
    bool ok = false;
    juce::AudioBuffer<float> buffer;
    double rate = 0.0;
    juce::String name;
};

Decoded decode(const IRLoadRequest& request)
{
    Decoded d;
    d.result = decodeImpulseResponse(request, d.buffer, d.rate, d.name);
    d.ok = d.result == amp_dsp::IRDecodeResult::decoded;
    return d;
}

class DecodeFileTest : public ::testing::Test
{
protected:
    Decoded decodeBytes(const juce::String& fileName, const std::vector<std::uint8_t>& bytes)
    {
        return decode(fileRequest(scratch.write(fileName, bytes)));
    }

    irprep_test::ScratchFolder scratch;
};
} // namespace

TEST_F(DecodeFileTest, ReadsAMonoFileWithItsRateAndNameWithoutExtension)
{
    const auto samples = ramp(0, 300);
    const auto d = decodeBytes("Greenback 57.wav", makeWavBytes({samples}, 44100, SampleFormat::float32));

    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.name, "Greenback 57");
    EXPECT_EQ(d.rate, 44100.0);
    ASSERT_EQ(d.buffer.getNumChannels(), 1);
    ASSERT_EQ(d.buffer.getNumSamples(), 300);
    // 32-bit float storage keeps the samples bit for bit, so they must match exactly.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(d.buffer.getSample(0, i), samples[(size_t)i]) << i;
}

TEST_F(DecodeFileTest, KeepsTheFirstTwoOfFourChannels)
{
    std::vector<std::vector<float>> channels;
    for (int c = 0; c < 4; ++c)
        channels.push_back(ramp(c, 200));
    const auto d = decodeBytes("quad.wav", makeWavBytes(channels, 48000, SampleFormat::pcm16));

    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.buffer.getNumChannels(), 2);
    ASSERT_EQ(d.buffer.getNumSamples(), 200);
    // Neighbouring channels of the ramp differ by 0.1, far more than the tolerance of two 16-bit
    // steps, so swapped or mixed channels would fail here.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 200; ++i)
            ASSERT_NEAR(d.buffer.getSample(c, i), channels[(size_t)c][(size_t)i], 2.0 / 32768.0)
                << c << " " << i;
}

TEST_F(DecodeFileTest, CutsALongFileToItsFirstTwoSeconds)
{
    const int rate = 48000;
    std::vector<float> fiveSeconds((size_t)(5 * rate), 0.0f);
    for (size_t i = 0; i < fiveSeconds.size(); ++i)
        fiveSeconds[i] = (float)(i % 1000) / 20000.0f; // quiet enough for the energy bound
    const auto d = decodeBytes("long.wav", makeWavBytes({fiveSeconds}, rate, SampleFormat::float32));

    ASSERT_TRUE(d.ok);
    // Two seconds at 48000 are 96000 frames. The last one kept, 95999, holds 999 / 20000 =
    // 0.04995.
    ASSERT_EQ(d.buffer.getNumSamples(), 96000);
    EXPECT_EQ(d.buffer.getSample(0, 95999), fiveSeconds[95999]);
}

TEST_F(DecodeFileTest, ReplacesNaNAndInfinityByZeroAndKeepsTheRest)
{
    // The bad values cover both signs of infinity and a NaN with its sign and payload set. They
    // sit at different positions in the two channels, so no frame is bad in both.
    std::vector<float> left = {0.5f, std::numeric_limits<float>::quiet_NaN(), 0.25f,
                               std::numeric_limits<float>::infinity(), -0.125f};
    std::vector<float> right = {-std::numeric_limits<float>::infinity(), 0.75f, -std::nanf("7"), 0.0625f,
                                1.0f};
    const auto d = decodeBytes("broken.wav", makeWavBytes({left, right}, 48000, SampleFormat::float32));

    ASSERT_TRUE(d.ok);
    // A bad sample is zeroed alone: in frame 0 the right channel becomes 0 while the left keeps
    // 0.5. A NaN left in place would fail too, since it equals nothing.
    const std::vector<std::vector<float>> expected = {{0.5f, 0.0f, 0.25f, 0.0f, -0.125f},
                                                      {0.0f, 0.75f, 0.0f, 0.0625f, 1.0f}};
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(d.buffer.getSample(c, i), expected[(size_t)c][(size_t)i]) << c << " " << i;
}

// A damaged or hostile header can claim four billion bytes of samples at the highest rate; the decoder
// reads the frames that are there and allocates for those alone.
TEST_F(DecodeFileTest, ABoastfulHeaderDoesNotBlowUpTheAllocation)
{
    // Sixteen mono 16-bit samples are just 32 bytes of data, against the 4294967280 the patched
    // header will claim.
    auto bytes = makeWavBytes({ramp(0, 16)}, 48000, SampleFormat::pcm16);
    // WAV header fields are little-endian, so the lowest byte goes first: 768000 is 0x000BB800 and
    // is written as 00 B8 0B 00.
    const auto patch = [&](size_t offset, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[offset + (size_t)i] = (std::uint8_t)(value >> (8 * i));
    };
    // Offsets 24 and 40 belong to the plain 44-byte header, with a 16-byte format body directly
    // followed by the data chunk. A header of another layout would be patched in the wrong place.
    patch(24, 768000u);     // sample rate
    patch(40, 0xfffffff0u); // data chunk size
    const auto d = decodeBytes("boastful.wav", bytes);

    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.buffer.getNumSamples(), 16);
    // The expected value is 0.1 + 0.5 * 5 / 100 = 0.125, and the tolerance is two 16-bit steps.
    EXPECT_NEAR(d.buffer.getSample(0, 5), ramp(0, 16)[5], 1.0 / 16384.0);
}

// The header of a PCM file made by makeWavBytes with one field changed: the format tag at byte 20,
// the bits per sample at byte 34.
std::vector<std::uint8_t> withHeaderField(std::vector<std::uint8_t> bytes, size_t offset, std::uint16_t value)
{
    // Low byte first, so the tag 0x0002 is stored as 02 00. The vector came in by value, so the
    // caller's valid file stays intact for the next case.
    bytes[offset] = (std::uint8_t)(value & 0xff);
    bytes[offset + 1] = (std::uint8_t)(value >> 8);
    return bytes;
}

// Tag 0x0002 marks ADPCM. The samples remain plain PCM, so the tag alone must bring the refusal.
std::vector<std::uint8_t> withFormatTag(const std::vector<std::uint8_t>& bytes, std::uint16_t tag)
{
    return withHeaderField(bytes, 20, tag);
}

// The other header fields keep their 16-bit values.
std::vector<std::uint8_t> withBitsPerSample(const std::vector<std::uint8_t>& bytes, std::uint16_t bits)
{
    return withHeaderField(bytes, 34, bits);
}

TEST_F(DecodeFileTest, FailsCleanlyOnSourcesItCannotRead)
{
    const auto valid = makeWavBytes({ramp(0, 64)}, 48000, SampleFormat::pcm16);
    // Thirty bytes end inside the format body, which spans bytes 20 to 35. The RIFF and WAVE marks
    // are still there, so the file counts as damaged and not as something other than a WAV.
    const std::vector<std::uint8_t> truncatedHeader(valid.begin(), valid.begin() + 30);
    const auto noSamples = makeWavBytes({std::vector<float>{}}, 48000, SampleFormat::pcm16);
    const juce::String text = "this is not a wave file, just some text of reasonable length";

    // The request is made while the file exists, and the file is deleted before the decode.
    auto vanished = scratch.write("vanished.wav", valid);
    const auto vanishedRequest = fileRequest(vanished);
    vanished.deleteFile();

    // The folder's name ends in .wav, so the extension cannot be what gets it refused.
    auto folder = scratch.file("folder.wav");
    folder.createDirectory();

    using Result = amp_dsp::IRDecodeResult;
    // The rows are built before the first decode, so each file needs its own name or a later row
    // would overwrite an earlier one. A file of no bytes is notWav, while a whole header with no
    // samples is noFrames. The text is plain ASCII, so its length in characters is also its length
    // in bytes.
    const struct
    {
        const char* what;
        IRLoadRequest request;
        Result result;
    } cases[] = {
        {"not a WAV",
         fileRequest(scratch.write("text.wav", {text.toRawUTF8(), text.toRawUTF8() + text.length()})),
         Result::notWav},
        {"truncated header", fileRequest(scratch.write("cut.wav", truncatedHeader)), Result::damaged},
        {"compressed samples", fileRequest(scratch.write("adpcm.wav", withFormatTag(valid, 0x0002))),
         Result::unsupportedFormat},
        {"12-bit samples", fileRequest(scratch.write("twelve.wav", withBitsPerSample(valid, 12))),
         Result::unsupportedFormat},
        {"zero samples", fileRequest(scratch.write("empty.wav", noSamples)), Result::noFrames},
        {"empty file", fileRequest(scratch.write("nothing.wav", {})), Result::notWav},
        {"a directory", fileRequest(folder), Result::notRegularFile},
        {"a vanished path", vanishedRequest, Result::missing},
        {"an empty path", fileRequest(juce::File()), Result::missing},
    };

    // EXPECT lets the loop go on after a wrong row, and c.what tells which row it was.
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.request).result, c.result) << c.what;
}

TEST(DecodeStock, ReadsEachCabinetFromItsEmbeddedFile)
{
    // The helpers in CabinetLikeResponses.cpp count on the 48000 checked here; stock files at
    // another rate would need a change there as well.
    for (int index = 0; index < amp_dsp::numStockCabinets; ++index)
    {
        const auto d = decode(stockRequest(index));
        ASSERT_TRUE(d.ok) << index;
        EXPECT_EQ(d.name, amp_dsp::stockCabinetNames[(size_t)index]);
        EXPECT_EQ(d.rate, 48000.0);
        EXPECT_EQ(d.buffer.getNumChannels(), 1);
        EXPECT_EQ(d.buffer.getNumSamples(), 2048);
    }
}

TEST(DecodeStock, AnIndexOutsideTheTableLoadsCabinetZero)
{
    const auto first = decode(stockRequest(0));
    // With three cabinets, 3 is the first index past the end; -1 and 1000 try below the table and
    // far beyond it.
    for (int index : {3, -1, 1000})
    {
        const auto d = decode(stockRequest(index));
        ASSERT_TRUE(d.ok) << index;
        EXPECT_EQ(d.name, "1x12 Open Ceramic") << index;
        // The lengths must agree before the loop, which reads both buffers at the same index.
        ASSERT_EQ(d.buffer.getNumSamples(), first.buffer.getNumSamples());
        for (int i = 0; i < d.buffer.getNumSamples(); ++i)
            ASSERT_EQ(d.buffer.getSample(0, i), first.buffer.getSample(0, i)) << index;
    }
}
