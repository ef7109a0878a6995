#pragma once

#include "dsp/wdf/ExpAccurate.h"
#include "wdflib/Double2.h"

#include <cmath>

namespace amp_dsp::wdf
{

/** The hyperbolic tangent, within 2 ulps of the C library's std::tanh, for double and for the two
    lanes of a wdflib::Double2; lane k of the two-lane form is bit for bit the double form of lane k.

    The C library forms tanh from expm1 at every magnitude. Once |x| >= 0.55, tanh(|x|) >= 0.5 and
    1 - 2 / (e^(2|x|) + 1) loses nothing to cancellation, so an exp serves instead: expAccurate, which
    runs on both lanes at once and gives the same bits in either form. Below that the expm1 form is
    kept, as -t / (t + 2) with t = expm1(-2|x|); beyond 22 the result rounds to 1, below 2^-55 to x. */
inline double tanhViaExp(double x) noexcept;
inline wdflib::Double2 tanhViaExp(wdflib::Double2 x) noexcept;

namespace tanhViaExpDetail
{
inline constexpr double expThreshold = 0.55;
inline constexpr double saturation = 22.0;
inline constexpr double tiny = 0x1p-55; // tanh(x) rounds to x

/** tanh(m) for tiny <= m < expThreshold, through the C library's expm1. */
inline double belowThreshold(double magnitude) noexcept
{
    const double t = std::expm1(-2.0 * magnitude);
    return -t / (t + 2.0);
}

/** tanh(m) for expThreshold <= m < saturation; above that it gives 1, for NaN NaN. */
template <typename T> inline T aboveThreshold(T magnitude) noexcept
{
    return T(1.0) - T(2.0) / (expAccurate(T(2.0) * magnitude) + T(1.0));
}

/** std::copysign per lane: the magnitude of the first, the sign bit of the second. */
inline wdflib::Double2 copySign(wdflib::Double2 magnitude, wdflib::Double2 sign) noexcept
{
#if WDFLIB_DOUBLE2_SSE2
    const __m128d signBit = _mm_set1_pd(-0.0);
    return wdflib::Double2(
        _mm_or_pd(_mm_andnot_pd(signBit, magnitude.lanes()), _mm_and_pd(signBit, sign.lanes())));
#else
    return {std::copysign(magnitude.lane0(), sign.lane0()), std::copysign(magnitude.lane1(), sign.lane1())};
#endif
}
} // namespace tanhViaExpDetail

inline double tanhViaExp(double x) noexcept
{
    namespace d = tanhViaExpDetail;

    const double magnitude = std::fabs(x);
    if (!(magnitude < d::saturation))
        return std::isnan(x) ? x : std::copysign(1.0, x);
    if (magnitude < d::tiny)
        return x;

    const double result =
        magnitude < d::expThreshold ? d::belowThreshold(magnitude) : d::aboveThreshold(magnitude);
    return std::copysign(result, x);
}

inline wdflib::Double2 tanhViaExp(wdflib::Double2 x) noexcept
{
    namespace d = tanhViaExpDetail;
    using wdflib::Double2;

    const Double2 magnitude = wdflib::abs(x);
    const Double2::Mask below = magnitude < Double2(d::expThreshold);
    Double2 result = wdflib::allLanes(below) ? Double2(0.0) : d::aboveThreshold(magnitude);

    // The expm1 form is a library call per lane, so it is only made for the lanes that need it.
    if (wdflib::anyLane(below))
    {
        auto lane = [](double m)
        { return m < d::expThreshold && !(m < d::tiny) ? d::belowThreshold(m) : 0.0; };
        result = wdflib::select(below, Double2(lane(magnitude.lane0()), lane(magnitude.lane1())), result);
    }

    // From 22 on the result is 1; a NaN keeps its magnitude, so that the sign restored below gives back
    // x itself, as the double form returns it.
    const Double2 limit = wdflib::select(magnitude >= Double2(d::saturation), Double2(1.0), magnitude);
    result = wdflib::select(magnitude < Double2(d::saturation), result, limit);
    result = wdflib::select(magnitude < Double2(d::tiny), magnitude, result);
    return d::copySign(result, x);
}

} // namespace amp_dsp::wdf
