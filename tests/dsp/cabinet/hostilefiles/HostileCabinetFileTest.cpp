/*
 * Loads hostile WAV fixtures, and a named pipe, into slot A of a running amplifier processor and
 * checks that such a cabinet file neither stalls nor breaks it. allCases hands the test a name and
 * the expected outcome; makeFile looks the bytes up again by that name and writes them to a folder
 * that lives as long as the test. An audio thread plays while the test body loads slot A, then
 * slot B, waiting after each request. That thread is given the processor by reference, so it is
 * stopped before the processor is destroyed.
 */
#include "plugin/MonolithAmpProcessor.h"
#include "tests/support/HostAudioThread.h"

#include "WavFixtures.h"
#include "tests/support/Sanitizers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace
{
using Slot = amp_dsp::DualIRLoader::Slot;
using Clock = std::chrono::steady_clock;

// The faults these files caused were endless hangs: ten seconds is forever here.
constexpr int hangMilliseconds = 10000;
constexpr double maxDestroySeconds = 1.0;
constexpr long maxPeakGrowthKiB = 200 * 1024;

constexpr bool sanitized = test_support::underMemorySanitizer;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The kernel keeps ru_maxrss as a high-water mark for the whole process, so it never falls, and
// the difference of two readings is growth beyond the highest use so far. Linux gives it in KiB,
// the unit of maxPeakGrowthKiB.
long peakMemoryKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A folder of its own for the case's files.
class Folder
{
public:
    // The random Uuid keeps runs side by side from sharing, and deleting, each other's files.
    Folder()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("hostile-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }
    ~Folder() { folder.deleteRecursively(); }

    juce::File write(const juce::String& name, const wav_fixtures::Bytes& bytes) const
    {
        const auto file = folder.getChildFile(name);
        file.replaceWithData(bytes.data(), bytes.size());
        return file;
    }
    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }

private:
    juce::File folder;
};

// A file for slot B that any reader takes.
wav_fixtures::Bytes validResponse()
{
    // The decay has a time constant of 30 samples, so it falls from 0.5 to about 0.00002 at sample
    // 299 and ends without a step.
    std::vector<double> samples(300);
    for (size_t n = 0; n < samples.size(); ++n)
        samples[n] = 0.5 * std::exp(-static_cast<double>(n) / 30.0);
    return wav_fixtures::wavFile(wav_fixtures::formatBody(wav_fixtures::formatIeeeFloat, 1, 44100, 32),
                                 wav_fixtures::sampleBytes({samples}, wav_fixtures::Encoding::ieeeFloat, 32));
}

struct Case
{
    std::string name;
    bool decodes = false;
};

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const auto& fixture : wav_fixtures::hostileFixtures())
        cases.push_back({fixture.name, fixture.decodes});
    // The pipe has no bytes to keep as a fixture, so it joins the list by name and makeFile
    // creates it.
    cases.push_back({"fifo", false});
    return cases;
}

class HostileCabinetFileTest : public ::testing::TestWithParam<Case>
{
protected:
    juce::File makeFile() const
    {
        const auto& name = GetParam().name;
        if (name == "fifo")
        {
            // Nothing opens this pipe for writing, and a plain open for reading waits for a
            // writer, so a loader that opened it that way would hang.
            const auto fifo = folder.file("fifo.wav");
            EXPECT_EQ(mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
            return fifo;
        }
        for (const auto& fixture : wav_fixtures::hostileFixtures())
            if (fixture.name == name)
                return folder.write(juce::String(name) + ".wav", fixture.bytes);
        // ADD_FAILURE marks the test as failed but does not leave the function, hence the empty
        // file returned after it.
        ADD_FAILURE() << "no fixture " << name;
        return {};
    }

    Folder folder;
};
} // namespace

// The file loads or is refused within moments, the slot then shows and saves what it plays, the other
// slot still loads, the audio stays finite, memory stays bounded and the processor goes at once.
TEST_P(HostileCabinetFileTest, LoadsOrFailsPromptlyAndLeavesThePlugInWhole)
{
    const auto hostile = makeFile();
    const auto valid = folder.write("Valid B.wav", validResponse());

    auto processor = std::make_unique<MonolithAmpProcessor>();
    processor->prepareToPlay(48000.0, 256);
    auto& loader = processor->getIRLoader();
    // Wait out any load still pending from the start, so that the name and the memory peak read
    // next belong to a settled loader.
    ASSERT_TRUE(loader.waitUntilLoaded(hangMilliseconds));
    const auto shownBefore = loader.getDisplayName(Slot::A);
    const auto peakBefore = peakMemoryKiB();

    HostAudioThread audio(*processor, 256, std::chrono::milliseconds{1});
    const auto start = Clock::now();
    loader.loadFile(Slot::A, hostile);
    ASSERT_TRUE(loader.waitUntilLoaded(hangMilliseconds)) << "the load hangs";
    EXPECT_LT(secondsSince(start), hangMilliseconds / 1000.0);

    if (GetParam().decodes)
    {
        EXPECT_EQ(loader.getDisplayName(Slot::A), hostile.getFileNameWithoutExtension());
        EXPECT_EQ(loader.getFilePath(Slot::A), hostile.getFullPathName());
    }
    else
    {
        // A refused load must leave the slot as it was: the earlier name stays, and the path is
        // empty because no file has been installed there.
        EXPECT_EQ(loader.getDisplayName(Slot::A), shownBefore);
        EXPECT_EQ(loader.getFilePath(Slot::A), "");
    }

    loader.loadFile(Slot::B, valid);
    ASSERT_TRUE(loader.waitUntilLoaded(hangMilliseconds)) << "slot B no longer loads";
    EXPECT_EQ(loader.getDisplayName(Slot::B), "Valid B");
    EXPECT_EQ(loader.getSourceSampleRate(Slot::B), 44100);

    // Let the audio thread play whatever was installed before it stops.
    const auto blocks = audio.blocksRun();
    // This wait must come before stop: the count grows only while the thread runs, and the loop
    // has no time limit of its own.
    while (audio.blocksRun() < blocks + 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    audio.stop();
    EXPECT_TRUE(audio.producedOnlyFiniteSamples());

    // A memory sanitizer's own bookkeeping inflates resident memory, so the bound would say
    // nothing about the loader there.
    if (!sanitized)
    {
        EXPECT_LT(peakMemoryKiB() - peakBefore, maxPeakGrowthKiB);
    }

    const auto destroyStart = Clock::now();
    processor.reset();
    EXPECT_LT(secondsSince(destroyStart), maxDestroySeconds);
}

INSTANTIATE_TEST_SUITE_P(CabinetFiles, HostileCabinetFileTest, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info)
                         {
                             std::string name;
                             // GoogleTest takes only letters, digits and underscores in these
                             // names and rejects duplicates. Two cases named "a-b" and "a b" would
                             // both become "a_b", so case names must differ in more than
                             // punctuation.
                             for (const auto c : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });
