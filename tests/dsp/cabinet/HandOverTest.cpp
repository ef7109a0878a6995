#include "tests/dsp/cabinet/LoaderTest.h"

using namespace cabinet_test;

namespace
{
constexpr int responseLength = 2048;
// The convolution runs in FFT blocks, so its output is exact only to rounding.
constexpr float tolerance = 1.0e-5f;

class HandOverTest : public LoaderTest
{
protected:
    // Loads the response into slot A and lets the first chunk switch it in.
    void play(const juce::File& file)
    {
        loader.loadFile(Slot::A, file);
        waitUntilLoaded();
        run(std::vector<float>(64, 0.0f));
    }
};
} // namespace

TEST_F(HandOverTest, FreshlyHandedOverEngineConvolvesFromItsFirstChunk)
{
    // Both the head and the tail partitions of the engine, stereo and mono alike, at once.
    const auto left = makeResponse(1, 3000);
    const auto right = makeResponse(2, 3000);
    writeWav(fixtures.file("stereo.wav"), toBuffer({left, right}), 48000.0);
    prepare(48000.0, 512, 2);
    loader.loadFile(Slot::A, fixtures.file("stereo.wav"));
    waitUntilLoaded();

    juce::AudioBuffer<float> buffer(2, 512);
    std::vector<std::vector<float>> output(2);
    for (int block = 0; block < 7; ++block)
    {
        buffer.clear();
        if (block == 0)
            buffer.setSample(0, 0, 1.0f), buffer.setSample(1, 0, 1.0f);
        loader.process(juce::dsp::AudioBlock<float>(buffer));
        for (int c = 0; c < 2; ++c)
            output[static_cast<size_t>(c)].insert(output[static_cast<size_t>(c)].end(),
                                                  buffer.getReadPointer(c), buffer.getReadPointer(c) + 512);
    }

    EXPECT_TRUE(matches(output[0], left, 1.0e-6f * peakOf(left)));
    EXPECT_TRUE(matches(output[1], right, 1.0e-6f * peakOf(right)));
}

TEST_F(HandOverTest, RequestBeforePrepareWaitsForItAndOnlyTheNewestIsLoaded)
{
    const auto first = fixtures.wav("first", makeResponse(1, responseLength), 44100.0);
    const auto second = makeResponse(2, responseLength);
    const auto secondFile = fixtures.wav("second", second, 48000.0);

    loader.loadFile(Slot::A, first);
    loader.loadFile(Slot::A, secondFile);
    EXPECT_EQ(loader.getDisplayName(Slot::A), "second");
    EXPECT_FALSE(loader.waitUntilLoaded(100)) << "nothing loads before the host rate is known";

    prepare();
    waitUntilLoaded();
    EXPECT_EQ(loader.getSourceSampleRate(Slot::A), 48000);
    EXPECT_TRUE(matches(run(impulse(responseLength)), second, tolerance));
}

TEST_F(HandOverTest, FirstResponseSwitchesAtOnceAndLaterOnesCrossfadeOverTwentyMilliseconds)
{
    struct Case
    {
        double sampleRate;
        int fadeLength;
    };
    for (const auto& c : {Case{48000.0, 960}, Case{44100.0, 882}})
    {
        SCOPED_TRACE(c.sampleRate);
        amp_dsp::DualIRLoader fresh;
        const auto r0 = makeResponse(1, responseLength);
        const auto r1 = makeResponse(2, responseLength);
        fresh.prepare({c.sampleRate, 512, 1});

        fresh.loadFile(Slot::A, fixtures.wav("r0", r0, c.sampleRate));
        ASSERT_TRUE(fresh.waitUntilLoaded(loadTimeoutMilliseconds));
        EXPECT_TRUE(matches(processMono(fresh, impulse(responseLength), 512), r0, tolerance));

        fresh.loadFile(Slot::A, fixtures.wav("r1", r1, c.sampleRate));
        ASSERT_TRUE(fresh.waitUntilLoaded(loadTimeoutMilliseconds));
        const auto output = processMono(fresh, impulse(responseLength), 512);
        EXPECT_TRUE(matches(output, crossfadeOfImpulse(r0, r1, c.fadeLength), tolerance));
        // Halfway the two responses are at equal power.
        const auto half = static_cast<size_t>(c.fadeLength / 2);
        EXPECT_NEAR(output[half], std::sqrt(0.5f) * (r0[half] + r1[half]), tolerance);
    }
}

TEST_F(HandOverTest, RequestForACrossfadingSlotIsInstalledOnlyAfterTheCrossfade)
{
    const auto r0 = makeResponse(1, responseLength);
    const auto r1 = makeResponse(2, responseLength);
    const auto r2 = makeResponse(3, responseLength);
    prepare();
    play(fixtures.wav("r0", r0, 48000.0));
    loader.loadFile(Slot::A, fixtures.wav("r1", r1, 48000.0));
    waitUntilLoaded();

    // The first 64 samples start the crossfade; the audio then stops in the middle of it.
    auto input = impulse(responseLength);
    auto output = run({input.begin(), input.begin() + 64});
    loader.loadFile(Slot::A, fixtures.wav("r2", r2, 48000.0));
    EXPECT_FALSE(loader.waitUntilLoaded(200)) << "the worker must wait for the crossfade to end";

    const auto rest = run({input.begin() + 64, input.end()});
    output.insert(output.end(), rest.begin(), rest.end());
    EXPECT_TRUE(matches(output, crossfadeOfImpulse(r0, r1, 960), tolerance));

    waitUntilLoaded();
    run(std::vector<float>(2048, 0.0f)); // the crossfade to r2, over silence
    EXPECT_TRUE(matches(run(impulse(responseLength)), r2, tolerance));
}

TEST_F(HandOverTest, ResponseNobodyHeardIsReplacedByANewerOne)
{
    const auto r0 = makeResponse(1, responseLength);
    const auto r2 = makeResponse(3, responseLength);
    prepare();
    play(fixtures.wav("r0", r0, 48000.0));

    // Installed while no audio runs: it waits, unheard, and the newer request takes its engine.
    loader.loadFile(Slot::A, fixtures.wav("r1", makeResponse(2, responseLength), 48000.0));
    waitUntilLoaded();
    loader.loadFile(Slot::A, fixtures.wav("r2", r2, 48000.0));
    waitUntilLoaded();

    EXPECT_TRUE(matches(run(impulse(responseLength)), crossfadeOfImpulse(r0, r2, 960), tolerance));
}

TEST_F(HandOverTest, PrepareReloadsBothSlotsOnlyWhenTheRateChanges)
{
    const auto a = makeResponse(1, responseLength);
    const auto b = makeResponse(2, responseLength);
    const auto fileA = fixtures.wav("a", a, 48000.0);
    const auto fileB = fixtures.wav("b", b, 48000.0);
    loader.setBlend(0.5f);
    prepare();
    loader.loadFile(Slot::A, fileA);
    loader.loadFile(Slot::B, fileB);
    waitUntilLoaded();
    run(std::vector<float>(64, 0.0f));

    // New contents under the same names: only a reload would hear them.
    const auto newA = makeResponse(3, responseLength);
    const auto newB = makeResponse(4, responseLength);
    writeWav(fileA, newA, 44100.0);
    writeWav(fileB, newB, 44100.0);
    const auto halfOfEach = [](const std::vector<float>& x, const std::vector<float>& y)
    {
        std::vector<float> sum(x.size());
        for (size_t i = 0; i < x.size(); ++i)
            sum[i] = 0.5f * x[i] + 0.5f * y[i];
        return sum;
    };

    prepare(48000.3);
    EXPECT_TRUE(loader.waitUntilLoaded(0));
    EXPECT_TRUE(matches(run(impulse(responseLength)), halfOfEach(a, b), tolerance));

    // At the new rate both reload, and switch in at once rather than crossfading.
    prepare(44100.0);
    waitUntilLoaded();
    EXPECT_EQ(loader.getSourceSampleRate(Slot::A), 44100);
    EXPECT_EQ(loader.getSourceSampleRate(Slot::B), 44100);
    EXPECT_TRUE(matches(run(impulse(responseLength)), halfOfEach(newA, newB), tolerance));
}

// A response switched in while audio runs convolves all the input before it too: the crossfade
// blends two settled outputs, and after it the slot plays exactly what it would had the response
// always been loaded. The response is long enough to reach the convolution's longer partitions.
TEST_F(HandOverTest, IncomingResponseConvolvesTheInputThatCameBeforeIt)
{
    constexpr int longLength = 12000;
    constexpr int before = 20000, after = 16000;
    // Noise decaying slowly, so the taps of every partition count.
    const auto longTail = [](int seed)
    {
        auto response = noise(longLength, seed);
        for (size_t n = 0; n < response.size(); ++n)
            response[n] *= std::exp(-static_cast<float>(n) / 4000.0f);
        return response;
    };
    const auto r0 = longTail(1);
    const auto r1 = longTail(2);
    prepare();
    play(fixtures.wav("r0", r0, 48000.0));

    const auto input = noise(before + after, 3);
    auto output = run({input.begin(), input.begin() + before}, 256);
    loader.loadFile(Slot::A, fixtures.wav("r1", r1, 48000.0));
    waitUntilLoaded();
    const auto rest = run({input.begin() + before, input.end()}, 256);
    output.insert(output.end(), rest.begin(), rest.end());

    // play() ran 64 samples of silence first: the input as the stage saw it starts after them.
    auto heard = std::vector<float>(64, 0.0f);
    heard.insert(heard.end(), input.begin(), input.end());
    const auto length = static_cast<int>(heard.size());
    const auto withR0 = convolve(heard, r0, length);
    const auto withR1 = convolve(heard, r1, length);
    const auto expected = crossfadeOfSignals(withR0, withR1, 64 + before, 960);
    EXPECT_TRUE(matches(output, {expected.begin() + 64, expected.end()}, tolerance));
}
