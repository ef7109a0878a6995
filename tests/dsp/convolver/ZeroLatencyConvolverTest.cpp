/*
 * Convolves a generated input with a generated response through runConvolver and requires the
 * relative error at positions probed from the layout to stay below -110 dB.
 */
#include "tests/dsp/convolver/ConvolverTestSignals.h"

#include <gtest/gtest.h>

using namespace convolver_test;

TEST(ZeroLatencyConvolverTest, Placeholder)
{
    const auto response = makeResponse(1, 4096, 1);
    const auto input = makeBursts(1, 8000, {0}, 1000, 2);
    const auto output = runConvolver(input, response, 512, callLengths(8000, 512, 512, 1), 4096);
    const auto layout = amp_dsp::ConvolverLayout::make(512, 4096);
    EXPECT_LT(relativeErrorDb(output, input, response, probePositions(layout, 8000, 500)), -110.0);
}
