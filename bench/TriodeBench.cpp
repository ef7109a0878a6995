#include "dsp/monolith/PreampGainLaw.h"
#include "dsp/monolith/Voicing.h"
#include "dsp/wdf/WdfRcHighPass.h"
#include "dsp/wdf/WdfTriodeStage.h"
#include "wdflib/KneeNorm.h"
#include "wdflib/TanhViaExp.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
using amp_dsp::wdf::WdfTriodeStage;
using StageProbe = WdfTriodeStage::TestProbe;
using GridProbe = WdfTriodeStage::GridNetwork::TestProbe;
using DiodeProbe = decltype(WdfTriodeStage::GridNetwork::Elements::gridDiode)::TestProbe;
using Circuit = amp_dsp::wdf::TriodeGridCircuit;
using Curve = amp_dsp::wdf::TriodeCurveConstants;

constexpr double rate = 192000.0;
constexpr int blockSize = 2048; // one host block of 512 at 4x oversampling
constexpr double defaultGain = 0.65;

const std::array<WdfTriodeStage::Params, 3> voicings = {amp_dsp::monolith::Voicing::stage1,
                                                        amp_dsp::monolith::Voicing::stage2,
                                                        amp_dsp::monolith::Voicing::stage3};

// What each stage sees when the preamp runs a plucked 110 Hz note at the default gain: the input of
// stage 1, and each later stage's input as the previous stage's output times its interstage gain.
// Also records, per stage and sample, the arguments of the transcendental calls the stage makes.
struct PreampSignals
{
    std::array<std::vector<double>, 3> inputs;
    std::array<std::vector<double>, 3> omegaArguments;
    std::array<std::vector<double>, 3> curveInputs; // u, the operating signal the curve takes

    PreampSignals()
    {
        const auto gains = amp_dsp::monolith::PreampGainLaw::interstageGains(
            defaultGain, amp_dsp::monolith::PreampGainLaw::taperSpan());
        const std::array<double, 3> gainsBefore = {1.0, gains.first, gains.second};

        std::array<WdfTriodeStage, 3> stages;
        std::array<amp_dsp::wdf::WdfRcHighPass, 3> shelves; // a copy of each stage's shelf, for u
        for (size_t s = 0; s < 3; ++s)
        {
            stages[s].setParameters(voicings[s]);
            stages[s].prepare(rate);
            shelves[s].prepare(rate);
            shelves[s].setCutoff(voicings[s].shelfCutoffHz, Circuit::filterResistance);
        }

        // Skip the first part of the note so the coupling capacitors have charged.
        const int settle = 4 * blockSize;
        for (int n = 0; n < settle + blockSize; ++n)
        {
            const double t = n / rate;
            double x = 0.6 * std::exp(-2.0 * t) * std::sin(2.0 * 3.14159265358979 * 110.0 * t);
            for (size_t s = 0; s < 3; ++s)
            {
                x *= gainsBefore[s];
                const double input = x;
                x = stages[s].process(input, 1.0);

                const auto& grid = StageProbe::gridNetwork(stages[s]);
                const auto& diode = GridProbe::elements(grid).gridDiode;
                const double a = grid.lastDiodeIncidentWave();
                const double vg = StageProbe::gridVoltage(stages[s]);
                const double u = voicings[s].bias + vg + voicings[s].shelfAmount * shelves[s].process(vg);
                if (n >= settle)
                {
                    inputs[s].push_back(input);
                    omegaArguments[s].push_back(DiodeProbe::logRIsOverVt(diode) +
                                                a * (1.0 / Circuit::diodeThermalVoltage) +
                                                DiodeProbe::rIsOverVt(diode));
                    curveInputs[s].push_back(u);
                }
            }
        }
    }
};

const PreampSignals& signals()
{
    static const PreampSignals instance;
    return instance;
}

// One voiced stage (1, 2 or 3) over its own input at 192 kHz; items are samples.
void triodeStage(benchmark::State& state)
{
    const auto s = (size_t)state.range(0) - 1;
    const auto& input = signals().inputs[s];

    WdfTriodeStage stage;
    stage.setParameters(voicings[s]);
    stage.prepare(rate);

    for (auto _ : state)
    {
        double sum = 0.0;
        for (double x : input)
            sum += stage.process(x, 1.0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)input.size());
}

constexpr size_t chunkSize = 32; // the engine's chunk

// Runs processChunk over the input in chunks of 32 stereo samples, the right channel a little
// quieter than the left, and returns the sum of what it leaves in them.
template <typename ProcessChunk>
wdflib::Double2 runStereoChunks(const std::vector<double>& input, ProcessChunk&& processChunk)
{
    std::array<wdflib::Double2, chunkSize> chunk;
    wdflib::Double2 sum(0.0);
    for (size_t start = 0; start + chunkSize <= input.size(); start += chunkSize)
    {
        for (size_t n = 0; n < chunkSize; ++n)
            chunk[n] = wdflib::Double2(input[start + n], 0.8 * input[start + n]);
        processChunk(chunk.data());
        for (const auto& x : chunk)
            sum += x;
    }
    return sum;
}

// One voiced stage on both lanes of a wdflib::Double2, as a stereo block runs it: sample by sample
// through process() (block:0) or through processBlock() over the engine's chunks (block:1). Items
// are samples per channel, so the figure reads beside triodeStage's.
void triodeStagePair(benchmark::State& state)
{
    const auto s = (size_t)state.range(0) - 1;
    const bool block = state.range(1) != 0;
    const auto& input = signals().inputs[s];

    amp_dsp::wdf::WdfTriodeStagePair stage;
    stage.setParameters(voicings[s]);
    stage.prepare(rate);

    auto processChunk = [&](wdflib::Double2* chunk)
    {
        if (block)
            stage.processBlock(chunk, chunkSize, 1.0);
        else
            for (size_t n = 0; n < chunkSize; ++n)
                chunk[n] = stage.process(chunk[n], 1.0);
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(runStereoChunks(input, processChunk));
    state.SetItemsProcessed(state.iterations() * 2 * (int64_t)input.size());
}

// The three stages with their interstage gains on a stereo pair, each stage over a chunk of 32
// samples the way the engine runs them; items are samples per channel pair.
void preampStereo(benchmark::State& state)
{
    const auto& input = signals().inputs[0];
    const auto gains = amp_dsp::monolith::PreampGainLaw::interstageGains(
        defaultGain, amp_dsp::monolith::PreampGainLaw::taperSpan());

    std::array<amp_dsp::wdf::WdfTriodeStagePair, 3> stages;
    for (size_t s = 0; s < 3; ++s)
    {
        stages[s].setParameters(voicings[s]);
        stages[s].prepare(rate);
    }

    auto preamp = [&](wdflib::Double2* chunk)
    {
        stages[0].processBlock(chunk, chunkSize, 1.0);
        for (size_t n = 0; n < chunkSize; ++n)
            chunk[n] *= wdflib::Double2(gains.first);
        stages[1].processBlock(chunk, chunkSize, 1.0);
        for (size_t n = 0; n < chunkSize; ++n)
            chunk[n] *= wdflib::Double2(gains.second);
        stages[2].processBlock(chunk, chunkSize, 1.0);
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(runStereoChunks(input, preamp));
    state.SetItemsProcessed(state.iterations() * (int64_t)input.size());
}

// The floor under a stage: the same transcendental calls on the same arguments, timed alone (the
// diode's omega, and the curve's tanh or its knee; the rest correction is made once per record).
void triodeTranscendentalFloor(benchmark::State& state)
{
    const auto s = (size_t)state.range(0) - 1;
    const auto& omegaArguments = signals().omegaArguments[s];
    const auto& curveInputs = signals().curveInputs[s];
    const auto curve = WdfTriodeStage::TransferCurve::make(voicings[s], 1.0);

    for (auto _ : state)
    {
        double sum = 0.0;
        for (size_t n = 0; n < omegaArguments.size(); ++n)
        {
            sum += wdflib::omega::omega4(omegaArguments[n]);
            const double u = curveInputs[n];
            if (u >= 0.0)
                sum += wdflib::tanhViaExp(curve.conductingGain * u);
            else
                sum += wdflib::kneeNorm(curve.cutoffGain * -u);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)omegaArguments.size());
}
} // namespace

BENCHMARK(triodeStage)->DenseRange(1, 3)->ArgName("stage");
BENCHMARK(triodeStagePair)->ArgsProduct({{1, 2, 3}, {0, 1}})->ArgNames({"stage", "block"});
BENCHMARK(preampStereo);
BENCHMARK(triodeTranscendentalFloor)->DenseRange(1, 3)->ArgName("stage");
