#include "dsp/wdf/KneeNorm.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using Curve = amp_dsp::wdf::TriodeCurveConstants;

// The expression the triode curve's cut-off side has used: two C-library powers.
double kneeNormByPowers(double z) noexcept
{
    return std::pow(1.0 + std::pow(z, Curve::cutoffKnee), Curve::inverseCutoffKnee);
}

// The plain logarithmic route, for comparison: z^2.2 or z^-2.2 from one log and one exp, then
// exp(log1p(w) / 2.2), times z above 1.
double kneeNormByLog1p(double z) noexcept
{
    const double logZ = std::log(z);
    const double w = std::exp(-Curve::cutoffKnee * std::fabs(logZ));
    return (z < 1.0 ? 1.0 : z) * std::exp(std::log1p(w) * Curve::inverseCutoffKnee);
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

// Independent calls: the processor can overlap them. Items are calls.
template <double (*knee)(double)> void kneeNormThroughput(benchmark::State& state)
{
    const auto& zs = arguments();
    for (auto _ : state)
    {
        double sum = 0.0;
        for (double z : zs)
            sum += knee(z);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)zs.size());
}

// Each call's argument waits for the previous result (adding 0 times it keeps the value), so calls run
// one after another, as in the engine's chain of stages. Items are calls.
template <double (*knee)(double)> void kneeNormLatency(benchmark::State& state)
{
    const auto& zs = arguments();
    for (auto _ : state)
    {
        double previous = 0.0;
        for (double z : zs)
            previous = knee(z + 0.0 * previous);
        benchmark::DoNotOptimize(previous);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)zs.size());
}
} // namespace

BENCHMARK_TEMPLATE(kneeNormThroughput, kneeNormByPowers)->Name("kneeNormThroughput/powers");
BENCHMARK_TEMPLATE(kneeNormThroughput, kneeNormByLog1p)->Name("kneeNormThroughput/log1p");
BENCHMARK_TEMPLATE(kneeNormThroughput, amp_dsp::wdf::kneeNorm)->Name("kneeNormThroughput/kneeNorm");
BENCHMARK_TEMPLATE(kneeNormLatency, kneeNormByPowers)->Name("kneeNormLatency/powers");
BENCHMARK_TEMPLATE(kneeNormLatency, kneeNormByLog1p)->Name("kneeNormLatency/log1p");
BENCHMARK_TEMPLATE(kneeNormLatency, amp_dsp::wdf::kneeNorm)->Name("kneeNormLatency/kneeNorm");
