#include "EditorTestSupport.h"
#include "tests/support/HostAudioThread.h"

#include "WavFixtures.h"
#include "tests/support/RealtimeExpectations.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using namespace editor_test;

// Painting the whole window two hundred times takes minutes under ThreadSanitizer; there the cycles
// run without it.
#if defined(__SANITIZE_THREAD__)
constexpr bool underThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool underThreadSanitizer = true;
#else
constexpr bool underThreadSanitizer = false;
#endif
#else
constexpr bool underThreadSanitizer = false;
#endif

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A two-second stereo response at the host's rate, the longest the cabinet stage plays, so that its
// load (decoding, preparing, building the engine) is still running while editors come and go.
juce::File writeLongResponse(const UserFiles& files, const juce::String& fileName, int seed)
{
    using namespace wav_fixtures;
    const auto length = static_cast<size_t>(2.0 * sampleRate);
    juce::Random random(seed);
    std::vector<std::vector<double>> channels(2, std::vector<double>(length));
    for (auto& channel : channels)
        for (size_t n = 0; n < length; ++n)
            channel[n] = (random.nextDouble() - 0.5) * std::exp(-(double)n / 20000.0);

    const auto bytes = wavFile(formatBody(formatPcm, 2, (std::uint32_t)sampleRate, 24),
                               sampleBytes(channels, Encoding::pcm, 24));
    const auto file = files.getFolder().getChildFile(fileName + ".wav");
    file.replaceWithData(bytes.data(), bytes.size());
    return file;
}

} // namespace

// The window opened and closed the way a host does it, two hundred times, while the audio thread runs
// and long user files load into both slots: each editor's status refresh, timer and painting run
// against the loader's worker and the audio thread, and no editor may outlive its close (JUCE's leak
// detector fails the test at exit), nor may the audio thread allocate, lock or wait meanwhile.
TEST(EditorLifetimeTest, EditorsOpenAndCloseWhileAudioRunsAndLongFilesLoad)
{
    constexpr int cycles = 200;
    constexpr int cyclesBetweenRequests = 8;
    constexpr int cyclesBetweenTimerRuns = 20;

    UserFiles files;
    const juce::File responses[] = {writeLongResponse(files, "long room", 1),
                                    writeLongResponse(files, "long hall", 2)};
    ASSERT_TRUE(responses[0].existsAsFile() && responses[1].existsAsFile());

    MonolithAmpProcessor processor;
    processor.prepareToPlay(sampleRate, blockSize);
    ASSERT_TRUE(processor.getIRLoader().waitUntilLoaded(loadTimeoutMilliseconds));

    HostAudioThread audio(processor, blockSize);
    audio.waitForBlocks(1);
    processor.getIRLoader().loadFile(Slot::A, responses[0]);
    juce::File newest[] = {responses[0], {}};

    int requests = 0;
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        OpenEditor editor(processor);

        // Re-requested through the editor now and then, alternating slots and files, so that loads
        // start, finish and are superseded across editors' lifetimes.
        if (cycle % cyclesBetweenRequests == cyclesBetweenRequests / 2)
        {
            const auto slot = requests % 2 == 0 ? Slot::B : Slot::A;
            const auto& file = responses[(requests / 2 + 1) % 2];
            editor->loadChosenFile(slot, file);
            newest[static_cast<size_t>(slot)] = file;
            ++requests;
        }

        editor->refreshStatus();
        if (!underThreadSanitizer)
            paintEditor(*editor);

        if (cycle % cyclesBetweenTimerRuns == 0)
            pumpMessages(amp_ui::AmpEditorBase::refreshIntervalMilliseconds * 3 / 2);
        else
            EXPECT_TRUE(deliverPendingMessages());
    }

    ASSERT_TRUE(processor.getIRLoader().waitUntilLoaded(loadTimeoutMilliseconds));
    audio.stop();

    EXPECT_GT(audio.blocksRun(), 1);
    EXPECT_TRUE(audio.producedOnlyFiniteSamples());
    EXPECT_EQ(audio.counted(), RealtimeGuard::Counts{});

    // The newest request of each slot is what it plays.
    const auto& loader = processor.getIRLoader();
    EXPECT_EQ(loader.getFilePath(Slot::A), newest[0].getFullPathName());
    EXPECT_EQ(loader.getFilePath(Slot::B), newest[1].getFullPathName());
    EXPECT_EQ(loader.getDisplayName(Slot::A), newest[0].getFileNameWithoutExtension());
}

namespace
{
// Windows closed while their steps list a large folder, or before a step's arrival is handed back,
// with the audio thread running: a closed window is handed no file, and its listing thread ends
// with it.
TEST(EditorLifetimeTest, EditorsCloseWhileTheirStepsListAFolder)
{
    constexpr int cycles = 24;
    constexpr int numFiles = 2000;

    UserFiles files;
    for (int i = 0; i < numFiles; ++i)
        files.getFolder().getChildFile("IR " + juce::String(i) + ".wav").create();
    const auto first = files.write("IR 0.wav");

    MonolithAmpProcessor processor;
    processor.prepareToPlay(sampleRate, blockSize);
    processor.getIRLoader().loadFile(Slot::A, first);
    ASSERT_TRUE(processor.getIRLoader().waitUntilLoaded(loadTimeoutMilliseconds));

    HostAudioThread audio(processor, blockSize);
    audio.waitForBlocks(1);
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        OpenEditor editor(processor);
        editor->stepCabinet(Slot::A, 1 + cycle % 3);
        // Closed at once, after the listing, or after the arrival now and then.
        if (cycle % 3 == 1)
        {
            juce::Thread::sleep(20);
        }
        else if (cycle % 3 == 2)
        {
            EXPECT_TRUE(deliverPendingMessages());
        }
    }
    EXPECT_TRUE(deliverPendingMessages());
    ASSERT_TRUE(processor.getIRLoader().waitUntilLoaded(loadTimeoutMilliseconds));
    audio.stop();

    EXPECT_TRUE(audio.producedOnlyFiniteSamples());
    EXPECT_EQ(audio.counted(), RealtimeGuard::Counts{});
    // Whatever a step reached is a file of the folder; the empty ones are refused and leave IR 0.
    EXPECT_EQ(processor.getIRLoader().getFilePath(Slot::A), first.getFullPathName());
}
} // namespace
