#include "tests/support/RealtimeExpectations.h"

#include "dsp/MonolithAmpEngine.h"
#include "plugin/MonolithAmpProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

void fillWithSignal(juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            buffer.setSample(c, n, 0.5f * std::sin(0.03f * (float)n));
}

} // namespace

TEST(AudioThreadTest, ProcessBlockNeitherAllocatesNorLocksInAnyLayout)
{
    struct Case
    {
        Set in, out;
    };
    for (const auto& c : {Case{Set::stereo(), Set::stereo()}, Case{Set::mono(), Set::stereo()},
                          Case{Set::mono(), Set::mono()}, Case{Set::stereo(), Set::mono()}})
    {
        SCOPED_TRACE(c.in.getDescription() + " -> " + c.out.getDescription());
        MonolithAmpProcessor processor;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.in);
        layout.outputBuses.add(c.out);
        ASSERT_TRUE(processor.setBusesLayout(layout));
        processor.prepareToPlay(48000.0, 512);

        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        fillWithSignal(buffer);
        juce::AudioBuffer<float> empty(2, 0); // made here: even an empty buffer allocates its channel list

        RealtimeGuard guard;
        for (int block = 0; block < 8; ++block)
            processor.processBlock(buffer, midi);
        processor.processBlock(empty, midi);
        expectRealtimeSafe(guard);
    }
}

TEST(AudioThreadTest, EngineProcessAndPrepareNeitherAllocateNorLock)
{
    amp_dsp::MonolithAmpEngine engine;
    engine.prepare({192000.0, 2048, 2});
    juce::AudioBuffer<float> buffer(2, 2048);
    fillWithSignal(buffer);

    RealtimeGuard guard;
    juce::dsp::AudioBlock<float> block(buffer);
    for (int i = 0; i < 7; ++i)
        engine.setParameter(i, 0.3f);
    engine.process(block);
    // The processor re-prepares the engine on the audio thread when the oversampling factor changes.
    engine.prepare({384000.0, 4096, 2});
    engine.process(block);
    engine.reset();
    expectRealtimeSafe(guard);
}

TEST(AudioThreadTest, VariantSwitchesCabinetHandOversAndOversizedBlocksStayRealtimeSafe)
{
    // Blocks longer than the stages are prepared for, which is at most 8192 samples however much a
    // host announces: the longer block runs in pieces.
    for (const int announced : {256, 1 << 20})
    {
        SCOPED_TRACE(testing::Message() << "announced " << announced);
        MonolithAmpProcessor processor;
        processor.prepareToPlay(48000.0, announced);
        ASSERT_TRUE(processor.getIRLoader().waitUntilLoaded(5000));

        juce::AudioBuffer<float> buffer(2, 256), oversized(2, 20000);
        juce::MidiBuffer midi;
        auto& state = processor.getValueTreeState();

        auto processGuarded = [&](juce::AudioBuffer<float>& block)
        {
            fillWithSignal(block);
            RealtimeGuard guard;
            processor.processBlock(block, midi);
            expectRealtimeSafe(guard);
        };

        for (int mode = 0; mode < 2; ++mode)
            for (int factor = 0; factor < 3; ++factor)
            {
                SCOPED_TRACE(testing::Message() << "factor " << factor << " mode " << mode);
                state.getParameter("os_factor")->setValueNotifyingHost((float)factor / 2.0f);
                state.getParameter("os_mode")->setValueNotifyingHost((float)mode);
                processGuarded(buffer);
                processGuarded(oversized);
            }

        // A new cabinet arrives while audio runs: the pick-up and the crossfade happen on this thread.
        state.getParameter("ir_a_stock")->setValueNotifyingHost(0.0f);
        ASSERT_TRUE(processor.getIRLoader().waitUntilLoaded(5000));
        for (int block = 0; block < 8; ++block)
            processGuarded(buffer);
    }
}
