#pragma once

#include "dsp/cabinet/StockCabinet.h"
#include "processor/OversampledEngine.h"

#include <array>

// The choice texts of the common choice parameters, in choice order. The editor's boxes list the same
// texts, and a saved project stores the index, so the order never changes.
namespace amp_ui::ParameterChoices
{
inline constexpr std::array<const char*, OversampledEngine::numFactors> osFactor = {"2x", "4x", "8x"};
inline constexpr std::array<const char*, OversampledEngine::numModes> osMode = {"IIR (Min-Phase)",
                                                                                "Linear Phase"};
// The stock-cabinet choices are the built-in cabinets' names.
inline constexpr const auto& stockCabinet = amp_dsp::stockCabinetNames;
} // namespace amp_ui::ParameterChoices
