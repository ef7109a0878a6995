#include "tests/support/OversamplingLatency.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/RealtimeExpectations.h"
#include "tests/support/TestFiles.h"

#include "dsp/MonolithAmpEngine.h"
#include "plugin/MonolithAmpProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <thread>
#include <vector>

// The audio thread's rules over the engine and over the whole processor. The processor plays on a
// host's audio thread, which is not the message thread: every block runs under a guard of its own, and
// not one of them may allocate, free, lock or wait, whatever the processor plays and whatever the
// message thread does meanwhile.

namespace
{
using Set = juce::AudioChannelSet;
using Counts = RealtimeGuard::Counts;
using Slot = amp_dsp::DualIRLoader::Slot;

constexpr double sampleRate = 48000.0;
// What a host announces unless a row says otherwise: enough for every block size of the table.
constexpr int coveringBlockSize = 8193;
constexpr int loadTimeoutMilliseconds = 30000;

// What the guarded blocks cover.
enum class Course
{
    // Blocks after a warm-up: what a prepared processor plays once the fades and ramps that prepare and
    // the first block start have settled.
    steady,
    // The very first blocks after prepare, with no warm-up: each slot's first response switches in
    // there, the amplifier fades in and every smoother starts its ramp.
    fromPrepare,
    // The message thread chooses another stock cabinet for slot A while audio runs: its hand-over and
    // crossfade.
    stockChosen,
    // The message thread loads a two-second user file into slot A while audio runs: its hand-over and
    // crossfade.
    fileLoaded,
    // The message thread switches the oversampling (to 8x linear phase) while audio runs: the audio
    // thread's switch and fade, and the latency reported on the message thread.
    oversamplingSwitched,
    // The message thread restores a saved state (every parameter moved, two-second user files in both
    // slots) while audio runs.
    stateRestored
};

// What the host moves on the audio thread before each guarded block.
enum class Moves
{
    nothing,
    everyParameter,          // each parameter to another value
    throughEveryOversampling // os_factor and os_mode, through all six variants in turn
};

// Which of the host's two calls plays each guarded block.
enum class Bypass
{
    never,     // processBlock
    always,    // processBlockBypassed
    everyOther // the two in turn, so that every block crossfades
};

enum class Cabinets
{
    stock,
    userFiles // two-second user files in both slots
};

struct Scenario
{
    const char* name;
    Course course;
    std::vector<int> blocks; // the guarded blocks' sizes, in order
    int factor = 1;          // os_factor: 0 2x, 1 4x, 2 8x
    int mode = 0;            // os_mode: 0 IIR, 1 linear phase
    Cabinets cabinets = Cabinets::stock;
    Moves moves = Moves::nothing;
    Set in = Set::stereo();
    Set out = Set::stereo();
    int announcedBlockSize = coveringBlockSize;
    Bypass bypass = Bypass::never;
};

void PrintTo(const Scenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

std::vector<int> repeated(int size, int count)
{
    return std::vector<int>(static_cast<size_t>(count), size);
}

// Sizes from 1 to the covering size, in an order no host keeps to, and an empty block among them.
std::vector<int> randomSizes()
{
    juce::Random random(20270104);
    std::vector<int> sizes;
    for (int i = 0; i < 7; ++i)
        sizes.push_back(1 + random.nextInt(coveringBlockSize));
    sizes.insert(sizes.begin() + 3, 0);
    return sizes;
}

const std::vector<int> steadyBlocks = repeated(512, 4);

const Scenario scenarios[] = {
    {"steady at 2x IIR", Course::steady, steadyBlocks, 0, 0},
    {"steady at 4x IIR", Course::steady, steadyBlocks, 1, 0},
    {"steady at 8x IIR", Course::steady, steadyBlocks, 2, 0},
    {"steady at 2x linear phase", Course::steady, steadyBlocks, 0, 1},
    {"steady at 4x linear phase", Course::steady, steadyBlocks, 1, 1},
    {"steady at 8x linear phase", Course::steady, steadyBlocks, 2, 1},
    {"mono in and out", Course::steady, steadyBlocks, 1, 0, Cabinets::stock, Moves::nothing, Set::mono(),
     Set::mono()},
    {"mono in, stereo out", Course::steady, steadyBlocks, 1, 0, Cabinets::stock, Moves::nothing, Set::mono(),
     Set::stereo()},
    {"stereo in, mono out", Course::steady, steadyBlocks, 1, 0, Cabinets::stock, Moves::nothing,
     Set::stereo(), Set::mono()},
    {"blocks of 1 sample", Course::steady, repeated(1, 64)},
    {"blocks of 17 samples", Course::steady, repeated(17, 16)},
    {"blocks of 8192 samples", Course::steady, repeated(8192, 2)},
    {"blocks of 8193 samples, beyond what the stages take at once", Course::steady, repeated(8193, 2)},
    {"a random sequence of block sizes", Course::steady, randomSizes()},
    {"blocks of 20000 samples after 256 were announced", Course::steady, repeated(20000, 1), 2, 1,
     Cabinets::stock, Moves::nothing, Set::stereo(), Set::stereo(), 256},
    {"blocks of 20000 samples after 2^20 were announced", Course::steady, repeated(20000, 1), 2, 1,
     Cabinets::stock, Moves::nothing, Set::stereo(), Set::stereo(), 1 << 20},
    {"two-second user files in both slots", Course::steady, steadyBlocks, 1, 0, Cabinets::userFiles},
    {"two-second user files in both slots, mono", Course::steady, steadyBlocks, 1, 0, Cabinets::userFiles,
     Moves::nothing, Set::mono(), Set::mono()},
    {"the first blocks after prepare", Course::fromPrepare, steadyBlocks},
    {"the first blocks after prepare, with user files", Course::fromPrepare, steadyBlocks, 1, 0,
     Cabinets::userFiles},
    {"every parameter moved before each block", Course::steady, repeated(512, 8), 1, 0, Cabinets::stock,
     Moves::everyParameter},
    {"the oversampling switched before each block, through every variant", Course::steady, repeated(512, 7),
     1, 0, Cabinets::stock, Moves::throughEveryOversampling},
    {"a stock cabinet chosen while audio runs", Course::stockChosen, steadyBlocks},
    {"a user file loaded while audio runs", Course::fileLoaded, steadyBlocks},
    {"an oversampling switch and its latency change", Course::oversamplingSwitched, steadyBlocks},
    {"a state restored on the message thread while audio runs", Course::stateRestored, steadyBlocks},
    {"bypassed", Course::steady, steadyBlocks, 1, 0, Cabinets::stock, Moves::nothing, Set::stereo(),
     Set::stereo(), coveringBlockSize, Bypass::always},
    {"bypassed from the first block after prepare", Course::fromPrepare, steadyBlocks, 1, 0, Cabinets::stock,
     Moves::nothing, Set::stereo(), Set::stereo(), coveringBlockSize, Bypass::always},
    {"bypassed, mono in, stereo out", Course::steady, steadyBlocks, 1, 0, Cabinets::stock, Moves::nothing,
     Set::mono(), Set::stereo(), coveringBlockSize, Bypass::always},
    {"bypass switched on and off at every block", Course::steady, repeated(512, 8), 1, 0, Cabinets::stock,
     Moves::nothing, Set::stereo(), Set::stereo(), coveringBlockSize, Bypass::everyOther},
    {"bypassed while the oversampling switches through every variant", Course::steady, repeated(512, 7), 1, 0,
     Cabinets::stock, Moves::throughEveryOversampling, Set::stereo(), Set::stereo(), coveringBlockSize,
     Bypass::always},
    {"bypassed, a random sequence of block sizes", Course::steady, randomSizes(), 1, 0, Cabinets::stock,
     Moves::nothing, Set::stereo(), Set::stereo(), coveringBlockSize, Bypass::always},
    {"bypassed, blocks of 20000 samples after 256 were announced", Course::steady, repeated(20000, 1), 2, 1,
     Cabinets::stock, Moves::nothing, Set::stereo(), Set::stereo(), 256, Bypass::always},
};

// Two-second user files, written once for every row that plays them.
class UserFiles : public test_support::LongestResponsePair
{
public:
    UserFiles() : LongestResponsePair("cinderpeak-audio-thread-scenarios", sampleRate, 1)
    {
        EXPECT_TRUE(isWritten());
    }
};

void setParameter(juce::AudioProcessor& processor, const char* id, float value)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(
        dynamic_cast<MonolithAmpProcessor&>(processor).getValueTreeState().getParameter(id));
    ASSERT_NE(parameter, nullptr) << id;
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

void add(Counts& total, const Counts& more)
{
    total.allocations += more.allocations;
    total.frees += more.frees;
    total.locks += more.locks;
    total.moduleLocks += more.moduleLocks;
    total.waits += more.waits;
}

// The host's audio thread: plays the scenario's blocks, each under a guard of its own, in a loop for as
// long as the message thread acts, and then once more, so that what the action handed over (a
// crossfade, a fade after a switch) plays under the guard too.
class AudioThread
{
public:
    AudioThread(MonolithAmpProcessor& processorToPlay, const Scenario& scenarioToPlay,
                bool whileTheMessageThreadActs)
        : processor(processorToPlay), scenario(scenarioToPlay), looping(whileTheMessageThreadActs),
          buffer(juce::jmax(processorToPlay.getTotalNumInputChannels(),
                            processorToPlay.getTotalNumOutputChannels()),
                 juce::jmax(warmUpBlockSize,
                            *std::max_element(scenarioToPlay.blocks.begin(), scenarioToPlay.blocks.end())))
    {
        thread = std::thread([this] { run(); });
    }
    ~AudioThread() { finish(); }

    // Waits until the audio thread has played a whole pass of the scenario's blocks since this call.
    void waitForAPass() const
    {
        const auto target = passes.load() + 2;
        while (passes.load() < target)
            std::this_thread::yield();
    }

    // The message thread is done: one more pass, and the thread ends.
    void finish()
    {
        looping.store(false);
        if (thread.joinable())
            thread.join();
    }

    Counts counted;
    int guardedBlocks = 0;

private:
    // The unguarded warm-up before every course but fromPrepare, about 85 ms: the first blocks after
    // prepare switch in each slot's first response and start the amplifier's fade-in and the smoothers'
    // ramps. The fromPrepare rows guard exactly those blocks; every other row guards what it names,
    // starting from a processor that has settled.
    static constexpr int warmUpBlockSize = 512;
    static constexpr int warmUpBlocks = 8;

    void run()
    {
        if (scenario.course != Course::fromPrepare)
            for (int block = 0; block < warmUpBlocks; ++block)
                play(warmUpBlockSize);

        bool last = false;
        do
        {
            last = !looping.load();
            for (const auto size : scenario.blocks)
                playGuarded(size);
            passes.fetch_add(1);
        } while (!last);
    }

    void play(int size)
    {
        fillWithSignal(size);
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), size);
        processor.processBlock(block, midi);
    }

    // The host moves parameters outside the guard: JUCE's own listener lists lock around each change,
    // which is the host's work; the processor's listener notes the change, and the block that follows
    // takes it in under the guard.
    void playGuarded(int size)
    {
        move();
        fillWithSignal(size);
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), size);
        const auto bypassed = scenario.bypass == Bypass::always ||
                              (scenario.bypass == Bypass::everyOther && guardedBlocks % 2 == 1);
        {
            RealtimeGuard guard;
            if (bypassed)
                processor.processBlockBypassed(block, midi);
            else
                processor.processBlock(block, midi);
            add(counted, guard.counts());
        }
        ++guardedBlocks;
        // A host's audio thread waits for its next callback; meanwhile the loader's worker loads.
        if (looping.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void move()
    {
        switch (scenario.moves)
        {
        case Moves::nothing:
            break;
        case Moves::everyParameter:
        {
            int index = 0;
            for (auto* parameter : processor.getParameters())
                parameter->setValueNotifyingHost((guardedBlocks + index++) % 2 == 0 ? 0.15f : 0.85f);
            break;
        }
        case Moves::throughEveryOversampling:
            setParameter(processor, "os_factor", static_cast<float>(guardedBlocks % 3));
            setParameter(processor, "os_mode", static_cast<float>(guardedBlocks / 3 % 2));
            break;
        }
    }

    void fillWithSignal(int size)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int n = 0; n < size; ++n, ++sample)
                buffer.setSample(c, n, 0.4f * std::sin(0.0287f * static_cast<float>(sample % 4096)));
    }

    MonolithAmpProcessor& processor;
    const Scenario& scenario;
    std::atomic<bool> looping;
    std::atomic<int> passes{0};
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    long sample = 0;
    std::thread thread;
};

class AudioThreadScenariosTest : public testing::TestWithParam<Scenario>
{
protected:
    // A saved state that moves every parameter away from its default and has user files in both slots.
    juce::MemoryBlock restorableState(const UserFiles& files)
    {
        MonolithAmpProcessor source;
        for (const auto& [id, value] : {std::pair{"mn_gain", 8.5f},
                                        {"mn_treble", 2.0f},
                                        {"input_gain", -6.0f},
                                        {"os_factor", 2.0f},
                                        {"os_mode", 1.0f},
                                        {"ir_blend", 0.5f},
                                        {"post_lpf", 6000.0f},
                                        {"output_level", -9.0f}})
            setParameter(source, id, value);
        source.getIRLoader().loadFile(Slot::A, files[Slot::A]);
        source.getIRLoader().loadFile(Slot::B, files[Slot::B]);
        restoredValues = test_support::valuesOf(source);
        return test_support::stateOf(source);
    }

    std::vector<float> restoredValues;
};

bool needsUserFiles(const Scenario& scenario)
{
    return scenario.cabinets == Cabinets::userFiles || scenario.course == Course::fileLoaded ||
           scenario.course == Course::stateRestored;
}
} // namespace

// The processor re-prepares the engine on the audio thread when the oversampling factor changes.
TEST(AudioThreadTest, EngineProcessAndPrepareNeitherAllocateNorLock)
{
    amp_dsp::MonolithAmpEngine engine;
    engine.prepare({192000.0, 2048, 2});
    juce::AudioBuffer<float> buffer(2, 2048);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 2048; ++n)
            buffer.setSample(c, n, 0.5f * std::sin(0.03f * static_cast<float>(n)));

    RealtimeGuard guard;
    juce::dsp::AudioBlock<float> block(buffer);
    for (int i = 0; i < amp_dsp::MonolithAmpEngine::numParameters; ++i)
        engine.setParameter(i, 0.3f);
    engine.process(block);
    engine.prepare({384000.0, 4096, 2});
    engine.process(block);
    engine.reset();
    expectRealtimeSafe(guard);
}

TEST_P(AudioThreadScenariosTest, NoBlockAllocatesFreesLocksOrWaits)
{
    const auto& scenario = GetParam();
    std::unique_ptr<UserFiles> files;
    if (needsUserFiles(scenario))
        files = std::make_unique<UserFiles>();

    MonolithAmpProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(scenario.in);
    layout.outputBuses.add(scenario.out);
    ASSERT_TRUE(processor.setBusesLayout(layout));
    setParameter(processor, "os_factor", static_cast<float>(scenario.factor));
    setParameter(processor, "os_mode", static_cast<float>(scenario.mode));
    processor.prepareToPlay(sampleRate, scenario.announcedBlockSize);
    auto& loader = processor.getIRLoader();
    if (scenario.cabinets == Cabinets::userFiles)
    {
        loader.loadFile(Slot::A, (*files)[Slot::A]);
        loader.loadFile(Slot::B, (*files)[Slot::B]);
    }
    ASSERT_TRUE(loader.waitUntilLoaded(loadTimeoutMilliseconds));
    ASSERT_TRUE(test_support::deliverPendingMessages());
    const auto state =
        scenario.course == Course::stateRestored ? restorableState(*files) : juce::MemoryBlock();

    AudioThread audio(processor, scenario,
                      scenario.course != Course::steady && scenario.course != Course::fromPrepare);
    switch (scenario.course)
    {
    case Course::steady:
    case Course::fromPrepare:
        break;
    case Course::stockChosen:
        audio.waitForAPass();
        setParameter(processor, "ir_a_stock", 0.0f);
        EXPECT_TRUE(loader.waitUntilLoaded(loadTimeoutMilliseconds));
        EXPECT_EQ(loader.getDisplayName(Slot::A), "1x12 Open Ceramic");
        break;
    case Course::fileLoaded:
        audio.waitForAPass();
        loader.loadFile(Slot::A, (*files)[Slot::A]);
        EXPECT_TRUE(loader.waitUntilLoaded(loadTimeoutMilliseconds));
        EXPECT_EQ(loader.getFilePath(Slot::A), (*files)[Slot::A].getFullPathName());
        break;
    case Course::oversamplingSwitched:
        audio.waitForAPass();
        setParameter(processor, "os_factor", 2.0f);
        setParameter(processor, "os_mode", 1.0f);
        EXPECT_TRUE(test_support::pumpMessagesUntil(
            [&] { return processor.getLatencySamples() == test_support::oversamplingLatency(2, 1); }));
        audio.waitForAPass(); // the switch itself, at the audio thread's next block
        break;
    case Course::stateRestored:
        audio.waitForAPass();
        processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        EXPECT_TRUE(loader.waitUntilLoaded(loadTimeoutMilliseconds));
        EXPECT_TRUE(test_support::pumpMessagesUntil(
            [&] { return processor.getLatencySamples() == test_support::oversamplingLatency(2, 1); }));
        EXPECT_EQ(test_support::valuesOf(processor), restoredValues);
        EXPECT_EQ(loader.getFilePath(Slot::B), (*files)[Slot::B].getFullPathName());
        break;
    }
    audio.finish();

    EXPECT_EQ(audio.counted, Counts{}) << "over " << audio.guardedBlocks << " guarded blocks";
}

INSTANTIATE_TEST_SUITE_P(Scenarios, AudioThreadScenariosTest, testing::ValuesIn(scenarios),
                         [](const testing::TestParamInfo<Scenario>& info)
                         {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });
