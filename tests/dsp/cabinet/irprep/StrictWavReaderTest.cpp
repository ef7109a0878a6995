/*
 * Checks the WAV reader from two sides: readable files must give bit for bit what JUCE's own
 * reader gives, and damaged ones must end as their fixture states. The first comparison runs in
 * memory, where decodeWithJuce and decodeWithOurs bring both readers' results into one form. The
 * damaged files pass through a scratch folder and decodeImpulseResponse instead, which takes in
 * opening the file as well. The remaining tests cover float levels, the stop callback, which paths
 * the file source opens and how it reads, and the check on a response before convolution.
 */
#include "dsp/cabinet/StrictWavReader.h"
#include "dsp/cabinet/ImpulseResponseLimits.h"
#include "dsp/cabinet/ImpulseResponsePreparation.h"
#include "dsp/cabinet/MemoryByteSource.h"
#include "dsp/cabinet/RegularFileSource.h"
#include "dsp/cabinet/StockCabinet.h"

#include "tests/dsp/cabinet/irprep/TestWavFiles.h"
#include "tests/support/wavfixtures/WavFixtures.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace
{
using amp_dsp::ImpulseResponseLimits;
using amp_dsp::StrictWavReader;

// Common form for both decoders, with one vector of samples per channel. When JUCE's side gives up
// early, the defaults remain: not ok, rate 0 and no channels.
struct Decoded
{
    bool ok = false;
    double rate = 0.0;
    std::vector<std::vector<float>> channels;
};

// What the cabinet stage made of a WAV file with JUCE 7's reader: the first two channels of at most
// two seconds, non-finite samples at 0.
Decoded decodeWithJuce(const wav_fixtures::Bytes& bytes)
{
    juce::WavAudioFormat format;
    // The stream refers to the caller's bytes without copying them, so they must outlive the
    // reader. The final true lets JUCE delete the stream when it can make no reader; otherwise the
    // reader owns it.
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::MemoryInputStream(bytes.data(), bytes.size(), false), true));
    Decoded d;
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return d;

    // The smallest of three limits wins: at 48000 Hz two seconds are 96000 frames, so a longer
    // file is cut there unless maxSamples is lower still.
    const auto length =
        (int)std::min<juce::int64>({reader->lengthInSamples, (juce::int64)(2.0 * reader->sampleRate),
                                    ImpulseResponseLimits::maxSamples});
    const auto channels = juce::jlimit(1, 2, (int)reader->numChannels);
    juce::AudioBuffer<float> buffer(channels, length);
    // The last two arguments ask for the left and right channels; a mono file asks for the left
    // alone.
    d.ok = reader->read(&buffer, 0, length, 0, true, channels > 1);
    d.rate = reader->sampleRate;
    for (int c = 0; c < channels; ++c)
    {
        std::vector<float> samples(buffer.getReadPointer(c), buffer.getReadPointer(c) + length);
        for (auto& x : samples)
            if (!std::isfinite(x))
                x = 0.0f;
        d.channels.push_back(std::move(samples));
    }
    return d;
}

// Calls StrictWavReader directly on memory, bypassing decodeImpulseResponse. Rate and channels are
// copied whatever the verdict, so ok has to be looked at first.
Decoded decodeWithOurs(const wav_fixtures::Bytes& bytes)
{
    amp_dsp::MemoryByteSource source(bytes.data(), bytes.size());
    StrictWavReader::Response response;
    Decoded d;
    d.ok = StrictWavReader::readImpulseResponse(source, response) == amp_dsp::IRDecodeResult::decoded;
    d.rate = response.sampleRate;
    d.channels = response.channels;
    return d;
}

// Comparing bytes tells 0.0 from -0.0, which == would treat as equal. The sizes are compared first
// because memcmp reads a.size() floats from both vectors.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

wav_fixtures::Bytes stockBytes(int index)
{
    const auto cabinet = amp_dsp::getStockCabinet(index);
    return {cabinet.data, cabinet.data + cabinet.size};
}
} // namespace

// Every file that played before plays the same samples now.
TEST(StrictWavReader, DecodesReadableFilesToTheSameBitsAsJucesReader)
{
    auto fixtures = wav_fixtures::readableFixtures();
    // The stock cabinets join the fixtures as mono files of 2048 frames at 48000 Hz.
    for (int index = 0; index < amp_dsp::numStockCabinets; ++index)
        fixtures.push_back(
            {amp_dsp::stockCabinetNames[(size_t)index], stockBytes(index), true, 1, 2048, 48000});

    for (const auto& fixture : fixtures)
    {
        SCOPED_TRACE(fixture.name);
        const auto juce = decodeWithJuce(fixture.bytes);
        const auto ours = decodeWithOurs(fixture.bytes);
        // Both decodes must succeed before anything is compared, since two failures could agree
        // with each other.
        ASSERT_TRUE(juce.ok);
        ASSERT_TRUE(ours.ok);
        EXPECT_EQ(ours.rate, juce.rate);
        // Checked against the fixture too, so that a mistake common to both readers shows.
        EXPECT_EQ(ours.rate, fixture.rate);
        ASSERT_EQ(ours.channels.size(), juce.channels.size());
        ASSERT_EQ(ours.channels.size(), (size_t)fixture.channels);
        for (size_t c = 0; c < ours.channels.size(); ++c)
        {
            EXPECT_EQ(ours.channels[c].size(), fixture.frames);
            EXPECT_TRUE(sameBits(ours.channels[c], juce.channels[c])) << "channel " << c;
        }
    }
}

// Damaged and crafted files, read from disk as user files are: each decodes as its fixture says or fails,
// and what decodes is a response the cabinet can play.
TEST(StrictWavReader, GivesEachHostileFileItsOutcome)
{
    irprep_test::ScratchFolder scratch;
    for (const auto& fixture : wav_fixtures::hostileFixtures())
    {
        SCOPED_TRACE(fixture.name);
        amp_dsp::IRLoadRequest request;
        request.isFile = true;
        request.path = scratch.write(fixture.name + ".wav", fixture.bytes).getFullPathName();

        juce::AudioBuffer<float> buffer;
        double rate = 0.0;
        juce::String name;
        // Compares two booleans, so a fixture that must fail may end in any result except decoded;
        // the particular reason is not checked here.
        ASSERT_EQ(amp_dsp::decodeImpulseResponse(request, buffer, rate, name) ==
                      amp_dsp::IRDecodeResult::decoded,
                  fixture.decodes);
        if (!fixture.decodes)
            continue;

        EXPECT_EQ(buffer.getNumChannels(), fixture.channels);
        EXPECT_EQ((size_t)buffer.getNumSamples(), fixture.frames);
        EXPECT_EQ(rate, (double)fixture.rate);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(c, i)) &&
                            std::abs(buffer.getSample(c, i)) <= ImpulseResponseLimits::maxPeak)
                    << c << " " << i;
    }
}

TEST(StrictWavReader, KeepsTheSamplesOfFloatFilesUpToTheLevelBoundAndZeroesNonFiniteOnes)
{
    // One channel of 64-bit floats, so the reader also has to narrow them: 0.1 rounds to 0.1f, and
    // 1.0e-300 is too small for a float and becomes 0.
    const auto bytes =
        wav_fixtures::wavFile(wav_fixtures::formatBody(wav_fixtures::formatIeeeFloat, 1, 48000, 64),
                              wav_fixtures::sampleBytes({{0.1, -8.0, std::nan(""), 1.0e-300, -INFINITY, 7.5}},
                                                        wav_fixtures::Encoding::ieeeFloat, 64));
    const auto d = decodeWithOurs(bytes);
    ASSERT_TRUE(d.ok);
    const std::vector<float> expected = {0.1f, -8.0f, 0.0f, (float)1.0e-300, 0.0f, 7.5f};
    // The comparison is by bits, so the NaN and the negative infinity must both become +0.0, not
    // -0.0.
    EXPECT_TRUE(sameBits(d.channels[0], expected));
}

TEST(StrictWavReader, GivesUpWhenAskedToStop)
{
    const auto fixture = wav_fixtures::readableFixtures().front();
    amp_dsp::MemoryByteSource source(fixture.bytes.data(), fixture.bytes.size());
    StrictWavReader::Response response;
    // The callback asks for a stop whenever it is called. The second call reuses the same source
    // and response, so a stopped read must leave both fit for another attempt.
    EXPECT_EQ(StrictWavReader::readImpulseResponse(source, response, [] { return true; }),
              amp_dsp::IRDecodeResult::stopped);
    EXPECT_EQ(StrictWavReader::readImpulseResponse(source, response, [] { return false; }),
              amp_dsp::IRDecodeResult::decoded);
}

// Only regular files are opened, and only small enough ones: a FIFO would block the opening thread,
// a device would never end.
TEST(RegularFileSource, OpensOnlyRegularFilesWithinTheSizeLimit)
{
    irprep_test::ScratchFolder scratch;
    const auto small = scratch.write("small.wav", wav_fixtures::noiseBytes(100, 1));
    const auto fifo = scratch.file("fifo.wav");
    // Nothing ever opens this FIFO for writing, so an ordinary blocking open for reading would
    // hang the test.
    ASSERT_EQ(mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto folder = scratch.file("folder.wav");
    folder.createDirectory();

    using Refusal = amp_dsp::RegularFileSource::Refusal;
    const struct
    {
        const char* what;
        juce::String path;
        // The 100-byte file passes at a limit of 100 and is refused at 99, so the limit is
        // inclusive. The FIFO, folder and device get the full maxFileBytes, which keeps a small
        // limit from being the cause of their refusal.
        std::uint64_t limit;
        Refusal refusal;
    } cases[] = {
        {"a small file", small.getFullPathName(), 100, Refusal::none},
        {"a file one byte over the limit", small.getFullPathName(), 99, Refusal::tooLarge},
        {"a FIFO", fifo.getFullPathName(), ImpulseResponseLimits::maxFileBytes, Refusal::notRegular},
        {"a folder", folder.getFullPathName(), ImpulseResponseLimits::maxFileBytes, Refusal::folder},
        {"a device", "/dev/zero", ImpulseResponseLimits::maxFileBytes, Refusal::notRegular},
        {"a missing file", scratch.file("missing.wav").getFullPathName(), ImpulseResponseLimits::maxFileBytes,
         Refusal::missing},
        {"an empty path", "", ImpulseResponseLimits::maxFileBytes, Refusal::missing},
    };
    for (const auto& c : cases)
    {
        // Starts at a value that no row expects, so open must write the outcome itself, including
        // none on success.
        auto refusal = Refusal::cannotOpen;
        const auto source = amp_dsp::RegularFileSource::open(c.path.toStdString(), c.limit, &refusal);
        EXPECT_EQ(source != nullptr, c.refusal == Refusal::none) << c.what;
        EXPECT_EQ(refusal, c.refusal) << c.what;
    }

    const auto source = amp_dsp::RegularFileSource::open(small.getFullPathName().toStdString(), 100);
    ASSERT_NE(source, nullptr);
    std::uint8_t bytes[10] = {};
    // Offset 90 plus 10 bytes ends exactly at the file's 100, so the last byte read is number 99.
    // From offset 91 one byte would be missing, and the read fails rather than reporting a shorter
    // one.
    EXPECT_TRUE(source->read(90, bytes, 10));
    EXPECT_EQ(bytes[9], wav_fixtures::noiseBytes(100, 1)[99]);
    EXPECT_FALSE(source->read(91, bytes, 10));
}

// The converter's output goes to the convolution only when it holds samples and all are finite.
TEST(PlayableResponse, NeedsSamplesAndOnlyFiniteOnes)
{
    juce::AudioBuffer<float> response(2, 4);
    // JUCE leaves the samples of a newly sized buffer uninitialised, so they are set to zero
    // first. Silence counts as playable.
    response.clear();
    EXPECT_TRUE(amp_dsp::isPlayableResponse(response));

    // The bad value sits in the last sample of the last channel, so a scan that ends early or
    // looks at the first channel alone would miss it.
    response.setSample(1, 3, std::numeric_limits<float>::infinity());
    EXPECT_FALSE(amp_dsp::isPlayableResponse(response));
    response.setSample(1, 3, std::nanf(""));
    EXPECT_FALSE(amp_dsp::isPlayableResponse(response));
    // A default buffer has no channels and no samples, so there is no bad value to find and
    // emptiness needs its own refusal.
    EXPECT_FALSE(amp_dsp::isPlayableResponse(juce::AudioBuffer<float>()));
}
