#pragma once

#include "dsp/CornerLimit.h"
#include "dsp/SampleRateRule.h"
#include <algorithm>

namespace amp_dsp::wdf
{

// How both first-order RC sections take a sample rate and a corner: rates of 1000 Hz or less are
// not believed, the corner is limited to [1 Hz, 0.45 fs], the capacitance comes from the unclamped
// resistance and is at least 1 pF, and the resistor is at least 10 ohms.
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
