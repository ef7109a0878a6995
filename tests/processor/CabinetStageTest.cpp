/*
 * Checks that parameters and host settings reach the two-slot cabinet loader and that the sound
 * follows them. The audible tests set parameters on fresh processors, pass each through the same
 * render, and compare the outputs sample by sample, so a difference can only come from the
 * parameters. The others read the loader's names, paths and process spec without playing audio, or
 * time the destruction of a processor.
 */
#include "plugin/MonolithAmpProcessor.h"
#include "tests/processor/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
using Slot = amp_dsp::DualIRLoader::Slot;
constexpr int loadTimeoutMilliseconds = 5000;
constexpr int blockSize = 512;

// A prepared processor with both cabinets loaded, fed a decaying tone; returns channel 0 of the output.
std::vector<float> render(MonolithAmpProcessor& processor, int numBlocks = 8)
{
    processor.prepareToPlay(48000.0, blockSize);
    // Playing before the cabinets are in would make the output depend on loading time, and two
    // renders could no longer be compared. A timeout records a failure but still renders, since
    // the function has to return a value.
    EXPECT_TRUE(processor.getIRLoader().waitUntilLoaded(loadTimeoutMilliseconds));

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> output;
    for (int block = 0; block < numBlocks; ++block)
    {
        for (int n = 0; n < blockSize; ++n)
        {
            // Time runs on across blocks, so block 1 starts at 512 and the tone has no jump at the
            // seam. After the default 8 blocks the envelope has fallen from 0.2 to about 0.013.
            const auto t = static_cast<float>(block * blockSize + n);
            const auto sample = 0.2f * std::sin(0.07f * t) * std::exp(-t / 1500.0f);
            buffer.setSample(0, n, sample);
            buffer.setSample(1, n, sample);
        }
        processor.processBlock(buffer, midi);
        output.insert(output.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
    }
    return output;
}

float largestDifference(const std::vector<float>& a, const std::vector<float>& b, float signOfB = 1.0f)
{
    // With a sign of -1 the subtraction becomes a sum, so an exact inversion gives 0: 0.3 - (-1 *
    // -0.3) = 0. The length of the first signal sets the loop, so the second must be at least as
    // long.
    float largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        largest = juce::jmax(largest, std::abs(a[i] - signOfB * b[i]));
    return largest;
}
} // namespace

TEST(CabinetStageTest, SlotsRequestTheDefaultStockCabinetsAtConstruction)
{
    MonolithAmpProcessor processor;
    auto& loader = processor.getIRLoader();
    // Read without preparing or waiting, so the names must be in place once the constructor
    // returns. A stock cabinet leaves the file path empty.
    EXPECT_EQ(loader.getDisplayName(Slot::A), "4x12 Closed Heavy");
    EXPECT_EQ(loader.getDisplayName(Slot::B), "1x12 Open Alnico");
    EXPECT_EQ(loader.getFilePath(Slot::A), "");
    EXPECT_EQ(loader.getFilePath(Slot::B), "");
}

TEST(CabinetStageTest, PrepareHandsTheCabinetTheHostSpecWithinItsLimits)
{
    struct Case
    {
        double sampleRate;
        int samplesPerBlock;
        juce::AudioChannelSet output;
        double expectedRate;
        juce::uint32 expectedBlock, expectedChannels;
    };
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    // In turn: a rate of 0 becomes 48000, a block of 16 is raised to 64, a mono output gives one
    // channel although the input is stereo, and a block of 1048576 is cut to 8192.
    for (const auto& c :
         {Case{0.0, 512, stereo, 48000.0, 512, 2}, Case{44100.0, 16, stereo, 44100.0, 64, 2},
          Case{96000.0, 256, mono, 96000.0, 256, 1}, Case{48000.0, 1 << 20, stereo, 48000.0, 8192, 2}})
    {
        MonolithAmpProcessor processor;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(stereo);
        layout.outputBuses.add(c.output);
        // The layout has to be set before preparing, as the channel count in the spec is taken
        // from it.
        ASSERT_TRUE(processor.setBusesLayout(layout));
        processor.prepareToPlay(c.sampleRate, c.samplesPerBlock);

        const auto spec = processor.getIRLoader().getProcessSpec();
        EXPECT_EQ(spec.sampleRate, c.expectedRate) << c.sampleRate;
        EXPECT_EQ(spec.maximumBlockSize, c.expectedBlock) << c.samplesPerBlock;
        EXPECT_EQ(spec.numChannels, c.expectedChannels) << c.output.getDescription();
    }
}

TEST(CabinetStageTest, StockChoiceLoadsIntoItsSlot)
{
    MonolithAmpProcessor processor;
    // Both choices differ from the names the slots have at construction, so leftover defaults
    // cannot pass.
    setParameter(processor, "ir_a_stock", 0.0f);
    setParameter(processor, "ir_b_stock", 2.0f);
    EXPECT_EQ(processor.getIRLoader().getDisplayName(Slot::A), "1x12 Open Ceramic");
    EXPECT_EQ(processor.getIRLoader().getDisplayName(Slot::B), "4x12 Closed Heavy");
}

// Everything after the cabinet is linear, so turning slot B over turns the whole output over once the
// blend has moved to B; with the blend left at A it would change nothing.
TEST(CabinetStageTest, BlendAndPolarityOfSlotBReachTheCabinet)
{
    MonolithAmpProcessor normal, inverted;
    for (auto* processor : {&normal, &inverted})
        setParameter(*processor, "ir_blend", 1.0f);
    setParameter(inverted, "ir_phase_invert", 1.0f);

    const auto a = render(normal);
    const auto b = render(inverted);
    // Two silent outputs would also pass the inversion check below, so the signal must first be
    // shown to be there.
    EXPECT_GT(*std::max_element(a.begin(), a.end()), 0.01f);
    EXPECT_LT(largestDifference(a, b, -1.0f), 1.0e-6f);
}

// Left alone, the processor plays the default cabinet of slot A only: slot B's choice is not heard.
TEST(CabinetStageTest, DefaultBlendPlaysSlotAAlone)
{
    MonolithAmpProcessor defaults, otherB, otherA;
    setParameter(otherB, "ir_b_stock", 0.0f);
    setParameter(otherA, "ir_a_stock", 0.0f);

    const auto reference = render(defaults);
    EXPECT_EQ(largestDifference(reference, render(otherB)), 0.0f);
    // The counterpart to the exact match above: a change in slot A must be heard, which also rules
    // out that the renders agree because they are silent.
    EXPECT_GT(largestDifference(reference, render(otherA)), 0.01f);
}

TEST(CabinetStageTest, CabBypassTakesTheCabinetOut)
{
    MonolithAmpProcessor withCabinet, bypassed;
    setParameter(bypassed, "cab_bypass", 1.0f);
    // The processors differ in this one parameter, and a silent pair would give 0 and fail.
    EXPECT_GT(largestDifference(render(withCabinet), render(bypassed)), 0.01f);
}

TEST(CabinetStageTest, DestroyingWhileTheCabinetsLoadReturnsWithinTheTimeOut)
{
    const auto start = std::chrono::steady_clock::now();
    {
        // The inner scope makes the destructor run before the clock is read again. Nothing waits
        // for the cabinets, so loading may still be under way; the limit covers construction,
        // preparation and destruction together.
        MonolithAmpProcessor processor;
        processor.prepareToPlay(44100.0, blockSize);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
}
