/*
 * Drives the command-line renderer as a separate process and judges it from outside: by its exit
 * code, its captured output and the files it leaves behind. A test writes inputs into its scratch
 * folder, passes arguments through run or runOnSmallStack, which both end in runCommand, and then
 * reads back the WAV or state files. Some results are checked against the plug-in created in this
 * process, which serves as the reference for float samples and for stored parameter values.
 * Comparing folder contents shows that refused runs change nothing and that successful ones leave
 * no extra files.
 */
#include "TestAudio.h"
#include "plugin/MonolithFactoryPresets.h"
#include "processor/StateBlockParser.h"
#include "tests/support/NestedStates.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/SmallStackThread.h"
#include "tests/support/TestFiles.h"

#include "tools/render/OfflineRenderer.h"
#include "tools/render/ParameterSetter.h"
#include "tools/render/RenderInput.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

// Returns a raw pointer that the caller owns, so each call here wraps it in a unique_ptr at once.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

// Runs the built cinderpeak-render binary on files in a fresh folder of its own.
namespace
{
// The silence-fed tail expected after the input unless --no-tail is given. At 44100 Hz that is
// 110250 samples, at 96000 Hz 240000.
constexpr double tailSeconds = 2.5;
constexpr int limit = amp_ui::StateBlockParser::maxElementDepth;

struct RunResult
{
    // Stays -1 when the process cannot be started, so a check for exit code 0 or 1 fails then. A
    // check for merely non-zero would pass, so it needs a check of the output beside it.
    int exitCode = -1;
    juce::String output;
};

class EndToEndTest : public testing::Test
{
protected:
    // Must stay declared before folder: members are initialised in order of declaration, and
    // folder is initialised from this one.
    test_support::TemporaryFolder scratch{"cinderpeak-render-test"};
    const juce::File& folder = scratch.getFolder();

    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }

    // Writes a 220 Hz sine. The frame count is cut to a whole number, so a test that expects an
    // exact length has to compute it the same way: 0.2 s at 44100 Hz gives 8820 frames. The check
    // is an EXPECT because googletest's ASSERT macros cannot be used in a function that returns a
    // value.
    juce::File makeInput(const juce::String& name, int channels, double seconds, double rate, int bits) const
    {
        const auto input = file(name);
        const auto audio = TestAudio::sine(channels, static_cast<int>(seconds * rate), rate, 220.0);
        EXPECT_TRUE(test_support::writeWavFile(input, audio, rate, bits));
        return input;
    }

    // "{dir}" in an argument stands for the test's folder.
    RunResult run(const juce::StringArray& args,
                  int streams = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr) const
    {
        // By default both streams end up in one string, so an empty output means that neither
        // carried anything. Tests that care which stream a message takes ask for just that one.
        return runCommand(juce::StringArray{CINDERPEAK_RENDER_BINARY}, args, streams);
    }

    // The same with the stack limited, through the shell's ulimit, to as little as the thread a host
    // restores a state on may have.
    RunResult runOnSmallStack(const juce::StringArray& args) const
    {
        // ulimit counts in KiB, hence the division. The first word after the script becomes the
        // shell's $0, here the renderer, and the test's arguments follow as "$@", so paths need no
        // quoting. exec puts the renderer in the shell's place with the limit in force, and its
        // exit code comes back directly; if the limit cannot be set, the renderer does not run.
        const auto kib = static_cast<int>(test_support::SmallStackThread::stackBytes / 1024);
        const juce::StringArray shell{"/bin/sh", "-c",
                                      "ulimit -s " + juce::String(kib) + " && exec \"$0\" \"$@\"",
                                      CINDERPEAK_RENDER_BINARY};
        return runCommand(shell, args, juce::ChildProcess::wantStdErr);
    }

    RunResult runCommand(juce::StringArray command, const juce::StringArray& args, int streams) const
    {
        for (const auto& arg : args)
            command.add(arg.replace("{dir}", folder.getFullPathName()));

        juce::ChildProcess process;
        RunResult result;
        if (!process.start(command, streams))
            return result;

        // The output is drained before waiting: a child that filled the pipe would otherwise block
        // on its write and never finish. The exit code is asked for last, once the process has had
        // up to a minute to end.
        result.output = withoutJuceBanner(process.readAllProcessOutput());
        process.waitForProcessToFinish(60000);
        result.exitCode = static_cast<int>(process.getExitCode());
        return result;
    }

    // Every file in the folder with its contents.
    std::map<juce::String, juce::MemoryBlock> snapshot() const
    {
        // Keyed by path relative to the folder, so comparing two snapshots compares names and
        // bytes together. Subfolders are searched but are not entries themselves: an empty folder
        // adds nothing to the size.
        std::map<juce::String, juce::MemoryBlock> files;
        for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFiles,
                                                               juce::File::FollowSymlinks::no))
            entry.getFile().loadFileAsData(files[entry.getFile().getRelativePathFrom(folder)]);
        return files;
    }

    // Loads the state into a fresh plug-in in this process and reads the gain back from it, so the
    // file is judged by what it restores and not by its layout. The parameter's value is
    // normalised to 0..1 and is converted to the units that --set takes. The fallback of -1 lies
    // outside the gain's range of 0 to 10 and cannot pass for a stored value.
    static float gainStoredIn(const juce::File& stateFile)
    {
        juce::MemoryBlock state;
        stateFile.loadFileAsData(state);
        std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
        processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

        for (auto* parameter : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
                ranged->getParameterID() == "mn_gain")
                return ranged->convertFrom0to1(ranged->getValue());
        return -1.0f;
    }

private:
    // Debug builds of JUCE announce themselves on stderr at start-up.
    static juce::String withoutJuceBanner(const juce::String& text)
    {
        // Walks from the end so that removing a line does not shift those still to be visited.
        // Blank lines go too, and the rest is joined without a final newline: a one-line message
        // therefore holds no newline at all, which the refusal test relies on.
        juce::StringArray lines;
        lines.addLines(text);
        lines.removeEmptyStrings();
        for (int i = lines.size(); --i >= 0;)
            if (lines[i].startsWith("JUCE v"))
                lines.remove(i);
        return lines.joinIntoString("\n");
    }
};

// What the plug-in makes of a file when this process drives it as the renderer does, without the tail.
juce::AudioBuffer<float> renderInProcess(const juce::File& inputFile,
                                         const std::vector<amp_render::ParameterAssignment>& assignments)
{
    auto input = amp_render::RenderInput::fromWavFile(inputFile);
    // Starts with the right number of channels and no samples; the callback below makes it grow.
    juce::AudioBuffer<float> output(input.getNumChannels(), 0);
    std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
    amp_render::OfflineRenderer renderer(*processor);
    EXPECT_EQ(renderer.configureBuses(input.getNumChannels()), "");
    EXPECT_EQ(amp_render::ParameterSetter(*processor).apply(assignments), "");

    const auto report =
        renderer.render(input.getSource(), {input.getSampleRate(), 512, false},
                        [&output](const juce::AudioBuffer<float>& block)
                        {
                            // The old length is where the new block goes. Passing true to setSize
                            // keeps the samples gathered so far; without it the earlier blocks
                            // would be lost whenever the buffer is resized.
                            const auto start = output.getNumSamples();
                            output.setSize(output.getNumChannels(), start + block.getNumSamples(), true);
                            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                                output.copyFrom(channel, start, block, channel, 0, block.getNumSamples());
                            return true;
                        });
    EXPECT_TRUE(report.ok()) << report.error;
    return output;
}

// An ASSERT in a helper leaves only the helper: it stops at the first bad sample instead of
// reporting thousands, while the calling test goes on with its other checks.
void expectFinite(const juce::AudioBuffer<float>& audio)
{
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_TRUE(std::isfinite(audio.getSample(channel, i))) << channel << ":" << i;
}
} // namespace

TEST_F(EndToEndTest, RendersWavFilesAtTheirOwnRateAndWidth)
{
    struct Case
    {
        int channels;
        double rate;
        int bits;
        juce::StringArray extraArgs;
        bool renderTail;
    };

    // Between them the cases cover mono and stereo, three rates, three input widths, and blocks
    // both small and larger than usual, with and without the tail.
    const Case cases[] = {
        {1, 44100.0, 16, {"--set", "output_level=-18"}, true},
        {2, 48000.0, 24, {"--no-tail", "--block", "100", "--set", "output_level=-18"}, false},
        {2, 96000.0, 32, {"--block", "4096", "--set", "output_level=-18"}, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.channels << " channels at " << c.rate << " Hz, " << c.bits << " bits");
        const auto input = makeInput("in.wav", c.channels, 0.2, c.rate, c.bits);
        const auto output = file("out.wav");
        output.replaceWithText("an older render"); // replaced by the new one

        auto args = c.extraArgs;
        // Inserting at the front twice, the output first, gives the order the command line needs:
        // input, output, then the options.
        args.insert(0, output.getFullPathName());
        args.insert(0, input.getFullPathName());
        const auto result = run(args);

        ASSERT_EQ(result.exitCode, 0) << result.output;
        // Both streams are in this string, so a warning before or after the report would break the
        // match at one of its ends.
        EXPECT_TRUE(result.output.startsWith("Rendered ") &&
                    result.output.endsWith("x real time) -> " + output.getFullPathName()))
            << result.output;

        const auto rendered = TestAudio::readWav(output);
        ASSERT_TRUE(rendered.ok);
        // The length has to be exact, so latency may neither lengthen nor shorten the file. At
        // 44100 Hz with the tail it is 8820 + 110250 = 119070 samples; at 48000 Hz without it,
        // 9600.
        const auto inputLength = static_cast<int>(0.2 * c.rate);
        const auto tailLength = c.renderTail ? static_cast<int>(std::ceil(tailSeconds * c.rate)) : 0;
        EXPECT_EQ(rendered.sampleRate, c.rate);
        EXPECT_EQ(rendered.audio.getNumChannels(), c.channels);
        // The file is 24-bit fixed point whatever the input's width, since no case asks for
        // --float.
        EXPECT_EQ(rendered.bitsPerSample, 24);
        EXPECT_FALSE(rendered.usesFloatingPoint);
        EXPECT_EQ(rendered.audio.getNumSamples(), inputLength + tailLength);
        expectFinite(rendered.audio);

        // Nothing but the input and the output: no temporary file is left behind.
        EXPECT_EQ(snapshot().size(), 2u);
    }
}

// At the level `make demo` renders at (output_level=-9, every other parameter at its default) the
// demo phrase stays below full scale: no clipping warning, and some headroom left.
TEST_F(EndToEndTest, RendersTheDemoPhraseQuietlyWithoutClipping)
{
    // With a single path, that path is the output and the demo phrase is the input.
    const auto run1 = run({"{dir}/demo.wav", "--quiet", "--set", "output_level=-9"});
    ASSERT_EQ(run1.exitCode, 0) << run1.output;
    EXPECT_EQ(run1.output, "");

    const auto rendered = TestAudio::readWav(file("demo.wav"));
    ASSERT_TRUE(rendered.ok);
    EXPECT_EQ(rendered.sampleRate, 48000.0);
    EXPECT_EQ(rendered.audio.getNumChannels(), 1);
    EXPECT_EQ(rendered.bitsPerSample, 24);
    // 10.5 s at 48000 Hz, or 504000 samples.
    EXPECT_EQ(rendered.audio.getNumSamples(), static_cast<int>((8.0 + tailSeconds) * 48000.0));
    expectFinite(rendered.audio);
    // The lower bound rules out a silent file and looks at the phrase alone; the upper one takes
    // in the tail as well, which must not clip either.
    EXPECT_GT(TestAudio::peakDecibels(rendered.audio, 48000.0, 0.0, 8.0), -60.0);
    EXPECT_LT(TestAudio::peakDecibels(rendered.audio, 48000.0, 0.0, 8.0 + tailSeconds), -1.0);
}

// A fixed-point file clips what goes beyond full scale: the run still succeeds, but says so.
TEST_F(EndToEndTest, WarnsWhenTheOutputExceedsFullScale)
{
    makeInput("in.wav", 1, 0.2, 48000.0, 24);

    // The two runs differ in level alone, so the warning must come from the signal and not from
    // the options. It has to appear even with --quiet, which leaves the soft run with nothing to
    // say.
    const auto loud =
        run({"{dir}/in.wav", "{dir}/loud.wav", "--no-tail", "--quiet", "--set", "output_level=24"});
    const auto soft =
        run({"{dir}/in.wav", "{dir}/soft.wav", "--no-tail", "--quiet", "--set", "output_level=-24"});

    ASSERT_EQ(loud.exitCode, 0) << loud.output;
    EXPECT_TRUE(loud.output.contains("exceeded full scale")) << loud.output;
    ASSERT_EQ(soft.exitCode, 0) << soft.output;
    EXPECT_EQ(soft.output, "");
}

// A float file keeps what the plug-in produced bit for bit, beyond full scale too, so there is no
// clipping to warn about; mono and stereo both get a plain IEEE-float `fmt ` (tag 3), and the file
// still replaces the old output through a temporary file.
TEST_F(EndToEndTest, FloatFilesKeepSamplesBeyondFullScale)
{
    for (const auto channels : {1, 2})
    {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        const auto input = makeInput("in.wav", channels, 0.2, 48000.0, 24);
        const auto output = file("out.wav");
        output.replaceWithText("an older render");

        const auto result = run(
            {"{dir}/in.wav", "{dir}/out.wav", "--float", "--no-tail", "--quiet", "--set", "output_level=24"});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(result.output, "");

        const auto rendered = TestAudio::readWav(output);
        ASSERT_TRUE(rendered.ok);
        EXPECT_EQ(rendered.formatTag, 3);
        EXPECT_EQ(rendered.bitsPerSample, 32);
        EXPECT_TRUE(rendered.usesFloatingPoint);
        // A file clipped at full scale would peak at 1.0, so a magnitude above 2.0 shows that
        // samples were stored beyond it.
        EXPECT_GT(rendered.audio.getMagnitude(0, rendered.audio.getNumSamples()), 2.0f);
        // Bit equality holds only while both sides are set up alike: same input and level, no
        // tail. A change to the arguments above has to be made here too.
        EXPECT_TRUE(TestAudio::sameBits(rendered.audio, renderInProcess(input, {{"output_level", "24"}})));
        EXPECT_EQ(snapshot().size(), 2u);
    }
}

// A saved state brings back what --set chose; a --set given with --state is applied on top of it.
TEST_F(EndToEndTest, SavedStatesRoundTrip)
{
    makeInput("in.wav", 1, 0.05, 48000.0, 16);

    // The order matters: the later runs read the first.state that this one writes. The second run
    // saves what it loaded, which shows that a state survives being loaded and saved again; the
    // third must store 2 and not the 7.5 it loaded.
    const auto save = run({"{dir}/in.wav", "{dir}/a.wav", "--no-tail", "--set", "mn_gain=7.5", "--save-state",
                           "{dir}/first.state"});
    const auto reload = run({"{dir}/in.wav", "{dir}/b.wav", "--no-tail", "--state", "{dir}/first.state",
                             "--save-state", "{dir}/second.state"});
    const auto override = run({"{dir}/in.wav", "{dir}/c.wav", "--no-tail", "--state", "{dir}/first.state",
                               "--set", "mn_gain=2", "--save-state", "{dir}/third.state"});

    ASSERT_EQ(save.exitCode, 0) << save.output;
    ASSERT_EQ(reload.exitCode, 0) << reload.output;
    ASSERT_EQ(override.exitCode, 0) << override.output;
    EXPECT_NEAR(gainStoredIn(file("first.state")), 7.5f, 0.01f);
    EXPECT_NEAR(gainStoredIn(file("second.state")), 7.5f, 0.01f);
    EXPECT_NEAR(gainStoredIn(file("third.state")), 2.0f, 0.01f);
}

// A state file nested deeper than the plug-in takes is refused as one that is not its state: one line,
// a failed exit and no output, and no crash on a small stack; at the limit it renders.
TEST_F(EndToEndTest, RefusesStatesNestedTooDeeply)
{
    makeInput("in.wav", 1, 0.05, 48000.0, 16);
    std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
    const auto save = test_support::stateOf(*processor);

    // The first two cases sit on either side of the limit, so moving it by one level in either
    // direction fails. The very deep ones would exhaust a small stack if the text were parsed by
    // recursion before its depth was checked, whether or not its elements are ever closed.
    const struct
    {
        int depth;
        bool closed;
    } cases[] = {{limit, true}, {limit + 1, true}, {30000, true}, {30000, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.depth << (c.closed ? " deep, closed" : " deep, left open"));
        const auto block = test_support::blockOf(nested_states::nestedText(save, c.depth, c.closed));
        file("deep.state").replaceWithData(block.getData(), block.getSize());
        // The case at the limit leaves a render behind, which would make the next case's check for
        // no output fail.
        file("out.wav").deleteFile();

        const auto result = runOnSmallStack(
            {"{dir}/in.wav", "{dir}/out.wav", "--no-tail", "--quiet", "--state", "{dir}/deep.state"});
        if (c.depth <= limit)
        {
            EXPECT_EQ(result.exitCode, 0) << result.output;
            EXPECT_TRUE(file("out.wav").existsAsFile());
            continue;
        }
        EXPECT_EQ(result.exitCode, 1);
        // The whole output is compared, so an additional line fails as well as a wrong one.
        EXPECT_EQ(result.output, "cinderpeak-render: " + file("deep.state").getFullPathName() +
                                     " is not a state file of this plug-in");
        EXPECT_FALSE(file("out.wav").exists());
    }
}

// A factory preset renders exactly as its values given one by one; the list names every preset.
TEST_F(EndToEndTest, RendersAFactoryPresetAsItsValues)
{
    makeInput("in.wav", 1, 0.05, 48000.0, 16);
    const auto list = run({"--list-presets"}, juce::ChildProcess::wantStdOut);
    ASSERT_EQ(list.exitCode, 0);
    juce::StringArray names;
    for (const auto& preset : MonolithFactoryPresets::all())
        names.add(preset.name);
    // The order counts as well as the names.
    EXPECT_EQ(juce::StringArray::fromLines(list.output.trimEnd()), names);

    for (const auto& preset : MonolithFactoryPresets::all())
    {
        SCOPED_TRACE(preset.name);
        juce::StringArray byValues{"{dir}/in.wav", "{dir}/values.wav", "--no-tail", "--float"};
        // Each value travels as decimal text here, and the files are compared byte for byte below,
        // so the text must bring back a value that renders identically. --float keeps the
        // comparison from hiding small differences in 24-bit rounding.
        for (const auto& value : preset.values)
            byValues.addArray({"--set", juce::String(value.id) + "=" + juce::String(value.value)});
        const auto byName =
            run({"{dir}/in.wav", "{dir}/preset.wav", "--no-tail", "--float", "--preset", preset.name});
        const auto byValue = run(byValues);
        ASSERT_EQ(byName.exitCode, 0) << byName.output;
        ASSERT_EQ(byValue.exitCode, 0) << byValue.output;
        EXPECT_TRUE(file("preset.wav").hasIdenticalContentTo(file("values.wav")));
    }
}

TEST_F(EndToEndTest, PrintsUsageOnRequest)
{
    const auto help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.output.startsWith("Usage: cinderpeak-render [INPUT.wav] OUTPUT.wav")) << help.output;
}

// Every refusal is one line on stderr and a failed exit, and leaves the folder exactly as it was:
// no new output, no temporary file, and an existing output or input untouched.
TEST_F(EndToEndTest, RefusesBadRunsWithoutTouchingAnyFile)
{
    struct Case
    {
        juce::StringArray args;
        const char* message;
    };

    makeInput("in.wav", 1, 0.05, 48000.0, 16);
    makeInput("three.wav", 3, 0.05, 48000.0, 16);
    file("existing.wav").replaceWithText("an earlier render");
    file("text.wav").replaceWithText("this is not audio");
    file("garbage.state").replaceWithText("this is not a state");
    // A properly wrapped state whose root element belongs to something else. Unlike garbage.state
    // it can be unpacked, so it has to be refused for what it contains.
    juce::MemoryBlock foreignState;
    juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("SOMEONE_ELSE"), foreignState);
    file("foreign.state").replaceWithData(foreignState.getData(), foreignState.getSize());
    file("folder").createDirectory();

    // Messages are fragments, since the full lines hold paths and longer lists. Cases that write
    // to existing.wav show that an earlier render survives a refusal, and folder/../in.wav names
    // the input by another path, which a plain comparison of the two strings would miss.
    const Case cases[] = {
        {{"{dir}/missing.wav", "{dir}/out.wav"}, "cannot find the input file"},
        {{"{dir}/folder", "{dir}/out.wav"}, "is a folder, not a WAV file"},
        {{"{dir}/text.wav", "{dir}/existing.wav"}, "is not a WAV file"},
        {{"{dir}/three.wav", "{dir}/out.wav"}, "has 3 channels"},
        {{"{dir}/in.wav", "{dir}/existing.wav", "--set", "nope=1"},
         "unknown parameter 'nope' (valid IDs: mn_gain"},
        {{"{dir}/in.wav", "{dir}/out.wav", "--set", "mn_gain=12"}, "mn_gain=12 is outside 0 to 10"},
        {{"{dir}/out.wav", "--set", "os_factor=16x"}, "os_factor=16x is not one of 2x, 4x, 8x"},
        {{"{dir}/in.wav", "{dir}/out.wav", "--set", "cab_bypass"}, "--set expects ID=VALUE"},
        {{"{dir}/in.wav", "{dir}/out.wav", "--block", "0"}, "--block expects a whole number"},
        {{"{dir}/in.wav", "{dir}/out.wav", "--block", "many"}, "--block expects a whole number"},
        {{"{dir}/in.wav", "{dir}/out.wav", "--loud"}, "unknown option '--loud'"},
        {{"--no-tail"}, "missing OUTPUT.wav"},
        {{"{dir}/in.wav", "{dir}/folder/../in.wav"}, "the output file is the input file"},
        {{"{dir}/in.wav", "{dir}/out.wav", "--state", "{dir}/none.state"}, "cannot find the state file"},
        {{"{dir}/in.wav", "{dir}/existing.wav", "--state", "{dir}/garbage.state"}, "is not a state file"},
        {{"{dir}/in.wav", "{dir}/out.wav", "--state", "{dir}/foreign.state"}, "is not a state file"},
        {{"{dir}/in.wav", "{dir}/nowhere/out.wav"}, "does not exist"},
        {{"{dir}/in.wav", "{dir}/folder"}, "is a folder"},
        {{"{dir}/in.wav", "{dir}/out.wav", "--save-state", "{dir}/nowhere/s.state"}, "does not exist"},
        {{"{dir}/in.wav", "{dir}/out.wav", "--preset", "Nope"}, "no factory preset is called 'Nope'"},
    };

    // Taken once, after the setup: the cases need no clean-up between them, but one that changes a
    // file makes those after it fail too, so the first failure is the one to look at.
    const auto before = snapshot();
    for (const auto& c : cases)
    {
        // Standard output is not captured, so a refusal printed there would leave this empty and
        // fail the checks on the text. Those checks also catch a renderer that could not be
        // started, whose exit code of -1 passes as non-zero.
        const auto result = run(c.args, juce::ChildProcess::wantStdErr);
        SCOPED_TRACE(c.message);

        EXPECT_NE(result.exitCode, 0);
        EXPECT_TRUE(result.output.startsWith("cinderpeak-render: ")) << result.output;
        EXPECT_TRUE(result.output.contains(c.message)) << result.output;
        EXPECT_FALSE(result.output.containsChar('\n')) << result.output;
        EXPECT_TRUE(snapshot() == before);
    }
}
