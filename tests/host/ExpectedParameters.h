#pragma once

namespace host_checks
{
// One of the plug-in's parameters as a host should see it. Hosts save automation and sessions by
// these identities, so every field here is a promise to existing projects.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* label;
    // Positions of a switch or a choice; 0 for a continuous control.
    int numSteps;
    // Continuous controls: the value that the default's text must read back as.
    double defaultValue;
    // Switches and choices: the exact text of the default.
    const char* defaultText;
    // A choice among named items (a switch is not one).
    bool isChoice = false;
};

constexpr ExpectedParameter knob(const char* id, const char* name, double defaultValue,
                                 const char* label = "")
{
    return {id, name, label, 0, defaultValue, nullptr};
}

constexpr ExpectedParameter toggle(const char* id, const char* name)
{
    return {id, name, "", 2, 0.0, "Off"};
}

constexpr ExpectedParameter choice(const char* id, const char* name, int numChoices, const char* defaultText)
{
    return {id, name, "", numChoices, 0.0, defaultText, true};
}

// In host order.
inline constexpr ExpectedParameter expectedParameters[] = {
    knob("mn_gain", "Gain", 6.5),
    knob("mn_bass", "Bass", 5.5),
    knob("mn_middle", "Middle", 6.0),
    knob("mn_treble", "Treble", 5.8),
    knob("mn_hf_drive", "HF Drive", 5.0),
    knob("mn_master", "Master Volume", 6.0),
    toggle("mn_master_bypass", "Master Bypass"),
    knob("input_gain", "Input Gain", 0.0, "dB"),
    knob("gate_threshold", "Noise Gate", -80.0, "dB"),
    choice("os_factor", "Oversampling", 3, "4x"),
    choice("os_mode", "AA Filter", 2, "IIR (Min-Phase)"),
    toggle("cab_bypass", "Cab Bypass"),
    knob("ir_blend", "IR Blend", 0.0),
    toggle("ir_phase_invert", "IR B Phase Invert"),
    choice("ir_a_stock", "IR A Stock Cab", 3, "4x12 Closed Heavy"),
    choice("ir_b_stock", "IR B Stock Cab", 3, "1x12 Open Alnico"),
    knob("post_hpf", "Post HPF", 80.0, "Hz"),
    knob("post_lpf", "Post LPF", 12000.0, "Hz"),
    knob("output_level", "Output", 0.0, "dB"),
};

inline constexpr int numExpectedParameters = int(sizeof(expectedParameters) / sizeof(expectedParameters[0]));
} // namespace host_checks
