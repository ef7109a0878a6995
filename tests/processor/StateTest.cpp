/*
 * Round-trips the parameters through the processor's own save and load calls, then feeds it blocks
 * it must ignore. Both tests judge by comparing the full list of parameter values.
 */
#include "plugin/MonolithAmpProcessor.h"
#include "tests/support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using test_support::stateOf;
using test_support::valuesOf;

void setNormalised(juce::AudioProcessor& processor, int index, float value)
{
    processor.getParameters()[index]->setValueNotifyingHost(value);
}
} // namespace

TEST(StateTest, RestoresEveryParameterIntoAFreshInstance)
{
    MonolithAmpProcessor original;
    // Spreads the values over 0 to 1 so that neighbours differ: indices 0, 1 and 2 get 0, 7/9 and
    // 4/9. A restore that shifted parameters by one would show.
    for (int i = 0; i < original.getParameters().size(); ++i)
        setNormalised(original, i, (float)((i * 7) % 10) / 9.0f);

    const auto saved = stateOf(original);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), (int)saved.getSize());
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("CORVANE_STATE"));

    MonolithAmpProcessor restored;
    restored.setStateInformation(saved.getData(), (int)saved.getSize());
    EXPECT_EQ(valuesOf(restored), valuesOf(original));
}

TEST(StateTest, IgnoresBlocksThatAreNotItsOwnState)
{
    MonolithAmpProcessor processor;
    setNormalised(processor, 0, 0.25f);
    const auto before = valuesOf(processor);

    juce::MemoryBlock foreign;
    // The wrapper is well formed here, so only the root tag tells that the state belongs to
    // something else.
    juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("SOMEONE_ELSE"), foreign);
    const char garbage[] = "not a state block at all";

    processor.setStateInformation(foreign.getData(), (int)foreign.getSize());
    processor.setStateInformation(garbage, (int)sizeof(garbage));
    processor.setStateInformation(garbage, 0);
    processor.setStateInformation(garbage, -12);
    processor.setStateInformation(nullptr, 100);

    EXPECT_EQ(valuesOf(processor), before);
}
