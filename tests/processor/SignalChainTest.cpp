#include "dsp/MonolithAmpEngine.h"
#include "plugin/MonolithAmpProcessor.h"
#include "tests/processor/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Set = juce::AudioChannelSet;
using Oversampling = juce::dsp::Oversampling<float>;
constexpr int loadTimeoutMilliseconds = 5000;

double engineRate(const MonolithAmpProcessor& processor)
{
    return dynamic_cast<const amp_dsp::MonolithAmpEngine&>(*processor.getEngine()).getSampleRate();
}

int variantLatency(int factorIndex, int mode)
{
    Oversampling reference(2, (size_t)factorIndex + 1,
                           mode == 0 ? Oversampling::filterHalfBandPolyphaseIIR
                                     : Oversampling::filterHalfBandFIREquiripple,
                           true, false);
    return (int)std::lround(reference.getLatencyInSamples());
}

void fillWithGuitarishTone(juce::AudioBuffer<float>& buffer, int offset, double rate)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            const double t = (n + offset) / rate;
            buffer.setSample(c, n,
                             (float)(0.25 * std::sin(2.0 * juce::MathConstants<double>::pi * 110.0 * t)));
        }
}

bool allFinite(const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            if (!std::isfinite(buffer.getSample(c, n)))
                return false;
    return true;
}
} // namespace

TEST(SignalChainTest, PreparesTheEngineAtTheOversampledRateAndReportsTheVariantsLatency)
{
    struct Case
    {
        double hostRate;
        int factor, mode;
        double engineRate;
    };
    const Case cases[] = {
        {48000.0, 1, 0, 192000.0}, {0.0, 1, 0, 192000.0},     {44100.0, 0, 0, 88200.0},
        {44100.0, 2, 1, 352800.0}, {96000.0, 0, 1, 192000.0}, {48000.0, 2, 0, 384000.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hostRate << " Hz, factor " << c.factor << ", mode " << c.mode);
        MonolithAmpProcessor processor;
        setParameter(processor, "os_factor", (float)c.factor);
        setParameter(processor, "os_mode", (float)c.mode);
        processor.prepareToPlay(c.hostRate, 16);

        EXPECT_DOUBLE_EQ(engineRate(processor), c.engineRate);
        EXPECT_EQ(processor.getLatencySamples(), variantLatency(c.factor, c.mode));
    }
}

TEST(SignalChainTest, ChangingTheOversamplingFactorWhilePlayingRepreparesTheEngineAtTheNextBlock)
{
    MonolithAmpProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    fillWithGuitarishTone(buffer, 0, 48000.0);
    processor.processBlock(buffer, midi);

    setParameter(processor, "os_factor", 2.0f);
    EXPECT_DOUBLE_EQ(engineRate(processor), 192000.0);
    processor.processBlock(buffer, midi);
    EXPECT_DOUBLE_EQ(engineRate(processor), 384000.0);
}

TEST(SignalChainTest, TheAmplifierTurnsTheToneIntoADistortedOne)
{
    // The same tone through the plug-in and through the plug-in with the amplifier passed by (as it
    // is before prepareToPlay) must differ: the amplifier is in the chain.
    MonolithAmpProcessor amplified, unprepared;
    setParameter(amplified, "cab_bypass", 1.0f);
    setParameter(unprepared, "cab_bypass", 1.0f);
    amplified.prepareToPlay(48000.0, 512);

    juce::AudioBuffer<float> a(2, 512), b(2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        fillWithGuitarishTone(a, block * 512, 48000.0);
        fillWithGuitarishTone(b, block * 512, 48000.0);
        amplified.processBlock(a, midi);
        unprepared.processBlock(b, midi);
    }
    EXPECT_GT(a.getRMSLevel(0, 0, 512), 2.0f * b.getRMSLevel(0, 0, 512));
    EXPECT_LT(amplified.getSagLevel(), 0.0f);
    EXPECT_EQ(unprepared.getSagLevel(), 0.0f);
}

TEST(SignalChainTest, BlocksLongerThanPreparedPlayLikeShorterOnes)
{
    // A block longer than the stages are prepared for (the announced size, at most 8192 samples) runs
    // in pieces, and must sound as the same audio sent in shorter blocks by another host does.
    //
    // Where the reference's blocks are as long as the pieces, every stage sees the same calls and the
    // output is bit for bit the same. A reference prepared for and fed 512-sample blocks differs in the
    // cabinet alone (with the cabinet bypassed it is bit-identical as well): the zero-latency
    // convolution's partitions start as long as the prepared block (up to 1024 samples), and other
    // partitions and other calls round its sums differently. Here that moves samples of an output
    // peaking near 2.0 by up to 1.6e-6, about 7 ulps of the peak; each is within -130 dB of the exact
    // convolution.
    struct Case
    {
        int announced, length, referenceAnnounced, referenceBlock;
        float tolerance;
    };
    const Case cases[] = {
        {256, 1000, 256, 256, 0.0f},
        {1 << 20, 20000, 1 << 20, 8192, 0.0f},
        {1 << 20, 20000, 512, 512, 3.0e-6f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "announced " << c.announced << ", one block of " << c.length
                                        << " against blocks of " << c.referenceBlock);
        MonolithAmpProcessor longBlocks, shortBlocks;
        longBlocks.prepareToPlay(48000.0, c.announced);
        shortBlocks.prepareToPlay(48000.0, c.referenceAnnounced);
        for (auto* processor : {&longBlocks, &shortBlocks})
            ASSERT_TRUE(processor->getIRLoader().waitUntilLoaded(loadTimeoutMilliseconds));

        juce::AudioBuffer<float> whole(2, c.length), pieces(2, c.length);
        fillWithGuitarishTone(whole, 0, 48000.0);
        fillWithGuitarishTone(pieces, 0, 48000.0);
        juce::MidiBuffer midi;
        longBlocks.processBlock(whole, midi);
        for (int start = 0; start < c.length; start += c.referenceBlock)
        {
            const int length = juce::jmin(c.referenceBlock, c.length - start);
            juce::AudioBuffer<float> piece(pieces.getArrayOfWritePointers(), 2, start, length);
            shortBlocks.processBlock(piece, midi);
        }

        EXPECT_GT(pieces.getMagnitude(0, c.length), 0.5f);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < c.length; ++n)
                ASSERT_LE(std::abs(whole.getSample(ch, n) - pieces.getSample(ch, n)), c.tolerance)
                    << ch << "," << n;
    }
}

TEST(SignalChainTest, AnyInputAtAnyRateAndBlockSizeGivesFiniteOutput)
{
    const float hostile[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             100.0f,
                             -100.0f,
                             1.0e-39f,
                             0.0f};
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0})
        for (int blockSize : {1, 64, 4096})
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << blockSize << " samples");
            MonolithAmpProcessor processor;
            processor.prepareToPlay(rate, blockSize);
            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::MidiBuffer midi;
            const int blocks = juce::jmax(1, 4096 / blockSize);
            for (int block = 0; block < blocks; ++block)
            {
                for (int c = 0; c < 2; ++c)
                    for (int n = 0; n < blockSize; ++n)
                        buffer.setSample(c, n,
                                         hostile[(size_t)(block * blockSize + n + c) % std::size(hostile)]);
                processor.processBlock(buffer, midi);
                ASSERT_TRUE(allFinite(buffer));
            }
        }
}

TEST(SignalChainTest, ReleaseThenPlayWithoutPrepareStartsFromClearedState)
{
    MonolithAmpProcessor played, fresh;
    played.prepareToPlay(48000.0, 512);
    fresh.prepareToPlay(48000.0, 512);

    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    fillWithGuitarishTone(buffer, 0, 48000.0);
    played.processBlock(buffer, midi);
    played.releaseResources();

    juce::AudioBuffer<float> silenceA(2, 512), silenceB(2, 512);
    silenceA.clear();
    silenceB.clear();
    played.processBlock(silenceA, midi);
    fresh.processBlock(silenceB, midi);
    EXPECT_NEAR(silenceA.getMagnitude(0, 0, 512), silenceB.getMagnitude(0, 0, 512), 1e-6f);
}
