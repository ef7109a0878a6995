#include "dsp/monolith/Voicing.h"
#include "dsp/wdf/WdfPassiveToneStack.h"
#include "dsp/wdf/WdfPowerStage.h"
#include "dsp/wdf/WdfRcHighPass.h"
#include "dsp/wdf/WdfRcLowPass.h"
#include "dsp/wdf/WdfTriodeStage.h"

#include "tests/support/FloatBits.h"
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace
{
using amp_dsp::monolith::Voicing;
using cinderpeak_test::bitsOf;
using namespace amp_dsp::wdf;
using wdflib::Double2;
using wdflib::LaneTransfer;

// Two different, partly hostile signals: a loud low note with bursts of huge values, NaN and
// infinity in one lane, a quiet and then loud higher one in the other, so the lanes sit on different
// sides of every branch (curve side, diode knee, envelope attack or release) much of the time.
double signal(int lane, int n)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (lane == 0)
    {
        if (n == 3001)
            return nan;
        if (n == 6007)
            return std::numeric_limits<double>::infinity();
        return 2.5 * std::sin(0.0036 * n) + (n % 997 == 0 ? 1.0e9 : 0.0);
    }
    return (n % 8000 < 4000 ? 0.01 : 3.0) * std::sin(0.011 * n + 1.0);
}

// Runs a two-lane circuit and two scalar twins side by side, after the pair has taken over the
// twins' state mid-stream, and requires identical outputs; then hands the state back and requires
// the twins to continue exactly as the pair would have.
template <typename Scalar, typename Paired, typename Setup, typename Step, typename StepPair>
void expectPairMatchesTwins(Setup setup, Step step, StepPair stepPair)
{
    Scalar first, second;
    Paired paired;
    setup(first);
    setup(second);
    setup(paired);
    ASSERT_EQ(LaneTransfer::stateSize(first), LaneTransfer::stateSize(paired));
    ASSERT_LE(LaneTransfer::stateSize(first), LaneTransfer::capacity);

    constexpr int warmUp = 1000, length = 20000;
    for (int n = 0; n < warmUp; ++n)
    {
        step(first, signal(0, n), n);
        step(second, signal(1, n), n);
    }

    LaneTransfer::load(paired, first, second);
    Scalar& reference0 = first;
    Scalar& reference1 = second;
    // The twins go on alone on copies of their inputs; the pair on the same inputs.
    std::vector<double> expected0, expected1;
    {
        Scalar copy0, copy1;
        setup(copy0);
        setup(copy1);
        LaneTransfer::store(paired, copy0, copy1);
        for (int n = warmUp; n < warmUp + length; ++n)
        {
            expected0.push_back(step(copy0, signal(0, n), n));
            expected1.push_back(step(copy1, signal(1, n), n));
        }
    }

    for (int n = warmUp; n < warmUp + length; ++n)
    {
        const Double2 y = stepPair(paired, Double2(signal(0, n), signal(1, n)), n);
        ASSERT_EQ(bitsOf(y.lane0()), bitsOf(expected0[(size_t)(n - warmUp)])) << "lane 0, sample " << n;
        ASSERT_EQ(bitsOf(y.lane1()), bitsOf(expected1[(size_t)(n - warmUp)])) << "lane 1, sample " << n;
    }

    LaneTransfer::store(paired, reference0, reference1);
    const Double2 next = stepPair(paired, Double2(0.3, -0.7), 0);
    EXPECT_EQ(bitsOf(step(reference0, 0.3, 0)), bitsOf(next.lane0()));
    EXPECT_EQ(bitsOf(step(reference1, -0.7, 0)), bitsOf(next.lane1()));
}

TEST(StagePair, EachTriodeVoicingRunsBitForBitAsTwoSeparateStages)
{
    for (const auto& voicing : {Voicing::stage1, Voicing::stage2, Voicing::stage3})
    {
        SCOPED_TRACE(voicing.inputScale);
        expectPairMatchesTwins<WdfTriodeStage, WdfTriodeStagePair>(
            [&](auto& stage)
            {
                stage.setParameters(voicing);
                stage.prepare(192000.0);
            },
            [](WdfTriodeStage& stage, double x, int) { return stage.process(x, 1.0); },
            [](WdfTriodeStagePair& stage, Double2 x, int) { return stage.process(x, 1.0); });
    }
}

// A block runs each sample's curve between the two halves of the next sample's grid network; blocks of
// any length must still give, lane by lane, what a scalar stage gives sample by sample.
TEST(StagePair, TriodeBlocksRunBitForBitAsSampleBySample)
{
    const size_t sizes[] = {1, 2, 7, 32, 33, 64};
    for (const auto& voicing : {Voicing::stage1, Voicing::stage2, Voicing::stage3})
    {
        SCOPED_TRACE(voicing.inputScale);
        WdfTriodeStage first, second;
        WdfTriodeStagePair paired;
        first.setParameters(voicing);
        second.setParameters(voicing);
        paired.setParameters(voicing);
        first.prepare(192000.0);
        second.prepare(192000.0);
        paired.prepare(192000.0);

        std::array<Double2, 64> block;
        int n = 0;
        for (size_t round = 0; n < 20000; ++round)
        {
            const size_t size = sizes[round % std::size(sizes)];
            for (size_t k = 0; k < size; ++k)
                block[k] = Double2(signal(0, n + (int)k), signal(1, n + (int)k));
            paired.processBlock(block.data(), size, 1.0);
            for (size_t k = 0; k < size; ++k, ++n)
            {
                ASSERT_EQ(bitsOf(block[k].lane0()), bitsOf(first.process(signal(0, n), 1.0)))
                    << "sample " << n;
                ASSERT_EQ(bitsOf(block[k].lane1()), bitsOf(second.process(signal(1, n), 1.0)))
                    << "sample " << n;
            }
        }
    }
}

// The power stage shares its hf drive between the lanes; it moves over the run to cross the knee.
TEST(StagePair, PowerStageRunsBitForBitAsTwoSeparateStages)
{
    auto hfDriveAt = [](int n) { return 0.5 * (1.0 + std::sin(0.0007 * n)); };
    expectPairMatchesTwins<WdfPowerStage, WdfPowerStagePair>(
        [](auto& stage)
        {
            stage.setParameters(Voicing::power);
            stage.prepare(192000.0);
        },
        [&](WdfPowerStage& stage, double x, int n)
        {
            stage.setHfDrive(hfDriveAt(n));
            return stage.process(x);
        },
        [&](WdfPowerStagePair& stage, Double2 x, int n)
        {
            stage.setHfDrive(hfDriveAt(n));
            return stage.process(x);
        });
}

// One two-lane tone stack solves once for both lanes; the knobs glide over the run so that it
// re-solves often, as a ramping knob makes it.
TEST(StagePair, ToneStackRunsBitForBitAsTwoSeparateStacks)
{
    auto knobsAt = [](auto& stack, int n)
    { stack.setTone(0.5 + 0.5 * std::sin(0.0011 * n), 0.3, n % 5000 < 2500 ? 0.2 : 0.8); };
    expectPairMatchesTwins<WdfPassiveToneStack, WdfPassiveToneStackPair>(
        [](auto& stack)
        {
            stack.setParameters(Voicing::toneStack);
            stack.prepare(192000.0);
        },
        [&](WdfPassiveToneStack& stack, double x, int n)
        {
            knobsAt(stack, n);
            return stack.process(x);
        },
        [&](WdfPassiveToneStackPair& stack, Double2 x, int n)
        {
            knobsAt(stack, n);
            return stack.process(x);
        });
}

// The sections have no guard of their own (their callers guard them), so they get finite input.
TEST(StagePair, RcSectionsRunBitForBitAsTwoSeparateSections)
{
    auto finite = [](auto x) { return wdflib::select(wdflib::isFinite(x), x, decltype(x)(0.0)); };
    expectPairMatchesTwins<WdfRcHighPass, WdfRcHighPassPair>(
        [](auto& section)
        {
            section.prepare(96000.0);
            section.setCutoff(180.0, 1.0e5);
        },
        [&](WdfRcHighPass& section, double x, int) { return section.process(finite(x)); },
        [&](WdfRcHighPassPair& section, Double2 x, int) { return section.process(finite(x)); });
    expectPairMatchesTwins<WdfRcLowPass, WdfRcLowPassPair>(
        [](auto& section)
        {
            section.prepare(96000.0);
            section.setCutoff(5000.0, 1.0e4);
        },
        [&](WdfRcLowPass& section, double x, int) { return section.process(finite(x)); },
        [&](WdfRcLowPassPair& section, Double2 x, int) { return section.process(finite(x)); });
}
} // namespace
