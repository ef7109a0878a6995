#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lv2_host
{
// One of the plug-in's parameters as an LV2 host should see it: an input control port whose symbol is
// the parameter's ID and whose values are the parameter's plain values; the patch messages of the atom
// ports know it as the property <plugin URI>:<id>. Written from the project's parameter table, not from
// the plug-in's code.
struct ExpectedParameter
{
    std::string id;
    std::string name;
    float minimum;
    float maximum;
    float defaultValue;
    // Switches and choices: the text of each value 0, 1, 2, ... in order; empty for a continuous
    // control.
    std::vector<std::string> choices;
    // The LV2 unit's URI, where the parameter has one a host shows.
    std::string unit = {};
};

inline const std::string decibels = "http://lv2plug.in/ns/extensions/units#db";
inline const std::string hertz = "http://lv2plug.in/ns/extensions/units#hz";

inline const std::vector<std::string> switchTexts{"Off", "On"};
inline const std::vector<std::string> cabinetTexts{"1x12 Open Ceramic", "1x12 Open Alnico",
                                                   "4x12 Closed Heavy"};

// Test names and messages show a parameter by its ID.
inline void PrintTo(const ExpectedParameter& parameter, std::ostream* os)
{
    *os << parameter.id;
}

// In host order.
inline const std::vector<ExpectedParameter> expectedParameters{
    {"mn_gain", "Gain", 0.0f, 10.0f, 6.5f, {}},
    {"mn_bass", "Bass", 0.0f, 10.0f, 5.5f, {}},
    {"mn_middle", "Middle", 0.0f, 10.0f, 6.0f, {}},
    {"mn_treble", "Treble", 0.0f, 10.0f, 5.8f, {}},
    {"mn_hf_drive", "HF Drive", 0.0f, 10.0f, 5.0f, {}},
    {"mn_master", "Master Volume", 0.0f, 10.0f, 6.0f, {}},
    {"mn_master_bypass", "Master Bypass", 0.0f, 1.0f, 0.0f, switchTexts},
    {"input_gain", "Input Gain", -24.0f, 24.0f, 0.0f, {}, decibels},
    {"gate_threshold", "Noise Gate", -80.0f, -20.0f, -80.0f, {}, decibels},
    {"os_factor", "Oversampling", 0.0f, 2.0f, 1.0f, {"2x", "4x", "8x"}},
    {"os_mode", "AA Filter", 0.0f, 1.0f, 0.0f, {"IIR (Min-Phase)", "Linear Phase"}},
    {"cab_bypass", "Cab Bypass", 0.0f, 1.0f, 0.0f, switchTexts},
    {"ir_blend", "IR Blend", 0.0f, 1.0f, 0.0f, {}},
    {"ir_phase_invert", "IR B Phase Invert", 0.0f, 1.0f, 0.0f, switchTexts},
    {"ir_a_stock", "IR A Stock Cab", 0.0f, 2.0f, 2.0f, cabinetTexts},
    {"ir_b_stock", "IR B Stock Cab", 0.0f, 2.0f, 1.0f, cabinetTexts},
    {"post_hpf", "Post HPF", 40.0f, 200.0f, 80.0f, {}, hertz},
    {"post_lpf", "Post LPF", 3000.0f, 18000.0f, 12000.0f, {}, hertz},
    {"output_level", "Output", -24.0f, 24.0f, 0.0f, {}, decibels},
};
} // namespace lv2_host
