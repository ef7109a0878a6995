#include "tests/processor/ProcessorFixture.h"
#include "tests/support/OversamplingLatency.h"
#include "tests/support/RealtimeGuard.h"

#include "tests/support/RealtimeExpectations.h"

#include <cstring>
#include <thread>

using namespace state_test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

using ParameterDispatchTest = ProcessorFixture;

using test_support::oversamplingLatency;

void processOneBlock(juce::AudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
}

void setFromAnotherThread(MonolithAmpProcessor& processor, const char* id, float value)
{
    std::thread automation([&] { setParameter(processor, id, value); });
    automation.join();
}
} // namespace

TEST_F(ParameterDispatchTest, StockChoiceReplacesAUserFileAndTheNextSaveStoresNoPath)
{
    processor.getIRLoader().loadFile(Slot::A, userFile("Mine"));
    setParameter(processor, "ir_a_stock", 0.0f);

    EXPECT_EQ(viewOf(processor, Slot::A), (SlotView{"1x12 Open Ceramic", ""}));
    EXPECT_EQ(xmlOf(stateOf(processor))->getStringAttribute("irAPath", "<absent>"), "");

    // The load itself finishes on the worker and leaves the stock cabinet in place.
    processor.prepareToPlay(sampleRate, blockSize);
    ASSERT_TRUE(processor.getIRLoader().waitUntilLoaded(loadTimeoutMilliseconds));
    EXPECT_EQ(viewOf(processor, Slot::A), (SlotView{"1x12 Open Ceramic", ""}));
}

TEST_F(ParameterDispatchTest, ChoosingTheValueAParameterAlreadyHasLoadsNothing)
{
    const auto fileA = userFile("A file");
    const auto fileB = userFile("B file");
    processor.getIRLoader().loadFile(Slot::A, fileA);
    processor.getIRLoader().loadFile(Slot::B, fileB);

    setParameter(processor, "ir_a_stock", parameterValue(processor, "ir_a_stock"));
    setParameter(processor, "ir_b_stock", parameterValue(processor, "ir_b_stock"));

    EXPECT_EQ(viewOf(processor, Slot::A), (SlotView{"A file", fileA.getFullPathName()}));
    EXPECT_EQ(viewOf(processor, Slot::B), (SlotView{"B file", fileB.getFullPathName()}));
}

TEST_F(ParameterDispatchTest, OversamplingAutomatedFromAnotherThreadReportsTheChosenVariantsLatency)
{
    processor.prepareToPlay(sampleRate, blockSize);
    ASSERT_TRUE(deliverPendingMessages());
    ASSERT_EQ(processor.getLatencySamples(), oversamplingLatency(1, 0));

    struct Change
    {
        const char* id;
        float value;
        int factorIndex;
        int mode;
    };
    // Each is reported before the next block has switched the variant, and stays right after it.
    for (const auto& change : {Change{"os_mode", 1.0f, 1, 1}, Change{"os_factor", 2.0f, 2, 1},
                               Change{"os_mode", 0.0f, 2, 0}, Change{"os_factor", 0.0f, 0, 0}})
    {
        const auto expected = oversamplingLatency(change.factorIndex, change.mode);
        setFromAnotherThread(processor, change.id, change.value);
        EXPECT_TRUE(
            test_support::pumpMessagesUntil([&] { return processor.getLatencySamples() == expected; }))
            << change.id << " " << change.value;

        processOneBlock(processor);
        ASSERT_TRUE(deliverPendingMessages());
        EXPECT_EQ(processor.getLatencySamples(), expected) << change.id << " " << change.value;
    }
}

TEST_F(ParameterDispatchTest, ChangeMadeBeforePrepareIsReportedByPrepare)
{
    setParameter(processor, "os_mode", 1.0f);
    ASSERT_TRUE(deliverPendingMessages());
    EXPECT_EQ(processor.getLatencySamples(), 0);

    processor.prepareToPlay(sampleRate, blockSize);
    EXPECT_EQ(processor.getLatencySamples(), oversamplingLatency(1, 1));
}

TEST(ParameterDispatchLifetimeTest, TaskQueuedWhenTheProcessorIsDestroyedRunsAndDoesNothing)
{
    // The processor lives in storage of its own so that a task still reaching into it after its
    // destruction would be seen writing into the poisoned bytes, or crash on their pointers.
    static_assert(alignof(MonolithAmpProcessor) <= alignof(std::max_align_t));
    constexpr unsigned char poison = 0xa5;
    const auto size = sizeof(MonolithAmpProcessor);
    auto* storage = static_cast<unsigned char*>(::operator new(size));

    auto* processor = new (storage) MonolithAmpProcessor();
    processor->prepareToPlay(sampleRate, blockSize);
    ASSERT_TRUE(deliverPendingMessages());
    setParameter(*processor, "os_factor", 2.0f);
    processor->~MonolithAmpProcessor();
    std::memset(storage, poison, size);

    EXPECT_TRUE(deliverPendingMessages());
    size_t changedBytes = 0;
    for (size_t i = 0; i < size; ++i)
        changedBytes += storage[i] != poison ? 1 : 0;
    EXPECT_EQ(changedBytes, 0u);

    ::operator delete(storage);
}

TEST_F(ParameterDispatchTest, WithoutAMessageManagerNothingIsPosted)
{
    processor.prepareToPlay(sampleRate, blockSize);
    ASSERT_TRUE(deliverPendingMessages());
    const juce::String osFactor("os_factor");

    int allocationsWithMessageManager = 0;
    {
        RealtimeGuard guard;
        processor.parameterChanged(osFactor, 2.0f);
        allocationsWithMessageManager = guard.allocations();
    }
    ASSERT_TRUE(deliverPendingMessages());
    ASSERT_GT(allocationsWithMessageManager, 0) << "posting a task allocates its message";

    juce::MessageManager::deleteInstance();
    int allocationsWithout = -1;
    {
        RealtimeGuard guard;
        processor.parameterChanged(osFactor, 0.0f);
        allocationsWithout = guard.allocations();
    }
    juce::MessageManager::getInstance();

    EXPECT_EQ(allocationsWithout, 0);
}

// Hosts apply automation inside their audio callback, so the listener runs there: it may only note
// the change. The message thread then requests the cabinets and reports the latency.
TEST_F(ParameterDispatchTest, AutomationOnTheAudioThreadTakesNoLockAndArrivesThroughTheMessageThread)
{
    processor.prepareToPlay(sampleRate, blockSize);
    ASSERT_TRUE(processor.getIRLoader().waitUntilLoaded(loadTimeoutMilliseconds));
    ASSERT_TRUE(deliverPendingMessages());

    struct Change
    {
        const char* id;
        float value;
    };
    const Change changes[] = {
        {"ir_a_stock", 0.0f}, {"ir_b_stock", 2.0f}, {"os_factor", 2.0f}, {"os_mode", 1.0f}};
    // Made here: building a juce::String allocates.
    std::vector<juce::String> ids;
    for (const auto& change : changes)
        ids.emplace_back(change.id);

    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, blockSize);
            buffer.clear();
            juce::MidiBuffer midi;
            // The host sets the values on this thread and JUCE calls the listener here; JUCE's own
            // listener lists lock around that call, so the guard watches the listener's and the next
            // block's work alone.
            for (const auto& change : changes)
                setParameter(processor, change.id, change.value);

            RealtimeGuard guard;
            for (size_t i = 0; i < ids.size(); ++i)
                processor.parameterChanged(ids[i], changes[i].value);
            processor.processBlock(buffer, midi);
            expectRealtimeSafe(guard);
        });
    audio.join();

    const auto expectedLatency = oversamplingLatency(2, 1);
    EXPECT_TRUE(test_support::pumpMessagesUntil(
        [&]
        {
            return processor.getLatencySamples() == expectedLatency &&
                   viewOf(processor, Slot::A).name == stockNames[0] &&
                   viewOf(processor, Slot::B).name == stockNames[2];
        }));
    ASSERT_TRUE(processor.getIRLoader().waitUntilLoaded(loadTimeoutMilliseconds));
    EXPECT_EQ(viewOf(processor, Slot::A), (SlotView{stockNames[0], ""}));
    EXPECT_EQ(viewOf(processor, Slot::B), (SlotView{stockNames[2], ""}));
}

// Whichever thread it came from, the later change is the one that plays: a value still waiting for the
// message thread is dropped when a change made there after it, or a restore, comes first.
TEST_F(ParameterDispatchTest, TheLaterOfAnOffThreadAndAMessageThreadChangeWins)
{
    const auto waitForDispatch = []
    { test_support::pumpMessages(4 * amp_ui::DeferredParameterDispatch::intervalMilliseconds); };

    setFromAnotherThread(processor, "ir_a_stock", 0.0f);
    setParameter(processor, "ir_a_stock", 1.0f);
    waitForDispatch();
    EXPECT_EQ(viewOf(processor, Slot::A).name, stockNames[1]);

    setParameter(processor, "ir_a_stock", 2.0f);
    setFromAnotherThread(processor, "ir_a_stock", 0.0f);
    waitForDispatch();
    EXPECT_EQ(viewOf(processor, Slot::A).name, stockNames[0]);

    // A saved project with a file in slot B, restored while a stock choice for B waits.
    const auto file = userFile("Restored");
    processor.getIRLoader().loadFile(Slot::B, file);
    const auto saved = stateOf(processor);
    setFromAnotherThread(processor, "ir_b_stock", 2.0f);
    restore(processor, saved);
    waitForDispatch();
    EXPECT_EQ(viewOf(processor, Slot::B), (SlotView{"Restored", file.getFullPathName()}));
}

// A save made on the message thread right after the host automated a stock choice elsewhere stores the
// choice's cabinet, not the file it replaces: paths and choices saved together agree.
TEST_F(ParameterDispatchTest, ASaveRightAfterAnOffThreadStockChoiceStoresNoPathForIt)
{
    processor.getIRLoader().loadFile(Slot::A, userFile("Replaced"));
    setFromAnotherThread(processor, "ir_a_stock", 0.0f);

    const auto saved = xmlOf(stateOf(processor));
    EXPECT_EQ(saved->getStringAttribute("irAPath", "<absent>"), "");
    EXPECT_EQ(viewOf(processor, Slot::A), (SlotView{stockNames[0], ""}));
}
