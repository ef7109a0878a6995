#include "wdflib/TanhViaExp.h"
#include "wdflib/ExpAccurate.h"

#include "tests/support/FloatBits.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
using cinderpeak_test::bitsOf;
using cinderpeak_test::ulpsBetween;
using wdflib::Double2;
using wdflib::expAccurate;
using wdflib::tanhViaExp;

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
    // The rational form's whole range, densely.
    for (double x = 0.0; x < 0.55; x += 0x1p-21)
        check(x);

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

// The library's exp is within about half an ulp of e^x, and so is this one: every result is within an
// ulp of the library's (subnormal ones within an ulp of the subnormal spacing), and the two differ
// only where e^x lies close to halfway between two doubles, for a small fraction of the arguments.
TEST(ExpAccurate, StaysWithinAnUlpOfTheLibraryOverItsWholeRange)
{
    std::int64_t worst = 0;
    double worstArgument = 0.0;
    long checked = 0, differing = 0;
    auto check = [&](double x)
    {
        const auto ulps = ulpsBetween(expAccurate(x), std::exp(x));
        ++checked;
        differing += ulps != 0 ? 1 : 0;
        if (ulps > worst)
        {
            worst = ulps;
            worstArgument = x;
        }
    };

    // Steps that are not a multiple of ln 2 / 128, so every table node and both ends of r are met.
    for (double x = -746.0; x <= 710.0; x += 1.0 / 1031.0)
        check(x);
    // The arguments tanh gives it, densely.
    for (double x = 1.1; x <= 44.0; x += 1.0 / 65537.0)
        check(x);
    for (double x = 1.0e-300; x < 1.0; x *= 1.01)
    {
        check(x);
        check(-x);
    }
    EXPECT_LE(worst, 1) << "at " << worstArgument;
    EXPECT_LT(differing, checked / 100) << differing << " of " << checked << " differ";
}

TEST(ExpAccurate, OverflowsUnderflowsAndPassesSpecialValuesAsTheLibraryDoes)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double smallestSubnormal = std::numeric_limits<double>::denorm_min();
    struct Case
    {
        double x;
        double expected;
    };
    const Case cases[] = {
        {0.0, 1.0},
        {-0.0, 1.0},
        {1.0e-20, 1.0},
        {709.78, std::exp(709.78)}, // just below overflow
        {709.79, inf},              // just above
        {1.0e300, inf},
        {inf, inf},
        {-708.5, std::exp(-708.5)},  // subnormal
        {-745.1, smallestSubnormal}, // rounds up to the smallest subnormal
        {-745.2, 0.0},               // below half of it
        {-1.0e300, 0.0},
        {-inf, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expAccurate(c.x), c.expected) << c.x;
    EXPECT_TRUE(std::isnan(expAccurate(std::numeric_limits<double>::quiet_NaN())));
}

// Arguments on both sides of each switch of tanhViaExp (2^-55, 0.55, 22) and of the exp's (700 and its
// limits), the special values, and a spread of ordinary ones.
std::vector<double> laneArguments()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // clang-format off
    std::vector<double> values = {
        0.0, -0.0, 4.9e-324, -1.0e-310, 1.0e-20,
        0x1p-55, -0x1p-55, std::nextafter(0x1p-55, 0.0),
        0.3, -0.3, 0.55, -0.55, std::nextafter(0.55, 0.0), std::nextafter(-0.55, 0.0), 0.7,
        3.0, -3.0, 21.9, 22.0, -22.0, std::nextafter(22.0, 0.0), 30.0, -400.0,
        700.0, std::nextafter(700.0, 701.0), -700.5, 709.78, 709.79, -745.1, -745.2, 1.0e300,
        inf, -inf, nan, -nan};
    // clang-format on
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> wide(-30.0, 30.0);
    std::uniform_real_distribution<double> near(-1.0, 1.0);
    for (int i = 0; i < 3000; ++i)
    {
        values.push_back(wide(random));
        values.push_back(near(random));
    }
    return values;
}

// Lane k of each two-lane form is the double form of lane k, bit for bit (NaNs included), with the
// lanes holding different arguments: one lane may take the rational form while the other takes the
// exp or saturates, one may be NaN.
TEST(TanhViaExp, TwoLaneFormsMatchTheDoubleFormsBitForBitInEachLane)
{
    struct Case
    {
        const char* name;
        Double2 (*lanes)(Double2);
        double (*scalar)(double);
    };
    const Case cases[] = {
        {"tanhViaExp", [](Double2 x) { return tanhViaExp(x); }, [](double x) { return tanhViaExp(x); }},
        {"expAccurate", [](Double2 x) { return expAccurate(x); }, [](double x) { return expAccurate(x); }},
    };

    const auto values = laneArguments();
    for (const auto& c : cases)
        for (size_t i = 0; i < values.size(); ++i)
            for (size_t partner : {i, (i * 7 + 3) % values.size(), (i + 1) % values.size()})
            {
                const double a = values[i], b = values[partner];
                const Double2 result = c.lanes(Double2(a, b));
                ASSERT_EQ(bitsOf(result.lane0()), bitsOf(c.scalar(a)))
                    << c.name << "(" << a << ") beside " << b;
                ASSERT_EQ(bitsOf(result.lane1()), bitsOf(c.scalar(b)))
                    << c.name << "(" << b << ") beside " << a;
            }
}
} // namespace
