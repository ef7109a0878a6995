#pragma once

#include "CabinetVoicing.h"

#include <cstdint>
#include <vector>

namespace cabinets
{
// Makes one cabinet's 2048 samples, as 24-bit integers, from its voicing: renders the response,
// tunes the click and tail levels to the voicing's peak height and energy spread, normalises and
// quantises it and makes the samples sum to exactly zero.
class CabinetDesigner
{
public:
    explicit CabinetDesigner(const CabinetVoicing& voicingToUse);

    std::vector<std::int32_t> design() const;

    static std::vector<double> toUnitScale(const std::vector<std::int32_t>& samples);

private:
    // The response for the given click and tail levels, at the final energy, as doubles.
    std::vector<double> render(double breakupGain, double tailGain) const;

    double tuneBreakupGain(double tailGain) const;
    double tuneTailGain(double breakupGain) const;

    const CabinetVoicing& voicing;
};
} // namespace cabinets
