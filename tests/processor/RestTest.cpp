#include "tests/processor/ProcessorTestHelpers.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/RealtimeExpectations.h"
#include "tests/support/TestFiles.h"

#include "processor/InputStage.h"
#include "tools/rest/RestMeasurement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// The chain's rest through silence: whatever the variant, cabinets and gate, a phrase with silent gaps
// plays as continuous processing plays it while the chain rests where it should; it rests only once
// the output has died away; every change made while it rests takes effect as before; and entering and
// leaving rest neither allocates, locks nor waits.

namespace
{
using Detector = amp_ui::RestDetector;
using Probe = Detector::TestProbe;
using Slot = amp_dsp::DualIRLoader::Slot;
using amp_rest::RestMeasurement;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr float tolerance = 1.0e-6f;
constexpr int loadTimeoutMilliseconds = 30000;

const Detector& detectorOf(const MonolithAmpProcessor& processor)
{
    return MonolithAmpProcessor::TestProbe::restDetector(processor);
}

// A row's name as GoogleTest takes it: its letters and digits.
template <typename Row> std::string caseName(const ::testing::TestParamInfo<Row>& info)
{
    std::string name;
    for (const char* c = info.param.name; *c != '\0'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

// A struck chord at a guitar's DI level, then nothing.
std::vector<float> note(double seconds)
{
    const auto chord = RestMeasurement::loudChord(seconds);
    std::vector<float> samples(chord.getReadPointer(0), chord.getReadPointer(0) + chord.getNumSamples());
    for (auto& sample : samples)
        sample *= 0.5f / 0.7f;
    return samples;
}

void append(std::vector<float>& to, const std::vector<float>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// A gap: digital silence, or a noise floor at -100 dBFS for a gate to close on.
std::vector<float> gap(size_t length, bool noiseFloor, int seed)
{
    std::vector<float> samples(length, 0.0f);
    if (noiseFloor)
    {
        juce::Random random(seed);
        for (auto& sample : samples)
            sample = 1.0e-5f * (2.0f * random.nextFloat() - 1.0f);
    }
    return samples;
}

// Two-second user files, one per slot, written once.
class UserFiles : public test_support::LongestResponsePair
{
public:
    UserFiles() : LongestResponsePair("cinderpeak-rest", rate, 5) { EXPECT_TRUE(isWritten()); }
};

const UserFiles& userFiles()
{
    static const UserFiles files;
    return files;
}

struct Setup
{
    int factor = 1; // 0 2x, 1 4x, 2 8x
    int mode = 0;   // 0 IIR, 1 linear phase
    bool userFiles = false;
    float gateDb = -80.0f; // the gate off
};

std::unique_ptr<MonolithAmpProcessor> makeProcessor(const Setup& setup, bool detectRest)
{
    auto processor = std::make_unique<MonolithAmpProcessor>();
    processor->setRestDetectionEnabled(detectRest);
    setParameter(*processor, "os_factor", static_cast<float>(setup.factor));
    setParameter(*processor, "os_mode", static_cast<float>(setup.mode));
    setParameter(*processor, "gate_threshold", setup.gateDb);
    processor->prepareToPlay(rate, blockSize);
    if (setup.userFiles)
    {
        setParameter(*processor, "ir_blend", 0.5f);
        processor->getIRLoader().loadFile(Slot::A, userFiles()[Slot::A]);
        processor->getIRLoader().loadFile(Slot::B, userFiles()[Slot::B]);
    }
    EXPECT_TRUE(processor->getIRLoader().waitUntilLoaded(loadTimeoutMilliseconds));
    return processor;
}

// Plays a mono signal on both channels in host blocks, noting after each block whether the chain
// rests, and that the cabinet's history is silent whenever it has just begun to.
class Player
{
public:
    explicit Player(MonolithAmpProcessor& processorToPlay) : processor(processorToPlay) {}

    void play(const std::vector<float>& input, bool bypassed = false)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        for (size_t start = 0; start < input.size(); start += blockSize)
        {
            const auto length = static_cast<int>(std::min<size_t>(blockSize, input.size() - start));
            buffer.setSize(2, length, false, false, true);
            for (int c = 0; c < 2; ++c)
                std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(start), length,
                            buffer.getWritePointer(c));
            if (bypassed)
                processor.processBlockBypassed(buffer, midi);
            else
                processor.processBlock(buffer, midi);
            output.insert(output.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + length);

            const auto resting = detectorOf(processor).isResting();
            if (resting && !wasResting && !processor.getIRLoader().historyIsSilent())
                historyLeftAtRest = true;
            wasResting = resting;
            restingAfter.push_back(resting);
            blockStarts.push_back(output.size() - static_cast<size_t>(length));
        }
    }

    // Whether the chain rested after any block that started in [from, to).
    bool restedWithin(size_t from, size_t to) const
    {
        for (size_t b = 0; b < blockStarts.size(); ++b)
            if (blockStarts[b] >= from && blockStarts[b] < to && restingAfter[b])
                return true;
        return false;
    }
    // Whether the chain was awake after the block holding sample `at`.
    bool awakeAfter(size_t at) const
    {
        for (size_t b = 0; b < blockStarts.size(); ++b)
            if (at >= blockStarts[b] && at < blockStarts[b] + blockSize)
                return !restingAfter[b];
        return false;
    }

    MonolithAmpProcessor& processor;
    std::vector<float> output; // channel 0
    std::vector<bool> restingAfter;
    std::vector<size_t> blockStarts;
    bool wasResting = false;
    bool historyLeftAtRest = false;
};

float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return std::numeric_limits<float>::infinity();
    float largest = 0.0f;
    for (size_t n = 0; n < a.size(); ++n)
        largest = std::max(largest, std::abs(a[n] - b[n]));
    return largest;
}

// One past the last sample at or above the threshold (a non-finite one counts); 0 when there is none.
size_t endOfLoud(const std::vector<float>& signal, float threshold)
{
    for (auto end = signal.size(); end > 0; --end)
        if (!(std::abs(signal[end - 1]) < threshold))
            return end;
    return 0;
}
} // namespace

//==============================================================================
// A phrase with three silent gaps, measured from when the chain falls quiet after a note (the output
// below its threshold, and the amplifier's input, after the gate, below its own): one long gap ending
// mid-block, one just long enough to rest in for a few blocks, one a few blocks too short.

struct PhraseCase
{
    const char* name;
    Setup setup;
};

void PrintTo(const PhraseCase& phraseCase, std::ostream* out)
{
    *out << phraseCase.name;
}

class RestPhraseTest : public ::testing::TestWithParam<PhraseCase>
{
};

TEST_P(RestPhraseTest, PlaysAsContinuousProcessingAndRestsInTheGapsLongEnough)
{
    const auto& setup = GetParam().setup;
    const auto gateCloses = setup.gateDb > -79.0f;
    const auto chord = note(0.25);

    auto resting = makeProcessor(setup, true);
    auto running = makeProcessor(setup, false);
    Player rested(*resting), continuous(*running);

    // The long gap first, long enough for the hold and a note's tail through a two-second cabinet.
    // Continuous processing plays it first: it tells how long the chain takes to fall quiet after a
    // note, which sets the other two gaps.
    std::vector<float> input = chord;
    std::vector<std::pair<size_t, size_t>> gaps;
    const auto longGap = static_cast<size_t>((setup.userFiles ? 8.0 : 5.0) * rate) + 300;
    gaps.emplace_back(input.size(), input.size() + longGap);
    append(input, gap(longGap, gateCloses, 1));
    // Up to the last whole block, so that its blocks and the later ones are the host blocks the resting
    // render plays.
    const auto firstPart = input.size() / blockSize * blockSize;
    continuous.play({input.begin(), input.begin() + static_cast<std::ptrdiff_t>(firstPart)});
    const auto hold = static_cast<size_t>(MonolithAmpProcessor::TestProbe::restHoldSamples(*running));

    // What enters the amplifier: the input through the same gain and gate.
    amp_ui::InputStage stage;
    stage.setGateThresholdDb(setup.gateDb);
    stage.prepare({rate, static_cast<juce::uint32>(blockSize), 2});
    juce::AudioBuffer<float> entering(2, static_cast<int>(input.size()));
    for (int c = 0; c < 2; ++c)
        std::copy(input.begin(), input.end(), entering.getWritePointer(c));
    juce::dsp::AudioBlock<float> whole(entering);
    for (size_t start = 0; start < input.size(); start += blockSize)
    {
        auto part = whole.getSubBlock(start, std::min<size_t>(blockSize, input.size() - start));
        stage.process(part);
    }
    const std::vector<float> amplifierInput(entering.getReadPointer(0),
                                            entering.getReadPointer(0) + entering.getNumSamples());
    const auto fallsQuiet = std::max(endOfLoud(continuous.output, Detector::outputThreshold),
                                     endOfLoud(amplifierInput, Detector::inputThreshold)) -
                            chord.size();
    const auto quietFor = fallsQuiet + hold;
    ASSERT_LT(quietFor + 4 * blockSize, firstPart - chord.size()) << "the long gap is long enough to rest in";

    const size_t gapLengths[] = {quietFor + 3 * blockSize, quietFor - 3 * blockSize};
    for (size_t g = 0; g < 2; ++g)
    {
        append(input, chord);
        gaps.emplace_back(input.size(), input.size() + gapLengths[g]);
        append(input, gap(gapLengths[g], gateCloses, static_cast<int>(g) + 2));
    }
    append(input, chord);
    append(input, gap(static_cast<size_t>(0.5 * rate), gateCloses, 9));
    ASSERT_NE(gaps[0].second % blockSize, 0u) << "the long gap should end mid-block";

    rested.play(input);
    continuous.play({input.begin() + static_cast<std::ptrdiff_t>(firstPart), input.end()});

    EXPECT_LE(largestDifference(rested.output, continuous.output), tolerance);
    EXPECT_FALSE(rested.historyLeftAtRest) << "the cabinet's history is silent whenever rest begins";
    EXPECT_TRUE(rested.restedWithin(gaps[0].first, gaps[0].second)) << "the long gap";
    EXPECT_TRUE(rested.awakeAfter(gaps[0].second)) << "woke at the note after the long gap";
    EXPECT_TRUE(rested.restedWithin(gaps[1].first, gaps[1].second)) << "the gap just long enough";
    EXPECT_TRUE(rested.awakeAfter(gaps[1].second)) << "woke at the note after the gap just long enough";
    EXPECT_FALSE(rested.restedWithin(gaps[2].first, gaps[2].second)) << "the gap too short";
    EXPECT_EQ(Probe::restsBegun(detectorOf(*resting)), 2);
    EXPECT_EQ(Probe::wakes(detectorOf(*resting)), 2);
    EXPECT_EQ(Probe::restsBegun(detectorOf(*running)), 0);
}

namespace
{
std::vector<PhraseCase> phraseCases()
{
    const char* variantNames[] = {"2x IIR",          "4x IIR",          "8x IIR",
                                  "2x linear phase", "4x linear phase", "8x linear phase"};
    std::vector<PhraseCase> cases;
    static std::vector<std::string> names; // the cases' names outlive the test registry's use of them
    names.reserve(24);
    for (int mode = 0; mode < 2; ++mode)
        for (int factor = 0; factor < 3; ++factor)
            for (const auto userFiles : {false, true})
                for (const auto gateDb : {-80.0f, -50.0f})
                {
                    names.push_back(std::string(variantNames[mode * 3 + factor]) +
                                    (userFiles ? ", two-second user files" : ", stock cabinets") +
                                    (gateDb > -79.0f ? ", gate closing on a noise floor" : ", gate off"));
                    cases.push_back({names.back().c_str(), {factor, mode, userFiles, gateDb}});
                }
    return cases;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(EveryVariantCabinetAndGate, RestPhraseTest, ::testing::ValuesIn(phraseCases()),
                         caseName<PhraseCase>);

//==============================================================================
// At the most gainful and resonant settings, where the output dies away slowest (with the first stock
// cabinet the post filters' last traces take about four seconds): rest begins only once the output has
// stayed below its threshold for the hold time, so the resting render holds every sample continuous
// processing makes, its last non-zero one included, and the sag meter shows what it would.

TEST(RestTest, ALoudChordRestsOnlyOnceTheOutputHasDiedAway)
{
    const RestMeasurement::ProcessorFactory factory = [] { return std::make_unique<MonolithAmpProcessor>(); };
    RestMeasurement::Settings settings;
    settings.cabinetBypassed = false;
    auto resting = RestMeasurement::makeProcessor(factory, settings);
    auto running = RestMeasurement::makeProcessor(factory, settings);
    auto& restingProcessor = dynamic_cast<MonolithAmpProcessor&>(*resting);
    restingProcessor.setRestDetectionEnabled(true);

    const auto chord = RestMeasurement::loudChord(1.0);
    std::vector<float> input(chord.getReadPointer(0), chord.getReadPointer(0) + chord.getNumSamples());
    append(input, gap(static_cast<size_t>(9.0 * rate), false, 0));
    Player rested(restingProcessor), continuous(dynamic_cast<MonolithAmpProcessor&>(*running));
    rested.play(input);
    continuous.play(input);

    const auto loudUntil = endOfLoud(continuous.output, Detector::outputThreshold);
    const auto hold = static_cast<size_t>(MonolithAmpProcessor::TestProbe::restHoldSamples(restingProcessor));
    ASSERT_EQ(Probe::restsBegun(detectorOf(restingProcessor)), 1);
    EXPECT_FALSE(rested.restedWithin(0, loudUntil + hold - blockSize));
    EXPECT_TRUE(rested.restedWithin(loudUntil + hold, loudUntil + hold + 2 * blockSize));

    const auto lastNonZero = endOfLoud(continuous.output, std::numeric_limits<float>::min()) - 1;
    EXPECT_EQ(rested.output[lastNonZero], continuous.output[lastNonZero]);
    EXPECT_LE(largestDifference(rested.output, continuous.output), tolerance);
    EXPECT_EQ(resting->getLatencySamples(), running->getLatencySamples());
    EXPECT_EQ(resting->getTailLengthSeconds(), running->getTailLengthSeconds());
    EXPECT_NEAR(restingProcessor.getSagLevel(), dynamic_cast<MonolithAmpProcessor&>(*running).getSagLevel(),
                1.0e-6f);
}

// The switch for the tests and benchmarks: turned off while the chain rests, the next block runs the
// whole chain again, and it never rests again until the switch is back on.
TEST(RestTest, TurningDetectionOffWakesARestingChainForGood)
{
    auto processor = makeProcessor({}, true);
    Player player(*processor);
    auto input = note(0.25);
    append(input, gap(static_cast<size_t>(4.0 * rate), false, 0));
    player.play(input);
    ASSERT_TRUE(detectorOf(*processor).isResting());

    processor->setRestDetectionEnabled(false);
    player.play(gap(static_cast<size_t>(4.0 * rate), false, 0));
    EXPECT_FALSE(detectorOf(*processor).isResting());
    EXPECT_EQ(Probe::wakes(detectorOf(*processor)), 1);
    EXPECT_EQ(Probe::restsBegun(detectorOf(*processor)), 1);
}

// An input at the threshold makes less than the output threshold at the most gainful settings: the
// chain is linear at such levels, so no input that small makes more than the threshold times the
// absolute sum of the chain's impulse response. Measured without a cabinet and with each stock one.
TEST(RestTest, AnInputAtTheThresholdMakesLessThanTheOutputThreshold)
{
    const RestMeasurement::ProcessorFactory factory = [] { return std::make_unique<MonolithAmpProcessor>(); };
    for (const auto cabinet : {-1, 0, 1, 2})
    {
        RestMeasurement::Settings settings;
        settings.cabinetBypassed = cabinet < 0;
        settings.stockA = std::max(cabinet, 0);
        const auto gain = RestMeasurement::smallSignalGain(factory, settings, 1.0e-9);
        if (cabinet < 0)
        {
            EXPECT_NEAR(RestMeasurement::smallSignalGain(factory, settings, 1.0e-10) / gain, 1.0, 0.02)
                << "linear at these levels";
        }
        EXPECT_GT(gain, 1.0e4) << "cabinet " << cabinet;
        EXPECT_LT(Detector::inputThreshold * gain, Detector::outputThreshold) << "cabinet " << cabinet;
    }
}

//==============================================================================
// Every change made while the chain rests, then a note: the same output as continuous processing gives
// with the same change at the same block.

namespace
{
struct Change
{
    const char* name;
    std::function<void(MonolithAmpProcessor&)> apply;
    int bypassedBlocks = 0; // the host bypasses for this many blocks after the change
};

void PrintTo(const Change& change, std::ostream* out)
{
    *out << change.name;
}

void waitForCabinets(MonolithAmpProcessor& processor)
{
    ASSERT_TRUE(processor.getIRLoader().waitUntilLoaded(loadTimeoutMilliseconds));
}

juce::MemoryBlock otherState()
{
    MonolithAmpProcessor other;
    setParameter(other, "mn_gain", 3.0f);
    setParameter(other, "mn_middle", 8.0f);
    setParameter(other, "os_mode", 1.0f);
    setParameter(other, "ir_b_stock", 1.0f);
    setParameter(other, "ir_blend", 0.4f);
    setParameter(other, "output_level", -4.0f);
    return test_support::stateOf(other);
}

const Change changes[] = {
    {"gain knob", [](auto& p) { setParameter(p, "mn_gain", 9.0f); }},
    {"treble knob", [](auto& p) { setParameter(p, "mn_treble", 2.0f); }},
    {"master bypass", [](auto& p) { setParameter(p, "mn_master_bypass", 1.0f); }},
    {"input gain", [](auto& p) { setParameter(p, "input_gain", 6.0f); }},
    {"gate threshold", [](auto& p) { setParameter(p, "gate_threshold", -60.0f); }},
    {"post low-pass", [](auto& p) { setParameter(p, "post_lpf", 5000.0f); }},
    {"output level", [](auto& p) { setParameter(p, "output_level", -6.0f); }},
    {"cabinet blend", [](auto& p) { setParameter(p, "ir_blend", 0.7f); }},
    {"cabinet bypass", [](auto& p) { setParameter(p, "cab_bypass", 1.0f); }},
    {"stock cabinet chosen",
     [](auto& p)
     {
         setParameter(p, "ir_a_stock", 2.0f);
         waitForCabinets(p);
     }},
    {"user file loaded",
     [](auto& p)
     {
         p.getIRLoader().loadFile(Slot::A, userFiles()[Slot::A]);
         waitForCabinets(p);
     }},
    {"oversampling switched",
     [](auto& p)
     {
         setParameter(p, "os_factor", 2.0f);
         setParameter(p, "os_mode", 1.0f);
     }},
    {"state restored",
     [](auto& p)
     {
         const auto state = otherState();
         p.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
         waitForCabinets(p);
     }},
    {"released and prepared again",
     [](auto& p)
     {
         p.releaseResources();
         p.prepareToPlay(rate, blockSize);
     }},
    // A bypassed instance at rest goes on resting: its output is the delayed dry signal, silence.
    {"host bypass", [](auto&) {}, 40},
};

class RestChangeTest : public ::testing::TestWithParam<Change>
{
};

} // namespace

TEST_P(RestChangeTest, TakesEffectAsInContinuousProcessing)
{
    const auto& change = GetParam();
    auto resting = makeProcessor({}, true);
    auto running = makeProcessor({}, false);
    Player rested(*resting), continuous(*running);

    auto before = note(0.25);
    append(before, gap(static_cast<size_t>(4.0 * rate), false, 0));
    for (auto* player : {&rested, &continuous})
        player->play(before);
    ASSERT_TRUE(detectorOf(*resting).isResting()) << "resting when the change comes";
    ASSERT_TRUE(resting->getIRLoader().historyIsSilent());

    const auto silence = gap(blockSize, false, 0);
    for (auto* player : {&rested, &continuous})
    {
        change.apply(player->processor);
        for (int block = 0; block < change.bypassedBlocks; ++block)
            player->play(silence, true);
        test_support::pumpMessages(50); // the latency a switch reports, the dispatch of a stock choice
    }
    EXPECT_EQ(resting->getLatencySamples(), running->getLatencySamples());
    if (change.bypassedBlocks > 0)
    {
        EXPECT_TRUE(detectorOf(*resting).isResting()) << "rests on while bypassed";
    }
    const auto noteStart = rested.output.size() + static_cast<size_t>(0.3 * rate);

    auto after = gap(static_cast<size_t>(0.3 * rate), false, 0);
    append(after, note(0.25));
    append(after, gap(static_cast<size_t>(1.0 * rate), false, 0));
    for (auto* player : {&rested, &continuous})
        player->play(after);

    EXPECT_LE(largestDifference(rested.output, continuous.output), tolerance);
    EXPECT_TRUE(rested.awakeAfter(noteStart)) << "awake for the note";
    EXPECT_GT(
        juce::FloatVectorOperations::findMaximum(continuous.output.data() + before.size(),
                                                 static_cast<int>(continuous.output.size() - before.size())),
        0.01f)
        << "the note after the change is heard";
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfChange, RestChangeTest, ::testing::ValuesIn(changes), caseName<Change>);

//==============================================================================
// A host's audio thread through two rests and two wakes, one of them while the host bypasses: every
// block under the guard, none allocating, freeing, locking or waiting, the cabinet's history cleared
// on entering rest and skipped on waking included.

TEST(RestTest, EnteringAndLeavingRestNeitherAllocatesNorLocks)
{
    auto processor = makeProcessor({1, 0, true}, true);
    const auto& detector = detectorOf(*processor);

    RealtimeGuard::Counts counted;
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::MidiBuffer midi;
            long sample = 0;
            auto playBlock = [&](bool sounding, bool bypassed)
            {
                for (int c = 0; c < 2; ++c)
                    for (int n = 0; n < blockSize; ++n)
                        buffer.setSample(
                            c, n, sounding ? 0.3f * std::sin(0.031f * static_cast<float>(sample + n)) : 0.0f);
                sample += blockSize;
                RealtimeGuard guard;
                if (bypassed)
                    processor->processBlockBypassed(buffer, midi);
                else
                    processor->processBlock(buffer, midi);
                const auto counts = guard.counts();
                counted.allocations += counts.allocations;
                counted.frees += counts.frees;
                counted.locks += counts.locks;
                counted.moduleLocks += counts.moduleLocks;
                counted.waits += counts.waits;
            };
            for (const auto bypassed : {false, true})
            {
                for (int block = 0; block < 8; ++block)
                    playBlock(true, bypassed);
                for (int block = 0; block < 1000 && !detector.isResting(); ++block)
                    playBlock(false, bypassed);
                for (int block = 0; block < 4; ++block)
                    playBlock(false, bypassed);
                playBlock(true, bypassed);
            }
        });
    audio.join();

    EXPECT_EQ(counted, RealtimeGuard::Counts{});
    EXPECT_EQ(Probe::restsBegun(detector), 2);
    EXPECT_EQ(Probe::wakes(detector), 2);
    EXPECT_GE(Probe::blocksAtRest(detector), 8);
}
