#pragma once

#include "wdflib/Double2.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <type_traits>
#include <vector>

// Timing loops for a function of one double, or of the two lanes of a wdflib::Double2 (two
// consecutive arguments at a time). Items are values, so that the two forms' figures compare.
namespace callTiming
{
template <typename T> std::vector<T> asLanes(const std::vector<double>& arguments)
{
    if constexpr (std::is_same_v<T, double>)
    {
        return arguments;
    }
    else
    {
        std::vector<T> lanes;
        for (size_t n = 0; n + 1 < arguments.size(); n += 2)
            lanes.push_back(T(arguments[n], arguments[n + 1]));
        return lanes;
    }
}

template <typename T> constexpr int64_t lanesOf = std::is_same_v<T, double> ? 1 : 2;

// Independent calls, which the processor can overlap.
template <typename T, typename Function>
void independentCalls(benchmark::State& state, const std::vector<double>& arguments, Function f)
{
    const auto values = asLanes<T>(arguments);
    for (auto _ : state)
    {
        T sum(0.0);
        for (const T& x : values)
            sum += f(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * lanesOf<T> * (int64_t)values.size());
}

// Each argument waits for the previous result (adding 0 times it keeps the value), so the calls run
// one after another, as in the engine's chain of stages.
template <typename T, typename Function>
void chainedCalls(benchmark::State& state, const std::vector<double>& arguments, Function f)
{
    const auto values = asLanes<T>(arguments);
    for (auto _ : state)
    {
        T previous(0.0);
        for (const T& x : values)
            previous = f(x + T(0.0) * previous);
        benchmark::DoNotOptimize(previous);
    }
    state.SetItemsProcessed(state.iterations() * lanesOf<T> * (int64_t)values.size());
}
} // namespace callTiming
