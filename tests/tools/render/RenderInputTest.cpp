#include "TestAudio.h"
#include "WavFixtures.h"
#include "tests/support/TestFiles.h"

#include "tools/render/RenderInput.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

using amp_render::RenderInput;

namespace
{
constexpr int blockSize = 1000; // not a divisor of any file's length or of a read piece

juce::AudioBuffer<float> noise(int channels, int frames, float level, int seed)
{
    juce::Random random(seed);
    juce::AudioBuffer<float> audio(channels, frames);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < frames; ++i)
            audio.setSample(channel, i, level * (2.0f * random.nextFloat() - 1.0f));
    return audio;
}

// Everything the input gives, block by block as the renderer asks for it.
juce::AudioBuffer<float> readThroughRenderInput(RenderInput& input)
{
    auto& source = input.getSource();
    const auto length = static_cast<int>(source.getTotalLength());
    juce::AudioBuffer<float> all(input.getNumChannels(), length);
    juce::AudioBuffer<float> block(input.getNumChannels(), blockSize);
    source.prepareToPlay(blockSize, input.getSampleRate());
    source.setNextReadPosition(0);
    for (int start = 0; start < length; start += blockSize)
    {
        const auto frames = std::min(blockSize, length - start);
        source.getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, frames));
        for (int channel = 0; channel < all.getNumChannels(); ++channel)
            all.copyFrom(channel, start, block, channel, 0, frames);
    }
    source.releaseResources();
    return all;
}

// What JUCE 7's reader, which the renderer used before, makes of the same file.
juce::AudioBuffer<float> readThroughJuce(const juce::File& file, double& rate)
{
    std::unique_ptr<juce::AudioFormatReader> reader(
        juce::WavAudioFormat().createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    juce::AudioBuffer<float> audio(static_cast<int>(reader->numChannels),
                                   static_cast<int>(reader->lengthInSamples));
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

class RenderInputTest : public testing::Test
{
protected:
    void expectSameAsJuce(const juce::File& file)
    {
        double juceRate = 0.0;
        const auto expected = readThroughJuce(file, juceRate);
        ASSERT_GT(expected.getNumSamples(), 0);

        auto input = RenderInput::fromWavFile(file);
        ASSERT_TRUE(input.isValid()) << input.getError();
        EXPECT_EQ(input.getSampleRate(), juceRate);
        EXPECT_TRUE(TestAudio::sameBits(readThroughRenderInput(input), expected));
        EXPECT_EQ(input.getReadError(), "");
    }

    test_support::TemporaryFolder scratch{"cinderpeak-render-input"};
};
} // namespace

// Ordinary DI takes, as a DAW or an interface's recorder writes them, play exactly the samples they
// played through JUCE's reader; one runs past two seconds and across several of the reader's pieces.
TEST_F(RenderInputTest, ReadsOrdinaryTakesToTheSameSamplesAsJucesReader)
{
    const struct
    {
        int channels;
        double rate;
        int bits;
        double seconds;
    } takes[] = {
        {1, 44100.0, 16, 0.3}, {2, 44100.0, 24, 3.1}, {1, 48000.0, 24, 0.3},
        {2, 48000.0, 32, 0.3}, {2, 96000.0, 16, 0.3}, {1, 96000.0, 32, 0.3},
    };

    for (const auto& take : takes)
    {
        SCOPED_TRACE(testing::Message()
                     << take.channels << " channels, " << take.rate << " Hz, " << take.bits << " bits");
        const auto file = scratch.getChildFile("take.wav");
        const auto frames = static_cast<int>(take.seconds * take.rate);
        // Float takes may go beyond full scale; integer ones stop at it.
        const auto level = take.bits == 32 ? 1.5f : 1.0f;
        ASSERT_TRUE(test_support::writeWavFile(file, noise(take.channels, frames, level, frames), take.rate,
                                               take.bits));
        expectSameAsJuce(file);
    }
}

// The layouts the cabinet reader's comparison with JUCE covers: 8 to 32-bit PCM, float, extensible,
// odd-sized chunks, metadata after the samples.
TEST_F(RenderInputTest, ReadsTheReadableFixturesToTheSameSamplesAsJucesReader)
{
    for (const auto& fixture : wav_fixtures::readableFixtures())
    {
        if (fixture.name == "pcm16-four-channels")
            continue; // refused: only mono and stereo are rendered
        SCOPED_TRACE(fixture.name);
        const auto file = scratch.getChildFile(fixture.name + ".wav");
        ASSERT_TRUE(file.replaceWithData(fixture.bytes.data(), fixture.bytes.size()));
        expectSameAsJuce(file);
    }
}

// A file cut short after it was opened (a recorder still writing it, a copy interrupted) plays silence
// where its samples are missing and ends the run with an error instead of a quietly shorter render.
TEST_F(RenderInputTest, AFileCutShortDuringTheRenderIsAReadError)
{
    const auto file = scratch.getChildFile("cut.wav");
    ASSERT_TRUE(test_support::writeWavFile(file, noise(1, 4000, 0.5f, 3), 48000.0, 16));
    auto input = RenderInput::fromWavFile(file);
    ASSERT_TRUE(input.isValid()) << input.getError();

    std::filesystem::resize_file(file.getFullPathName().toStdString(),
                                 static_cast<std::uintmax_t>(file.getSize() - 2 * 2000));
    const auto audio = readThroughRenderInput(input);

    EXPECT_TRUE(input.getReadError().contains("could not read the input file")) << input.getReadError();
    EXPECT_EQ(audio.getNumSamples(), 4000);
    EXPECT_EQ(audio.getMagnitude(0, 2000, 2000), 0.0f);
    EXPECT_GT(audio.getMagnitude(0, 0, 1000), 0.1f);
}

// The size bound is checked before a byte is read: a sparse file one byte over it is refused at once.
TEST_F(RenderInputTest, RefusesAFileAboveTheSizeBound)
{
    const auto file = scratch.getChildFile("huge.wav");
    ASSERT_TRUE(file.replaceWithData(wav_fixtures::readableFixtures().front().bytes.data(), 64));
    std::error_code error;
    std::filesystem::resize_file(file.getFullPathName().toStdString(), RenderInput::maxFileBytes + 1, error);
    if (error)
        GTEST_SKIP() << "no sparse file of that size here: " << error.message();

    const auto input = RenderInput::fromWavFile(file);
    EXPECT_FALSE(input.isValid());
    EXPECT_TRUE(input.getError().contains("is larger than")) << input.getError();
}
