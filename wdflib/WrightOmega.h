#pragma once

#include "wdflib/Double2.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace wdflib::omega
{

// Fast approximations of the Wright omega function w(x), the solution of w + ln w = x (so that
// w = W0(e^x)), and of the logarithm and exponential it is built from.
//
// The diode roots call these once or twice per sample, so everything here is branch-light and
// inline. Each cubic is evaluated as (c0 + c1 x) + (c2 + c3 x) (x x); that grouping fixes the
// rounding of every result.

namespace detail
{
// Below this omega3 is 0.
template <typename T> inline constexpr T omega3LowerKnee = T(-3.341459552768620);

template <typename T> constexpr T cubic(T x, T c3, T c2, T c1, T c0) noexcept
{
    return (c0 + c1 * x) + (c2 + c3 * x) * (x * x);
}

// IEEE-754 layout of the sample type: where the exponent field sits, its bias, and the integer of the
// same width that carries the bits.
template <typename T> struct FloatBits;

template <> struct FloatBits<double>
{
    using Integer = std::int64_t;
    static constexpr int mantissaBits = 52;
    static constexpr Integer exponentMask = 0x7ff;
    static constexpr Integer bias = 1023;
};

template <> struct FloatBits<float>
{
    using Integer = std::int32_t;
    static constexpr int mantissaBits = 23;
    static constexpr Integer exponentMask = 0xff;
    static constexpr Integer bias = 127;
};

template <typename T> typename FloatBits<T>::Integer toBits(T x) noexcept
{
    typename FloatBits<T>::Integer bits;
    std::memcpy(&bits, &x, sizeof(x));
    return bits;
}

template <typename T> T fromBits(typename FloatBits<T>::Integer bits) noexcept
{
    T x;
    std::memcpy(&x, &bits, sizeof(x));
    return x;
}
} // namespace detail

// log2(m) for m in [1, 2], a cubic fit.
template <typename T> inline T log2_approx(T m) noexcept
{
    return detail::cubic(m, T(0.1640425613334452), T(-1.098865286222744), T(3.148297929334117),
                         T(-2.213475204444817));
}

// ln(x) for x > 0: the unbiased exponent of x plus the fitted log2 of its mantissa, times ln 2.
template <typename T> inline T log_approx(T x) noexcept
{
    static_assert(std::is_floating_point_v<T>, "log_approx needs an IEEE-754 sample type");
    using Bits = detail::FloatBits<T>;
    using Integer = typename Bits::Integer;

    const Integer bits = detail::toBits(x);
    const Integer exponentField = (bits >> Bits::mantissaBits) & Bits::exponentMask;
    const Integer mantissaMask = (Integer(1) << Bits::mantissaBits) - 1;
    const T mantissa = detail::fromBits<T>((bits & mantissaMask) | (Bits::bias << Bits::mantissaBits));

    return T(0.693147180559945) * (T(exponentField - Bits::bias) + log2_approx(mantissa));
}

// 2^f for f in [0, 1], a cubic fit.
template <typename T> inline T pow2_approx(T f) noexcept
{
    return detail::cubic(f, T(0.07944154167983575), T(0.2274112777602189), T(0.6931471805599453), T(1));
}

// e^x as 2^l * 2^f with l the integer part of x / ln 2 (built exactly from exponent bits) and f in
// (0, 1] the fitted fraction. Results below 2^-126 are not formed.
template <typename T> inline T exp_approx(T x) noexcept
{
    static_assert(std::is_floating_point_v<T>, "exp_approx needs an IEEE-754 sample type");
    using Bits = detail::FloatBits<T>;
    using Integer = typename Bits::Integer;

    // Written as comparisons so that a NaN lands on the lower limit rather than in an undefined
    // conversion; the upper limit only keeps the exponent bits from overflowing into the sign.
    constexpr T lowest = T(-126);
    constexpr T highest = T(Bits::bias);
    T t = T(1.442695040888963) * x;
    t = t > lowest ? t : lowest;
    t = t < highest ? t : highest;

    const Integer truncated = static_cast<Integer>(t);
    const Integer whole = t < T(0) ? truncated - 1 : truncated;
    const T fraction = t - T(whole);

    return detail::fromBits<T>((whole + Bits::bias) << Bits::mantissaBits) * pow2_approx(fraction);
}

// Zeroth order: max(x, 0).
template <typename T> inline T omega1(T x) noexcept
{
    return x > T(0) ? x : T(0);
}

// First order: zero far left, the identity far right, a cubic in between.
template <typename T> inline T omega2(T x) noexcept
{
    constexpr T lowerKnee = T(-3.684303659906469);
    constexpr T upperKnee = T(1.972967391708859);

    if (x < lowerKnee)
        return T(0);
    if (x > upperKnee)
        return x;
    return detail::cubic(x, T(9.451797158780131e-3), T(1.126446405111627e-1), T(4.451353886588814e-1),
                         T(5.836596684310648e-1));
}

// Second order: zero far left, a cubic up to 8, then the asymptote x - ln x.
template <typename T> inline T omega3(T x) noexcept
{
    constexpr T asymptoteStart = T(8);

    if (x < detail::omega3LowerKnee<T>)
        return T(0);
    if (x < asymptoteStart)
        return detail::cubic(x, T(-1.314293149877800e-3), T(4.775931364975583e-2), T(3.631952663804445e-1),
                             T(6.313183464296682e-1));
    return x - log_approx(x);
}

// Third order: omega3 refined by one Newton step on w - e^(x - w), with the derivative 1 + e^(x - w)
// replaced by 1 + w (equal at the root). Far left this is exp_approx(x).
template <typename T> inline T omega4(T x) noexcept
{
    // Where omega3 is 0 the step reduces exactly to exp_approx(x); taking that path directly keeps the
    // division off the diode's per-sample chain while the grid rests.
    if (x < detail::omega3LowerKnee<T>)
        return exp_approx(x);

    // The step's divisor depends on y alone, so its reciprocal is ready when the exponential is: a
    // diode's chain from one sample to the next waits on a multiplication here, not a division.
    const T y = omega3(x);
    const T inverseSlope = T(1) / (y + T(1));
    return y - (y - exp_approx(x - y)) * inverseSlope;
}

// Two-lane forms. Each computes, lane by lane, exactly the operations of the scalar form above; the
// branches become selections, and the bit manipulations work on both 64-bit lanes at once.

inline Double2 log2_approx(Double2 m) noexcept
{
    return detail::cubic(m, Double2(0.1640425613334452), Double2(-1.098865286222744),
                         Double2(3.148297929334117), Double2(-2.213475204444817));
}

inline Double2 pow2_approx(Double2 f) noexcept
{
    return detail::cubic(f, Double2(0.07944154167983575), Double2(0.2274112777602189),
                         Double2(0.6931471805599453), Double2(1.0));
}

#if WDFLIB_DOUBLE2_SSE2
inline Double2 log_approx(Double2 x) noexcept
{
    const __m128i bits = _mm_castpd_si128(x.lanes());
    // The exponent field (at most 0x7ff) becomes a double exactly through the low bits of 2^52.
    const __m128i exponentField = _mm_and_si128(_mm_srli_epi64(bits, 52), _mm_set1_epi64x(0x7ff));
    const __m128i twoTo52 = _mm_set1_epi64x(0x4330000000000000LL);
    const Double2 exponent(
        _mm_sub_pd(_mm_castsi128_pd(_mm_or_si128(exponentField, twoTo52)), _mm_castsi128_pd(twoTo52)));
    const __m128i mantissaBits = _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi64x(0x000fffffffffffffLL)),
                                              _mm_set1_epi64x(0x3ff0000000000000LL));
    const Double2 mantissa(_mm_castsi128_pd(mantissaBits));

    return Double2(0.693147180559945) * ((exponent - Double2(1023.0)) + log2_approx(mantissa));
}

inline Double2 exp_approx(Double2 x) noexcept
{
    // maxpd (t, lowest) is t > lowest ? t : lowest and minpd (t, highest) is t < highest ? t : highest,
    // the scalar form's two limits, a NaN landing on the lower one.
    const Double2 scaled = Double2(1.442695040888963) * x;
    const Double2 t(_mm_min_pd(_mm_max_pd(scaled.lanes(), _mm_set1_pd(-126.0)), _mm_set1_pd(1023.0)));

    // t lies in [-126, 1023], so the truncation fits 32 bits and converts back exactly; a negative t
    // steps one further down.
    const Double2 truncated(_mm_cvtepi32_pd(_mm_cvttpd_epi32(t.lanes())));
    const Double2 whole = truncated - zeroUnless(t < Double2(0.0), Double2(1.0));
    const Double2 fraction = t - whole;

    // whole + 1023 is an integer in [896, 2046]: add 2^52 to get it into the low bits, then shift it
    // into the exponent field.
    const __m128d biased = _mm_add_pd((whole + Double2(1023.0)).lanes(), _mm_set1_pd(4503599627370496.0));
    const Double2 scale(_mm_castsi128_pd(_mm_slli_epi64(_mm_castpd_si128(biased), 52)));
    return scale * pow2_approx(fraction);
}
#else
inline Double2 log_approx(Double2 x) noexcept
{
    return Double2(log_approx(x.lane0()), log_approx(x.lane1()));
}

inline Double2 exp_approx(Double2 x) noexcept
{
    return Double2(exp_approx(x.lane0()), exp_approx(x.lane1()));
}
#endif

inline Double2 omega3(Double2 x) noexcept
{
    const Double2 inner = detail::cubic(x, Double2(-1.314293149877800e-3), Double2(4.775931364975583e-2),
                                        Double2(3.631952663804445e-1), Double2(6.313183464296682e-1));
    const Double2::Mask belowKnee = x < Double2(detail::omega3LowerKnee<double>);
    const Double2::Mask onCubic = x < Double2(8.0);
    // The diodes rarely see arguments of 8 or more, so the asymptote's logarithm is only formed when
    // a lane needs it.
    const Double2 upper = allLanes(onCubic) ? inner : select(onCubic, inner, x - log_approx(x));
    return select(belowKnee, Double2(0.0), upper);
}

inline Double2 omega4(Double2 x) noexcept
{
    // Below the knee omega3 is 0 and the step reduces exactly to exp_approx(x): 0 - (0 - e) 1 = e
    // bit for bit, so one path serves both lanes whichever side of the knee each is on. A resting grid
    // and the reverse-biased string of a diode pair keep both lanes below the knee, where the step is
    // left out as in the scalar form.
    if (allLanes(x < Double2(detail::omega3LowerKnee<double>)))
        return exp_approx(x);

    const Double2 y = omega3(x);
    const Double2 inverseSlope = Double2(1.0) / (y + Double2(1.0));
    return y - (y - exp_approx(x - y)) * inverseSlope;
}

// The omega a diode root uses unless it is given another provider.
struct DefaultOmegaProvider
{
    template <typename T> static T omega(T x) noexcept { return omega4(x); }
};

} // namespace wdflib::omega

namespace wdflib
{
using DefaultOmegaProvider = omega::DefaultOmegaProvider;
} // namespace wdflib
