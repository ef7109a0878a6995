/*
 * Sweeps the treble knob while audio runs through the tone stack, so each of 4096 samples triggers
 * a fresh solve, and checks that this work and a final reset cause no allocation, lock or wait.
 */
#include "tests/support/RealtimeGuard.h"

#include "dsp/monolith/Voicing.h"
#include "dsp/wdf/WdfPassiveToneStack.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using amp_dsp::wdf::WdfPassiveToneStack;

TEST(ToneStackRealtimeTest, ProcessAndResolveNeitherAllocateNorLock)
{
    WdfPassiveToneStack stack;
    stack.setParameters(amp_dsp::monolith::Voicing::toneStack);
    stack.prepare(192000.0);

    double sum = 0.0;
    int solves = 0;
    {
        RealtimeGuard guard;
        for (int n = 0; n < 4096; ++n)
        {
            // A treble ramp: every sample moves the knob past the tolerance and re-solves.
            const double treble = 0.2 + 0.6 * n / 4096.0;
            // Each step moves treble by 0.6 / 4096, about 1.5e-4, well past the 1e-5 tolerance.
            if (stack.setTone(0.55, 0.6, treble))
                ++solves;
            sum += stack.process(std::sin(0.01 * n));
        }
        stack.reset();

        EXPECT_EQ(guard.allocations(), 0);
        EXPECT_EQ(guard.locks(), 0);
        EXPECT_EQ(guard.waits(), 0);
    }
    EXPECT_EQ(solves, 4096);
    EXPECT_TRUE(std::isfinite(sum));
}

} // namespace
