/*
 * Saves and restores the plug-in's state through files, and checks that refused contents leave the
 * processor untouched. Tests that expect a refusal first set the gain to a marker of 0.3, so a
 * partial restore or a reset would show. Contents range from a captured state to foreign XML, raw
 * text, a hand-built block and deeply nested states.
 */
#include "tools/render/PluginStateFile.h"

#include "processor/StateBlockParser.h"
#include "tests/support/NestedStates.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/SmallStackThread.h"

#include <gtest/gtest.h>

#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

using amp_render::PluginStateFile;

namespace
{
class PluginStateFileTest : public testing::Test
{
protected:
    // Only picks a unique name and deletes the file at the end; nothing exists at that path until
    // a test writes it.
    const juce::TemporaryFile stateFile{".state"};

    static std::unique_ptr<juce::AudioProcessor> makeProcessor()
    {
        return std::unique_ptr<juce::AudioProcessor>(createPluginFilter());
    }

    // The reference points into the processor and is valid only while that processor lives. Values
    // set through it are normalised, from 0 to 1.
    static juce::AudioProcessorParameter& gain(juce::AudioProcessor& processor)
    {
        for (auto* p : processor.getParameters())
            if (dynamic_cast<juce::RangedAudioParameter*>(p)->getParameterID() == "mn_gain")
                return *p;

        throw std::runtime_error("no mn_gain");
    }
};
} // namespace

TEST_F(PluginStateFileTest, RestoresWhatWasWritten)
{
    const auto original = makeProcessor();
    gain(*original).setValueNotifyingHost(0.7f);
    ASSERT_EQ(PluginStateFile::write(stateFile.getFile(), PluginStateFile::capture(*original)), "");

    const auto restored = makeProcessor();
    ASSERT_EQ(PluginStateFile::restore(stateFile.getFile(), *restored), "");
    EXPECT_NEAR(gain(*restored).getValue(), 0.7f, 1.0e-3f);
}

// The plug-in ignores a block it does not recognise; the renderer must refuse it instead of
// quietly rendering with the defaults.
TEST_F(PluginStateFileTest, RefusesFilesThatAreNotThePluginsState)
{
    juce::MemoryBlock foreignXml;
    // This block has JUCE's valid binary wrapping, so only the root tag tells it apart from the
    // plug-in's state.
    juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("SOMEONE_ELSE"), foreignXml);
    const juce::String plainXml = "<CORVANE_STATE/>";
    juce::MemoryBlock garbage("not a state block at all", 24);
    // Text that JUCE's own XML parser never returns from.
    const std::string hanging = "<?xml version=\"1.0\"?><CORVANE_STATE> <?a?>b</CORVANE_STATE>";
    juce::MemoryBlock damaged;
    // Built by hand as the marker, a little-endian length and the text with its terminating zero,
    // which the length counts. The text has to reach the reader unparsed.
    damaged.append("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian(static_cast<juce::uint32>(hanging.size() + 1));
    damaged.append(&length, 4);
    damaged.append(hanging.c_str(), hanging.size() + 1);

    for (const juce::MemoryBlock* contents : {&foreignXml, &garbage, &damaged})
    {
        stateFile.getFile().replaceWithData(contents->getData(), contents->getSize());
        const auto processor = makeProcessor();
        gain(*processor).setValueNotifyingHost(0.3f);

        EXPECT_TRUE(
            PluginStateFile::restore(stateFile.getFile(), *processor).contains("is not a state file"));
        EXPECT_NEAR(gain(*processor).getValue(), 0.3f, 1.0e-3f);
    }

    // Bare XML text without the binary header is refused as well.
    stateFile.getFile().replaceWithText(plainXml);
    EXPECT_TRUE(
        PluginStateFile::restore(stateFile.getFile(), *makeProcessor()).contains("is not a state file"));
}

// A state nested deeper than the plug-in takes is refused like any other that is not its state, on a
// stack as small as a host's thread may have, and leaves the processor as it was; up to the limit, a
// well-formed one restores.
TEST_F(PluginStateFileTest, RefusesStatesNestedTooDeeply)
{
    const auto source = makeProcessor();
    gain(*source).setValueNotifyingHost(0.7f);
    // This save carries a gain of 0.7, which differs from the 0.3 marker, so the final value shows
    // whether the restore took place.
    const auto save = test_support::stateOf(*source);

    for (const auto& c : nested_states::depths)
    {
        for (const bool closed : {true, false})
        {
            SCOPED_TRACE(nested_states::describe(c, closed));
            const auto block = test_support::blockOf(nested_states::nestedText(save, c.depth, closed));
            stateFile.getFile().replaceWithData(block.getData(), block.getSize());
            const auto processor = makeProcessor();
            gain(*processor).setValueNotifyingHost(0.3f);

            juce::String error;
            // The lambda writes to error by reference, so the small-stack thread must have
            // finished before error is read below.
            test_support::SmallStackThread::runToCompletion(
                [&] { error = PluginStateFile::restore(stateFile.getFile(), *processor); });
            // The limit is inclusive: a closed state at exactly maxElementDepth restores, one
            // level more is refused, and an unclosed one is refused at every depth.
            const auto restores = closed && c.depth <= amp_ui::StateBlockParser::maxElementDepth;
            EXPECT_EQ(error.isEmpty(), restores) << error;
            EXPECT_NEAR(gain(*processor).getValue(), restores ? 0.7f : 0.3f, 1.0e-3f);
        }
    }
}

TEST_F(PluginStateFileTest, ReportsAMissingFile)
{
    // No file has been written in this test, so the path does not exist.
    EXPECT_TRUE(PluginStateFile::restore(stateFile.getFile(), *makeProcessor()).startsWith("cannot find"));
}
