#include "tests/processor/StageSignals.h"
#include "tests/support/RealtimeExpectations.h"

#include "processor/InputStage.h"
#include "processor/PostStage.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>

using namespace stage_signals;

namespace
{
// Block lengths a host may send: empty, shorter than a sub-block, ragged, and the full size.
constexpr int blockLengths[] = {0, 1, 15, 16, 17, 100, 512};
} // namespace

// The processor forwards every parameter and runs both stages on the audio thread once per block;
// releaseResources resets them there too. None of it may allocate, lock or wait.
TEST(StagesRealtimeTest, SettersProcessAndResetNeitherAllocateNorLock)
{
    amp_ui::InputStage input;
    amp_ui::PostStage post;
    input.prepare(spec(44100.0));
    post.prepare(spec(44100.0));

    juce::AudioBuffer<float> buffer(2, 512);
    fillCosine(buffer, 440.0, 44100.0, 0.5f);
    buffer.setSample(1, 7, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample(0, 300, std::numeric_limits<float>::infinity());

    RealtimeGuard guard;
    for (int block = 0; block < 64; ++block)
    {
        const float sweep = (float)(block % 8) / 7.0f;
        input.setInputGainDb(-24.0f + 48.0f * sweep);
        input.setGateThresholdDb(-80.0f + 60.0f * sweep);
        post.setHighPassHz(40.0f + 160.0f * sweep);
        post.setLowPassHz(18000.0f - 15000.0f * sweep);
        post.setOutputLevelDb(24.0f - 48.0f * sweep);

        const auto length = (size_t)blockLengths[block % std::size(blockLengths)];
        juce::dsp::AudioBlock<float> whole(buffer);
        auto part = whole.getSubBlock(0, length);
        input.process(part);
        post.process(part);
        auto mono = part.getSingleChannelBlock(0);
        post.process(mono);
    }
    input.reset();
    post.reset();
    expectRealtimeSafe(guard);
}
