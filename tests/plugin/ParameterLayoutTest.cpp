/*
 * Compares the parameters of a newly built processor with a table of expected rows, first through
 * the host's indexed list and then by id through the value tree. The fixture builds a processor
 * for each test, and no test prepares it or sets a value, so the current values read here are the
 * defaults. A row's position in the table is the index the host must see.
 */
#include "plugin/MonolithAmpProcessor.h"
#include "tests/support/ExpectedParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using test_support::expectedParameterTable;
using test_support::ParameterKind;

// A skewed range puts its centre at the middle of the normalised range:
// skew = ln 0.5 / ln((centre - start) / (end - start)).
float skewOf(const test_support::ExpectedParameter& expected)
{
    // A centre of 0 marks a range without skew. Otherwise, a range of 0 to 10 centred on 2.5 gives
    // ln 0.5 / ln 0.25 = 0.5.
    if (expected.skewCentre == 0.0f)
        return 1.0f;
    return (float)(std::log(0.5) / std::log(double(expected.skewCentre - expected.minimum) /
                                            double(expected.maximum - expected.minimum)));
}

class ParameterLayoutTest : public ::testing::Test
{
protected:
    MonolithAmpProcessor processor;
    // Refers to the processor's own array, so it must be declared after the processor: members are
    // initialised in declaration order.
    const juce::Array<juce::AudioProcessorParameter*>& parameters = processor.getParameters();

    juce::RangedAudioParameter& rangedAt(int index)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameters[index]);
        EXPECT_NE(ranged, nullptr);
        return *ranged;
    }
};
} // namespace

TEST_F(ParameterLayoutTest, HostSeesTheNineteenParametersInOrderWithTheirRangesAndDefaults)
{
    // Stops here on a mismatch, because the loop uses the parameter index to read the table and
    // would run past its end.
    ASSERT_EQ(parameters.size(), (int)expectedParameterTable.size());

    for (int index = 0; index < parameters.size(); ++index)
    {
        const auto& expected = expectedParameterTable[(size_t)index];
        SCOPED_TRACE(expected.id);
        auto& parameter = rangedAt(index);
        const auto& range = parameter.getNormalisableRange();

        EXPECT_EQ(parameter.getParameterIndex(), index);
        EXPECT_EQ(parameter.getParameterID(), expected.id);
        EXPECT_EQ(parameter.getName(100), expected.name);
        EXPECT_EQ(parameter.getLabel(), expected.label);
        EXPECT_FLOAT_EQ(range.start, expected.minimum);
        EXPECT_FLOAT_EQ(range.end, expected.maximum);
        EXPECT_FLOAT_EQ(range.interval, expected.interval);
        EXPECT_NEAR(range.skew, skewOf(expected), 1e-5f);
        EXPECT_FALSE(range.symmetricSkew);
        // The default is stored normalised from 0 to 1, so it is converted to the units of the
        // table first.
        EXPECT_FLOAT_EQ(range.convertFrom0to1(parameter.getDefaultValue()), expected.defaultValue);
        EXPECT_EQ(parameter.getCurrentValueAsText(), expected.defaultText);
        EXPECT_TRUE(parameter.isAutomatable());
        EXPECT_FALSE(parameter.isMetaParameter());
        EXPECT_EQ(parameter.getVersionHint(), 1);

        // Both checks run on every row, so a row of another kind must fail both casts.
        const bool isChoice = dynamic_cast<juce::AudioParameterChoice*>(&parameter) != nullptr;
        const bool isToggle = dynamic_cast<juce::AudioParameterBool*>(&parameter) != nullptr;
        EXPECT_EQ(isChoice, expected.kind == ParameterKind::choice);
        EXPECT_EQ(isToggle, expected.kind == ParameterKind::toggle);
    }
}

TEST_F(ParameterLayoutTest, ChoiceParametersOfferTheirTextsInOrder)
{
    for (const auto& expected : expectedParameterTable)
    {
        if (!expected.isChoice())
            continue;
        auto* choice = dynamic_cast<juce::AudioParameterChoice*>(
            processor.getValueTreeState().getParameter(expected.id));
        // Null for an unknown id as well as for a parameter of another type; the texts are read
        // through it below.
        ASSERT_NE(choice, nullptr) << expected.id;
        juce::StringArray texts;
        for (int i = 0; i < expected.numChoices; ++i)
            texts.add(expected.choices[(size_t)i]);
        EXPECT_EQ(choice->choices, texts) << expected.id;
    }
}

TEST_F(ParameterLayoutTest, SkewedRangesCentreOnTheirMiddleValues)
{
    for (const auto& expected : expectedParameterTable)
    {
        if (expected.skewCentre == 0.0f)
            continue;
        // With skew 0.5 on 0 to 10, the middle is 10 * 0.5^(1 / 0.5) = 2.5. The result may be off
        // by one interval at most.
        const auto middle =
            processor.getValueTreeState().getParameterRange(expected.id).convertFrom0to1(0.5f);
        EXPECT_NEAR(middle, expected.skewCentre, expected.interval) << expected.id;
    }
}
