/*
 * Defines the shared parameters as compile-time ParameterSpec values and gathers copies of them
 * into one array in host order. InputStage reads the start and end of the input gain and gate
 * threshold specs as its clamp limits, so changing either range here also changes what that stage
 * accepts. The choice specs take their upper bound from the length of the text array they point
 * to.
 */
#pragma once

#include "processor/ParameterChoices.h"
#include "processor/ParameterIDs.h"
#include "processor/ParameterSpec.h"

#include <array>

// The twelve parameters every amplifier model shares, as the host sees them after the model's own.
// The stages that play them take their limits from here, and the chain its starting cabinets.
namespace amp_ui::CommonParameters
{
inline constexpr auto inputGain =
    ParameterSpec::continuous(ParameterIDs::inputGain, "Input Gain", -24.0f, 24.0f, 0.1f, 0.0f, "dB");
// The default leaves the gate off: -79 dB is the first step above InputStage's gateOffAtOrBelowDb.
inline constexpr auto gateThreshold =
    ParameterSpec::continuous(ParameterIDs::gateThreshold, "Noise Gate", -80.0f, -20.0f, 0.5f, -80.0f, "dB");
// Index 1 is 4x, the factor OversampledEngine also starts with before anything is requested.
inline constexpr auto osFactor =
    ParameterSpec::choice(ParameterIDs::osFactor, "Oversampling", ParameterChoices::osFactor, 1);
inline constexpr auto osMode =
    ParameterSpec::choice(ParameterIDs::osMode, "AA Filter", ParameterChoices::osMode, 0);
inline constexpr auto cabBypass = ParameterSpec::toggle(ParameterIDs::cabBypass, "Cab Bypass");
inline constexpr auto irBlend =
    ParameterSpec::continuous(ParameterIDs::irBlend, "IR Blend", 0.0f, 1.0f, 0.001f, 0.0f);
inline constexpr auto irPhaseInvert = ParameterSpec::toggle(ParameterIDs::irPhaseInvert, "IR B Phase Invert");
inline constexpr auto irAStock =
    ParameterSpec::choice(ParameterIDs::irAStock, "IR A Stock Cab", ParameterChoices::stockCabinet, 2);
inline constexpr auto irBStock =
    ParameterSpec::choice(ParameterIDs::irBStock, "IR B Stock Cab", ParameterChoices::stockCabinet, 1);
// 90 Hz sits at mid-travel, where a linear range would put 120 Hz.
inline constexpr auto postHpf =
    ParameterSpec::skewed(ParameterIDs::postHpf, "Post HPF", 40.0f, 200.0f, 0.5f, 90.0f, 80.0f, "Hz");
inline constexpr auto postLpf = ParameterSpec::skewed(ParameterIDs::postLpf, "Post LPF", 3000.0f, 18000.0f,
                                                      10.0f, 8000.0f, 12000.0f, "Hz");
inline constexpr auto outputLevel =
    ParameterSpec::continuous(ParameterIDs::outputLevel, "Output", -24.0f, 24.0f, 0.1f, 0.0f, "dB");

// Host order.
inline constexpr std::array<ParameterSpec, 12> all = {inputGain, gateThreshold, osFactor,      osMode,
                                                      cabBypass, irBlend,       irPhaseInvert, irAStock,
                                                      irBStock,  postHpf,       postLpf,       outputLevel};
} // namespace amp_ui::CommonParameters
