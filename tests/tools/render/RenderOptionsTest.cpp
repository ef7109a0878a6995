/*
 * Feeds lists of command-line words and a base folder to parseRenderOptions and checks what comes
 * back. Accepted lines are compared option by option, while refused ones are matched against a
 * piece of the error text. Paths go through the same folder on both sides of a comparison, so a
 * relative name and its expected file resolve alike. None of the tests creates a file, so parsing
 * must work on names alone.
 */
#include "tools/render/RenderOptions.h"

#include <gtest/gtest.h>

using amp_render::parseRenderOptions;

namespace
{
// Serves only as the base for relative paths. getChildFile also resolves "../" steps and returns
// an absolute path unchanged, which the expected values below rely on.
const juce::File folder =
    juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("render-options");

juce::StringArray argsOf(std::initializer_list<const char*> args)
{
    juce::StringArray array;
    for (const auto* arg : args)
        array.add(arg);
    return array;
}

// Turns an unset File into an empty string, so a missing input and a real path can be compared,
// and printed on failure, in the same way.
juce::String pathOf(const juce::File& file)
{
    return file == juce::File() ? "" : file.getFullPathName();
}
} // namespace

TEST(RenderOptionsTest, ReadsGoodCommandLines)
{
    struct Case
    {
        std::initializer_list<const char*> args;
        const char* input; // relative to the folder, "" for the demo phrase
        const char* output;
        // Rows that stop early take these values, so they are also the settings the parser must
        // give when a flag is absent.
        int blockSize = 512;
        bool renderTail = true;
        bool quiet = false;
        bool floatSamples = false;
    };

    // One path is the output, two are input then output, and options may stand before, between or
    // after them. Block sizes 1 and 65536 are the two ends of the accepted range, and a repeated
    // --block keeps its last value: 128 then 256 gives 256.
    const Case cases[] = {
        {{"out.wav"}, "", "out.wav"},
        {{"in.wav", "out.wav"}, "in.wav", "out.wav"},
        {{"--no-tail", "in.wav", "--quiet", "sub/out.wav", "--block", "64"},
         "in.wav",
         "sub/out.wav",
         64,
         false,
         true},
        {{"../in.wav", "/abs/out.wav", "--block", "1"}, "../in.wav", "/abs/out.wav", 1},
        {{"out.wav", "--block", "65536"}, "", "out.wav", 65536},
        {{"out.wav", "--block", "128", "--block", "256"}, "", "out.wav", 256},
        {{"in.wav", "--float", "out.wav", "--quiet"}, "in.wav", "out.wav", 512, true, true, true},
    };

    for (const auto& c : cases)
    {
        // The parser gets a fresh word list for each row, and the joined words name the failing
        // row in messages.
        const auto parsed = parseRenderOptions(argsOf(c.args), folder);
        const auto trace = argsOf(c.args).joinIntoString(" ");
        ASSERT_TRUE(parsed.ok()) << trace << ": " << parsed.error;
        EXPECT_EQ(pathOf(parsed.options.input), *c.input == 0 ? "" : pathOf(folder.getChildFile(c.input)))
            << trace;
        EXPECT_EQ(pathOf(parsed.options.output), pathOf(folder.getChildFile(c.output))) << trace;
        EXPECT_EQ(parsed.options.usesDemoPhrase(), *c.input == 0) << trace;
        EXPECT_EQ(parsed.options.blockSize, c.blockSize) << trace;
        EXPECT_EQ(parsed.options.renderTail, c.renderTail) << trace;
        EXPECT_EQ(parsed.options.quiet, c.quiet) << trace;
        EXPECT_EQ(parsed.options.floatSamples, c.floatSamples) << trace;
    }
}

TEST(RenderOptionsTest, KeepsAssignmentsAndStateFilesInOrder)
{
    // Spaces around both the ID and the value are dropped: " os_factor = 8x " must come out as
    // os_factor and 8x.
    const auto parsed =
        parseRenderOptions(argsOf({"--state", "a.state", "--set", "mn_gain=8", "out.wav", "--set",
                                   "input_gain=-3", "--set", " os_factor = 8x ", "--save-state", "b.state"}),
                           folder);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const auto& assignments = parsed.options.assignments;
    // Stops here on a wrong count, since the lines below index three entries.
    ASSERT_EQ(assignments.size(), 3u);
    EXPECT_EQ(assignments[0].id + "|" + assignments[0].value, "mn_gain|8");
    EXPECT_EQ(assignments[1].id + "|" + assignments[1].value, "input_gain|-3");
    EXPECT_EQ(assignments[2].id + "|" + assignments[2].value, "os_factor|8x");
    EXPECT_EQ(parsed.options.stateToLoad, folder.getChildFile("a.state"));
    EXPECT_EQ(parsed.options.stateToSave, folder.getChildFile("b.state"));
}

// A line with no output path is normally refused as missing OUTPUT.wav, so a help flag has to lift
// that requirement.
TEST(RenderOptionsTest, HelpNeedsNoFiles)
{
    for (const auto* flag : {"--help", "-h"})
    {
        const auto parsed = parseRenderOptions(argsOf({flag}), folder);
        EXPECT_TRUE(parsed.ok()) << parsed.error;
        EXPECT_TRUE(parsed.options.showHelp);
    }
}

TEST(RenderOptionsTest, ExplainsBadCommandLines)
{
    struct Case
    {
        std::initializer_list<const char*> args;
        // Only a part of the message, which lets rows such as '-64' check the quoted value without
        // repeating the whole sentence.
        const char* error;
    };

    // The word after --block is taken as its value even with a leading dash, so -64 is a bad
    // number and not an unknown option. 99999999999 does not fit 32 bits and must be refused, not
    // wrapped into range. "./sub/../in.wav" shows that input and output are compared as resolved
    // paths, not as typed.
    const Case cases[] = {
        {{}, "missing OUTPUT.wav"},
        {{"--quiet", "--no-tail"}, "missing OUTPUT.wav"},
        {{"a.wav", "b.wav", "c.wav"}, "expected at most INPUT.wav and OUTPUT.wav, got also 'c.wav'"},
        {{"out.wav", "--set"}, "--set needs a value"},
        {{"out.wav", "--state"}, "--state needs a value"},
        {{"out.wav", "--save-state"}, "--save-state needs a value"},
        {{"out.wav", "--block"}, "--block needs a value"},
        {{"out.wav", "--set", "mn_gain"}, "--set expects ID=VALUE, got 'mn_gain'"},
        {{"out.wav", "--set", "=5"}, "--set expects ID=VALUE, got '=5'"},
        {{"out.wav", "--set", "mn_gain="}, "--set expects ID=VALUE, got 'mn_gain='"},
        {{"out.wav", "--block", "0"}, "--block expects a whole number from 1 to 65536, got '0'"},
        {{"out.wav", "--block", "65537"}, "--block expects a whole number from 1 to 65536, got '65537'"},
        {{"out.wav", "--block", "-64"}, "got '-64'"},
        {{"out.wav", "--block", "abc"}, "got 'abc'"},
        {{"out.wav", "--block", "12.5"}, "got '12.5'"},
        {{"out.wav", "--block", "99999999999"}, "got '99999999999'"},
        {{"out.wav", "--frobnicate"}, "unknown option '--frobnicate'"},
        {{"out.wav", "-x"}, "unknown option '-x'"},
        {{"in.wav", "in.wav"}, "the output file is the input file"},
        {{"in.wav", "./sub/../in.wav"}, "the output file is the input file"},
        {{"in.wav", "out.wav", "--save-state", "out.wav"}, "--save-state would overwrite an audio file"},
        {{"in.wav", "out.wav", "--save-state", "in.wav"}, "--save-state would overwrite an audio file"},
    };

    for (const auto& c : cases)
    {
        const auto parsed = parseRenderOptions(argsOf(c.args), folder);
        // A line accepted by mistake fails here too, because an empty error contains none of the
        // expected texts.
        EXPECT_TRUE(parsed.error.contains(c.error))
            << argsOf(c.args).joinIntoString(" ") << " gave '" << parsed.error << "'";
    }
}
