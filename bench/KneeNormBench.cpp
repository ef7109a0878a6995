#include "bench/CallTiming.h"
#include "wdflib/Double2.h"
#include "wdflib/KneeNorm.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

// The expression the triode curve's cut-off side has used: two C-library powers.
double kneeNormByPowers(double z) noexcept
{
    return std::pow(1.0 + std::pow(z, wdflib::kneeNormExponent), wdflib::kneeNormInverseExponent);
}

// The plain logarithmic route, for comparison: z^2.2 or z^-2.2 from one log and one exp, then
// exp(log1p(w) / 2.2), times z above 1.
double kneeNormByLog1p(double z) noexcept
{
    const double logZ = std::log(z);
    const double w = std::exp(-wdflib::kneeNormExponent * std::fabs(logZ));
    return (z < 1.0 ? 1.0 : z) * std::exp(std::log1p(w) * wdflib::kneeNormInverseExponent);
}

// Arguments spread over the range the engine's stages give the knee, [1e-4, 64], log-uniformly and in
// a fixed pseudo-random order, so that about a third lie above 1 with no pattern to predict.
const std::vector<double>& arguments()
{
    static const std::vector<double> values = []
    {
        std::vector<double> v;
        std::uint32_t state = 12345u;
        for (int n = 0; n < 4096; ++n)
        {
            state = state * 1664525u + 1013904223u;
            const double unit = (double)(state >> 8) / (double)(1u << 24);
            v.push_back(1.0e-4 * std::pow(64.0e4, unit));
        }
        return v;
    }();
    return values;
}

// Two lanes through the two-lane form.
wdflib::Double2 kneeNormOfLanes(wdflib::Double2 z) noexcept
{
    return wdflib::kneeNorm(z);
}

// Two lanes through the scalar form, one call per lane.
wdflib::Double2 kneeNormLaneByLane(wdflib::Double2 z) noexcept
{
    return wdflib::mapLanes(z, [](double lane) { return wdflib::kneeNorm(lane); });
}

// Items are calls of the scalar forms, and lanes of the two-lane ones.
template <double (*knee)(double)> void kneeNormThroughput(benchmark::State& state)
{
    callTiming::independentCalls<double>(state, arguments(), knee);
}

template <double (*knee)(double)> void kneeNormLatency(benchmark::State& state)
{
    callTiming::chainedCalls<double>(state, arguments(), knee);
}

template <wdflib::Double2 (*knee)(wdflib::Double2)> void twoLaneThroughput(benchmark::State& state)
{
    callTiming::independentCalls<wdflib::Double2>(state, arguments(), knee);
}

template <wdflib::Double2 (*knee)(wdflib::Double2)> void twoLaneLatency(benchmark::State& state)
{
    callTiming::chainedCalls<wdflib::Double2>(state, arguments(), knee);
}
} // namespace

BENCHMARK_TEMPLATE(kneeNormThroughput, kneeNormByPowers)->Name("kneeNormThroughput/powers");
BENCHMARK_TEMPLATE(kneeNormThroughput, kneeNormByLog1p)->Name("kneeNormThroughput/log1p");
BENCHMARK_TEMPLATE(kneeNormThroughput, wdflib::kneeNorm)->Name("kneeNormThroughput/kneeNorm");
BENCHMARK_TEMPLATE(kneeNormLatency, kneeNormByPowers)->Name("kneeNormLatency/powers");
BENCHMARK_TEMPLATE(kneeNormLatency, kneeNormByLog1p)->Name("kneeNormLatency/log1p");
BENCHMARK_TEMPLATE(kneeNormLatency, wdflib::kneeNorm)->Name("kneeNormLatency/kneeNorm");
BENCHMARK_TEMPLATE(twoLaneThroughput, kneeNormOfLanes)->Name("kneeNormThroughput/twoLanes");
BENCHMARK_TEMPLATE(twoLaneThroughput, kneeNormLaneByLane)->Name("kneeNormThroughput/laneByLane");
BENCHMARK_TEMPLATE(twoLaneLatency, kneeNormOfLanes)->Name("kneeNormLatency/twoLanes");
BENCHMARK_TEMPLATE(twoLaneLatency, kneeNormLaneByLane)->Name("kneeNormLatency/laneByLane");
