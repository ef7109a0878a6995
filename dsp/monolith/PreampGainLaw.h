#pragma once

#include <cmath>

namespace amp_dsp::monolith
{
// How the gain control sets the gains between the preamp's triode stages: the control position g
// goes through the audio taper (10^(1.65 g) - 1) / (10^1.65 - 1), which runs from 0 to 1, and each
// gain rises linearly with the taper.
struct PreampGainLaw
{
    static constexpr double taperDecades = 1.65;
    static constexpr double firstAtMinimum = 0.28; // between stage 1 and stage 2
    static constexpr double firstRise = 5.8;
    static constexpr double secondAtMinimum = 1.1; // between stage 2 and stage 3
    static constexpr double secondRise = 1.35;

    struct InterstageGains
    {
        double first = firstAtMinimum;   // between stage 1 and stage 2
        double second = secondAtMinimum; // between stage 2 and stage 3
    };

    // 10^1.65 - 1, the span of the taper; constant, so callers compute it once per block.
    static double taperSpan() noexcept { return std::pow(10.0, taperDecades) - 1.0; }

    // Interstage gains for a gain control position in [0, 1], given the taper span above.
    static InterstageGains interstageGains(double gain, double taperSpan) noexcept
    {
        const double taper = (std::pow(10.0, taperDecades * gain) - 1.0) / taperSpan;
        return {firstAtMinimum + firstRise * taper, secondAtMinimum + secondRise * taper};
    }
};
} // namespace amp_dsp::monolith
