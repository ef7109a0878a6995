#include "dsp/cabinet/RealFft.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

// The FFT candidates for the cabinet convolution, one real transform per iteration, forward (real
// samples to bins 0 .. size / 2) and inverse, at the orders the argument gives: our RealFft; FFTW with
// measured out-of-place plans run on their own arrays; and juce::dsp::FFT's real-only transforms (in
// place; on Linux JUCE runs FFTW with estimated, unaligned plans). Items are transforms.
namespace
{
const std::vector<int64_t> orders{8, 10, 12, 14, 16};

std::vector<float> testSignal(int size)
{
    std::vector<float> x(static_cast<size_t>(size));
    for (size_t n = 0; n < x.size(); ++n)
        x[n] =
            0.5f * std::sin(0.37f * static_cast<float>(n)) + 0.25f * std::cos(1.9f * static_cast<float>(n));
    return x;
}

void realFftForward(benchmark::State& state)
{
    amp_dsp::RealFft fft(static_cast<int>(state.range(0)));
    const auto x = testSignal(fft.getSize());
    std::vector<float> re(static_cast<size_t>(fft.getNumBins())), im(re.size());
    for (auto _ : state)
    {
        fft.forward(x.data(), re.data(), im.data());
        benchmark::DoNotOptimize(re.data());
        benchmark::DoNotOptimize(im.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void realFftInverse(benchmark::State& state)
{
    amp_dsp::RealFft fft(static_cast<int>(state.range(0)));
    const auto x = testSignal(fft.getSize());
    std::vector<float> re(static_cast<size_t>(fft.getNumBins())), im(re.size()), y(x.size());
    fft.forward(x.data(), re.data(), im.data());
    for (auto _ : state)
    {
        fft.inverse(re.data(), im.data(), y.data());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// A measured r2c or c2r plan with its own fftwf_malloc'd arrays.
class FftwPlan
{
public:
    FftwPlan(int size, bool forward)
        : real(fftwf_alloc_real(static_cast<size_t>(size))),
          bins(fftwf_alloc_complex(static_cast<size_t>(size / 2 + 1))),
          plan(forward ? fftwf_plan_dft_r2c_1d(size, real, bins, FFTW_MEASURE)
                       : fftwf_plan_dft_c2r_1d(size, bins, real, FFTW_MEASURE))
    {
        // Planning with FFTW_MEASURE overwrites the arrays, so they are filled after it.
        const auto x = testSignal(size);
        for (int n = 0; n < size; ++n)
            real[n] = x[static_cast<size_t>(n)];
        fftwf_plan forwardPlan = fftwf_plan_dft_r2c_1d(size, real, bins, FFTW_ESTIMATE);
        fftwf_execute(forwardPlan);
        fftwf_destroy_plan(forwardPlan);
    }
    ~FftwPlan()
    {
        fftwf_destroy_plan(plan);
        fftwf_free(bins);
        fftwf_free(real);
    }
    FftwPlan(const FftwPlan&) = delete;
    FftwPlan& operator=(const FftwPlan&) = delete;

    // c2r uses its input as scratch, so repeated inverses run on what the last one left, which turns
    // non-finite after a hundred or so runs: on this machine that costs no time (restoring the input
    // before every run adds the copy's time and nothing else).
    void execute() noexcept { fftwf_execute(plan); }
    const void* output(bool forward) const noexcept
    {
        return forward ? static_cast<const void*>(bins) : real;
    }

private:
    float* real;
    fftwf_complex* bins;
    fftwf_plan plan;
};

void fftwTransform(benchmark::State& state, bool forward)
{
    FftwPlan plan(1 << state.range(0), forward);
    for (auto _ : state)
    {
        plan.execute();
        benchmark::DoNotOptimize(plan.output(forward));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void fftwForward(benchmark::State& state)
{
    fftwTransform(state, true);
}
void fftwInverse(benchmark::State& state)
{
    fftwTransform(state, false);
}

// JUCE's transforms work in place on 2 * size floats; the forward one leaves out the negative
// frequencies (the convolution has no use for them), the inverse one scales by 1 / size.
void juceForward(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    juce::dsp::FFT fft(order);
    auto data = testSignal(2 << order);
    for (auto _ : state)
    {
        fft.performRealOnlyForwardTransform(data.data(), true);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void juceInverse(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    juce::dsp::FFT fft(order);
    auto data = testSignal(2 << order);
    fft.performRealOnlyForwardTransform(data.data(), true);
    for (auto _ : state)
    {
        fft.performRealOnlyInverseTransform(data.data());
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(realFftForward)->ArgName("order")->ArgsProduct({orders});
BENCHMARK(realFftInverse)->ArgName("order")->ArgsProduct({orders});
BENCHMARK(fftwForward)->ArgName("order")->ArgsProduct({orders});
BENCHMARK(fftwInverse)->ArgName("order")->ArgsProduct({orders});
BENCHMARK(juceForward)->ArgName("order")->ArgsProduct({orders});
BENCHMARK(juceInverse)->ArgName("order")->ArgsProduct({orders});
