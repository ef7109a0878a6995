#pragma once

#include <cmath>

namespace amp_dsp::wdf
{

/** The hyperbolic tangent, within 2 ulps of the C library's std::tanh, at about half its cost for
    arguments of magnitude 0.55 or more.

    The C library forms tanh from expm1 at every magnitude. Once |x| >= 0.55, tanh(|x|) >= 0.5 and
    1 - 2 / (e^(2|x|) + 1) loses nothing to cancellation, so the faster exp serves instead. Below that
    the expm1 form is kept, as -t / (t + 2) with t = expm1(-2|x|); beyond 22 the result rounds to 1. */
inline double tanhViaExp(double x) noexcept
{
    constexpr double expThreshold = 0.55;
    constexpr double saturation = 22.0;
    constexpr double tiny = 0x1p-55; // tanh(x) rounds to x

    const double magnitude = std::fabs(x);
    if (!(magnitude < saturation))
        return std::isnan(x) ? x : std::copysign(1.0, x);
    if (magnitude < tiny)
        return x;

    double result;
    if (magnitude < expThreshold)
    {
        const double t = std::expm1(-2.0 * magnitude);
        result = -t / (t + 2.0);
    }
    else
    {
        result = 1.0 - 2.0 / (std::exp(2.0 * magnitude) + 1.0);
    }
    return std::copysign(result, x);
}

} // namespace amp_dsp::wdf
