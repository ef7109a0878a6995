/*
 * Checks the gain formulas of the preamp and master knobs against tabulated values, passing each
 * law the span it computes once up front, and checks how the bypass amount blends the master's
 * gain into a fixed one.
 */
#include "dsp/monolith/MasterLaw.h"
#include "dsp/monolith/PreampGainLaw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using amp_dsp::monolith::MasterLaw;
using amp_dsp::monolith::PreampGainLaw;

TEST(PreampGainLaw, InterstageGainsFollowTheTaperTable)
{
    struct Row
    {
        double gain, first, second;
    };
    // The middle rows follow from the span: at 0.5 the taper is (10^0.825 - 1) / 43.668 = 0.13015,
    // so the first gain is 0.28 + 5.8 * 0.13015 = 1.0349.
    const Row rows[] = {{0.0, 0.28, 1.1}, {0.5, 1.0349, 1.2757}, {0.65, 1.7167, 1.4344}, {1.0, 6.08, 2.45}};

    const double span = PreampGainLaw::taperSpan();
    EXPECT_NEAR(span, std::pow(10.0, 1.65) - 1.0, 1.0e-12);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.gain);
        const auto gains = PreampGainLaw::interstageGains(row.gain, span);
        // The table is rounded to four decimals, so the tolerance is half a unit of the last one.
        EXPECT_NEAR(gains.first, row.first, 5.0e-5);
        EXPECT_NEAR(gains.second, row.second, 5.0e-5);
    }

    // The ends are exact: the taper runs from 0 to 1.
    EXPECT_EQ(PreampGainLaw::interstageGains(0.0, span).first, 0.28);
    EXPECT_DOUBLE_EQ(PreampGainLaw::interstageGains(1.0, span).first, 6.08);
    EXPECT_DOUBLE_EQ(PreampGainLaw::interstageGains(1.0, span).second, 2.45);
}

TEST(MasterLaw, GainFollowsTheTaperTable)
{
    struct Case
    {
        double master, gain;
    };
    const double span = MasterLaw::span();
    for (const auto& c : {Case{0.0, 0.06}, Case{0.5, 0.3393}, Case{0.6, 0.4795}, Case{1.0, 1.91}})
    {
        SCOPED_TRACE(c.master);
        EXPECT_NEAR(MasterLaw::gain(c.master, span), c.gain, 5.0e-5);
        // With a bypass amount of 0 the factor must equal the master's gain alone.
        EXPECT_NEAR(MasterLaw::factor(c.master, 0.0, span), c.gain, 5.0e-5);
    }
    EXPECT_NEAR(span, std::pow(10.0, 1.5) - 1.0, 1.0e-12);
}

TEST(MasterLaw, BypassCrossfadesTowardsAFixedGainAboveTheMaster)
{
    const double span = MasterLaw::span();

    // Fully bypassed, the knob has no say at all.
    for (double master : {0.0, 0.6, 1.0})
        EXPECT_DOUBLE_EQ(MasterLaw::factor(master, 1.0, span), 2.05) << master;

    // Halfway through the 15 ms crossfade: the mean of the master's gain and the bypass gain.
    EXPECT_NEAR(MasterLaw::factor(0.6, 0.5, span), (0.4795 + 2.05) / 2.0, 5.0e-5);
    // A quarter of the way gives 1.4325 + 0.5125 = 1.945, which shows that the weights are not
    // swapped; the halfway case cannot.
    EXPECT_NEAR(MasterLaw::factor(1.0, 0.25, span), 0.75 * 1.91 + 0.25 * 2.05, 5.0e-5);
}

} // namespace
