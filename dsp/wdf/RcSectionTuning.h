#pragma once

#include "dsp/CornerLimit.h"
#include "dsp/SampleRateRule.h"
#include <algorithm>

namespace amp_dsp::wdf
{

// How both first-order RC sections take a sample rate and a corner: the rate as
// amp_dsp::usableSampleRate takes it, the corner limited to [lowestCorner, amp_dsp::highestCorner],
// the capacitance from the unclamped resistance and at least smallestCapacitance, and the resistor at
// least smallestResistance.
struct RcSectionTuning
{
    static constexpr double lowestCorner = 1.0;
    static constexpr double smallestCapacitance = 1.0e-12;
    static constexpr double smallestResistance = 10.0;

    static double usableRate(double sampleRate) noexcept { return amp_dsp::usableSampleRate(sampleRate); }

    static double capacitanceFor(double hz, double resistance, double sampleRate) noexcept
    {
        constexpr double pi = 3.14159265358979323846;
        const double cornerLimit = highestCorner(sampleRate);
        const double corner = hz > cornerLimit ? cornerLimit : std::max(hz, lowestCorner);
        return std::max(1.0 / (2.0 * pi * corner * resistance), smallestCapacitance);
    }

    static double resistorFor(double resistance) noexcept { return std::max(resistance, smallestResistance); }
};

} // namespace amp_dsp::wdf
