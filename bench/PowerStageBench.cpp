#include "dsp/monolith/Voicing.h"
#include "dsp/wdf/WdfPowerStage.h"
#include "wdflib/TanhViaExp.h"
#include "wdflib/WrightOmega.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double benchRate = 192000.0;
constexpr int benchSamples = 2048; // one 512-sample host block at 4x oversampling
constexpr double pi = 3.14159265358979323846;

// A driven guitar-like signal: a 110 Hz tone at the level the tone stack hands over with the master
// at its default, loud enough to work the diodes, the output stage and the supply.
std::vector<double> drivenSignal(double amplitude)
{
    std::vector<double> signal((size_t)benchSamples);
    for (int n = 0; n < benchSamples; ++n)
        signal[(size_t)n] = amplitude * std::sin(2.0 * pi * 110.0 * n / benchRate);
    return signal;
}

// The power stage with the Monolith voicing, one channel, at 192 kHz. Items are samples.
void powerStageProcess(benchmark::State& state)
{
    amp_dsp::wdf::WdfPowerStage stage;
    stage.setParameters(amp_dsp::monolith::Voicing::power);
    stage.setHfDrive(0.5);
    stage.prepare(benchRate);

    const auto signal = drivenSignal((double)state.range(0) / 100.0);
    for (auto _ : state)
    {
        double sum = 0.0;
        for (double m : signal)
        {
            stage.setHfDrive(0.5);
            sum += stage.process(m);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * benchSamples);
}

// The same on both lanes of a wdflib::Double2, as a stereo block runs it, the right channel a little
// quieter. Items are samples per channel, so the figure reads beside powerStageProcess's.
void powerStagePair(benchmark::State& state)
{
    amp_dsp::wdf::WdfPowerStagePair stage;
    stage.setParameters(amp_dsp::monolith::Voicing::power);
    stage.setHfDrive(0.5);
    stage.prepare(benchRate);

    const auto signal = drivenSignal((double)state.range(0) / 100.0);
    for (auto _ : state)
    {
        wdflib::Double2 sum(0.0);
        for (double m : signal)
            sum += stage.process(wdflib::Double2(m, 0.8 * m));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 2 * benchSamples);
}

// The transcendental calls the stage makes per sample, timed alone over the same kind of arguments:
// the pair's two omega4 evaluations and the output stage's tanh (the sag level's log10 is taken only
// when the level is read). The stage cannot run faster than this floor.
void transcendentalFloor(benchmark::State& state)
{
    const double p3 = -6.911611;
    const double oneOverVt = 1.0 / 0.27;
    const auto signal = drivenSignal(3.0);

    for (auto _ : state)
    {
        double sum = 0.0;
        for (double a : signal)
        {
            sum += wdflib::omega::omega4(p3 + a * oneOverVt) - wdflib::omega::omega4(p3 - a * oneOverVt);
            sum += wdflib::tanhViaExp(0.8 * a);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * benchSamples);
}

// The same calls, each sample's arguments depending on the previous sample's results, as the
// feedback loop makes them depend in the stage: the latency floor.
void transcendentalChain(benchmark::State& state)
{
    const double p3 = -6.911611;
    const double oneOverVt = 1.0 / 0.27;
    const auto signal = drivenSignal(3.0);

    for (auto _ : state)
    {
        double carried = 0.0;
        for (double a : signal)
        {
            const double x = a + 1.0e-3 * carried;
            const double grid =
                wdflib::omega::omega4(p3 + x * oneOverVt) - wdflib::omega::omega4(p3 - x * oneOverVt);
            carried = wdflib::tanhViaExp(0.8 * grid);
        }
        benchmark::DoNotOptimize(carried);
    }
    state.SetItemsProcessed(state.iterations() * benchSamples);
}
} // namespace

// Argument: input amplitude in hundredths (quiet 0.05, default master 0.5, driven 3).
BENCHMARK(powerStageProcess)->Arg(5)->Arg(50)->Arg(300);
BENCHMARK(powerStagePair)->Arg(50);
BENCHMARK(transcendentalFloor);
BENCHMARK(transcendentalChain);
