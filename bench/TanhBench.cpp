#include "bench/CallTiming.h"
#include "wdflib/Double2.h"
#include "wdflib/TanhViaExp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using wdflib::Double2;

// The form tanhViaExp had before it took its own exp and its rational form: the C library's expm1
// below 0.55 and its exp above.
double tanhViaLibraryExp(double x) noexcept
{
    const double magnitude = std::fabs(x);
    if (!(magnitude < 22.0))
        return std::isnan(x) ? x : std::copysign(1.0, x);
    if (magnitude < 0x1p-55)
        return x;
    double result;
    if (magnitude < 0.55)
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

double libraryForm(double x) noexcept
{
    return tanhViaLibraryExp(x);
}
double scalarForm(double x) noexcept
{
    return wdflib::tanhViaExp(x);
}
double standardTanh(double x) noexcept
{
    return std::tanh(x);
}

// Two lanes as the engine formed them so far: the library form once per lane.
Double2 libraryFormPerLane(Double2 x) noexcept
{
    return wdflib::mapLanes(x, [](double lane) { return tanhViaLibraryExp(lane); });
}
Double2 scalarFormPerLane(Double2 x) noexcept
{
    return wdflib::mapLanes(x, [](double lane) { return wdflib::tanhViaExp(lane); });
}
Double2 twoLaneForm(Double2 x) noexcept
{
    return wdflib::tanhViaExp(x);
}

// Arguments in a fixed pseudo-random order with random signs. "exp": magnitudes uniform in
// [0.55, 16], all on the exp side of the switch. "mixed": log-uniform in [0.01, 8], 60 % of them below
// 0.55; the two lanes of a pair are drawn independently, so they often take different forms, which
// is the two-lane form's worst case (the engine's channels mostly agree).
std::vector<double> makeArguments(bool mixed)
{
    std::vector<double> v;
    std::uint32_t state = 2024u;
    for (int n = 0; n < 4096; ++n)
    {
        state = state * 1664525u + 1013904223u;
        const double unit = (double)(state >> 8) / (double)(1u << 24);
        const double magnitude = mixed ? 0.01 * std::pow(800.0, unit) : 0.55 + 15.45 * unit;
        v.push_back((state & 1u) != 0 ? -magnitude : magnitude);
    }
    return v;
}

const std::vector<double>& arguments(bool mixed)
{
    static const std::vector<double> expSide = makeArguments(false);
    static const std::vector<double> both = makeArguments(true);
    return mixed ? both : expSide;
}

// Items are tanh values, for the scalar and the two-lane forms alike.
template <double (*tanhForm)(double), bool mixed> void tanhThroughput(benchmark::State& state)
{
    callTiming::independentCalls<double>(state, arguments(mixed), tanhForm);
}

template <Double2 (*tanhForm)(Double2), bool mixed> void tanhPairThroughput(benchmark::State& state)
{
    callTiming::independentCalls<Double2>(state, arguments(mixed), tanhForm);
}

template <double (*tanhForm)(double), bool mixed> void tanhLatency(benchmark::State& state)
{
    callTiming::chainedCalls<double>(state, arguments(mixed), tanhForm);
}

template <Double2 (*tanhForm)(Double2), bool mixed> void tanhPairLatency(benchmark::State& state)
{
    callTiming::chainedCalls<Double2>(state, arguments(mixed), tanhForm);
}
} // namespace

BENCHMARK_TEMPLATE(tanhThroughput, standardTanh, false)->Name("tanhThroughput/exp/std::tanh");
BENCHMARK_TEMPLATE(tanhThroughput, libraryForm, false)->Name("tanhThroughput/exp/libraryExp");
BENCHMARK_TEMPLATE(tanhThroughput, scalarForm, false)->Name("tanhThroughput/exp/scalar");
BENCHMARK_TEMPLATE(tanhPairThroughput, libraryFormPerLane, false)
    ->Name("tanhThroughput/exp/libraryExpPerLane");
BENCHMARK_TEMPLATE(tanhPairThroughput, scalarFormPerLane, false)->Name("tanhThroughput/exp/scalarPerLane");
BENCHMARK_TEMPLATE(tanhPairThroughput, twoLaneForm, false)->Name("tanhThroughput/exp/twoLane");
BENCHMARK_TEMPLATE(tanhThroughput, standardTanh, true)->Name("tanhThroughput/mixed/std::tanh");
BENCHMARK_TEMPLATE(tanhThroughput, libraryForm, true)->Name("tanhThroughput/mixed/libraryExp");
BENCHMARK_TEMPLATE(tanhThroughput, scalarForm, true)->Name("tanhThroughput/mixed/scalar");
BENCHMARK_TEMPLATE(tanhPairThroughput, libraryFormPerLane, true)
    ->Name("tanhThroughput/mixed/libraryExpPerLane");
BENCHMARK_TEMPLATE(tanhPairThroughput, scalarFormPerLane, true)->Name("tanhThroughput/mixed/scalarPerLane");
BENCHMARK_TEMPLATE(tanhPairThroughput, twoLaneForm, true)->Name("tanhThroughput/mixed/twoLane");

BENCHMARK_TEMPLATE(tanhLatency, standardTanh, false)->Name("tanhLatency/exp/std::tanh");
BENCHMARK_TEMPLATE(tanhLatency, libraryForm, false)->Name("tanhLatency/exp/libraryExp");
BENCHMARK_TEMPLATE(tanhLatency, scalarForm, false)->Name("tanhLatency/exp/scalar");
BENCHMARK_TEMPLATE(tanhPairLatency, libraryFormPerLane, false)->Name("tanhLatency/exp/libraryExpPerLane");
BENCHMARK_TEMPLATE(tanhPairLatency, scalarFormPerLane, false)->Name("tanhLatency/exp/scalarPerLane");
BENCHMARK_TEMPLATE(tanhPairLatency, twoLaneForm, false)->Name("tanhLatency/exp/twoLane");
BENCHMARK_TEMPLATE(tanhLatency, standardTanh, true)->Name("tanhLatency/mixed/std::tanh");
BENCHMARK_TEMPLATE(tanhLatency, libraryForm, true)->Name("tanhLatency/mixed/libraryExp");
BENCHMARK_TEMPLATE(tanhLatency, scalarForm, true)->Name("tanhLatency/mixed/scalar");
BENCHMARK_TEMPLATE(tanhPairLatency, libraryFormPerLane, true)->Name("tanhLatency/mixed/libraryExpPerLane");
BENCHMARK_TEMPLATE(tanhPairLatency, scalarFormPerLane, true)->Name("tanhLatency/mixed/scalarPerLane");
BENCHMARK_TEMPLATE(tanhPairLatency, twoLaneForm, true)->Name("tanhLatency/mixed/twoLane");
