#include "DeepSettings.h"

#include "plugin/MonolithAmpProcessor.h"
#include "plugin/StandaloneSettingsGuard.h"
#include "processor/StateBlockParser.h"
#include "tests/support/NestedStates.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/SmallStackThread.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using amp_ui::StandaloneSettingsGuard;
using deep_settings::Placement;
using Outcome = StandaloneSettingsGuard::Outcome;
using test_support::SmallStackThread;

namespace
{
constexpr int limit = amp_ui::StateBlockParser::maxElementDepth;

juce::MemoryBlock bytesOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

class StandaloneSettingsGuardTest : public testing::Test
{
protected:
    // What the Standalone does with its settings as it starts and as it saves them: the check, then
    // JUCE's own reading of what the check kept, the audio setup parsed, every value parsed again by
    // the save and the plug-in's state restored, on a thread of a small stack.
    Outcome startWith(const std::string& text)
    {
        settings.replaceWithData(text.data(), text.size());
        Outcome outcome{};
        SmallStackThread::runToCompletion(
            [&]
            {
                outcome = StandaloneSettingsGuard::check(settings);
                if (outcome != Outcome::kept)
                    return;
                juce::PropertiesFile properties(settings, {});
                properties.getXmlValue("audioSetup");
                juce::MemoryBlock state;
                if (state.fromBase64Encoding(properties.getValue("filterState")) && state.getSize() > 0)
                    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
                properties.setNeedsToBeSaved(true);
                properties.save();
            });
        return outcome;
    }

    test_support::TemporaryFolder scratch{"cinderpeak-settings"};
    const juce::File settings = scratch.getChildFile("Cinderpeak.settings");
    const juce::File refused = StandaloneSettingsGuard::refusedFileFor(settings);
    MonolithAmpProcessor processor;
};
} // namespace

// A tree deeper than the limit where JUCE parses it as XML itself, in the file or in the audio setup,
// moves the file aside untouched before JUCE reads it; up to the limit the file stays where it is.
TEST_F(StandaloneSettingsGuardTest, NestingBeyondTheLimitMovesTheFileAside)
{
    const auto save = test_support::stateOf(processor);
    for (const auto placement : {Placement::inTheFile, Placement::inTheAudioSetup})
    {
        for (const auto& c : nested_states::depths)
        {
            for (const bool closed : {true, false})
            {
                SCOPED_TRACE(deep_settings::placementNames[static_cast<int>(placement)] + std::string(", ") +
                             nested_states::describe(c, closed));
                const auto text = deep_settings::settingsText(placement, c.depth, closed, save);
                refused.deleteFile();

                const auto outcome = startWith(text);
                if (c.depth <= limit)
                {
                    EXPECT_EQ(outcome, Outcome::kept);
                    EXPECT_FALSE(refused.exists());
                    continue;
                }
                EXPECT_EQ(outcome, Outcome::movedAside);
                EXPECT_FALSE(settings.exists());
                EXPECT_EQ(bytesOf(refused), juce::MemoryBlock(text.data(), text.size()));
            }
        }
    }
}

// The plug-in's state in the file is JUCE's base64, nothing for JUCE's parser: the file stays, and the
// plug-in's restore refuses a state nested too deeply, leaving the plug-in as it was.
TEST_F(StandaloneSettingsGuardTest, AStateNestedTooDeeplyIsLeftToThePluginsRestore)
{
    MonolithAmpProcessor source;
    source.getValueTreeState().getParameter("mn_gain")->setValueNotifyingHost(0.25f);
    const auto save = test_support::stateOf(source);

    const auto before = test_support::stateOf(processor);
    for (const auto& c : nested_states::depths)
    {
        for (const bool closed : {true, false})
        {
            SCOPED_TRACE(nested_states::describe(c, closed));
            EXPECT_EQ(
                startWith(deep_settings::settingsText(Placement::inThePluginState, c.depth, closed, save)),
                Outcome::kept);
            const auto restores = closed && c.depth <= limit;
            EXPECT_EQ(test_support::stateOf(processor), restores ? save : before);
            processor.setStateInformation(before.getData(), static_cast<int>(before.getSize()));
        }
    }
}

// What the Standalone itself writes stays as it is, whatever its values hold.
TEST_F(StandaloneSettingsGuardTest, KeepsTheSettingsTheStandaloneWrites)
{
    {
        juce::PropertiesFile properties(settings, {});
        juce::XmlElement setup("DEVICESETUP");
        setup.setAttribute("deviceType", "ALSA");
        setup.setAttribute("audioOutputDeviceName", juce::CharPointer_UTF8("Caf\xc3\xa9 <USB> & \"Co\""));
        setup.createNewChildElement("MIDIINPUT")->setAttribute("identifier", "hw:1,0,0");
        properties.setValue("audioSetup", &setup);
        properties.setValue("filterState", test_support::stateOf(processor).toBase64Encoding());
        properties.setValue("lastStateFile",
                            juce::String(juce::CharPointer_UTF8("/home/j\xc3\xbc/a <b> & c.state")));
        properties.setValue("windowX", 120);
        ASSERT_TRUE(properties.save());
    }
    const auto written = bytesOf(settings);

    EXPECT_EQ(StandaloneSettingsGuard::check(settings), Outcome::kept);
    EXPECT_EQ(bytesOf(settings), written);
    EXPECT_FALSE(refused.exists());
}

// The other texts JUCE's parser mishandles are refused too, and so is what is not a regular file;
// with no file there is nothing to do, and a file that cannot be moved aside stays where it is.
TEST_F(StandaloneSettingsGuardTest, MovesAsideWhatJucesParserMishandles)
{
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"a processing instruction", header + "<PROPERTIES> <?a?>b</PROPERTIES>"},
        {"a DOCTYPE", header + "<!DOCTYPE PROPERTIES [<!ENTITY e \"&e;\">]><PROPERTIES>&e;</PROPERTIES>"},
        {"invalid UTF-8", header + "<PROPERTIES><VALUE name=\"a\" val=\"\xc3\x28\"/></PROPERTIES>"},
        {"a value with a DOCTYPE", header + "<PROPERTIES><VALUE name=\"audioSetup\" val=\"&lt;!DOCTYPE a "
                                            "[&lt;!ENTITY e '&amp;e;'&gt;]&gt;&lt;a&gt;&amp;e;&lt;/a&gt;\"/>"
                                            "</PROPERTIES>"},
        {"a value of markup that is not ASCII",
         header + "<PROPERTIES><VALUE name=\"a\" val=\"\xe2\x80\x83&lt;a\xc3\xa9/&gt;\"/></PROPERTIES>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        settings.replaceWithData(c.text.data(), c.text.size());
        EXPECT_EQ(StandaloneSettingsGuard::check(settings), Outcome::movedAside);
        EXPECT_FALSE(settings.exists());
        EXPECT_EQ(bytesOf(refused), juce::MemoryBlock(c.text.data(), c.text.size()));
    }

    ASSERT_EQ(mkfifo(settings.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ(StandaloneSettingsGuard::check(settings), Outcome::movedAside);
    EXPECT_FALSE(settings.exists());

    refused.deleteFile();
    EXPECT_EQ(StandaloneSettingsGuard::check(settings), Outcome::noFile);
    EXPECT_FALSE(settings.exists() || refused.exists());

    settings.replaceWithText(cases[0].text);
    refused.getChildFile("in the way").create();
    EXPECT_EQ(StandaloneSettingsGuard::check(settings), Outcome::notMovable);
    EXPECT_TRUE(settings.existsAsFile());
}
