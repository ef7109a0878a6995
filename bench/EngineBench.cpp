#include "dsp/MonolithAmpEngine.h"
#include "wdflib/KneeNorm.h"
#include "wdflib/TanhViaExp.h"
#include "wdflib/WrightOmega.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
using amp_dsp::MonolithAmpEngine;
using EngineProbe = MonolithAmpEngine::TestProbe;
using StageProbe = amp_dsp::wdf::WdfTriodeStage::TestProbe;
using PowerProbe = amp_dsp::wdf::WdfPowerStage::TestProbe;
using GridProbe = amp_dsp::wdf::WdfTriodeStage::GridNetwork::TestProbe;
using CouplingProbe = amp_dsp::wdf::WdfPowerStage::CouplingNetwork::TestProbe;
using DiodeProbe = decltype(amp_dsp::wdf::WdfTriodeStage::GridNetwork::Elements::gridDiode)::TestProbe;
using PairProbe = decltype(amp_dsp::wdf::WdfPowerStage::CouplingNetwork::Elements::clipDiodes)::TestProbe;
using Curve = amp_dsp::wdf::TriodeCurveConstants;

constexpr double benchRate = 192000.0;
constexpr int benchSamples = 2048; // one host block of 512 samples at 4x oversampling

// The signal the engine benchmarks run: a 110 Hz tone at half scale on the left channel, and on the
// right the same tone or, with a second note, a 146.8 Hz one.
juce::AudioBuffer<float> testSignal(int samples, double rate, bool secondNote = false)
{
    juce::AudioBuffer<float> source(2, samples);
    for (int c = 0; c < 2; ++c)
    {
        const bool other = secondNote && c == 1;
        const float hz = other ? 146.8f : 110.0f;
        const float phase = other ? 1.0f : 0.0f;
        for (int n = 0; n < samples; ++n)
            source.setSample(c, n, 0.5f * std::sin(2.0f * 3.14159265f * hz * (float)n / (float)rate + phase));
    }
    return source;
}

// The engine over stereo blocks of the source, the way the processor runs it. Items are engine
// samples per channel.
void runEngine(benchmark::State& state, double rate, const juce::AudioBuffer<float>& source)
{
    const int samples = source.getNumSamples();
    MonolithAmpEngine engine;
    engine.prepare({rate, (juce::uint32)samples, 2});

    juce::AudioBuffer<float> work(2, samples);
    for (auto _ : state)
    {
        work.makeCopyOf(source, true);
        juce::dsp::AudioBlock<float> block(work);
        engine.process(block);
        benchmark::DoNotOptimize(work.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * samples);
}

// One host block of 512 samples at 4x oversampling (2048 engine samples) of the same tone on both
// channels, as a mono guitar on a stereo track gives it.
void engineBlock(benchmark::State& state)
{
    const auto rate = (double)state.range(0);
    runEngine(state, rate, testSignal((int)state.range(1), rate));
}

// The same with a different note on each channel, so that the two lanes often take different sides
// of the curves and of the diodes' knees.
void engineBlockTwoNotes(benchmark::State& state)
{
    const auto rate = (double)state.range(0);
    runEngine(state, rate, testSignal((int)state.range(1), rate, true));
}

// The engine over blocks of one or two channels (range 0) of the same tone, 2048 samples at 192 kHz:
// a mono track's blocks against a stereo one's. Items are engine samples per channel.
void engineBlockChannels(benchmark::State& state)
{
    const int channels = (int)state.range(0);
    const auto source = testSignal(benchSamples, benchRate);
    MonolithAmpEngine engine;
    engine.prepare({benchRate, (juce::uint32)benchSamples, (juce::uint32)channels});

    juce::AudioBuffer<float> work(channels, benchSamples);
    for (auto _ : state)
    {
        for (int c = 0; c < channels; ++c)
            work.copyFrom(c, 0, source, c, 0, benchSamples);
        juce::dsp::AudioBlock<float> block(work);
        engine.process(block);
        benchmark::DoNotOptimize(work.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * benchSamples);
}

// The arguments of every transcendental call the engine makes per sample and channel, recorded from
// engineBlock's signal: per triode stage the grid diode's omega and the curve (a tanh for u >= 0, the
// knee below), and in the power stage the diode pair's two omegas and the output stage's tanh. The
// knob laws' powers are left out: with resting smoothers the engine reuses their last value.
struct EngineCallArguments
{
    struct StageCall
    {
        double omega = 0.0;
        bool conducting = true; // u >= 0: the tanh side
        double curve = 0.0;     // the tanh's argument, or z of the cut-off side
    };

    struct SampleCalls
    {
        std::array<StageCall, 3> stages;
        double pairForward = 0.0, pairReverse = 0.0; // the diode pair's two omega arguments
        double outputTanh = 0.0;
    };

    std::vector<SampleCalls> calls; // per sample, channel 0 then channel 1

    EngineCallArguments()
    {
        using Circuit = amp_dsp::wdf::TriodeGridCircuit;
        using Coupling = amp_dsp::wdf::PowerCouplingCircuit;
        // The output stage's gain on the grid voltage and the least swing it divides by.
        constexpr double outputStageGain = 2.2;
        constexpr double smallestSwing = 0.2;

        MonolithAmpEngine engine;
        engine.prepare({benchRate, (juce::uint32)benchSamples, 2});

        // Copies of each stage's shelf section recover the curve's input u from the grid voltage.
        std::array<std::array<amp_dsp::wdf::WdfRcHighPass, 3>, 2> shelves;
        for (int c = 0; c < 2; ++c)
        {
            const auto& channel = EngineProbe::channel(engine, c);
            const std::array<const amp_dsp::wdf::WdfTriodeStage*, 3> stages = {
                &channel.stage1, &channel.stage2, &channel.stage3};
            for (size_t s = 0; s < 3; ++s)
            {
                shelves[(size_t)c][s].prepare(benchRate);
                shelves[(size_t)c][s].setCutoff(stages[s]->getParameters().shelfCutoffHz,
                                                Circuit::filterResistance);
            }
        }

        auto signal = testSignal(benchSamples, benchRate);
        juce::AudioBuffer<float> one(2, 1);
        for (int n = 0; n < benchSamples; ++n)
        {
            std::array<double, 2> envelopes{};
            for (int c = 0; c < 2; ++c)
            {
                envelopes[(size_t)c] = PowerProbe::sagEnvelope(EngineProbe::channel(engine, c).power);
                one.setSample(c, 0, signal.getSample(c, n));
            }
            juce::dsp::AudioBlock<float> block(one);
            engine.process(block);

            for (int c = 0; c < 2; ++c)
            {
                const auto& channel = EngineProbe::channel(engine, c);
                const std::array<const amp_dsp::wdf::WdfTriodeStage*, 3> stages = {
                    &channel.stage1, &channel.stage2, &channel.stage3};
                SampleCalls sample;
                for (size_t s = 0; s < 3; ++s)
                {
                    const auto& stage = *stages[s];
                    const auto& p = stage.getParameters();
                    const auto& grid = StageProbe::gridNetwork(stage);
                    const auto& diode = GridProbe::elements(grid).gridDiode;
                    sample.stages[s].omega = DiodeProbe::logRIsOverVt(diode) +
                                             grid.lastDiodeIncidentWave() / Circuit::diodeThermalVoltage +
                                             DiodeProbe::rIsOverVt(diode);

                    const double vg = StageProbe::gridVoltage(stage);
                    const double u = p.bias + vg + p.shelfAmount * shelves[(size_t)c][s].process(vg);
                    sample.stages[s].conducting = u >= 0.0;
                    sample.stages[s].curve = u >= 0.0
                                                 ? p.drive * u / p.positiveHeadroom
                                                 : Curve::cutoffSlope * p.drive * -u / p.negativeHeadroom;
                }

                const auto& power = channel.power;
                const auto& network = PowerProbe::couplingNetwork(power);
                const double a = std::abs(network.lastDiodeIncidentWave());
                const double aOverV = a / (Coupling::clipDiodesPerString * Coupling::clipThermalVoltage);
                const auto& pair = CouplingProbe::elements(network).clipDiodes;
                sample.pairForward = PairProbe::logRIsOverVt(pair) + aOverV;
                sample.pairReverse = PairProbe::logRIsOverVt(pair) - aOverV;

                const double sag = amp_dsp::wdf::WdfPowerStage::sagFactor(envelopes[(size_t)c],
                                                                          power.getParameters().sagDepth);
                const double swing = std::max(sag * power.getParameters().headroom, smallestSwing);
                sample.outputTanh = outputStageGain * network.lastGridVoltage() / swing;
                calls.push_back(sample);
            }
        }
    }
};

// The engine's floor: the same transcendental functions on the same arguments, timed alone in one
// loop, in the forms the engine uses: a stereo block evaluates each omega for both channels at once
// on the lanes of a wdflib::Double2, and the curve's tanh or knee and the output stage's tanh lane
// by lane. Items are samples per channel, as in engineBlock, so the two read side by side.
//
// With twoLaneCurves (engineTranscendentalFloorAsRun), the curves go as the engine's stages now
// run them: both lanes at once while they lie on the same side, and the output stage's tanh on both
// lanes, as the two-lane power stage evaluates it.
template <bool twoLaneCurves> void runTranscendentalFloor(benchmark::State& state)
{
    using wdflib::Double2;
    static const EngineCallArguments arguments;
    const size_t pairs = arguments.calls.size() / 2;

    auto curve = [](const EngineCallArguments::StageCall& call)
    { return call.conducting ? wdflib::tanhViaExp(call.curve) : wdflib::kneeNorm(call.curve); };

    for (auto _ : state)
    {
        Double2 sum(0.0);
        double laneSum = 0.0;
        for (size_t n = 0; n < pairs; ++n)
        {
            const auto& left = arguments.calls[2 * n];
            const auto& right = arguments.calls[2 * n + 1];
            for (size_t s = 0; s < left.stages.size(); ++s)
            {
                const auto& l = left.stages[s];
                const auto& r = right.stages[s];
                sum += wdflib::omega::omega4(Double2(l.omega, r.omega));
                if (twoLaneCurves && l.conducting == r.conducting)
                    sum += l.conducting ? wdflib::tanhViaExp(Double2(l.curve, r.curve))
                                        : wdflib::kneeNorm(Double2(l.curve, r.curve));
                else
                    laneSum += curve(l) + curve(r);
            }
            sum += wdflib::omega::omega4(Double2(left.pairForward, right.pairForward)) -
                   wdflib::omega::omega4(Double2(left.pairReverse, right.pairReverse));
            if (twoLaneCurves)
                sum += wdflib::tanhViaExp(Double2(left.outputTanh, right.outputTanh));
            else
                laneSum += wdflib::tanhViaExp(left.outputTanh) + wdflib::tanhViaExp(right.outputTanh);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(laneSum);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)pairs);
}

void engineTranscendentalFloor(benchmark::State& state)
{
    runTranscendentalFloor<false>(state);
}

void engineTranscendentalFloorAsRun(benchmark::State& state)
{
    runTranscendentalFloor<true>(state);
}
} // namespace

BENCHMARK(engineBlock)->Args({192000, 2048})->Args({384000, 4096});
BENCHMARK(engineBlockTwoNotes)->Args({192000, 2048});
BENCHMARK(engineBlockChannels)->ArgName("channels")->Arg(1)->Arg(2);
BENCHMARK(engineTranscendentalFloor);
BENCHMARK(engineTranscendentalFloorAsRun);
