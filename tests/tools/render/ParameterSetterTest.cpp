/*
 * Checks how textual id and value pairs are turned into parameter changes on the real plug-in's
 * processor. Each test passes assignments through apply, which returns an empty string on success
 * or the error message, and then reads the parameter back in its own units. The processor belongs
 * to the fixture, which GoogleTest builds anew for each test, so changes do not carry over between
 * tests, though they do between the rows of one table.
 */
#include "tools/render/ParameterSetter.h"

#include <gtest/gtest.h>

#include <memory>

// The factory function that a JUCE plug-in defines; the caller owns the processor it returns.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

using amp_render::ParameterAssignment;
using amp_render::ParameterSetter;

namespace
{
class ParameterSetterTest : public testing::Test
{
protected:
    std::unique_ptr<juce::AudioProcessor> processor{createPluginFilter()};

    // Throws when no parameter has the id, so a mistyped id ends the test instead of comparing
    // some other value.
    juce::RangedAudioParameter& parameter(const juce::String& id)
    {
        for (auto* p : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p); ranged->getParameterID() == id)
                return *ranged;

        throw std::runtime_error("no parameter " + id.toStdString());
    }

    // The parameter's value in its own units (a choice's index, 0 or 1 for a switch).
    float plainValue(const juce::String& id)
    {
        // JUCE stores values normalised from 0 to 1, so the parameter's own range is needed to get
        // back to decibels, hertz or an index.
        auto& p = parameter(id);
        return p.convertFrom0to1(p.getValue());
    }

    juce::String apply(std::vector<ParameterAssignment> assignments)
    {
        return ParameterSetter(*processor).apply(assignments);
    }
};
} // namespace

TEST_F(ParameterSetterTest, ReadsValuesInTheParametersOwnUnits)
{
    struct Case
    {
        const char* id;
        const char* value;
        float expected;
    };

    // A choice takes its label in either case or a bare index: "8x" is index 2 and "2X" is index
    // 0, while "1" is read as index 1, which is 4x.
    const Case cases[] = {
        {"mn_gain", "8", 8.0f},        {"mn_gain", "10", 10.0f},      {"input_gain", "-3", -3.0f},
        {"input_gain", "+2.5", 2.5f},  {"input_gain", "-24", -24.0f}, {"post_hpf", "200", 200.0f},
        {"post_hpf", "1.2e2", 120.0f}, {"os_factor", "8x", 2.0f},     {"os_factor", "2X", 0.0f},
        {"os_factor", "1", 1.0f},      {"os_factor", "0", 0.0f},      {"cab_bypass", "on", 1.0f},
        {"cab_bypass", "TRUE", 1.0f},  {"cab_bypass", "1", 1.0f},     {"cab_bypass", "off", 0.0f},
        {"cab_bypass", "false", 0.0f}, {"cab_bypass", "0", 0.0f},
    };

    for (const auto& c : cases)
    {
        // Start each switch from the other side so that "off" really has to change it.
        if (c.expected == 0.0f)
            parameter(c.id).setValueNotifyingHost(1.0f);

        EXPECT_EQ(apply({{c.id, c.value}}), "") << c.id << "=" << c.value;
        // The tolerance covers rounding on the way to the normalised value and back.
        EXPECT_NEAR(plainValue(c.id), c.expected, 1.0e-3f) << c.id << "=" << c.value;
    }
}

TEST_F(ParameterSetterTest, NamesWhatIsWrongWithABadValue)
{
    struct Case
    {
        const char* id;
        const char* value;
        const char* message;
    };

    // Messages are matched only from their start, so an entry may stop before the list of choices
    // or a closing hint. The numeric rows separate text that is no finite number from a number
    // outside the range.
    const Case cases[] = {
        {"mn_gain", "12", "mn_gain=12 is outside 0 to 10"},
        {"mn_gain", "-0.5", "mn_gain=-0.5 is outside 0 to 10"},
        {"input_gain", "30", "input_gain=30 is outside -24 to 24 dB"},
        {"post_hpf", "20", "post_hpf=20 is outside 40 to 200 Hz"},
        {"mn_gain", "abc", "mn_gain=abc is not a number"},
        {"mn_gain", "5x", "mn_gain=5x is not a number"},
        {"mn_gain", "nan", "mn_gain=nan is not a number"},
        {"mn_gain", "inf", "mn_gain=inf is not a number"},
        {"os_factor", "16x", "os_factor=16x is not one of 2x, 4x, 8x (or an index 0 to 2)"},
        {"os_factor", "3", "os_factor=3 is not one of 2x, 4x, 8x"},
        {"os_factor", "-1", "os_factor=-1 is not one of"},
        {"cab_bypass", "maybe", "cab_bypass=maybe is not a switch value"},
        {"cab_bypass", "2", "cab_bypass=2 is not a switch value"},
    };

    for (const auto& c : cases)
        EXPECT_TRUE(apply({{c.id, c.value}}).startsWith(c.message)) << apply({{c.id, c.value}});
}

TEST_F(ParameterSetterTest, ListsTheValidIdsForAnUnknownOne)
{
    const auto error = apply({{"mn_gian", "5"}});
    EXPECT_TRUE(error.startsWith("unknown parameter 'mn_gian'")) << error;

    for (auto* p : processor->getParameters())
        EXPECT_TRUE(error.contains(dynamic_cast<juce::RangedAudioParameter*>(p)->getParameterID())) << error;
}

// A command line with one bad assignment changes nothing, so no render starts half-configured.
TEST_F(ParameterSetterTest, AppliesNothingWhenOneAssignmentIsBad)
{
    const auto gainBefore = plainValue("mn_gain");
    // The valid assignment comes first, so a setter that applied each one as it read it would
    // already have moved mn_gain to 7 before meeting "3x".
    EXPECT_NE(apply({{"mn_gain", "7"}, {"os_factor", "3x"}}), "");
    EXPECT_EQ(plainValue("mn_gain"), gainBefore);
}

// Later assignments of the same parameter win, as they would on a host's automation lane.
TEST_F(ParameterSetterTest, TheLastAssignmentOfAParameterWins)
{
    EXPECT_EQ(apply({{"mn_gain", "2"}, {"mn_gain", "6"}}), "");
    EXPECT_NEAR(plainValue("mn_gain"), 6.0f, 1.0e-3f);
}
