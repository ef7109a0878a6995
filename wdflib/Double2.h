#pragma once

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define WDFLIB_DOUBLE2_SSE2 1
#include <emmintrin.h>
#else
#define WDFLIB_DOUBLE2_SSE2 0
#endif

namespace wdflib
{

// Two independent double-precision lanes, for running two identical circuits (say, the left and the
// right channel) through one tree in step.
//
// Every operation acts on each lane exactly as the same operation on a double would: the same IEEE
// rounding, and the comparisons and selections below mirror their scalar counterparts down to NaN
// and signed zeros. A tree instantiated on Double2 therefore computes, lane by lane, bit for bit
// what the tree instantiated on double computes, only two at a time.
//
// Comparisons return a Mask; select() picks per lane. operator== is the exception: it answers
// whether both lanes are equal, which is what the elements' "skip an unchanged value" setters ask.
class Double2
{
public:
#if WDFLIB_DOUBLE2_SSE2
    struct Mask
    {
        __m128d bits;
    };

    Double2() noexcept : v(_mm_setzero_pd()) {}
    Double2(double both) noexcept : v(_mm_set1_pd(both)) {}
    Double2(double lane0, double lane1) noexcept : v(_mm_set_pd(lane1, lane0)) {}
    explicit Double2(__m128d lanes) noexcept : v(lanes) {}

    double lane0() const noexcept
    {
        return _mm_cvtsd_f64(v);
    }
    double lane1() const noexcept
    {
        return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
    }

    friend Double2 operator+(Double2 x, Double2 y) noexcept
    {
        return Double2(_mm_add_pd(x.v, y.v));
    }
    friend Double2 operator-(Double2 x, Double2 y) noexcept
    {
        return Double2(_mm_sub_pd(x.v, y.v));
    }
    friend Double2 operator*(Double2 x, Double2 y) noexcept
    {
        return Double2(_mm_mul_pd(x.v, y.v));
    }
    friend Double2 operator/(Double2 x, Double2 y) noexcept
    {
        return Double2(_mm_div_pd(x.v, y.v));
    }
    friend Double2 operator-(Double2 x) noexcept
    {
        return Double2(_mm_xor_pd(x.v, _mm_set1_pd(-0.0)));
    }

    friend Mask operator<(Double2 x, Double2 y) noexcept
    {
        return {_mm_cmplt_pd(x.v, y.v)};
    }
    friend Mask operator>(Double2 x, Double2 y) noexcept
    {
        return {_mm_cmpgt_pd(x.v, y.v)};
    }
    friend Mask operator<=(Double2 x, Double2 y) noexcept
    {
        return {_mm_cmple_pd(x.v, y.v)};
    }
    friend Mask operator>=(Double2 x, Double2 y) noexcept
    {
        return {_mm_cmpge_pd(x.v, y.v)};
    }

    friend bool operator==(Double2 x, Double2 y) noexcept
    {
        return _mm_movemask_pd(_mm_cmpeq_pd(x.v, y.v)) == 3;
    }

    __m128d lanes() const noexcept
    {
        return v;
    }

private:
    __m128d v;
#else
    struct Mask
    {
        bool lane[2];
    };

    Double2() noexcept = default;
    Double2(double both) noexcept : l{both, both} {}
    Double2(double lane0, double lane1) noexcept : l{lane0, lane1} {}

    double lane0() const noexcept
    {
        return l[0];
    }
    double lane1() const noexcept
    {
        return l[1];
    }

    friend Double2 operator+(Double2 x, Double2 y) noexcept
    {
        return {x.l[0] + y.l[0], x.l[1] + y.l[1]};
    }
    friend Double2 operator-(Double2 x, Double2 y) noexcept
    {
        return {x.l[0] - y.l[0], x.l[1] - y.l[1]};
    }
    friend Double2 operator*(Double2 x, Double2 y) noexcept
    {
        return {x.l[0] * y.l[0], x.l[1] * y.l[1]};
    }
    friend Double2 operator/(Double2 x, Double2 y) noexcept
    {
        return {x.l[0] / y.l[0], x.l[1] / y.l[1]};
    }
    friend Double2 operator-(Double2 x) noexcept
    {
        return {-x.l[0], -x.l[1]};
    }

    friend Mask operator<(Double2 x, Double2 y) noexcept
    {
        return {{x.l[0] < y.l[0], x.l[1] < y.l[1]}};
    }
    friend Mask operator>(Double2 x, Double2 y) noexcept
    {
        return {{x.l[0] > y.l[0], x.l[1] > y.l[1]}};
    }
    friend Mask operator<=(Double2 x, Double2 y) noexcept
    {
        return {{x.l[0] <= y.l[0], x.l[1] <= y.l[1]}};
    }
    friend Mask operator>=(Double2 x, Double2 y) noexcept
    {
        return {{x.l[0] >= y.l[0], x.l[1] >= y.l[1]}};
    }

    friend bool operator==(Double2 x, Double2 y) noexcept
    {
        return x.l[0] == y.l[0] && x.l[1] == y.l[1];
    }

private:
    double l[2] = {0.0, 0.0};
#endif

public:
    friend bool operator!=(Double2 x, Double2 y) noexcept
    {
        return !(x == y);
    }

    Double2& operator+=(Double2 y) noexcept
    {
        return *this = *this + y;
    }
    Double2& operator-=(Double2 y) noexcept
    {
        return *this = *this - y;
    }
    Double2& operator*=(Double2 y) noexcept
    {
        return *this = *this * y;
    }

    // fn applied to each lane on its own: for the calls that have no two-lane form.
    template <typename Fn> Double2 map(Fn&& fn) const
    {
        return Double2(fn(lane0()), fn(lane1()));
    }
};

// Per lane: yes where the mask is set, otherwise no.
inline Double2 select(Double2::Mask m, Double2 yes, Double2 no) noexcept
{
#if WDFLIB_DOUBLE2_SSE2
    return Double2(_mm_or_pd(_mm_and_pd(m.bits, yes.lanes()), _mm_andnot_pd(m.bits, no.lanes())));
#else
    return {m.lane[0] ? yes.lane0() : no.lane0(), m.lane[1] ? yes.lane1() : no.lane1()};
#endif
}

inline bool anyLane(Double2::Mask m) noexcept
{
#if WDFLIB_DOUBLE2_SSE2
    return _mm_movemask_pd(m.bits) != 0;
#else
    return m.lane[0] || m.lane[1];
#endif
}

inline bool allLanes(Double2::Mask m) noexcept
{
#if WDFLIB_DOUBLE2_SSE2
    return _mm_movemask_pd(m.bits) == 3;
#else
    return m.lane[0] && m.lane[1];
#endif
}

// |x| per lane, as std::fabs: the sign bit cleared.
inline Double2 abs(Double2 x) noexcept
{
#if WDFLIB_DOUBLE2_SSE2
    return Double2(_mm_andnot_pd(_mm_set1_pd(-0.0), x.lanes()));
#else
    return {std::fabs(x.lane0()), std::fabs(x.lane1())};
#endif
}

// Per lane: set where the value is finite (not infinite, not NaN).
inline Double2::Mask isFinite(Double2 x) noexcept
{
#if WDFLIB_DOUBLE2_SSE2
    // |x| <= the largest finite double is false for infinities and NaN alike.
    return {_mm_cmple_pd(abs(x).lanes(), _mm_set1_pd(1.7976931348623157e308))};
#else
    return {{std::isfinite(x.lane0()), std::isfinite(x.lane1())}};
#endif
}

// Per lane: x where the mask is set, otherwise +0.
inline Double2 zeroUnless(Double2::Mask m, Double2 x) noexcept
{
#if WDFLIB_DOUBLE2_SSE2
    return Double2(_mm_and_pd(m.bits, x.lanes()));
#else
    return select(m, x, Double2(0.0));
#endif
}

// x where it is finite, otherwise +0, per lane.
inline Double2 finiteOrZero(Double2 x) noexcept
{
    return zeroUnless(isFinite(x), x);
}

// std::max's rule per lane: (a < b) ? b : a, so a NaN in a or b gives a, and max(-0, +0) is -0.
inline Double2 max(Double2 a, Double2 b) noexcept
{
#if WDFLIB_DOUBLE2_SSE2
    // maxpd (x, y) is x > y ? x : y, which with x = b and y = a is exactly the rule above.
    return Double2(_mm_max_pd(b.lanes(), a.lanes()));
#else
    return select(a < b, b, a);
#endif
}

// std::min's rule per lane: (b < a) ? b : a.
inline Double2 min(Double2 a, Double2 b) noexcept
{
#if WDFLIB_DOUBLE2_SSE2
    // minpd (x, y) is x < y ? x : y, which with x = b and y = a is exactly the rule above.
    return Double2(_mm_min_pd(b.lanes(), a.lanes()));
#else
    return select(b < a, b, a);
#endif
}

// std::clamp's rule per lane for lo <= hi: v < lo ? lo : (hi < v ? hi : v), so a NaN passes through.
inline Double2 clamp(Double2 v, Double2 lo, Double2 hi) noexcept
{
#if WDFLIB_DOUBLE2_SSE2
    // inner = hi < v ? hi : v; then, as lo <= hi, v < lo exactly when inner < lo, and
    // maxpd (lo, inner) = lo > inner ? lo : inner, signed zeros and NaN included.
    const __m128d inner = _mm_min_pd(hi.lanes(), v.lanes());
    return Double2(_mm_max_pd(lo.lanes(), inner));
#else
    return select(v < lo, lo, select(hi < v, hi, v));
#endif
}

// std::log per lane.
inline Double2 log(Double2 x)
{
    return x.map([](double lane) { return std::log(lane); });
}

} // namespace wdflib

namespace wdflib
{
// The same operations for plain doubles, so that code templated on the sample type reads alike for
// double and Double2.

inline double select(bool m, double yes, double no) noexcept
{
    return m ? yes : no;
}

inline bool isFinite(double x) noexcept
{
    return std::isfinite(x);
}

inline double abs(double x) noexcept
{
    return std::fabs(x);
}

inline double max(double a, double b) noexcept
{
    return (a < b) ? b : a;
}

inline double min(double a, double b) noexcept
{
    return (b < a) ? b : a;
}

inline double clamp(double v, double lo, double hi) noexcept
{
    return (v < lo) ? lo : (hi < v) ? hi : v;
}

inline double zeroUnless(bool m, double x) noexcept
{
    return m ? x : 0.0;
}

inline double finiteOrZero(double x) noexcept
{
    return std::isfinite(x) ? x : 0.0;
}

// fn applied to each lane of x: once for a double, once per lane for a Double2.
template <typename Fn> double mapLanes(double x, Fn&& fn)
{
    return fn(x);
}

template <typename Fn> Double2 mapLanes(Double2 x, Fn&& fn)
{
    return x.map(fn);
}

// Lane k of x; a double has one lane, which every k names.
inline double laneOf(double x, int) noexcept
{
    return x;
}

inline double laneOf(Double2 x, int k) noexcept
{
    return k == 0 ? x.lane0() : x.lane1();
}
} // namespace wdflib
