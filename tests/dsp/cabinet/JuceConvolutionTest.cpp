#include "tests/dsp/cabinet/CabinetFixtures.h"

using namespace cabinet_test;

namespace
{
using Convolution = juce::dsp::Convolution;

void install(Convolution& engine, const std::vector<float>& response, double sampleRate, int blockSize)
{
    engine.loadImpulseResponse(toBuffer({response}), sampleRate, Convolution::Stereo::no,
                               Convolution::Trim::no, Convolution::Normalise::no);
    engine.prepare({sampleRate, static_cast<juce::uint32>(blockSize), 2});
    engine.reset();
}

std::vector<float> impulseThrough(Convolution& engine, int length, int blockSize)
{
    const auto input = impulse(length);
    std::vector<float> output(static_cast<size_t>(length));
    for (int start = 0; start < length; start += blockSize)
    {
        const auto count = static_cast<size_t>(juce::jmin(blockSize, length - start));
        const float* in = input.data() + start;
        float* out = output.data() + start;
        const juce::dsp::AudioBlock<const float> inBlock(&in, 1, count);
        juce::dsp::AudioBlock<float> outBlock(&out, 1, count);
        engine.process(juce::dsp::ProcessContextNonReplacing<float>(inBlock, outBlock));
    }
    return output;
}
} // namespace

// The loader's worker relies on this: loadImpulseResponse followed by prepare builds the new response
// on the calling thread, so the engine's first chunk already convolves with it, with no background
// load still to arrive and no crossfade from the response it held before.
TEST(JuceConvolutionTest, PrepareAfterLoadingInstallsTheResponseOnTheCallingThread)
{
    // FFTW set up as the loader sets it up before its first engine (the planner's lock, and the
    // library kept loaded, so JUCE closing it with each engine does not drop the planner's memory).
    amp_dsp::DualIRLoader::isFftPlanningThreadSafe();

    for (int blockSize : {64, 512})
    {
        SCOPED_TRACE(blockSize);
        Convolution engine{Convolution::NonUniform{256}};
        install(engine, makeResponse(5, 1500), 48000.0, blockSize);
        impulseThrough(engine, 2048, blockSize); // in use, with a response of its own

        const auto response = makeResponse(6, 3000);
        install(engine, response, 48000.0, blockSize);
        EXPECT_TRUE(matches(impulseThrough(engine, 3000, blockSize), response, 1.0e-6f * peakOf(response)));
    }
}
