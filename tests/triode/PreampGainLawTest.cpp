/*
 * Pins the two preamp interstage gains to tabulated values across the gain control's travel, and
 * the taper span to its formula.
 */
#include "dsp/wdf/PreampGainLaw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using amp_dsp::wdf::preampInterstageGains;
using amp_dsp::wdf::preampTaperSpan;

TEST(PreampGainLaw, InterstageGainsFollowTheTaperTable)
{
    struct Row
    {
        double gain, first, second;
    };
    // Row 0.5 fits a taper of (10^(1.65 * 0.5) - 1) / span = 0.13015: 0.28 + 5.8 * 0.13015 =
    // 1.0349.
    const Row rows[] = {{0.0, 0.28, 1.1}, {0.5, 1.0349, 1.2757}, {0.65, 1.7167, 1.4344}, {1.0, 6.08, 2.45}};

    const double span = preampTaperSpan();
    EXPECT_NEAR(span, std::pow(10.0, 1.65) - 1.0, 1.0e-12);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.gain);
        const auto gains = preampInterstageGains(row.gain, span);
        // Half a unit of the table's fourth decimal.
        EXPECT_NEAR(gains.first, row.first, 5.0e-5);
        EXPECT_NEAR(gains.second, row.second, 5.0e-5);
    }

    // The ends are exact: the taper runs from 0 to 1.
    EXPECT_EQ(preampInterstageGains(0.0, span).first, 0.28);
    EXPECT_DOUBLE_EQ(preampInterstageGains(1.0, span).first, 6.08);
    EXPECT_DOUBLE_EQ(preampInterstageGains(1.0, span).second, 2.45);
}

} // namespace
