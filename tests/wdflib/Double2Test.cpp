/*
 * Holds wdflib's two-lane Double2 type to the behaviour of plain double, one lane at a time. The
 * first test feeds a shared list of arguments through both forms of four approximations, and the
 * second runs the selections against their standard library counterparts over a small grid of
 * values. The last moves circuit state from two scalar sources into a paired one and back. Lanes
 * mostly carry different numbers, so a result taken from the wrong lane shows up as a mismatch.
 */
#include "wdflib/wdflib.h"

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
using wdflib::Double2;

// Arguments that reach every branch of the approximations and every special case of the selections:
// signed zeros, subnormals, infinities, NaN, the knees of omega3 and the limits of exp_approx.
std::vector<double> awkwardArguments()
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {0.0,
                                  -0.0,
                                  4.9e-324,
                                  -4.9e-324,
                                  1e-310,
                                  -1e-310,
                                  1e-300,
                                  -1e-300,
                                  1.0,
                                  -1.0,
                                  2.0,
                                  0.5,
                                  -3.341459552768620,
                                  -3.34145955276862,
                                  -3.3414595527686,
                                  8.0,
                                  7.999999999999999,
                                  -87.33,
                                  -126.0 / 1.442695040888963,
                                  709.0,
                                  710.0,
                                  1e300,
                                  -1e300,
                                  inf,
                                  -inf,
                                  std::numeric_limits<double>::quiet_NaN()};
    // The fixed seed makes the generator produce the same sequence on every run, so a failing
    // argument can be met again.
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> wide(-60.0, 60.0);
    std::uniform_real_distribution<double> exponent(-300.0, 300.0);
    for (int i = 0; i < 4000; ++i)
    {
        values.push_back(wide(random));
        // Drawing the exponent rather than the value gives each decade from 1e-300 to 1e300 an
        // equal share; a uniform draw over the values would almost never give a small one.
        values.push_back(std::pow(10.0, exponent(random)));
    }
    return values;
}

// The two-lane form of each function against the scalar form, lane by lane and bit for bit, with the
// lanes holding different arguments.
TEST(Double2, ApproximationsMatchTheScalarFormsBitForBitInEachLane)
{
    namespace omega = wdflib::omega;
    const auto values = awkwardArguments();

    struct Case
    {
        const char* name;
        // Plain function pointers suffice because the lambdas below capture nothing; each lambda's
        // parameter type picks the Double2 or the double overload.
        Double2 (*lanes)(Double2);
        double (*scalar)(double);
    };
    const Case cases[] = {
        {"log_approx", [](Double2 x) { return omega::log_approx(x); },
         [](double x) { return omega::log_approx(x); }},
        {"exp_approx", [](Double2 x) { return omega::exp_approx(x); },
         [](double x) { return omega::exp_approx(x); }},
        {"omega3", [](Double2 x) { return omega::omega3(x); }, [](double x) { return omega::omega3(x); }},
        {"omega4", [](Double2 x) { return omega::omega4(x); }, [](double x) { return omega::omega4(x); }},
    };

    for (const auto& c : cases)
        for (size_t i = 0; i < values.size(); ++i)
        {
            const double a = values[i];
            // The list has 26 fixed and 8000 random entries. As 7 shares no factor with 8026, this
            // index visits each entry once, so every argument is also tried in lane 1, and never
            // beside its own position: i = 0 pairs with 3, i = 1 with 10.
            const double b = values[(i * 7 + 3) % values.size()];
            const Double2 result = c.lanes(Double2(a, b));
            const double expectedA = c.scalar(a), expectedB = c.scalar(b);
            // NaN results need only be NaN in both forms, since their sign and payload may differ.
            // Any other mismatch ends the test at once through ASSERT_EQ.
            if (std::isnan(expectedA))
                EXPECT_TRUE(std::isnan(result.lane0())) << c.name << " " << a;
            else
                ASSERT_EQ(bitsOf(result.lane0()), bitsOf(expectedA)) << c.name << " " << a;
            if (std::isnan(expectedB))
                EXPECT_TRUE(std::isnan(result.lane1())) << c.name << " " << b;
            else
                ASSERT_EQ(bitsOf(result.lane1()), bitsOf(expectedB)) << c.name << " " << b;
        }
}

// The selections follow the standard library's rules exactly, NaN and signed zeros included, so that
// clamps and guards written once for both sample types agree.
TEST(Double2, SelectionsFollowTheStandardLibrarysRulesPerLane)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {-2.0, -1.0, -0.0, 0.0, 0.5, 1.0, 3.0, inf, -inf, nan};

    // Comparing bits tells -0.0 from 0.0, which == would treat as equal, while any NaN matches any
    // other.
    auto same = [](double a, double b) { return std::isnan(a) ? std::isnan(b) : bitsOf(a) == bitsOf(b); };

    for (double a : values)
        for (double b : values)
        {
            // y is x with its lanes swapped, so lane 0 sees (a, b) and lane 1 sees (b, a). The
            // order matters: std::max returns its first argument when neither is less, so (-0.0,
            // 0.0) gives -0.0, and (1.0, NaN) gives 1.0 but (NaN, 1.0) gives NaN.
            const Double2 x(a, b), y(b, a);
            EXPECT_TRUE(same(wdflib::max(x, y).lane0(), std::max(a, b))) << a << " " << b;
            EXPECT_TRUE(same(wdflib::min(x, y).lane0(), std::min(a, b))) << a << " " << b;
            EXPECT_TRUE(same(wdflib::max(x, y).lane1(), std::max(b, a))) << a << " " << b;
            EXPECT_TRUE(same(wdflib::abs(x).lane1(), std::fabs(b))) << b;
            EXPECT_EQ(allLanes(wdflib::isFinite(Double2(a))), (bool)std::isfinite(a)) << a;
            // std::clamp is undefined when the upper bound is below the lower one, so only ordered
            // bounds without NaN reach it.
            if (!std::isnan(a) && !std::isnan(b) && a <= b)
            {
                for (double v : values)
                    EXPECT_TRUE(
                        same(wdflib::clamp(Double2(v), Double2(a), Double2(b)).lane0(), std::clamp(v, a, b)))
                        << v << " in " << a << ", " << b;
            }
        }

    EXPECT_TRUE(Double2(1.0, 2.0) == Double2(1.0, 2.0));
    // One differing lane is enough to make the whole comparison false.
    EXPECT_FALSE(Double2(1.0, 2.0) == Double2(1.0, 3.0));
    EXPECT_FALSE(Double2(nan) == Double2(nan));
}

// Two scalar circuits handed to a two-lane circuit and back arrive unchanged, value for value.
TEST(LaneTransfer, MovesEveryValueIntoItsLaneAndBack)
{
    wdflib::ResistiveVoltageSourceT<double> sourceA(1000.0), sourceB(1000.0);
    wdflib::ResistiveVoltageSourceT<Double2> paired(1000.0);
    EXPECT_EQ(wdflib::LaneTransfer::stateSize(sourceA), 3u); // a, b and the source voltage
    // The paired circuit counts Double2 values, not doubles, so its size equals that of each
    // scalar circuit.
    EXPECT_EQ(wdflib::LaneTransfer::stateSize(paired), 3u);

    sourceA.setVoltage(1.5);
    sourceB.setVoltage(-2.5);
    sourceA.incident(0.25);
    sourceB.incident(0.75);
    wdflib::LaneTransfer::load(paired, sourceA, sourceB);
    EXPECT_EQ(paired.getVoltage().lane0(), 1.5);
    EXPECT_EQ(paired.getVoltage().lane1(), -2.5);
    EXPECT_EQ(paired.getIncidentWave().lane1(), 0.75);

    paired.setVoltage(Double2(3.0, 4.0));
    // The outgoing wave has to be computed from the new voltages before store, which is what
    // brings 3.0 and 4.0 back as reflected waves.
    paired.reflected();
    wdflib::LaneTransfer::store(paired, sourceA, sourceB);
    EXPECT_EQ(sourceA.getVoltage(), 3.0);
    EXPECT_EQ(sourceB.getVoltage(), 4.0);
    EXPECT_EQ(sourceA.getReflectedWave(), 3.0);
    EXPECT_EQ(sourceB.getReflectedWave(), 4.0);
    // Nothing changed the paired incident wave after load, so the original 0.25 has to survive the
    // round trip.
    EXPECT_EQ(sourceA.getIncidentWave(), 0.25);
}
} // namespace
