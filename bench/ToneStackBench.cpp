#include "dsp/monolith/Voicing.h"
#include "dsp/wdf/WdfPassiveToneStack.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
using amp_dsp::wdf::WdfPassiveToneStack;

constexpr double rate = 192000.0;
constexpr int blockSize = 2048;

std::vector<double> guitarLikeInput()
{
    std::vector<double> input(blockSize);
    for (int n = 0; n < blockSize; ++n)
        input[(size_t)n] = 0.5 * std::sin(2.0 * 3.14159265358979323846 * 110.0 * n / rate);
    return input;
}

void prepareVoiced(WdfPassiveToneStack& stack)
{
    stack.setParameters(amp_dsp::monolith::Voicing::toneStack);
    stack.prepare(rate);
}

// Knobs at rest: one 4 x 4 scattering and the output sum per sample. Items are samples.
void toneStackSteady(benchmark::State& state)
{
    WdfPassiveToneStack stack;
    prepareVoiced(stack);
    const auto input = guitarLikeInput();

    for (auto _ : state)
    {
        double sum = 0.0;
        for (const double x : input)
            sum += stack.process(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

// A knob ramp: the treble moves further than the tolerance every sample, so every sample also
// runs the 6 x 10 nodal solve.
void toneStackKnobRamp(benchmark::State& state)
{
    WdfPassiveToneStack stack;
    prepareVoiced(stack);
    const auto input = guitarLikeInput();
    double treble = 0.0;
    constexpr double step = 1.0e-4;

    for (auto _ : state)
    {
        double sum = 0.0;
        for (const double x : input)
        {
            treble = treble + step > 1.0 ? 0.0 : treble + step;
            stack.setTone(0.55, 0.6, treble);
            sum += stack.process(x);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
// One two-lane stack for both channels of a stereo block, at rest and while the treble ramps: one
// solve serves both lanes. Items are samples per channel, so the figures read beside the ones above.
void toneStackPair(benchmark::State& state)
{
    const bool ramping = state.range(0) != 0;
    amp_dsp::wdf::WdfPassiveToneStackPair stack;
    stack.setParameters(amp_dsp::monolith::Voicing::toneStack);
    stack.prepare(rate);
    const auto input = guitarLikeInput();
    double treble = 0.0;
    constexpr double step = 1.0e-4;

    for (auto _ : state)
    {
        wdflib::Double2 sum(0.0);
        for (const double x : input)
        {
            if (ramping)
            {
                treble = treble + step > 1.0 ? 0.0 : treble + step;
                stack.setTone(0.55, 0.6, treble);
            }
            sum += stack.process(wdflib::Double2(x, 0.8 * x));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 2 * blockSize);
}
} // namespace

BENCHMARK(toneStackSteady);
BENCHMARK(toneStackKnobRamp);
BENCHMARK(toneStackPair)->Arg(0)->Arg(1)->ArgName("ramping");
