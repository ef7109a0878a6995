#include "dsp/wdf/TanhViaExp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
using amp_dsp::wdf::tanhViaExp;

// Distance in units in the last place between two finite doubles, counting across zero.
std::int64_t ulpsBetween(double a, double b)
{
    auto ordered = [](double x)
    {
        std::int64_t bits;
        std::memcpy(&bits, &x, sizeof(x));
        return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
    };
    const std::int64_t difference = ordered(a) - ordered(b);
    return difference < 0 ? -difference : difference;
}

// The triode curves take drive u / swing for u >= 0 (up to a few units); the power stage's output
// stage takes 2.2 x / swing with |x| of a few volts and the swing at least 0.2, so up to about 30.
TEST(TanhViaExp, StaysWithinFourUlpsOfTheLibraryOverTheEnginesArguments)
{
    std::int64_t worst = 0;
    double worstArgument = 0.0;
    auto check = [&](double x)
    {
        const auto ulps = ulpsBetween(tanhViaExp(x), std::tanh(x));
        if (ulps > worst)
        {
            worst = ulps;
            worstArgument = x;
        }
    };

    for (double x = -32.0; x <= 32.0; x += 1.0 / 4099.0)
        check(x);
    // Dense around the switch between the two forms and through the small arguments.
    for (double x = 0.5; x <= 0.6; x += 1.0e-7)
    {
        check(x);
        check(-x);
    }
    for (double x = 1.0e-300; x < 1.0; x *= 1.001)
    {
        check(x);
        check(-x);
    }

    EXPECT_LE(worst, 4) << "at " << worstArgument;
}

TEST(TanhViaExp, KeepsTheLibrarysLimitsAndSpecialValues)
{
    const double inf = std::numeric_limits<double>::infinity();

    EXPECT_EQ(tanhViaExp(0.0), 0.0);
    EXPECT_TRUE(std::signbit(tanhViaExp(-0.0)));
    EXPECT_EQ(tanhViaExp(1.0e-20), 1.0e-20);
    EXPECT_EQ(tanhViaExp(22.0), 1.0);
    EXPECT_EQ(tanhViaExp(-400.0), -1.0);
    EXPECT_EQ(tanhViaExp(inf), 1.0);
    EXPECT_EQ(tanhViaExp(-inf), -1.0);
    EXPECT_TRUE(std::isnan(tanhViaExp(std::numeric_limits<double>::quiet_NaN())));
    // The curve is odd, as the library's is.
    for (double x : {0.3, 0.55, 0.7, 3.0, 21.9})
        EXPECT_EQ(tanhViaExp(-x), -tanhViaExp(x));
}
} // namespace
