#pragma once

#include <array>

namespace amp_dsp
{
// Names of the three built-in cabinets, by stock index. They are also the choice texts of the two
// stock-cabinet parameters, so their order is part of every saved project.
inline constexpr std::array<const char*, 3> stockCabinetNames = {
    "1x12 Open Ceramic",
    "1x12 Open Alnico",
    "4x12 Closed Heavy",
};
} // namespace amp_dsp
