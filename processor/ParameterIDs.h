#pragma once

// Identifiers of the parameters every amplifier model shares. The processor, the editor's attachments
// and the saved state all refer to parameters by these strings, so they never change.
namespace amp_ui::ParameterIDs
{
inline constexpr const char* inputGain = "input_gain";
inline constexpr const char* gateThreshold = "gate_threshold";
inline constexpr const char* osFactor = "os_factor";
inline constexpr const char* osMode = "os_mode";
inline constexpr const char* cabBypass = "cab_bypass";
inline constexpr const char* irBlend = "ir_blend";
inline constexpr const char* irPhaseInvert = "ir_phase_invert";
inline constexpr const char* irAStock = "ir_a_stock";
inline constexpr const char* irBStock = "ir_b_stock";
inline constexpr const char* postHpf = "post_hpf";
inline constexpr const char* postLpf = "post_lpf";
inline constexpr const char* outputLevel = "output_level";

// Version hint of every parameter ID; hosts use it to tell layouts apart.
inline constexpr int versionHint = 1;
} // namespace amp_ui::ParameterIDs
