#pragma once

#include "wdflib/Double2.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wdflib
{

// e^x within about half an ulp, for double and for the two lanes of a Double2, with lane k of the
// two-lane form giving bit for bit what the double form gives for lane k's value.
//
// It calls no library function: its additions and multiplications give the same result wherever
// doubles are IEEE binary64 and the compiler neither contracts nor reassociates, and the rest is
// integer work on the bits. Its one branch leaves the common path only for |x| > 700 or NaN. Like
// std::exp it gives +inf above about 709.78, 0 below about -745.13, gradual underflow in between, +inf
// and 0 for the infinities and NaN for NaN. The method is at the end of this file.
template <typename T> inline T expAccurate(T x) noexcept;

namespace expAccurateDetail
{
inline constexpr int tableBits = 7;
inline constexpr int tableSize = 1 << tableBits; // nodes 2^(j / 128), j = 0..127

// Up to this |x| the result and its scaled node are normal numbers.
inline constexpr double moderateLimit = 700.0;
// Beyond this range e^x is +inf or 0 in doubles; inside it |k| < 2^18 and both halves of the
// scale are normal. A NaN passes the clamp to it.
inline constexpr double lowestArgument = -746.0;
inline constexpr double highestArgument = 710.0;

inline constexpr double inverseStep = 0x1.71547652b82fep+7; // 128 / ln 2
inline constexpr double stepHigh = 0x1.62e42fefc0000p-8;    // ln 2 / 128, 35 significant bits
inline constexpr double stepLow = -0x1.c610ca86c3899p-44;   // ln 2 / 128 - stepHigh
inline constexpr double roundingShift = 0x1.8p+52;          // adding it rounds to an integer

// Taylor coefficients of e^r - 1 from r^2 on.
inline constexpr double c2 = 0.5;
inline constexpr double c3 = 0x1.5555555555555p-3; // 1 / 6
inline constexpr double c4 = 0x1.5555555555555p-5; // 1 / 24
inline constexpr double c5 = 0x1.1111111111111p-7; // 1 / 120

// The nodes 2^(j / 128) as pairs: the nearest double h, then 2^(j / 128) / h - 1 rounded.
// clang-format off
alignas(16) inline constexpr std::array<double, 2 * tableSize> nodePowers = {
    0x1.0000000000000p+0, 0.0, 0x1.0163da9fb3335p+0, 0x1.b3b4f1a88bf6ep-54,
    0x1.02c9a3e778061p+0, -0x1.160139cd8dc5dp-56, 0x1.04315e86e7f85p+0, -0x1.05e7a108766d1p-54,
    0x1.059b0d3158574p+0, 0x1.cd2523567f613p-55, 0x1.0706b29ddf6dep+0, -0x1.bce8023f98efap-55,
    0x1.0874518759bc8p+0, 0x1.0f74e61e6c861p-57, 0x1.09e3ecac6f383p+0, 0x1.0a3e45b33d399p-54,
    0x1.0b5586cf9890fp+0, 0x1.79aa65d837b6dp-54, 0x1.0cc922b7247f7p+0, 0x1.eb51a92fdeffcp-55,
    0x1.0e3ec32d3d1a2p+0, 0x1.ebe3d702f9cd1p-60, 0x1.0fb66affed31bp+0, -0x1.a033489906e0bp-57,
    0x1.11301d0125b51p+0, -0x1.556522a2fbd0ep-54, 0x1.12abdc06c31ccp+0, -0x1.080ef8c4eea55p-58,
    0x1.1429aaea92de0p+0, -0x1.1c923b9d5f416p-54, 0x1.15a98c8a58e51p+0, 0x1.0d3e3e95c55afp-55,
    0x1.172b83c7d517bp+0, -0x1.01b15eaa59348p-55, 0x1.18af9388c8deap+0, -0x1.f1ff055de323dp-55,
    0x1.1a35beb6fcb75p+0, 0x1.b898c3f1353bfp-55, 0x1.1bbe084045cd4p+0, -0x1.6d99c7611eb26p-54,
    0x1.1d4873168b9aap+0, 0x1.aecf73e3a2f60p-54, 0x1.1ed5022fcd91dp+0, -0x1.fe782cb86389dp-55,
    0x1.2063b88628cd6p+0, 0x1.a6f4144a6c38dp-55, 0x1.21f49917ddc96p+0, 0x1.07a05b0e4047dp-55,
    0x1.2387a6e756238p+0, 0x1.68efde3a8a894p-54, 0x1.251ce4fb2a63fp+0, 0x1.75e18f274487dp-55,
    0x1.26b4565e27cddp+0, 0x1.0472b981fe7f2p-55, 0x1.284dfe1f56381p+0, -0x1.6b87b3f71085ep-54,
    0x1.29e9df51fdee1p+0, 0x1.2f7e16d09ab31p-55, 0x1.2b87fd0dad990p+0, -0x1.d219b1a6fbffap-60,
    0x1.2d285a6e4030bp+0, 0x1.b3782720c0ab4p-55, 0x1.2ecafa93e2f56p+0, 0x1.e149289cecb8fp-57,
    0x1.306fe0a31b715p+0, 0x1.34d754db0abb6p-55, 0x1.32170fc4cd831p+0, 0x1.64201e2ac744cp-55,
    0x1.33c08b26416ffp+0, 0x1.fdd395dd3f84ap-55, 0x1.356c55f929ff1p+0, -0x1.6a3803b8e5b04p-55,
    0x1.371a7373aa9cbp+0, -0x1.24aedcc4b5068p-54, 0x1.38cae6d05d866p+0, -0x1.907f81b512d8ep-54,
    0x1.3a7db34e59ff7p+0, -0x1.1d1e83e9436d2p-56, 0x1.3c32dc313a8e5p+0, -0x1.91919b3ce1b15p-54,
    0x1.3dea64c123422p+0, 0x1.59f48a72a4c6dp-55, 0x1.3fa4504ac801cp+0, -0x1.312607a28698ap-54,
    0x1.4160a21f72e2ap+0, -0x1.8a78f4817895bp-58, 0x1.431f5d950a897p+0, -0x1.c2c9b67499a1bp-56,
    0x1.44e086061892dp+0, 0x1.363ed60c2ac11p-59, 0x1.46a41ed1d0057p+0, 0x1.666093b0664efp-54,
    0x1.486a2b5c13cd0p+0, 0x1.ecce1daa10379p-57, 0x1.4a32af0d7d3dep+0, 0x1.3ff8e3f0f1230p-54,
    0x1.4bfdad5362a27p+0, 0x1.690cebb7aafb0p-56, 0x1.4dcb299fddd0dp+0, 0x1.31dbdeb54e077p-54,
    0x1.4f9b2769d2ca7p+0, -0x1.f94340071a38ep-55, 0x1.516daa2cf6642p+0, -0x1.7deccdc93a349p-55,
    0x1.5342b569d4f82p+0, -0x1.8dec6bd0f385fp-56, 0x1.551a4ca5d920fp+0, -0x1.61246ec7b5cf6p-55,
    0x1.56f4736b527dap+0, 0x1.3350518fdd78ep-54, 0x1.58d12d497c7fdp+0, 0x1.b98b72f8a9b05p-56,
    0x1.5ab07dd485429p+0, 0x1.063e1e21c5409p-54, 0x1.5c9268a5946b7p+0, 0x1.4c7855019c6eap-60,
    0x1.5e76f15ad2148p+0, 0x1.432e62b64c035p-54, 0x1.605e1b976dc09p+0, -0x1.ce44a6199769fp-55,
    0x1.6247eb03a5585p+0, -0x1.c33c53bef4da8p-55, 0x1.6434634ccc320p+0, -0x1.45378892be9aep-55,
    0x1.6623882552225p+0, -0x1.3cedd78565858p-54, 0x1.68155d44ca973p+0, 0x1.710aa807e1964p-58,
    0x1.6a09e667f3bcdp+0, -0x1.3b3efbf5e2228p-54, 0x1.6c012750bdabfp+0, -0x1.a12ad8734b982p-57,
    0x1.6dfb23c651a2fp+0, -0x1.367efb86da9eep-57, 0x1.6ff7df9519484p+0, -0x1.0dc3d54e08851p-55,
    0x1.71f75e8ec5f74p+0, -0x1.81f647e5a3ecfp-56, 0x1.73f9a48a58174p+0, -0x1.6ee4ac08b7db0p-55,
    0x1.75feb564267c9p+0, -0x1.619321e55e68ap-55, 0x1.780694fde5d3fp+0, 0x1.09ccb5e09d4d3p-54,
    0x1.7a11473eb0187p+0, -0x1.b32dcb94da51dp-56, 0x1.7c1ed0130c132p+0, 0x1.4ecfd5467c06bp-54,
    0x1.7e2f336cf4e62p+0, 0x1.5ebe1abd66c55p-57, 0x1.80427543e1a12p+0, -0x1.8a1c52fb3cf42p-55,
    0x1.82589994cce13p+0, -0x1.369b6f13b3734p-54, 0x1.8471a4623c7adp+0, -0x1.05e843a19ff1ep-55,
    0x1.868d99b4492edp+0, -0x1.4d450d872576ep-54, 0x1.88ac7d98a6699p+0, 0x1.0ad675b0e8a00p-54,
    0x1.8ace5422aa0dbp+0, 0x1.db72fc1f0eab4p-55, 0x1.8cf3216b5448cp+0, -0x1.5b6609cc5e7ffp-57,
    0x1.8f1ae99157736p+0, 0x1.bf68359f35f44p-56, 0x1.9145b0b91ffc6p+0, -0x1.3091fa71e3d83p-54,
    0x1.93737b0cdc5e5p+0, -0x1.da9b88b6c1e29p-58, 0x1.95a44cbc8520fp+0, -0x1.c23f97c90b959p-57,
    0x1.97d829fde4e50p+0, -0x1.2434322f4f9aap-54, 0x1.9a0f170ca07bap+0, -0x1.5ca6cd7668e4bp-55,
    0x1.9c49182a3f090p+0, 0x1.1affc2b91ce27p-56, 0x1.9e86319e32323p+0, 0x1.dd235e10a73bbp-57,
    0x1.a0c667b5de565p+0, -0x1.7c50422622263p-55, 0x1.a309bec4a2d33p+0, 0x1.b1c86e3e231d5p-55,
    0x1.a5503b23e255dp+0, -0x1.1bbd1d3bcbb15p-54, 0x1.a799e1330b358p+0, 0x1.0cc319cee31d2p-54,
    0x1.a9e6b5579fdbfp+0, 0x1.469846e735ab3p-55, 0x1.ac36bbfd3f37ap+0, -0x1.2dfcd978e9db4p-55,
    0x1.ae89f995ad3adp+0, 0x1.c1a7792cb3387p-55, 0x1.b0e07298db666p+0, -0x1.07b8f4ad1d9fap-54,
    0x1.b33a2b84f15fbp+0, -0x1.5c3d956dcaebap-58, 0x1.b59728de5593ap+0, -0x1.0a40e3da6f640p-54,
    0x1.b7f76f2fb5e47p+0, -0x1.8d6f438ad9334p-57, 0x1.ba5b030a1064ap+0, -0x1.1eee26b588a35p-54,
    0x1.bcc1e904bc1d2p+0, 0x1.4ffd70a5fddcdp-56, 0x1.bf2c25bd71e09p+0, -0x1.1bdfbfa9298acp-54,
    0x1.c199bdd85529cp+0, 0x1.36eae30af0cb3p-56, 0x1.c40ab5fffd07ap+0, 0x1.ee3325c9ffd94p-55,
    0x1.c67f12e57d14bp+0, 0x1.4e08fd10959acp-55, 0x1.c8f6d9406e7b5p+0, 0x1.3cdaf384e1a67p-57,
    0x1.cb720dcef9069p+0, 0x1.76b2c6c921968p-57, 0x1.cdf0b555dc3fap+0, -0x1.08a1883ccb5d2p-55,
    0x1.d072d4a07897cp+0, -0x1.fad5d3ffffa6fp-55, 0x1.d2f87080d89f2p+0, -0x1.00dae3875a949p-54,
    0x1.d5818dcfba487p+0, 0x1.4a385a63d07a7p-56, 0x1.d80e316c98398p+0, -0x1.2919e2040220fp-55,
    0x1.da9e603db3285p+0, 0x1.e5a50d5c192acp-55, 0x1.dd321f301b460p+0, 0x1.43a59ac016b4bp-55,
    0x1.dfc97337b9b5fp+0, -0x1.2d52107b43e1fp-55, 0x1.e264614f5a129p+0, -0x1.92ab93b470dc9p-55,
    0x1.e502ee78b3ff6p+0, 0x1.4b604603a88d3p-56, 0x1.e7a51fbc74c83p+0, 0x1.3c5ec519d7271p-55,
    0x1.ea4afa2a490dap+0, -0x1.ff7128fd391f0p-55, 0x1.ecf482d8e67f1p+0, -0x1.dae98e223747dp-55,
    0x1.efa1bee615a27p+0, 0x1.ec3bc41aa2008p-55, 0x1.f252b376bba97p+0, 0x1.42b94c3a9eb32p-55,
    0x1.f50765b6e4540p+0, 0x1.a64a931d185eep-55, 0x1.f7bfdad9cbe14p+0, -0x1.e37bae43be3edp-55,
    0x1.fa7c1819e90d8p+0, 0x1.7893b4d91cd9dp-56, 0x1.fd3c22b8f71f1p+0, 0x1.305c14160cc89p-58,
};
// clang-format on

// x = k ln 2 / 128 + r, with k kept as k + roundingShift, whose low 32 bits hold k.
template <typename T> struct Reduction
{
    T shifted;
    T r;
};

template <typename T> inline Reduction<T> reduce(T x) noexcept
{
    const T shifted = x * T(inverseStep) + T(roundingShift);
    const T k = shifted - T(roundingShift);
    return {shifted, (x - k * T(stepHigh)) - k * T(stepLow)};
}

// t + (e^r - 1) for the node's relative rest t; the grouping keeps the chain from r short.
template <typename T> inline T excess(T r, T rest) noexcept
{
    const T r2 = r * r;
    return ((rest + r) + r2 * (T(c2) + T(c3) * r)) + (r2 * r2) * (T(c4) + T(c5) * r);
}

// The node k selects: h, its relative rest, and h 2^e (meaningful where that is normal).
template <typename T> struct Node
{
    T high;
    T rest;
    T scaledHigh;
};

// 2^(e / 2) and 2^(e - e / 2).
template <typename T> struct Scale
{
    T first;
    T second;
};

inline std::uint64_t bitsOf(double x) noexcept
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    return bits;
}

inline double fromBits(std::uint64_t bits) noexcept
{
    double x;
    std::memcpy(&x, &bits, sizeof(x));
    return x;
}

inline std::int32_t integerOf(double shifted) noexcept
{
    return std::int32_t(std::uint32_t(bitsOf(shifted)));
}

// e placed in the exponent field, modulo 2^64, as an addend to a double's bits.
inline std::uint64_t exponentBits(std::int32_t e) noexcept
{
    return std::uint64_t(std::uint32_t(e)) << 52;
}

// k >> tableBits is floor(k / 128) for negative k too: an arithmetic shift, as every supported compiler
// gives and C++20 requires.
inline Node<double> nodeOf(double shifted) noexcept
{
    const std::int32_t k = integerOf(shifted);
    const auto j = std::size_t(k & (tableSize - 1));
    const double high = nodePowers[2 * j];
    return {high, nodePowers[2 * j + 1], fromBits(bitsOf(high) + exponentBits(k >> tableBits))};
}

inline Scale<double> scaleOf(double shifted) noexcept
{
    const std::int32_t e = integerOf(shifted) >> tableBits;
    const std::int32_t first = e >> 1;
    const std::uint64_t one = bitsOf(1.0);
    return {fromBits(one + exponentBits(first)), fromBits(one + exponentBits(e - first))};
}

// The two-lane forms do the same integer steps on the low 32 bits of each 64-bit lane; the high
// halves carry the shift's exponent bits, which the shift by 52 pushes out.
inline Node<Double2> nodeOf(Double2 shifted) noexcept
{
#if WDFLIB_DOUBLE2_SSE2
    const __m128i k = _mm_castpd_si128(shifted.lanes());
    const __m128i j = _mm_and_si128(k, _mm_set1_epi32(tableSize - 1));
    const __m128d pair0 = _mm_load_pd(nodePowers.data() + 2 * _mm_cvtsi128_si32(j));
    const __m128d pair1 = _mm_load_pd(nodePowers.data() + 2 * _mm_cvtsi128_si32(_mm_srli_si128(j, 8)));
    const __m128d high = _mm_unpacklo_pd(pair0, pair1);
    const __m128i exponent = _mm_slli_epi64(_mm_srai_epi32(k, tableBits), 52);
    const __m128d scaledHigh = _mm_castsi128_pd(_mm_add_epi64(_mm_castpd_si128(high), exponent));
    return {Double2(high), Double2(_mm_unpackhi_pd(pair0, pair1)), Double2(scaledHigh)};
#else
    const Node<double> n0 = nodeOf(shifted.lane0());
    const Node<double> n1 = nodeOf(shifted.lane1());
    return {{n0.high, n1.high}, {n0.rest, n1.rest}, {n0.scaledHigh, n1.scaledHigh}};
#endif
}

inline Scale<Double2> scaleOf(Double2 shifted) noexcept
{
#if WDFLIB_DOUBLE2_SSE2
    const __m128i k = _mm_castpd_si128(shifted.lanes());
    const __m128i e = _mm_srai_epi32(k, tableBits);
    const __m128i first = _mm_srai_epi32(k, tableBits + 1);
    const __m128i one = _mm_castpd_si128(_mm_set1_pd(1.0));
    auto power = [one](__m128i exponent)
    { return Double2(_mm_castsi128_pd(_mm_add_epi64(one, _mm_slli_epi64(exponent, 52)))); };
    return {power(first), power(_mm_sub_epi32(e, first))};
#else
    const Scale<double> s0 = scaleOf(shifted.lane0());
    const Scale<double> s1 = scaleOf(shifted.lane1());
    return {{s0.first, s1.first}, {s0.second, s1.second}};
#endif
}

// e^x for |x| <= moderateLimit.
template <typename T> inline T expOfModerate(T x) noexcept
{
    const Reduction<T> reduction = reduce(x);
    const Node<T> node = nodeOf(reduction.shifted);
    return node.scaledHigh + node.scaledHigh * excess(reduction.r, node.rest);
}

// e^x for any x, NaN included.
template <typename T> inline T expOfAny(T x) noexcept
{
    const Reduction<T> reduction = reduce(clamp(x, T(lowestArgument), T(highestArgument)));
    const Node<T> node = nodeOf(reduction.shifted);
    const Scale<T> scale = scaleOf(reduction.shifted);
    const T mantissa = node.high + node.high * excess(reduction.r, node.rest);
    return (mantissa * scale.first) * scale.second;
}

inline bool allLanes(bool moderate) noexcept
{
    return moderate;
}
using wdflib::allLanes;
} // namespace expAccurateDetail

template <typename T> inline T expAccurate(T x) noexcept
{
    namespace d = expAccurateDetail;

    // Each lane takes the general form exactly where the double form would.
    const auto moderate = abs(x) <= T(d::moderateLimit);
    const T result = d::expOfModerate(x);
    if (d::allLanes(moderate))
        return result;
    return select(moderate, result, d::expOfAny(x));
}

} // namespace wdflib

// How expAccurate works.
//
// With k the nearest integer to x 128 / ln 2, x = k ln 2 / 128 + r and |r| <= ln 2 / 256, so
// e^x = 2^e 2^(j / 128) e^r with j = k mod 128 and e = (k - j) / 128:
//
// 1. r comes from x - k ln 2 / 128 with ln 2 / 128 split in two (Cody and Waite): the high part has
//    35 significant bits, so k times it is exact for every |k| < 2^18, and so is the subtraction that
//    cancels most of x.
// 2. A table holds each node 2^(j / 128) as the nearest double h and the relative rest
//    t = 2^(j / 128) / h - 1, so 2^(j / 128) e^r = h (1 + t + (e^r - 1)) up to t (e^r - 1), below
//    2^-60. e^r - 1 is its Taylor series to r^5, which leaves less than 6e-19.
// 3. The result is H + H (t + (e^r - 1)) with H = 2^e h, formed by adding e to h's exponent bits. The
//    bracket is below 0.003, so its roundings stay far below an ulp of the result, and the final
//    addition rounds once.
//
// Step 3 needs H and the result to be normal numbers, so it serves |x| <= 700, everything the engine
// asks for. Beyond that (and for NaN) the argument is clamped to where e^x is already +inf or 0,
// h (1 + ...) is formed unscaled, and the scaling by 2^e is done in two steps, by 2^(e / 2) and by the
// rest: the first is exact and the second rounds only where the result is subnormal or overflows, as
// one multiplication by 2^e would if 2^e were representable.
