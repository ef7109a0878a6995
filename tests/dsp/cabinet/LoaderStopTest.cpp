#include "tests/dsp/cabinet/LoaderTest.h"

#include <chrono>
#include <memory>

using namespace cabinet_test;

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Two seconds of stereo at a prime rate: converting it to 192 kHz has no short kernel period, so it
// takes the worker seconds, long enough to be caught in the middle of it.
juce::File writeSlowFile(const FixtureFolder& fixtures)
{
    constexpr double rate = 7919.0;
    const auto length = static_cast<int>(2.0 * rate);
    const auto file = fixtures.file("slow.wav");
    writeWav(file, toBuffer({makeResponse(1, length), makeResponse(2, length)}), rate);
    return file;
}

constexpr double highRate = 192000.0;
// Long enough for the worker to be well into the conversion, far shorter than the conversion.
constexpr int intoTheLoadMilliseconds = 150;
} // namespace

// A killed worker aborts the host, and one left running works on freed memory: the loader waits for
// its worker, which gives up a load within milliseconds.
TEST(LoaderStopTest, DestructionInTheMiddleOfALongLoadEndsAtOnce)
{
    FixtureFolder fixtures;
    const auto slow = writeSlowFile(fixtures);
    auto loader = std::make_unique<amp_dsp::DualIRLoader>();
    loader->prepare({highRate, 512, 2});
    ASSERT_TRUE(loader->waitUntilLoaded(loadTimeoutMilliseconds));

    loader->loadFile(Slot::A, slow);
    juce::Thread::sleep(intoTheLoadMilliseconds);
    ASSERT_FALSE(loader->waitUntilLoaded(0)) << "the load should still run";

    const auto start = Clock::now();
    loader.reset();
    EXPECT_LT(secondsSince(start), 0.25);
}

// A newer request for the slot makes the running load pointless: it is dropped, and the new one loads
// without waiting for it.
TEST(LoaderStopTest, ANewerRequestReplacesALongLoadAtOnce)
{
    FixtureFolder fixtures;
    const auto slow = writeSlowFile(fixtures);
    amp_dsp::DualIRLoader loader;
    loader.prepare({highRate, 512, 2});
    ASSERT_TRUE(loader.waitUntilLoaded(loadTimeoutMilliseconds));

    loader.loadFile(Slot::A, slow);
    juce::Thread::sleep(intoTheLoadMilliseconds);
    const auto start = Clock::now();
    loader.loadStock(Slot::A, 1);
    ASSERT_TRUE(loader.waitUntilLoaded(loadTimeoutMilliseconds));
    EXPECT_LT(secondsSince(start), 0.25);
    EXPECT_EQ(loader.getDisplayName(Slot::A), "1x12 Open Alnico");
    EXPECT_EQ(loader.getFilePath(Slot::A), "");
}
