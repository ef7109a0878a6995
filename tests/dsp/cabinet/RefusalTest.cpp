#include "tests/dsp/cabinet/LoaderTest.h"

#include "dsp/cabinet/ImpulseResponseLimits.h"

#include <filesystem>
#include <functional>

namespace
{
using namespace cabinet_test;
using Reason = amp_dsp::IRDecodeResult;

juce::File writeBytes(const juce::File& file, const std::vector<std::uint8_t>& bytes)
{
    file.replaceWithData(bytes.data(), bytes.size());
    return file;
}

// A WAV header of 16-bit PCM mono at 48 kHz with the given format tag, and frames of silence.
std::vector<std::uint8_t> pcmHeaderFile(std::uint16_t formatTag, std::uint32_t dataBytes,
                                        std::uint32_t claimedFmtSize)
{
    std::vector<std::uint8_t> out;
    const auto u16 = [&out](std::uint16_t v)
    {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto u32 = [&](std::uint32_t v)
    {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    };
    const auto tag = [&out](const char* t) { out.insert(out.end(), t, t + 4); };

    tag("RIFF");
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(claimedFmtSize);
    u16(formatTag);
    u16(1);
    u32(48000);
    u32(96000);
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    out.resize(out.size() + dataBytes);
    return out;
}

// 2 s of full-scale noise: within the peak bound, far beyond the energy bound.
std::vector<float> fullScaleNoise()
{
    auto samples = noise(96000, 3);
    for (auto& x : samples)
        x *= 2.0f;
    return samples;
}

// How a file comes to the loader: chosen by the user, or named by a restored project.
enum class Request
{
    chosen,
    restored,
    standIn,
};

struct RefusalCase
{
    const char* what;
    std::function<juce::File(const FixtureFolder&)> make;
    Request request;
    Reason reason;
};

class RefusalTest : public LoaderTest
{
protected:
    void SetUp() override
    {
        prepare();
        loader.loadFile(Slot::A, good);
        waitUntilLoaded();
    }

    void ask(const RefusalCase& c, const juce::File& file)
    {
        switch (c.request)
        {
        case Request::chosen:
            loader.loadFile(Slot::A, file);
            break;
        case Request::restored:
            loader.loadRestoredFile(Slot::A, file, 1);
            break;
        case Request::standIn:
            loader.loadStockInPlaceOf(Slot::A, 1, file.getFullPathName());
            break;
        }
        waitUntilLoaded();
    }

    const juce::File good = fixtures.wav("Good", makeResponse(4, 512), 48000.0);
};

TEST_F(RefusalTest, EachKindOfRefusalIsRecordedWithItsFileWhileTheSlotPlaysOn)
{
    const RefusalCase cases[] = {
        {"not a WAV file",
         [](const FixtureFolder& f) {
             return writeBytes(f.file("x.mp3"), {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0, 0});
         },
         Request::chosen, Reason::notWav},
        {"damaged",
         [](const FixtureFolder& f) { return writeBytes(f.file("cut.wav"), pcmHeaderFile(1, 64, 4000)); },
         Request::chosen, Reason::damaged},
        {"unsupported sample format",
         [](const FixtureFolder& f) { return writeBytes(f.file("adpcm.wav"), pcmHeaderFile(2, 64, 16)); },
         Request::chosen, Reason::unsupportedFormat},
        {"no samples",
         [](const FixtureFolder& f) { return writeBytes(f.file("empty.wav"), pcmHeaderFile(1, 0, 16)); },
         Request::chosen, Reason::noFrames},
        {"too loud",
         [](const FixtureFolder& f) {
             return f.wav("loud", {0.5f, 10.0f, 0.25f}, 48000.0);
         },
         Request::chosen, Reason::peakAboveBound},
        {"too much energy", [](const FixtureFolder& f) { return f.wav("noise", fullScaleNoise(), 48000.0); },
         Request::chosen, Reason::energyAboveBound},
        {"larger than the limit",
         [](const FixtureFolder& f)
         {
             // Sparse: no disk space is used.
             const auto file = f.file("huge.wav");
             file.create();
             std::error_code error;
             std::filesystem::resize_file(file.getFullPathName().toStdString(),
                                          amp_dsp::ImpulseResponseLimits::maxFileBytes + 1, error);
             return file;
         },
         Request::chosen, Reason::fileTooLarge},
        {"a folder",
         [](const FixtureFolder& f)
         {
             const auto folder = f.file("folder.wav");
             folder.createDirectory();
             return folder;
         },
         Request::restored, Reason::notRegularFile},
        {"restored and missing", [](const FixtureFolder& f) { return f.file("gone.wav"); }, Request::restored,
         Reason::missing},
        {"missing, stood in for", [](const FixtureFolder& f) { return f.file("gone too.wav"); },
         Request::standIn, Reason::missing},
        {"a folder, stood in for",
         [](const FixtureFolder& f)
         {
             const auto folder = f.file("folder too.wav");
             folder.createDirectory();
             return folder;
         },
         Request::standIn, Reason::notRegularFile},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        loader.loadFile(Slot::A, good);
        waitUntilLoaded();
        ASSERT_FALSE(loader.getRefusal(Slot::A).has_value());

        const auto file = c.make(fixtures);
        ask(c, file);

        const auto refusal = loader.getRefusal(Slot::A);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->reason, c.reason);
        EXPECT_EQ(refusal->path, file.getFullPathName());
        // A chosen file leaves the slot playing what it played; a restored project's plays its stock
        // choice in place of the file, named as missing.
        EXPECT_EQ(loader.getDisplayName(Slot::A),
                  c.request == Request::chosen
                      ? juce::String("Good")
                      : file.getFileNameWithoutExtension() + " missing, plays 1x12 Open Alnico");
        EXPECT_FALSE(loader.getRefusal(Slot::B).has_value());
    }
}

TEST_F(RefusalTest, NextRequestClearsTheRefusalAndANewRateKeepsIt)
{
    const auto broken = writeBytes(fixtures.file("broken.wav"), pcmHeaderFile(1, 64, 4000));
    loader.loadFile(Slot::A, broken);
    waitUntilLoaded();
    ASSERT_TRUE(loader.getRefusal(Slot::A).has_value());

    // Reloading what plays at another rate is no new request: the refused file is still refused.
    prepare(96000.0);
    waitUntilLoaded();
    ASSERT_TRUE(loader.getRefusal(Slot::A).has_value());
    EXPECT_EQ(loader.getRefusal(Slot::A)->path, broken.getFullPathName());

    // A stock choice clears it at once, on any thread; so does a file that loads.
    loader.loadStock(Slot::A, 0);
    EXPECT_FALSE(loader.getRefusal(Slot::A).has_value());
    waitUntilLoaded();

    loader.loadFile(Slot::A, broken);
    waitUntilLoaded();
    ASSERT_TRUE(loader.getRefusal(Slot::A).has_value());
    loader.loadFile(Slot::A, good);
    waitUntilLoaded();
    EXPECT_FALSE(loader.getRefusal(Slot::A).has_value());
    EXPECT_EQ(loader.getDisplayName(Slot::A), "Good");
}

// A refusal that arrives after a newer request would name a file the user has moved on from.
TEST_F(RefusalTest, RefusalOfASupersededRequestIsNotRecorded)
{
    const auto broken = writeBytes(fixtures.file("broken.wav"), pcmHeaderFile(1, 64, 4000));
    for (int i = 0; i < 20; ++i)
    {
        loader.loadFile(Slot::A, broken);
        juce::Thread::sleep(i % 3); // now and then the worker has taken it
        loader.loadFile(Slot::A, good);
        waitUntilLoaded();
        ASSERT_FALSE(loader.getRefusal(Slot::A).has_value()) << i;
    }
}
} // namespace
