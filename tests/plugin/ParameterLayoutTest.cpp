#include "plugin/MonolithAmpProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
enum class Kind
{
    floating,
    choice,
    toggle
};

struct ExpectedParameter
{
    const char* id;
    const char* name;
    Kind kind;
    float start, end, interval, skew, defaultValue;
    const char* defaultText;
    const char* label;
};

// Host order, ranges and defaults as the plug-in publishes them. Skews of the two post filters put
// 90 Hz and 8000 Hz at the middle of the normalised range: ln 0.5 / ln((c - start) / (end - start)).
const float hpfSkew = (float)(std::log(0.5) / std::log(50.0 / 160.0));
const float lpfSkew = (float)(std::log(0.5) / std::log(5000.0 / 15000.0));

const ExpectedParameter expectedLayout[] = {
    {"mn_gain", "Gain", Kind::floating, 0, 10, 0.05f, 1, 6.5f, "6.50", ""},
    {"mn_bass", "Bass", Kind::floating, 0, 10, 0.05f, 1, 5.5f, "5.50", ""},
    {"mn_middle", "Middle", Kind::floating, 0, 10, 0.05f, 1, 6.0f, "6.00", ""},
    {"mn_treble", "Treble", Kind::floating, 0, 10, 0.05f, 1, 5.8f, "5.80", ""},
    {"mn_hf_drive", "HF Drive", Kind::floating, 0, 10, 0.05f, 1, 5.0f, "5.00", ""},
    {"mn_master", "Master Volume", Kind::floating, 0, 10, 0.05f, 1, 6.0f, "6.00", ""},
    {"mn_master_bypass", "Master Bypass", Kind::toggle, 0, 1, 1, 1, 0, "Off", ""},
    {"input_gain", "Input Gain", Kind::floating, -24, 24, 0.1f, 1, 0, "0.0", "dB"},
    {"gate_threshold", "Noise Gate", Kind::floating, -80, -20, 0.5f, 1, -80, "-80.0", "dB"},
    {"os_factor", "Oversampling", Kind::choice, 0, 2, 1, 1, 1, "4x", ""},
    {"os_mode", "AA Filter", Kind::choice, 0, 1, 1, 1, 0, "IIR (Min-Phase)", ""},
    {"cab_bypass", "Cab Bypass", Kind::toggle, 0, 1, 1, 1, 0, "Off", ""},
    {"ir_blend", "IR Blend", Kind::floating, 0, 1, 0.001f, 1, 0, "0.000", ""},
    {"ir_phase_invert", "IR B Phase Invert", Kind::toggle, 0, 1, 1, 1, 0, "Off", ""},
    {"ir_a_stock", "IR A Stock Cab", Kind::choice, 0, 2, 1, 1, 2, "4x12 Closed Heavy", ""},
    {"ir_b_stock", "IR B Stock Cab", Kind::choice, 0, 2, 1, 1, 1, "1x12 Open Alnico", ""},
    {"post_hpf", "Post HPF", Kind::floating, 40, 200, 0.5f, hpfSkew, 80, "80.0", "Hz"},
    {"post_lpf", "Post LPF", Kind::floating, 3000, 18000, 10, lpfSkew, 12000, "12000", "Hz"},
    {"output_level", "Output", Kind::floating, -24, 24, 0.1f, 1, 0, "0.0", "dB"},
};

class ParameterLayoutTest : public ::testing::Test
{
protected:
    MonolithAmpProcessor processor;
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
    ASSERT_EQ(parameters.size(), (int)std::size(expectedLayout));

    for (int index = 0; index < parameters.size(); ++index)
    {
        const auto& expected = expectedLayout[index];
        SCOPED_TRACE(expected.id);
        auto& parameter = rangedAt(index);
        const auto& range = parameter.getNormalisableRange();

        EXPECT_EQ(parameter.getParameterIndex(), index);
        EXPECT_EQ(parameter.getParameterID(), expected.id);
        EXPECT_EQ(parameter.getName(100), expected.name);
        EXPECT_EQ(parameter.getLabel(), expected.label);
        EXPECT_FLOAT_EQ(range.start, expected.start);
        EXPECT_FLOAT_EQ(range.end, expected.end);
        EXPECT_FLOAT_EQ(range.interval, expected.interval);
        EXPECT_NEAR(range.skew, expected.skew, 1e-5f);
        EXPECT_FALSE(range.symmetricSkew);
        EXPECT_FLOAT_EQ(range.convertFrom0to1(parameter.getDefaultValue()), expected.defaultValue);
        EXPECT_EQ(parameter.getCurrentValueAsText(), expected.defaultText);
        EXPECT_TRUE(parameter.isAutomatable());
        EXPECT_FALSE(parameter.isMetaParameter());
        EXPECT_EQ(parameter.getVersionHint(), 1);

        const bool isChoice = dynamic_cast<juce::AudioParameterChoice*>(&parameter) != nullptr;
        const bool isToggle = dynamic_cast<juce::AudioParameterBool*>(&parameter) != nullptr;
        EXPECT_EQ(isChoice, expected.kind == Kind::choice);
        EXPECT_EQ(isToggle, expected.kind == Kind::toggle);
    }
}

TEST_F(ParameterLayoutTest, ChoiceParametersOfferTheirTextsInOrder)
{
    auto choicesOf = [this](const char* id)
    {
        auto* choice =
            dynamic_cast<juce::AudioParameterChoice*>(processor.getValueTreeState().getParameter(id));
        return choice != nullptr ? choice->choices : juce::StringArray{};
    };
    const juce::StringArray cabinets{"1x12 Open Ceramic", "1x12 Open Alnico", "4x12 Closed Heavy"};

    EXPECT_EQ(choicesOf("os_factor"), juce::StringArray({"2x", "4x", "8x"}));
    EXPECT_EQ(choicesOf("os_mode"), juce::StringArray({"IIR (Min-Phase)", "Linear Phase"}));
    EXPECT_EQ(choicesOf("ir_a_stock"), cabinets);
    EXPECT_EQ(choicesOf("ir_b_stock"), cabinets);
}

TEST_F(ParameterLayoutTest, PostFilterRangesCentreOnTheirMiddleFrequencies)
{
    auto middleOf = [this](const char* id)
    { return processor.getValueTreeState().getParameterRange(id).convertFrom0to1(0.5f); };
    EXPECT_NEAR(middleOf("post_hpf"), 90.0f, 0.5f);
    EXPECT_NEAR(middleOf("post_lpf"), 8000.0f, 10.0f);
}
