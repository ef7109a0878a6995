#pragma once

#include <array>
#include <cstddef>

// The nineteen parameters as every host must see them, in host order: the tests' own statement of
// the plug-in's parameter layout, written out by hand and independent of the product's
// parameter table. Hosts save sessions and automation by these identities, so every field is a
// promise to existing projects. The layout test, the VST3 host test and the LV2 host test read it.
namespace test_support
{
enum class ParameterKind
{
    knob,   // a continuous control
    toggle, // a switch: Off, On
    choice  // named items, value i the i-th
};

struct ExpectedParameter
{
    const char* id;
    const char* name;
    ParameterKind kind;
    // Plain range and step; for switches and choices 0 .. items - 1 in steps of 1.
    float minimum, maximum, interval;
    // The value at the middle of the normalised range, for a skewed knob; 0 for an unskewed one.
    float skewCentre;
    float defaultValue;
    // The default as the parameter's text (JUCE's, with the step's decimals).
    const char* defaultText;
    const char* label; // the unit hosts show: "dB", "Hz" or nothing
    std::array<const char*, 3> choices;
    int numChoices; // items of a choice, 2 for a switch, 0 for a knob

    bool isSwitch() const { return kind == ParameterKind::toggle; }
    bool isChoice() const { return kind == ParameterKind::choice; }
};

constexpr ExpectedParameter knob(const char* id, const char* name, float minimum, float maximum,
                                 float interval, float defaultValue, const char* defaultText,
                                 const char* label = "", float skewCentre = 0.0f)
{
    return {id,         name,         ParameterKind::knob, minimum, maximum, interval,
            skewCentre, defaultValue, defaultText,         label,   {},      0};
}

constexpr ExpectedParameter toggle(const char* id, const char* name)
{
    return {id, name, ParameterKind::toggle, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, "Off", "", {"Off", "On"}, 2};
}

constexpr ExpectedParameter choice(const char* id, const char* name, std::array<const char*, 3> items,
                                   int numItems, int defaultIndex)
{
    return {id,
            name,
            ParameterKind::choice,
            0.0f,
            float(numItems - 1),
            1.0f,
            0.0f,
            float(defaultIndex),
            items[std::size_t(defaultIndex)],
            "",
            items,
            numItems};
}

inline constexpr std::array<const char*, 3> cabinetChoices{"1x12 Open Ceramic", "1x12 Open Alnico",
                                                           "4x12 Closed Heavy"};

inline constexpr std::array<ExpectedParameter, 19> expectedParameterTable{
    knob("mn_gain", "Gain", 0.0f, 10.0f, 0.05f, 6.5f, "6.50"),
    knob("mn_bass", "Bass", 0.0f, 10.0f, 0.05f, 5.5f, "5.50"),
    knob("mn_middle", "Middle", 0.0f, 10.0f, 0.05f, 6.0f, "6.00"),
    knob("mn_treble", "Treble", 0.0f, 10.0f, 0.05f, 5.8f, "5.80"),
    knob("mn_hf_drive", "HF Drive", 0.0f, 10.0f, 0.05f, 5.0f, "5.00"),
    knob("mn_master", "Master Volume", 0.0f, 10.0f, 0.05f, 6.0f, "6.00"),
    toggle("mn_master_bypass", "Master Bypass"),
    knob("input_gain", "Input Gain", -24.0f, 24.0f, 0.1f, 0.0f, "0.0", "dB"),
    knob("gate_threshold", "Noise Gate", -80.0f, -20.0f, 0.5f, -80.0f, "-80.0", "dB"),
    choice("os_factor", "Oversampling", {"2x", "4x", "8x"}, 3, 1),
    choice("os_mode", "AA Filter", {"IIR (Min-Phase)", "Linear Phase"}, 2, 0),
    toggle("cab_bypass", "Cab Bypass"),
    knob("ir_blend", "IR Blend", 0.0f, 1.0f, 0.001f, 0.0f, "0.000"),
    toggle("ir_phase_invert", "IR B Phase Invert"),
    choice("ir_a_stock", "IR A Stock Cab", cabinetChoices, 3, 2),
    choice("ir_b_stock", "IR B Stock Cab", cabinetChoices, 3, 1),
    knob("post_hpf", "Post HPF", 40.0f, 200.0f, 0.5f, 80.0f, "80.0", "Hz", 90.0f),
    knob("post_lpf", "Post LPF", 3000.0f, 18000.0f, 10.0f, 12000.0f, "12000", "Hz", 8000.0f),
    knob("output_level", "Output", -24.0f, 24.0f, 0.1f, 0.0f, "0.0", "dB"),
};
} // namespace test_support
