#include "tests/dsp/cabinet/LoaderTest.h"

#include "dsp/cabinet/ImpulseResponsePreparation.h"
#include "dsp/cabinet/StockCabinet.h"

#include <chrono>
#include <thread>

using namespace cabinet_test;

namespace
{
constexpr float tolerance = 1.0e-5f;

class LoaderRequestTest : public LoaderTest
{
protected:
    // Files the decoder must refuse, made the way they turn up on users' disks.
    juce::File notAWav() const
    {
        const auto file = fixtures.file("notes.wav");
        file.replaceWithText("these are not samples");
        return file;
    }

    juce::File truncatedHeader() const
    {
        const auto file = fixtures.file("truncated.wav");
        writeWav(file, makeResponse(1, 256), 48000.0);
        juce::MemoryBlock bytes;
        file.loadFileAsData(bytes);
        file.replaceWithData(bytes.getData(), 20);
        return file;
    }

    juce::File noSamples() const
    {
        const auto file = fixtures.file("empty.wav");
        writeWav(file, std::vector<float>{}, 48000.0);
        return file;
    }

    // Waits for both slots' loads with the audio going on, as in a host. A crossfade that a block
    // began ends only with more audio, and a newer load for that slot waits for it to end.
    void waitUntilLoadedWhilePlaying()
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + loadTimeoutMilliseconds;
        while (!loader.waitUntilLoaded(10))
        {
            ASSERT_LT(juce::Time::getMillisecondCounterHiRes(), deadline) << "the loads did not end";
            run(std::vector<float>(512));
        }
    }
};
} // namespace

TEST_F(LoaderRequestTest, StockRequestNamesItsCabinetAtOnceAndOutOfRangeIndicesMeanTheFirst)
{
    struct Case
    {
        int index;
        const char* name;
    };
    for (const auto& c :
         {Case{0, "1x12 Open Ceramic"}, Case{1, "1x12 Open Alnico"}, Case{2, "4x12 Closed Heavy"},
          Case{3, "1x12 Open Ceramic"}, Case{-1, "1x12 Open Ceramic"}})
    {
        loader.loadStock(Slot::B, c.index);
        EXPECT_EQ(loader.getDisplayName(Slot::B), c.name) << c.index;
        EXPECT_EQ(loader.getFilePath(Slot::B), "") << c.index;
    }

    prepare();
    waitUntilLoaded();
    loader.setBlend(1.0f);
    prepare();
    EXPECT_TRUE(matches(run(impulse(2048)), readStockCabinet(0), tolerance));
}

TEST_F(LoaderRequestTest, SlotsStartLoadingAtTheDefaultRate)
{
    EXPECT_EQ(loader.getDisplayName(Slot::A), "Loading...");
    EXPECT_EQ(loader.getSourceSampleRate(Slot::A), 48000);
    EXPECT_EQ(loader.getFilePath(Slot::A), "");
}

TEST_F(LoaderRequestTest, FileRequestRecordsItsPathAndItsSourceRate)
{
    const auto file = fixtures.wav("Greenback 57", makeResponse(1, 1024), 44100.0);
    prepare(48000.0);
    loader.loadFile(Slot::A, file);
    EXPECT_EQ(loader.getDisplayName(Slot::A), "Greenback 57");
    EXPECT_EQ(loader.getFilePath(Slot::A), file.getFullPathName());

    waitUntilLoaded();
    EXPECT_EQ(loader.getSourceSampleRate(Slot::A), 44100);

    loader.loadStock(Slot::A, 1);
    EXPECT_EQ(loader.getFilePath(Slot::A), "");
}

TEST_F(LoaderRequestTest, MissingFileOrFolderChangesNothing)
{
    loader.loadStock(Slot::A, 2);
    for (const auto& file : {fixtures.file("absent.wav"), fixtures.file("")})
    {
        loader.loadFile(Slot::A, file);
        EXPECT_EQ(loader.getDisplayName(Slot::A), "4x12 Closed Heavy") << file.getFullPathName();
        EXPECT_EQ(loader.getFilePath(Slot::A), "");
    }
}

// A request that cannot be decoded leaves the sound alone, and the name and the path return to what
// plays, so that saving the project stores what the user heard.
TEST_F(LoaderRequestTest, UndecodableFileKeepsThePreviousResponseAndNamesIt)
{
    const auto previous = fixtures.wav("Previous", makeResponse(2, 512), 44100.0);
    prepare();
    loader.loadStock(Slot::A, 2);
    waitUntilLoaded();

    for (const auto& file : {notAWav(), truncatedHeader(), noSamples()})
    {
        SCOPED_TRACE(file.getFileName());
        loader.loadFile(Slot::A, file);
        waitUntilLoaded();
        EXPECT_EQ(loader.getDisplayName(Slot::A), "4x12 Closed Heavy");
        EXPECT_EQ(loader.getFilePath(Slot::A), "");
        EXPECT_EQ(loader.getSourceSampleRate(Slot::A), 48000);
        EXPECT_TRUE(matches(run(impulse(2048)), readStockCabinet(2), tolerance));
    }

    loader.loadFile(Slot::A, previous);
    waitUntilLoaded();
    run(impulse(2048));
    loader.loadFile(Slot::A, notAWav());
    waitUntilLoaded();
    EXPECT_EQ(loader.getDisplayName(Slot::A), "Previous");
    EXPECT_EQ(loader.getFilePath(Slot::A), previous.getFullPathName());
    EXPECT_EQ(loader.getSourceSampleRate(Slot::A), 44100);
}

// A restored project's file that has gone bad plays the restored stock choice and keeps its path for
// the next save, whatever the slot played before; a user's file that fails in a slot with nothing to
// play gives the stock choice too, but is not kept.
TEST_F(LoaderRequestTest, UndecodableFileFallsBackToTheStockChoiceWhenRestoredOrWhenTheSlotIsEmpty)
{
    struct Case
    {
        const char* what;
        bool restored;
        bool preparedFirst;
    };
    for (const auto& c :
         {Case{"restored before the first prepare", true, false}, Case{"restored while playing", true, true},
          Case{"chosen before the first prepare", false, false}})
    {
        SCOPED_TRACE(c.what);
        amp_dsp::DualIRLoader fresh;
        const auto file = notAWav();
        fresh.loadStock(Slot::A, 0);
        if (c.preparedFirst)
        {
            fresh.prepare({48000.0, 512, 1});
            ASSERT_TRUE(fresh.waitUntilLoaded(loadTimeoutMilliseconds));
        }

        if (c.restored)
            fresh.loadRestoredFile(Slot::A, file, 1);
        else
        {
            fresh.loadStock(Slot::A, 1);
            fresh.loadFile(Slot::A, file);
        }

        fresh.prepare({48000.0, 512, 1});
        ASSERT_TRUE(fresh.waitUntilLoaded(loadTimeoutMilliseconds));
        // A restored project's file is shown as missing; any other was never the slot's.
        EXPECT_EQ(fresh.getDisplayName(Slot::A),
                  c.restored ? file.getFileNameWithoutExtension() + " missing, plays 1x12 Open Alnico"
                             : juce::String("1x12 Open Alnico"));
        EXPECT_EQ(fresh.getFilePath(Slot::A), c.restored ? file.getFullPathName() : juce::String());
        EXPECT_TRUE(matches(processMono(fresh, impulse(2048), 512), readStockCabinet(1), tolerance));
    }
}

// A prepare at another rate drops a response nobody has heard yet and reloads the slot's source; when
// that source can no longer be decoded, the slot shows and saves what it still plays.
TEST_F(LoaderRequestTest, ARateChangeBetweenAReadyResponseAndAFailedDecodeNamesWhatPlays)
{
    const auto playing = fixtures.wav("Playing", makeResponse(1, 256), 44100.0);
    const auto unheard = fixtures.wav("Unheard", makeResponse(2, 256), 32000.0);
    prepare();
    loader.loadFile(Slot::A, playing);
    waitUntilLoaded();
    const auto heard = run(impulse(512));

    loader.loadFile(Slot::A, unheard);
    waitUntilLoaded(); // ready, not yet taken: no audio has run since
    unheard.replaceWithText("damaged since");

    prepare(48000.0 * 2.0);
    waitUntilLoaded();
    EXPECT_EQ(loader.getDisplayName(Slot::A), "Playing");
    EXPECT_EQ(loader.getFilePath(Slot::A), playing.getFullPathName());
    EXPECT_EQ(loader.getSourceSampleRate(Slot::A), 44100);

    // Back at the first rate the slot's source reloads: still the same response.
    prepare();
    waitUntilLoaded();
    EXPECT_TRUE(matches(run(impulse(512)), heard, tolerance));
    EXPECT_EQ(loader.getFilePath(Slot::A), playing.getFullPathName());
}

TEST_F(LoaderRequestTest, PrepareNormalisesRateBlockAndChannels)
{
    struct Case
    {
        juce::dsp::ProcessSpec requested;
        juce::dsp::ProcessSpec expected;
    };
    const Case cases[] = {
        {{0.0, 512, 2}, {48000.0, 512, 2}},
        {{1000.0, 512, 2}, {48000.0, 512, 2}},
        {{std::numeric_limits<double>::quiet_NaN(), 512, 2}, {48000.0, 512, 2}},
        {{44100.0, 16, 0}, {44100.0, 64, 1}},
        {{96000.0, 4096, 6}, {96000.0, 4096, 2}},
    };
    for (const auto& c : cases)
    {
        amp_dsp::DualIRLoader fresh;
        fresh.prepare(c.requested);
        const auto spec = fresh.getProcessSpec();
        EXPECT_EQ(spec.sampleRate, c.expected.sampleRate) << c.requested.sampleRate;
        EXPECT_EQ(spec.maximumBlockSize, c.expected.maximumBlockSize) << c.requested.maximumBlockSize;
        EXPECT_EQ(spec.numChannels, c.expected.numChannels) << c.requested.numChannels;
    }
}

// A restored project whose file is missing plays the stock choice but keeps the file's path for the
// next save, through a change of rate too, until the slot is given a new source.
TEST_F(LoaderRequestTest, StockCabinetInPlaceOfAMissingFileKeepsThatPathUntilTheNextRequest)
{
    const auto missing = fixtures.file("unmounted.wav").getFullPathName();
    const auto replacement = fixtures.wav("replacement", makeResponse(3, 256), 48000.0);
    prepare();
    loader.loadStockInPlaceOf(Slot::A, 1, missing);
    EXPECT_EQ(loader.getDisplayName(Slot::A), "unmounted missing, plays 1x12 Open Alnico");
    EXPECT_EQ(loader.getFilePath(Slot::A), missing);

    waitUntilLoaded();
    EXPECT_TRUE(matches(run(impulse(2048)), readStockCabinet(1), tolerance));
    prepare(96000.0);
    waitUntilLoaded();
    EXPECT_EQ(loader.getDisplayName(Slot::A), "unmounted missing, plays 1x12 Open Alnico");
    EXPECT_EQ(loader.getFilePath(Slot::A), missing);

    loader.loadStock(Slot::A, 1);
    EXPECT_EQ(loader.getFilePath(Slot::A), "");
    loader.loadStockInPlaceOf(Slot::A, 0, missing);
    loader.loadFile(Slot::A, replacement);
    EXPECT_EQ(loader.getFilePath(Slot::A), replacement.getFullPathName());
    loader.loadStockInPlaceOf(Slot::A, 0, "");
    EXPECT_EQ(loader.getFilePath(Slot::A), "");
}

// Requests, failed decodes, prepares at other rates and audio in any order: once the slot has settled,
// its name, path and source rate name the response it plays.
TEST_F(LoaderRequestTest, AfterAnySequenceTheNameThePathAndTheRateNameWhatPlays)
{
    const std::vector<float> playedA = makeResponse(1, 300), playedB = makeResponse(2, 400);
    const auto fileA = fixtures.wav("File A", playedA, 44100.0);
    const auto fileB = fixtures.wav("File B", playedB, 48000.0);
    const auto damaged = notAWav();
    const double rates[] = {44100.0, 48000.0, 88200.0, 96000.0, 192000.0};

    // The response the slot should play for a name and path, prepared for the rate as the loader does.
    const auto expectedResponse = [&](double rate) -> std::vector<float>
    {
        amp_dsp::IRLoadRequest request;
        request.path = loader.getFilePath(Slot::A);
        request.isFile = request.path.isNotEmpty();
        for (int index = 0; index < amp_dsp::numStockCabinets; ++index)
            if (loader.getDisplayName(Slot::A) == amp_dsp::stockCabinetNames[(size_t)index])
                request.stockIndex = index;
        juce::AudioBuffer<float> decoded;
        double sourceRate = 0.0;
        juce::String name;
        if (amp_dsp::decodeImpulseResponse(request, decoded, sourceRate, name) !=
            amp_dsp::IRDecodeResult::decoded)
            return {};
        EXPECT_EQ(name, loader.getDisplayName(Slot::A));
        EXPECT_EQ(juce::roundToInt(sourceRate), loader.getSourceSampleRate(Slot::A));
        const auto response = std::abs(sourceRate - rate) < 0.5
                                  ? decoded
                                  : amp_dsp::resampleImpulseResponse(decoded, sourceRate, rate);
        return {response.getReadPointer(0), response.getReadPointer(0) + response.getNumSamples()};
    };

    juce::Random random(20261230);
    double rate = 48000.0;
    prepare(rate);
    for (int step = 0; step < 360; ++step)
    {
        switch (random.nextInt(7))
        {
        case 0:
            loader.loadFile(Slot::A, fileA);
            break;
        case 1:
            loader.loadFile(Slot::A, fileB);
            break;
        case 2:
            loader.loadFile(Slot::A, damaged);
            break;
        case 3:
            loader.loadStock(Slot::A, random.nextInt(3));
            break;
        case 4:
            rate = rates[random.nextInt(5)];
            prepare(rate);
            break;
        case 5:
            waitUntilLoadedWhilePlaying();
            break;
        default:
            run(std::vector<float>(512));
            break;
        }

        if (step % 6 != 5)
            continue;

        // Settled: nothing loads, any waiting response has been taken and any crossfade has ended.
        SCOPED_TRACE(step);
        waitUntilLoadedWhilePlaying();
        run(std::vector<float>(8192));
        const auto expected = expectedResponse(rate);
        ASSERT_FALSE(expected.empty()) << loader.getDisplayName(Slot::A);
        EXPECT_TRUE(matches(run(impulse((int)expected.size())), expected, tolerance))
            << loader.getDisplayName(Slot::A) << " at " << rate;
    }
}

// A file plays at one rate, the host moves to another and back, and a file that cannot be decoded is
// asked for in between, still pending or loading when the rate changes back (with no audio or a block
// between the request and the prepare): the slot must play its file as decoded for the rate it now
// runs at, not the response it had converted for the other rate.
TEST_F(LoaderRequestTest, AFailedRequestAcrossRateChangesLeavesTheFileConvertedForTheCurrentRate)
{
    const auto response = makeResponse(4, 400);
    const auto file = fixtures.wav("Cabinet", response, 48000.0);
    const auto damaged = notAWav();

    for (const double otherRate : {88200.0, 96000.0, 44100.0, 192000.0})
    {
        for (const int blocksBeforePrepare : {0, 1})
        {
            SCOPED_TRACE(testing::Message() << otherRate << " Hz, " << blocksBeforePrepare << " blocks");
            prepare();
            loader.loadFile(Slot::A, file);
            waitUntilLoadedWhilePlaying();
            run(std::vector<float>(2048));

            prepare(otherRate);
            waitUntilLoadedWhilePlaying();
            run(std::vector<float>(2048));

            loader.loadFile(Slot::A, damaged);
            run(std::vector<float>(static_cast<size_t>(512 * blocksBeforePrepare)));
            prepare();
            waitUntilLoadedWhilePlaying();
            run(std::vector<float>(8192));

            EXPECT_EQ(loader.getDisplayName(Slot::A), "Cabinet");
            EXPECT_EQ(loader.getFilePath(Slot::A), file.getFullPathName());
            EXPECT_TRUE(matches(run(impulse(512)), response, tolerance));
        }
    }
}

// A file that has gone when the host changes its rate cannot be converted for the new rate: the slot's
// stock choice plays in its place, and the path stays for the next save.
TEST_F(LoaderRequestTest, AFileGoneByARateChangeGivesWayToTheStockChoiceAndKeepsItsPath)
{
    const auto file = fixtures.wav("Gone", makeResponse(5, 300), 48000.0);
    prepare();
    loader.loadStock(Slot::A, 1);
    loader.loadFile(Slot::A, file);
    waitUntilLoadedWhilePlaying();
    run(std::vector<float>(2048));

    ASSERT_TRUE(file.deleteFile());
    prepare(96000.0);
    waitUntilLoadedWhilePlaying();
    run(std::vector<float>(8192));

    EXPECT_EQ(loader.getDisplayName(Slot::A), "Gone missing, plays 1x12 Open Alnico");
    EXPECT_EQ(loader.getFilePath(Slot::A), file.getFullPathName());
    juce::AudioBuffer<float> stock;
    double sourceRate = 0.0;
    juce::String name;
    amp_dsp::IRLoadRequest request;
    request.stockIndex = 1;
    ASSERT_EQ(amp_dsp::decodeImpulseResponse(request, stock, sourceRate, name),
              amp_dsp::IRDecodeResult::decoded);
    const auto converted = amp_dsp::resampleImpulseResponse(stock, sourceRate, 96000.0);
    const std::vector<float> expected(converted.getReadPointer(0),
                                      converted.getReadPointer(0) + converted.getNumSamples());
    EXPECT_TRUE(matches(run(impulse((int)expected.size())), expected, tolerance));
}

// After a change of rate, a failed request has the slot's own source loaded again; when another failed
// request stops that reload halfway, the source must be loaded again once more, or the slot is left
// with the response converted for the old rate. The source here takes a while to convert (its rate has
// no short kernel period), so the second request comes while the reload runs.
TEST_F(LoaderRequestTest, AFailedRequestDuringTheReloadAfterARateChangeStillLeavesTheSourceConverted)
{
    constexpr double sourceRate = 47999.0;
    const auto response = makeResponse(6, 24000);
    const auto file = fixtures.wav("Slow", response, sourceRate);
    const auto damaged = notAWav();

    prepare();
    loader.loadFile(Slot::A, file);
    waitUntilLoadedWhilePlaying();
    run(std::vector<float>(2048));

    prepare(96000.0);
    loader.loadFile(Slot::A, damaged);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    loader.loadFile(Slot::A, damaged);
    waitUntilLoadedWhilePlaying();
    run(std::vector<float>(8192));

    EXPECT_EQ(loader.getDisplayName(Slot::A), "Slow");
    juce::AudioBuffer<float> decoded(1, static_cast<int>(response.size()));
    decoded.copyFrom(0, 0, response.data(), decoded.getNumSamples());
    const auto converted = amp_dsp::resampleImpulseResponse(decoded, sourceRate, 96000.0);
    const std::vector<float> expected(converted.getReadPointer(0), converted.getReadPointer(0) + 512);
    EXPECT_TRUE(matches(run(impulse(512)), expected, tolerance));
}
