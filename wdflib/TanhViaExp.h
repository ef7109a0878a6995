#pragma once

#include "wdflib/Double2.h"
#include "wdflib/ExpAccurate.h"

#include <cmath>

namespace wdflib
{

// The hyperbolic tangent, within 2 ulps of the C library's std::tanh, for double and for the two
// lanes of a Double2; lane k of the two-lane form is bit for bit the double form of lane k.
//
// The C library forms tanh from expm1 at every magnitude. Once |x| >= 0.55, tanh(|x|) >= 0.5 and
// 1 - 2 / (e^(2|x|) + 1) loses nothing to cancellation, so an exp serves instead: expAccurate, which
// runs on both lanes at once and gives the same bits in either form. Below that a rational form in
// x^2 serves (Moshier's, from the Cephes library: x + x^3 P(x^2) / Q(x^2)), with no library call and
// within 2 ulps of the C library's there; beyond 22 the result rounds to 1, below 2^-55 to x.
inline double tanhViaExp(double x) noexcept;
inline Double2 tanhViaExp(Double2 x) noexcept;

namespace tanhViaExpDetail
{
inline constexpr double expThreshold = 0.55;
inline constexpr double saturation = 22.0;
inline constexpr double tiny = 0x1p-55; // tanh(x) rounds to x

// The rational form's coefficients: P(z) = p0 z^2 + p1 z + p2, Q(z) = z^3 + q0 z^2 + q1 z + q2.
inline constexpr double p0 = -9.64399179425052238628e-1;
inline constexpr double p1 = -9.92877231001918586564e1;
inline constexpr double p2 = -1.61468768441708447952e3;
inline constexpr double q0 = 1.12811678491632931402e2;
inline constexpr double q1 = 2.23548839060100448583e3;
inline constexpr double q2 = 4.84406305325125486048e3;

// tanh(m) for tiny <= m < expThreshold; beyond it (and for NaN) the value is unused.
template <typename T> inline T belowThreshold(T magnitude) noexcept
{
    const T z = magnitude * magnitude;
    const T p = (T(p0) * z + T(p1)) * z + T(p2);
    const T q = ((z + T(q0)) * z + T(q1)) * z + T(q2);
    return magnitude + magnitude * z * (p / q);
}

// tanh(m) for expThreshold <= m < saturation; above that it gives 1, for NaN NaN.
template <typename T> inline T aboveThreshold(T magnitude) noexcept
{
    return T(1.0) - T(2.0) / (expAccurate(T(2.0) * magnitude) + T(1.0));
}

// std::copysign per lane: the magnitude of the first, the sign bit of the second.
inline Double2 copySign(Double2 magnitude, Double2 sign) noexcept
{
#if WDFLIB_DOUBLE2_SSE2
    const __m128d signBit = _mm_set1_pd(-0.0);
    return Double2(_mm_or_pd(_mm_andnot_pd(signBit, magnitude.lanes()), _mm_and_pd(signBit, sign.lanes())));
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

inline Double2 tanhViaExp(Double2 x) noexcept
{
    namespace d = tanhViaExpDetail;

    const Double2 magnitude = abs(x);
    const Double2::Mask below = magnitude < Double2(d::expThreshold);
    Double2 result;
    if (allLanes(below))
        result = d::belowThreshold(magnitude);
    else if (!anyLane(below))
        result = d::aboveThreshold(magnitude);
    else
        result = select(below, d::belowThreshold(magnitude), d::aboveThreshold(magnitude));

    // From 22 on the result is 1; a NaN keeps its magnitude, so that the sign restored below gives back
    // x itself, as the double form returns it.
    const Double2 limit = select(magnitude >= Double2(d::saturation), Double2(1.0), magnitude);
    result = select(magnitude < Double2(d::saturation), result, limit);
    result = select(magnitude < Double2(d::tiny), magnitude, result);
    return d::copySign(result, x);
}

} // namespace wdflib
