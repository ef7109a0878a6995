/*
 * Runs the cabinet loader and whole amp processors on several threads at once and checks that they
 * settle in the right state. Each test first provokes overlap: load requests, prepare, reset or
 * parameter changes meet a running audio loop, a background load or other instances. It then makes
 * one last, unrivalled request, or simply waits, and checks the result once the loads have ended.
 * The checks look at finite samples, names, paths, rates and one full response, not at the sound
 * during the overlap.
 */
#include "tests/dsp/cabinet/CabinetFixtures.h"

#include "plugin/MonolithAmpProcessor.h"
#include "tests/support/ProcessorTestSupport.h"

#include <atomic>
#include <thread>

using namespace cabinet_test;

namespace
{
// An audio loop on a thread of its own, as a host's audio thread runs it.
class AudioLoop
{
public:
    // The thread starts running inside this initialiser list, so the loader and both flags must
    // already be initialised. Members are initialised in the order of their declaration, which is
    // why the thread is declared last.
    explicit AudioLoop(amp_dsp::DualIRLoader& loaderToRun) : loader(loaderToRun), thread([this] { run(); }) {}

    // A failed ASSERT leaves a test early and gets here with the loop still running. Destroying a
    // joinable std::thread would end the program. The loader must outlive this object, so tests
    // declare it first.
    ~AudioLoop() { stop(); }

    void stop()
    {
        // The flag is cleared before the join, or the join would wait for ever. A second call,
        // such as the destructor's after an explicit stop, finds nothing to join.
        running.store(false);
        if (thread.joinable())
            thread.join();
    }

    bool producedOnlyFiniteSamples() const { return finite.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(2, 256);
        // One noise block made before the loop is copied in afresh for each pass, since processing
        // overwrites the buffer. A bad sample therefore comes from the loader and not from an
        // earlier output fed back in.
        const auto input = noise(256, 3);
        for (int block = 0; running.load(); ++block)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom(c, 0, input.data(), 256);
            // The blend steps through 0, 0.1 up to 1.0. The periods 11, 7 and 13 share no factor,
            // so the settings meet in 1001 different combinations before they repeat.
            loader.setBlend(static_cast<float>(block % 11) / 10.0f);
            loader.setPhaseInvertB(block % 7 == 0);
            loader.setCabBypass(block % 13 == 0);
            // Block lengths run from 64 to 256 samples and change on each pass. The samples beyond
            // a short block still hold the finite input, so the check below can scan all 256.
            loader.process(
                juce::dsp::AudioBlock<float>(buffer).getSubBlock(0, static_cast<size_t>(64 + block % 193)));
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < 256; ++n)
                    if (!std::isfinite(buffer.getSample(c, n)))
                        finite.store(false);
            std::this_thread::yield();
        }
    }

    amp_dsp::DualIRLoader& loader;
    std::atomic<bool> running{true};
    std::atomic<bool> finite{true};
    std::thread thread;
};

// Each thread gets its own copy of the body and its number from 0 up. Whatever the body captures
// by reference is still shared, and stays valid because the threads are joined before this
// returns.
template <typename Body> void runConcurrently(int numThreads, Body body)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back(body, t);
    for (auto& thread : threads)
        thread.join();
}
} // namespace

TEST(CabinetStressTest, RequestsFromSeveralThreadsAgainstARunningAudioLoop)
{
    FixtureFolder fixtures;
    const juce::File files[] = {fixtures.wav("short", makeResponse(1, 300), 48000.0),
                                fixtures.wav("other rate", makeResponse(2, 900), 44100.0)};
    amp_dsp::DualIRLoader loader;
    loader.prepare({48000.0, 256, 2});
    AudioLoop audio(loader);

    runConcurrently(3,
                    [&](int thread)
                    {
                        for (int i = 0; i < 40; ++i)
                        {
                            // Neighbouring threads start on opposite slots: threads 0 and 2 ask
                            // for slot A while thread 1 asks for B, and they swap at each step.
                            const auto slot = (i + thread) % 2 == 0 ? Slot::A : Slot::B;
                            // A third of the requests load a file, and these alternate: i = 0
                            // takes the first file, i = 3 the second, i = 6 the first again.
                            if (i % 3 == 0)
                                loader.loadFile(slot, files[(i / 3) % 2]);
                            else
                                loader.loadStock(slot, (i + thread) % 4);
                            // The answers are dropped, because another thread may change the slot
                            // at any moment. The calls are made to read while loads are being
                            // installed.
                            loader.getDisplayName(slot);
                            loader.getFilePath(slot);
                            loader.getSourceSampleRate(slot);
                            std::this_thread::sleep_for(std::chrono::milliseconds(1 + (i + thread) % 4));
                        }
                    });

    // The request threads have been joined, so these two are the last requests for their slots and
    // must win over those still waiting.
    loader.loadStock(Slot::A, 1);
    loader.loadFile(Slot::B, files[1]);
    // The audio loop keeps running during this wait, because a load may need more audio before it
    // can finish. Only then is the loop stopped.
    ASSERT_TRUE(loader.waitUntilLoaded(loadTimeoutMilliseconds));
    audio.stop();

    EXPECT_TRUE(audio.producedOnlyFiniteSamples());
    EXPECT_EQ(loader.getDisplayName(Slot::A), "1x12 Open Alnico");
    EXPECT_EQ(loader.getDisplayName(Slot::B), "other rate");
    EXPECT_EQ(loader.getFilePath(Slot::B), files[1].getFullPathName());
    EXPECT_EQ(loader.getSourceSampleRate(Slot::B), 44100);
}

// The host's prepare and release calls may come while the worker builds an engine; they must wait for
// it rather than work on the same engine.
TEST(CabinetStressTest, PrepareAndResetStayOffAnEngineBeingInstalled)
{
    FixtureFolder fixtures;
    const auto response = makeResponse(3, 1200);
    const auto file = fixtures.wav("last", response, 48000.0);
    amp_dsp::DualIRLoader loader;
    loader.prepare({48000.0, 512, 1});

    // Even steps prepare, with 256 samples when i is a multiple of 4 and 512 otherwise; odd steps
    // reset. The pause of 1 ms is there to let the calls fall at different stages of a load.
    for (int i = 0; i < 30; ++i)
    {
        loader.loadStock(i % 2 == 0 ? Slot::A : Slot::B, i % 3);
        if (i % 2 == 0)
            loader.prepare({48000.0, static_cast<juce::uint32>(i % 4 == 0 ? 256 : 512), 1});
        else
            loader.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // The last prepare in the loop, at i = 28, asked for 256 samples. This file is therefore
    // loaded for that size and must survive the change to 512 and the reset below.
    loader.loadFile(Slot::A, file);
    ASSERT_TRUE(loader.waitUntilLoaded(loadTimeoutMilliseconds));
    loader.prepare({48000.0, 512, 1});
    loader.reset();
    EXPECT_TRUE(matches(processMono(loader, impulse(1200), 512), response, 1.0e-5f));
}

// Every instance builds its responses' partitions on its own worker, several at once.
TEST(CabinetStressTest, SeveralProcessorsLoadTheirCabinetsAtOnce)
{
    constexpr int numProcessors = 4;
    std::vector<std::unique_ptr<MonolithAmpProcessor>> processors;
    // The processors are built one after the other on the test's thread. The vector no longer
    // changes once the threads index into it.
    for (int i = 0; i < numProcessors; ++i)
        processors.push_back(std::make_unique<MonolithAmpProcessor>());

    std::atomic<int> loaded{0};
    runConcurrently(numProcessors,
                    [&](int index)
                    {
                        auto& processor = *processors[static_cast<size_t>(index)];
                        // Odd and even instances run at different rates, so their loads at the
                        // same moment are not for the same rate.
                        processor.prepareToPlay(index % 2 == 0 ? 48000.0 : 44100.0, 256);
                        // Successes are counted in an atomic and compared after the join, so a
                        // load that times out shows up as a count below 4.
                        if (processor.getIRLoader().waitUntilLoaded(loadTimeoutMilliseconds))
                            ++loaded;

                        juce::AudioBuffer<float> buffer(2, 256);
                        juce::MidiBuffer midi;
                        buffer.clear();
                        buffer.setSample(0, 0, 1.0f);
                        processor.processBlock(buffer, midi);
                    });

    EXPECT_EQ(loaded.load(), numProcessors);
}

// A host automating the stock and oversampling choices on its audio thread while the message thread
// changes the same choices and runs its timers: every change arrives through the message thread, and
// once both stop, the last change made is the one that plays.
TEST(CabinetStressTest, AutomationOnTheAudioThreadAgainstChangesOnTheMessageThread)
{
    MonolithAmpProcessor processor;
    processor.prepareToPlay(48000.0, 256);
    auto& state = processor.getValueTreeState();
    auto* stockA = state.getParameter("ir_a_stock");
    auto* stockB = state.getParameter("ir_b_stock");
    auto* factor = state.getParameter("os_factor");

    std::atomic<bool> playing{true};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            for (int block = 0; playing.load(); ++block)
            {
                // With three choices, the values 0, 0.5 and 1 select the first, second and third,
                // so both parameters change on each block.
                stockA->setValueNotifyingHost(static_cast<float>(block % 3) / 2.0f);
                factor->setValueNotifyingHost(static_cast<float>(block % 3) / 2.0f);
                buffer.clear();
                processor.processBlock(buffer, midi);
                std::this_thread::yield();
            }
        });

    for (int i = 0; i < 40; ++i)
    {
        stockA->setValueNotifyingHost(static_cast<float>(i % 3) / 2.0f);
        stockB->setValueNotifyingHost(static_cast<float>((i + 1) % 3) / 2.0f);
        // The saved state is not examined. It is taken here so that saving meets the audio
        // thread's parameter changes.
        juce::MemoryBlock saved;
        processor.getStateInformation(saved);
        test_support::pumpMessages(3);
    }
    // The audio thread is joined before the final changes are made. Otherwise it could still write
    // a stock choice after them, and the names expected below would depend on timing.
    playing.store(false);
    audio.join();

    stockA->setValueNotifyingHost(0.5f);
    stockB->setValueNotifyingHost(1.0f);
    // A crossfade the audio began ends only with more audio, and a load for its slot waits for that.
    const auto deadline = juce::Time::getMillisecondCounter() + loadTimeoutMilliseconds;
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    // Parameter changes reach the loader through the message thread, so messages are run first.
    // Waiting at once could find no load pending and return before the last changes had been
    // requested.
    test_support::pumpMessages(100);
    // Short waits alternate with silent blocks, which give a crossfade the audio it needs to end.
    // The audio thread is gone, so this thread may process.
    while (!processor.getIRLoader().waitUntilLoaded(5))
    {
        ASSERT_LT(juce::Time::getMillisecondCounter(), deadline) << "the loads did not end";
        buffer.clear();
        processor.processBlock(buffer, midi);
    }
    EXPECT_EQ(processor.getIRLoader().getDisplayName(Slot::A), "1x12 Open Alnico");
    EXPECT_EQ(processor.getIRLoader().getDisplayName(Slot::B), "4x12 Closed Heavy");
}
