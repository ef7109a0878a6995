#pragma once

#include <cmath>

namespace amp_dsp::monolith
{
// The master volume's factor on the tone stack's output: an audio taper over 1.5 decades, scaled
// into [0.06, 1.91]. Bypassed, the signal passes with a fixed gain above the master's maximum.
struct MasterLaw
{
    static constexpr double decades = 1.5;
    static constexpr double range = 1.85;
    static constexpr double floor = 0.06;
    static constexpr double bypassGain = 2.05;

    // 10^1.5 - 1, the span of the law; constant, so callers compute it once per block.
    static double span() noexcept { return std::pow(10.0, decades) - 1.0; }

    // Master volume gain for a knob position in [0, 1]: 0.06 at 0, 1.91 at 1, audio taper.
    static double gain(double master, double lawSpan) noexcept
    {
        return (std::pow(10.0, decades * master) - 1.0) / lawSpan * range + floor;
    }

    // The gain crossfaded by bypass (0 = master in use, 1 = bypassed) towards the bypass gain.
    static double factor(double master, double bypass, double lawSpan) noexcept
    {
        return factorForGain(gain(master, lawSpan), bypass);
    }

    // The same factor from a gain computed before.
    static double factorForGain(double masterGain, double bypass) noexcept
    {
        return masterGain * (1.0 - bypass) + bypassGain * bypass;
    }
};
} // namespace amp_dsp::monolith
