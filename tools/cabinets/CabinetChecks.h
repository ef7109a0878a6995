#pragma once

#include "CabinetVoicing.h"

#include <array>
#include <string>
#include <vector>

namespace cabinets
{
// Checks the finished cabinets against their voicings and against the broad shape every guitar
// cabinet here must have. Returns one line per failed check; empty when all pass.
std::vector<std::string> checkCabinets(const std::array<CabinetVoicing, 3>& voicings,
                                       const std::array<std::vector<double>, 3>& responses);
} // namespace cabinets
