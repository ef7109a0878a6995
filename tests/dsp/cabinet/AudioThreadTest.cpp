#include "tests/dsp/cabinet/LoaderTest.h"

#include "tests/support/RealtimeExpectations.h"

using namespace cabinet_test;

namespace
{
class CabinetAudioThreadTest : public LoaderTest
{
protected:
    // A few blocks of every size the host may send, moving every control on the way.
    void processBlocks(juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        int toggle = 0;
        for (int size : {512, 1, 64, 333, 512, 512, 17, 512})
        {
            loader.setCabBypass(toggle % 3 == 1);
            loader.setBlend(0.25f * static_cast<float>(toggle % 5));
            loader.setPhaseInvertB(toggle % 2 == 0);
            loader.process(juce::dsp::AudioBlock<float>(buffer).getSubBlock(0, static_cast<size_t>(size)));
            ++toggle;
        }
    }
};
} // namespace

TEST_F(CabinetAudioThreadTest, ProcessPickUpCrossfadeAndSettersNeitherAllocateNorLock)
{
    prepare(48000.0, 512, 2);
    loader.loadStock(Slot::A, 0);
    loader.loadStock(Slot::B, 1);
    waitUntilLoaded();

    juce::AudioBuffer<float> buffer(2, 512);
    for (int n = 0; n < 512; ++n)
        buffer.setSample(0, n, 0.3f * std::sin(0.05f * static_cast<float>(n))), buffer.setSample(1, n, 0.1f);

    {
        RealtimeGuard guard; // the first responses switch in
        processBlocks(buffer);
        expectRealtimeSafe(guard);
    }

    loader.loadStock(Slot::A, 2);
    loader.loadFile(Slot::B, fixtures.wav("stereo-less", makeResponse(1, 3000), 48000.0));
    waitUntilLoaded();
    juce::AudioBuffer<float> empty(2, 0); // made here: even an empty buffer allocates its channel list
    {
        RealtimeGuard guard; // both slots crossfade, across several blocks
        processBlocks(buffer);
        loader.process(juce::dsp::AudioBlock<float>(empty));
        expectRealtimeSafe(guard);
    }
}

// A host automating a stock choice calls loadStock on its audio thread: it may take the request lock
// for a moment, but it must not allocate.
TEST_F(CabinetAudioThreadTest, StockRequestFromTheAudioThreadAllocatesNothing)
{
    loader.loadStock(Slot::A, 0);
    RealtimeGuard guard;
    for (int index : {1, 2, 0, 5})
        loader.loadStock(Slot::A, index);
    EXPECT_EQ(guard.allocations(), 0);
    EXPECT_EQ(loader.getDisplayName(Slot::A), "1x12 Open Ceramic");
}
