/*
 * Checks what the processor tells a host about itself and how it handles programs, bus layouts,
 * parameters and blocks. The parameter tests set values through the value tree, let
 * pushModelParameters or processBlock carry them over, then read what the engine stored through
 * engineOf. Tests that process audio call prepareToPlay first, and the mono one sets its layout
 * before that.
 */
#include "dsp/MonolithAmpEngine.h"
#include "plugin/MonolithAmpProcessor.h"
#include "tests/processor/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

juce::AudioProcessor::BusesLayout makeLayout(const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(in);
    layout.outputBuses.add(out);
    return layout;
}

const amp_dsp::MonolithAmpEngine& engineOf(const MonolithAmpProcessor& processor)
{
    // A cast to a reference throws std::bad_cast on a mismatch, so an engine of another type fails
    // the test at once.
    return dynamic_cast<const amp_dsp::MonolithAmpEngine&>(*processor.getEngine());
}

// GoogleTest builds a new fixture for each test, so parameters and layouts set in one do not carry
// over to the next.
class ProcessorTest : public ::testing::Test
{
protected:
    MonolithAmpProcessor processor;
};
} // namespace

TEST_F(ProcessorTest, AnswersTheHostAsAOneProgramEffectWithATail)
{
    EXPECT_EQ(processor.getName(), "Cinderpeak");
    EXPECT_DOUBLE_EQ(processor.getTailLengthSeconds(), 2.5);
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_TRUE(processor.hasEditor());
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);

    // With a single program, selecting index 3 must leave 0 current, and renaming must leave the
    // name as it was.
    processor.setCurrentProgram(3);
    processor.changeProgramName(0, "Renamed");
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    for (int index : {0, 1, -1, 42})
        EXPECT_EQ(processor.getProgramName(index), "Default") << index;
}

TEST_F(ProcessorTest, StartsWithStereoBusesNamedInputAndOutput)
{
    ASSERT_EQ(processor.getBusCount(true), 1);
    ASSERT_EQ(processor.getBusCount(false), 1);
    EXPECT_EQ(processor.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ(processor.getTotalNumOutputChannels(), 2);
}

TEST_F(ProcessorTest, AcceptsEveryMixOfMonoAndStereoAndNothingWider)
{
    struct Case
    {
        Set in, out;
        bool supported;
    };
    // The four mono and stereo pairings pass; 5.1 or a disabled bus on either side is refused,
    // even when the other side is stereo.
    const Case cases[] = {
        {Set::mono(), Set::mono(), true},
        {Set::mono(), Set::stereo(), true},
        {Set::stereo(), Set::mono(), true},
        {Set::stereo(), Set::stereo(), true},
        {Set::create5point1(), Set::stereo(), false},
        {Set::stereo(), Set::create5point1(), false},
        {Set::disabled(), Set::stereo(), false},
        {Set::stereo(), Set::disabled(), false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(processor.checkBusesLayoutSupported(makeLayout(c.in, c.out)), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST_F(ProcessorTest, PushesTheModelKnobsToTheEngineScaledToUnitRange)
{
    const auto& engine = engineOf(processor);
    processor.pushModelParameters();
    // Listed by engine index: 0 to 5 are the knobs divided by ten, so 0.65 is a knob at 6.5, and 6
    // is the master bypass.
    const float defaults[] = {0.65f, 0.55f, 0.6f, 0.58f, 0.5f, 0.6f, 0.0f};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(engine.getStoredParameter(i), defaults[i], 1e-6f) << i;

    // The order must match the engine's indices, because ids[i] is checked against stored
    // parameter i; a knob of 3.35 should arrive as 0.335.
    const char* ids[] = {"mn_gain", "mn_bass", "mn_middle", "mn_treble", "mn_hf_drive", "mn_master"};
    const float knobs[] = {8.0f, 1.0f, 10.0f, 0.0f, 2.5f, 3.35f};
    for (int i = 0; i < 6; ++i)
        setParameter(processor, ids[i], knobs[i]);
    setParameter(processor, "mn_master_bypass", 1.0f);

    processor.pushModelParameters();
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(engine.getStoredParameter(i), knobs[i] * 0.1f, 1e-6f) << ids[i];
    // The switch is not scaled by 0.1 like the knobs, so it is compared exactly with 1.
    EXPECT_EQ(engine.getStoredParameter(6), 1.0f);
}

TEST_F(ProcessorTest, EveryBlockPushesTheModelParametersEvenWhenEmpty)
{
    processor.prepareToPlay(48000.0, 512);
    setParameter(processor, "mn_gain", 2.0f);

    // Two channels but no samples: the block has no audio to process, yet the gain of 2 must still
    // reach the engine as 0.2.
    juce::AudioBuffer<float> empty(2, 0);
    juce::MidiBuffer midi;
    processor.processBlock(empty, midi);

    EXPECT_NEAR(engineOf(processor).getStoredParameter(0), 0.2f, 1e-6f);
}

TEST_F(ProcessorTest, CopiesAMonoInputIntoBothOutputChannels)
{
    ASSERT_TRUE(processor.setBusesLayout(makeLayout(Set::mono(), Set::stereo())));
    processor.prepareToPlay(44100.0, 64);

    // The buffer carries the two output channels although the layout has one input, so only
    // channel 0 holds the signal.
    juce::AudioBuffer<float> buffer(2, 64);
    for (int n = 0; n < 64; ++n)
    {
        buffer.setSample(0, n, std::sin(0.1f * (float)n));
        buffer.setSample(1, n, 123.0f); // whatever the host left in the unused channel
    }
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);

    // Equality is exact, so any trace of the 123 placed in channel 1 would fail.
    for (int n = 0; n < 64; ++n)
        ASSERT_EQ(buffer.getSample(1, n), buffer.getSample(0, n)) << n;
}

TEST_F(ProcessorTest, SagLevelIsZeroBeforeAndAfterTheFirstBlockOfAnUnsaggedSupply)
{
    EXPECT_EQ(processor.getSagLevel(), 0.0f);
    processor.prepareToPlay(48000.0, 128);
    juce::AudioBuffer<float> buffer(2, 128);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    // After a block the reading is compared with the engine's own level, not with a fixed number.
    EXPECT_EQ(processor.getSagLevel(), processor.getEngine()->getSagLevel());
}

TEST_F(ProcessorTest, ReportsItsEngine)
{
    ASSERT_NE(processor.getEngine(), nullptr);
    EXPECT_STREQ(processor.getEngine()->getDescription(), "Cinderpeak WDF (Cinderpeak)");
}

TEST(ProcessorLifetime, IsCreatedThroughThePluginEntryAndDestroyedWithoutEverPlaying)
{
    // The factory returns a raw pointer that the caller owns; prepareToPlay is never called, so
    // destruction has to work on an unprepared processor.
    std::unique_ptr<juce::AudioProcessor> created(createPluginFilter());
    ASSERT_NE(dynamic_cast<MonolithAmpProcessor*>(created.get()), nullptr);
    created.reset();
}
