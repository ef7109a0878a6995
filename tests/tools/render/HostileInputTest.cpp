#include "BoundedChildProcess.h"
#include "TestAudio.h"
#include "WavFixtures.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// The built cinderpeak-render binary on damaged, crafted and unusual inputs, each run in a child with a
// time bound and its peak memory read back: the faults these inputs caused in JUCE's reader were hangs
// of minutes, growth past a gigabyte and reads beyond the heap.
namespace
{
// A render of these small files takes a fraction of a second; the faults hung for minutes.
constexpr double hangSeconds = 20.0;
// A render of a small file peaks near 20 MiB; the faults grew past a gigabyte. Under the sanitizers
// the shadow memory and the quarantine come on top.
constexpr long maxPeakRssKiB = (test_support::underMemorySanitizer ? 1024 : 128) * 1024;

enum class Expect
{
    renders,
    refused,
    eitherCleanly, // an input found by the fuzzer, with no outcome of its own to check
};

struct Case
{
    std::string name;
    Expect expect = Expect::refused;
    std::string message;              // part of the refusal's line
    wav_fixtures::Bytes bytes;        // written as the input, unless special says otherwise
    std::string special;              // "fifo", "folder", "device"
    bool asState = false;             // given as --state, with a valid input
    std::filesystem::path corpusFile; // read as it is, when set
    int channels = 0;                 // of a fixture's render
    std::uint32_t rate = 0;           // likewise
};

// How the renderer's outcome differs from the cabinet reader's: more than two channels are refused
// rather than cut to two, and levels and energies beyond the cabinet's bounds play, as any host would
// play them.
const std::map<std::string, std::pair<Expect, std::string>>& differencesFromTheCabinetReader()
{
    static const std::map<std::string, std::pair<Expect, std::string>> differences = {
        {"pcm16-four-channels", {Expect::refused, "has 4 channels; only mono and stereo"}},
        {"extensible-300-channels", {Expect::refused, "has 300 channels; only mono and stereo"}},
        {"frame-of-4000-channels", {Expect::refused, "has 4000 channels; only mono and stereo"}},
        {"float-at-1e6", {Expect::renders, ""}},
        {"float-near-the-maximum-at-44100", {Expect::renders, ""}},
        {"float-just-above-8", {Expect::renders, ""}},
        {"float64-at-1e300", {Expect::renders, ""}},
        {"full-scale-noise", {Expect::renders, ""}},
        {"full-scale-constant", {Expect::renders, ""}},
    };
    return differences;
}

Case fixtureCase(const wav_fixtures::Fixture& fixture)
{
    Case c;
    c.name = fixture.name;
    c.expect = fixture.decodes ? Expect::renders : Expect::refused;
    c.message = fixture.decodes ? "" : "is not a WAV file the renderer can read";
    c.bytes = fixture.bytes;
    if (const auto difference = differencesFromTheCabinetReader().find(fixture.name);
        difference != differencesFromTheCabinetReader().end())
        std::tie(c.expect, c.message) = difference->second;
    if (c.expect == Expect::renders)
    {
        c.channels = fixture.channels;
        c.rate = fixture.rate;
    }
    return c;
}

// The corpus's readable-, hostile- and stock- files are the fixtures written out, run above from the
// fixtures themselves; the rest are the inputs the fuzzer found.
std::vector<Case> corpusCases()
{
    std::vector<Case> cases;
    for (const auto& entry : std::filesystem::directory_iterator(CINDERPEAK_WAV_CORPUS))
    {
        const auto name = entry.path().filename().string();
        if (name.rfind("readable-", 0) == 0 || name.rfind("hostile-", 0) == 0 || name.rfind("stock-", 0) == 0)
            continue;
        Case c;
        c.name = "corpus-" + name;
        c.expect = Expect::eitherCleanly;
        c.corpusFile = entry.path();
        cases.push_back(c);
    }
    return cases;
}

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const auto& fixture : wav_fixtures::readableFixtures())
        cases.push_back(fixtureCase(fixture));
    for (const auto& fixture : wav_fixtures::hostileFixtures())
        cases.push_back(fixtureCase(fixture));
    for (auto& c : corpusCases())
        cases.push_back(std::move(c));

    // Paths that are not regular files, as the input and as the state to restore.
    const struct
    {
        const char* special;
        bool asState;
        const char* message;
    } paths[] = {
        {"fifo", false, "is not a regular file"},         {"fifo", true, "is not a regular file"},
        {"device", false, "is not a regular file"},       {"device", true, "is not a regular file"},
        {"folder", false, "is a folder, not a WAV file"}, {"folder", true, "is a folder, not a state file"},
    };
    for (const auto& path : paths)
    {
        Case c;
        c.name = std::string(path.special) + (path.asState ? "-as-state" : "-as-input");
        c.message = path.message;
        c.special = path.special;
        c.asState = path.asState;
        cases.push_back(c);
    }
    return cases;
}

class HostileInputTest : public testing::TestWithParam<Case>
{
protected:
    // The path of the case's input (or state file).
    std::string makeFile() const
    {
        const auto& c = GetParam();
        if (!c.corpusFile.empty())
            return c.corpusFile.string();
        if (c.special == "device")
            return "/dev/zero";

        const auto file = scratch.getChildFile("hostile.wav");
        if (c.special == "fifo")
            EXPECT_EQ(mkfifo(file.getFullPathName().toRawUTF8(), 0600), 0);
        else if (c.special == "folder")
            EXPECT_TRUE(file.createDirectory());
        else // not through juce::File, which deletes a file it is to fill with nothing
            std::ofstream(file.getFullPathName().toStdString(), std::ios::binary)
                .write(reinterpret_cast<const char*>(c.bytes.data()),
                       static_cast<std::streamsize>(c.bytes.size()));
        return file.getFullPathName().toStdString();
    }

    std::string validInput() const
    {
        const auto file = scratch.getChildFile("valid.wav");
        const auto samples = TestAudio::sine(1, 480, 48000.0, 220.0);
        EXPECT_TRUE(test_support::writeWavFile(file, samples, 48000.0, 24));
        return file.getFullPathName().toStdString();
    }

    juce::File output() const { return scratch.getChildFile("out.wav"); }

    test_support::TemporaryFolder scratch{"cinderpeak-hostile-input"};
};

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    juce::StringArray split;
    split.addLines(juce::String(text));
    for (const auto& line : split)
        if (line.isNotEmpty() && !line.startsWith("JUCE v")) // Debug builds of JUCE announce themselves
            lines.push_back(line.toStdString());
    return lines;
}

bool isWarning(const std::string& line)
{
    return line.rfind("cinderpeak-render: warning: ", 0) == 0;
}
} // namespace

// Every input ends within moments and within bounded memory: a WAV file the renderer reads renders,
// anything else is refused with one line on stderr, a failed exit and no output.
TEST_P(HostileInputTest, RendersOrRefusesPromptlyWithinBoundedMemory)
{
    const auto& c = GetParam();
    const auto file = makeFile();
    std::vector<std::string> argv = {CINDERPEAK_RENDER_BINARY};
    if (c.asState)
        argv.insert(argv.end(), {validInput(), output().getFullPathName().toStdString(), "--state", file});
    else
        argv.insert(argv.end(), {file, output().getFullPathName().toStdString()});
    argv.insert(argv.end(), {"--no-tail", "--quiet"});

    const auto run = BoundedChildProcess::run(argv, hangSeconds);
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << "still running after " << hangSeconds << " s";
    ASSERT_EQ(run.signal, 0) << "ended by signal " << run.signal << ":\n" << run.standardError;
    EXPECT_LT(run.peakRssKiB, maxPeakRssKiB);

    const auto lines = linesOf(run.standardError);
    const auto rendered = run.exitCode == 0;
    if (c.expect != Expect::eitherCleanly)
    {
        ASSERT_EQ(rendered, c.expect == Expect::renders) << run.standardError;
    }

    if (rendered)
    {
        for (const auto& line : lines)
            EXPECT_TRUE(isWarning(line)) << line;
        const auto contents = TestAudio::readWav(output());
        ASSERT_TRUE(contents.ok);
        EXPECT_GE(contents.audio.getNumChannels(), 1);
        EXPECT_LE(contents.audio.getNumChannels(), 2);
        if (c.channels > 0)
        {
            EXPECT_EQ(contents.audio.getNumChannels(), c.channels);
            EXPECT_EQ(contents.sampleRate, c.rate);
        }
        return;
    }

    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(lines.size(), 1u) << run.standardError;
    EXPECT_EQ(lines[0].rfind("cinderpeak-render: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
    EXPECT_FALSE(output().exists());
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostileInputTest, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<Case>& info)
                         {
                             std::string name;
                             for (const auto c : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });
