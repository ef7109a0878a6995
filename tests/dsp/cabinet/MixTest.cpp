#include "tests/dsp/cabinet/LoaderTest.h"

#include <limits>

using namespace cabinet_test;

namespace
{
constexpr int signalLength = 4096;
constexpr float tolerance = 1.0e-5f;
// Ramps at 48 kHz: blend and bypass 20 ms, polarity 15 ms.
constexpr int bypassRamp = 960;
constexpr int phaseRamp = 720;

std::vector<float> scaled(const std::vector<float>& signal, float gain)
{
    auto result = signal;
    for (auto& sample : result)
        sample *= gain;
    return result;
}

std::vector<float> tail(const std::vector<float>& signal, int from)
{
    return {signal.begin() + from, signal.end()};
}

// Slot A plays cabinet 0 and slot B cabinet 2 once prepared.
class MixTest : public LoaderTest
{
protected:
    void loadStockCabinets()
    {
        prepare();
        loader.loadStock(Slot::A, 0);
        loader.loadStock(Slot::B, 2);
        waitUntilLoaded();
    }

    // Prepare again at the same rate: the controls jump to their targets and nothing reloads.
    void settle() { prepare(); }
};
} // namespace

TEST_F(MixTest, BlendPicksASlotAndBFollowsItsPolarity)
{
    struct Case
    {
        float blend;
        bool invertB;
        int stockIndex;
        float gain;
    };
    loadStockCabinets();
    const auto input = noise(signalLength, 7);
    for (const auto& c : {Case{0.0f, false, 0, 1.0f}, Case{0.0f, true, 0, 1.0f}, Case{1.0f, false, 2, 1.0f},
                          Case{1.0f, true, 2, -1.0f}})
    {
        SCOPED_TRACE(testing::Message() << "blend " << c.blend << ", B inverted " << c.invertB);
        loader.setBlend(c.blend);
        loader.setPhaseInvertB(c.invertB);
        settle();
        loader.reset();
        const auto expected = scaled(convolve(input, readStockCabinet(c.stockIndex), signalLength), c.gain);
        EXPECT_TRUE(matches(run(input), expected, tolerance));
    }
}

TEST_F(MixTest, BypassGivesTheInputBackSampleForSampleAfterItsRamp)
{
    loadStockCabinets();
    const auto input = noise(signalLength, 3);
    run(input); // the slots take their responses
    loader.setCabBypass(true);
    const auto output = run(input);
    EXPECT_TRUE(matches(output, tail(input, bypassRamp), 0.0f, bypassRamp));
    EXPECT_NE(output[bypassRamp / 2], input[bypassRamp / 2]) << "the bypass ramps in";
}

TEST_F(MixTest, UnpreparedStageLeavesTheBlockAlone)
{
    const auto input = noise(signalLength, 5);
    EXPECT_TRUE(matches(run(input), input, 0.0f));
}

TEST_F(MixTest, EqualResponsesHalfBlendedWithBInvertedCancelOnceThePolarityRampEnds)
{
    prepare();
    loader.loadStock(Slot::A, 1);
    loader.loadStock(Slot::B, 1);
    loader.setBlend(0.5f);
    settle();
    waitUntilLoaded();
    const auto input = noise(signalLength, 11);
    run(input);

    loader.setPhaseInvertB(true);
    const auto output = run(input);
    EXPECT_TRUE(matches(output, std::vector<float>(signalLength - phaseRamp, 0.0f), 1.0e-6f, phaseRamp));
    EXPECT_GT(std::abs(output[phaseRamp / 4]), 1.0e-3f) << "the polarity ramps over";
}

// 3 x 512 + 1 samples are four chunks; cutting the block at other places must not change the result
// while the blend ramps and a new response crossfades across the chunk boundaries.
TEST_F(MixTest, LongBlockIsProcessedInChunksWithoutSeams)
{
    const auto r0 = makeResponse(1, 2048);
    const auto r1 = makeResponse(2, 2048);
    const auto first = fixtures.wav("r0", r0, 48000.0);
    const auto second = fixtures.wav("r1", r1, 48000.0);
    const auto input = noise(3 * 512 + 1, 13);

    const auto render = [&](int blockSize)
    {
        amp_dsp::DualIRLoader stage;
        stage.prepare({48000.0, 512, 1});
        stage.loadFile(Slot::A, first);
        stage.loadFile(Slot::B, first);
        EXPECT_TRUE(stage.waitUntilLoaded(loadTimeoutMilliseconds));
        processMono(stage, std::vector<float>(64, 0.0f), 64);
        stage.loadFile(Slot::A, second);
        EXPECT_TRUE(stage.waitUntilLoaded(loadTimeoutMilliseconds));
        stage.setBlend(0.7f);
        return processMono(stage, input, blockSize);
    };

    const auto whole = render(3 * 512 + 1);
    EXPECT_TRUE(matches(whole, render(100), tolerance));

    // The crossfade and the blend ramp, worked out sample by sample.
    const auto a = convolve(input, r0, 3 * 512 + 1);
    const auto aNew = convolve(input, r1, 3 * 512 + 1);
    std::vector<float> expected(a.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto theta =
            juce::jmin(1.0f, static_cast<float>(i) / 960.0f) * juce::MathConstants<float>::halfPi;
        const auto slotA = std::cos(theta) * a[i] + std::sin(theta) * aNew[i];
        const auto e = 0.7f * juce::jmin(1.0f, static_cast<float>(i + 1) / 960.0f);
        expected[i] = e * a[i] + (1.0f - e) * slotA;
    }
    EXPECT_TRUE(matches(whole, expected, tolerance));
}

TEST_F(MixTest, ChannelsBeyondThePreparedOnesPassUntouched)
{
    prepare(48000.0, 512, 1);
    loader.loadStock(Slot::A, 2);
    waitUntilLoaded();

    juce::AudioBuffer<float> buffer(3, 512);
    const auto input = noise(512, 17);
    for (int c = 0; c < 3; ++c)
        buffer.copyFrom(c, 0, input.data(), 512);
    loader.process(juce::dsp::AudioBlock<float>(buffer));

    const auto expected = convolve(input, readStockCabinet(2), 512);
    EXPECT_TRUE(matches({buffer.getReadPointer(0), buffer.getReadPointer(0) + 512}, expected, tolerance));
    for (int c = 1; c < 3; ++c)
        EXPECT_TRUE(matches({buffer.getReadPointer(c), buffer.getReadPointer(c) + 512}, input, 0.0f)) << c;
}

TEST_F(MixTest, OverflowIsWrittenAsZero)
{
    loadStockCabinets();
    loader.setBlend(0.5f);
    settle();
    const auto huge = std::vector<float>(signalLength, std::numeric_limits<float>::max());
    const auto output = run(huge);
    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_TRUE(std::isfinite(output[i])) << "sample " << i;
    EXPECT_EQ(output.back(), 0.0f);
}

// A slot the blend leaves silent is not convolved; heard again, it plays bit for bit what it would
// have played had it run all along (here: what a stage that always heard slot B plays).
TEST_F(MixTest, ASilentSlotComesBackBitForBit)
{
    const auto input = noise(40000, 4);
    const auto responseB = fixtures.wav("b", makeResponse(5, 12000), 48000.0);
    amp_dsp::DualIRLoader alwaysB;
    for (auto* stage : {&loader, &alwaysB})
    {
        stage->prepare({48000.0, 512, 1});
        stage->loadStock(Slot::A, 0);
        stage->loadFile(Slot::B, responseB);
        ASSERT_TRUE(stage->waitUntilLoaded(loadTimeoutMilliseconds));
    }
    alwaysB.setBlend(1.0f);
    alwaysB.prepare({48000.0, 512, 1}); // the blend jumps to B
    const auto expected = processMono(alwaysB, input, 512);

    // A alone for 40 blocks, then the blend's 20 ms ramp to B. (The calls are the same as the other
    // stage's: the head block arriving is transformed as far as each call brings it, and where a call
    // ends changes the rounding.)
    constexpr int switchAt = 40 * 512;
    auto output = processMono(loader, {input.begin(), input.begin() + switchAt}, 512);
    loader.setBlend(1.0f);
    const auto rest = processMono(loader, {input.begin() + switchAt, input.end()}, 512);
    output.insert(output.end(), rest.begin(), rest.end());

    for (size_t n = switchAt + bypassRamp; n < input.size(); ++n)
        ASSERT_EQ(output[n], expected[n]) << n;
}
