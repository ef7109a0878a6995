#include "wdflib/WrightOmega.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{

namespace om = wdflib::omega;

// The exact omega: w = e^u with e^u + u = x, solved by Newton's method in u (convex and monotone, so
// it converges from any start).
double exactOmega(double x)
{
    double u = x < 1.0 ? x : std::log(x);
    for (int i = 0; i < 100; ++i)
    {
        const double step = (std::exp(u) + u - x) / (std::exp(u) + 1.0);
        u -= step;
        if (std::abs(step) < 1.0e-15)
            break;
    }
    return std::exp(u);
}

TEST(WrightOmega, Omega4MatchesTheTableWithTheCorrectLogarithm)
{
    struct Row
    {
        double x, omega4, exact;
    };
    // Beyond x = 16 the exponent of the logarithm counts: these rows tell the correct exponent from
    // the shifted one (which would give 17.2844, 96.0444 and 395.2134).
    const Row rows[] = {{-10.0, 4.5375e-5, 4.5398e-5},    {0.0, 0.570342498, 0.567143},
                        {1.0, 1.001216352, 1.0},          {8.0, 6.221031542, 6.178865},
                        {10.0, 7.962262332, 7.929420},    {20.0, 17.170500519, 17.157560},
                        {100.0, 95.442290564, 95.441490}, {400.0, 394.023289555, 394.023590}};

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.x);
        const double tolerance = row.x < -5.0 ? 5.0e-9 : 1.0e-9;
        EXPECT_NEAR(om::omega4(row.x), row.omega4, tolerance);
        EXPECT_NEAR(exactOmega(row.x), row.exact, 5.0e-6 * std::max(1.0, row.exact));
        EXPECT_EQ(wdflib::DefaultOmegaProvider::omega(row.x), om::omega4(row.x));
    }
}

TEST(WrightOmega, LogAndExpApproximationsMatchTheirTables)
{
    struct Row
    {
        double x, expected;
    };
    // ln 10 .. ln 400 span exponents from 3 to 8: only a correct unbiased exponent gives these.
    for (const auto& row : {Row{10.0, 2.304933}, Row{20.0, 2.998080}, Row{40.0, 3.691228},
                            Row{100.0, 4.608553}, Row{400.0, 5.994847}})
    {
        SCOPED_TRACE(row.x);
        EXPECT_NEAR(om::log_approx(row.x), row.expected, 1.0e-6);
        EXPECT_NEAR(om::log_approx(row.x), std::log(row.x), 4.0e-3);
    }

    for (const auto& row : {Row{-2.0, 0.135318535338351}, Row{-0.5, 0.606261937134561}, Row{0.0, 1.0},
                            Row{1.3, 3.668953193955790}})
    {
        SCOPED_TRACE(row.x);
        EXPECT_NEAR(om::exp_approx(row.x), row.expected, 1.0e-14);
    }

    // The single-precision layout takes the same path through its own exponent field.
    EXPECT_NEAR(om::log_approx(400.0f), 5.994847f, 2.0e-6f);
    EXPECT_NEAR(om::exp_approx(1.3f), 3.668953f, 2.0e-6f);
}

TEST(WrightOmega, ExpApproximationIsExactAtPowersOfTwoAndStopsAtItsLimits)
{
    // t = x / ln 2 a whole number: the fitted fraction is 0 or 1, both exact.
    for (int l : {-20, -3, -1, 0, 1, 5, 30})
    {
        SCOPED_TRACE(l);
        EXPECT_NEAR(om::exp_approx(l * std::log(2.0)), std::ldexp(1.0, l), 1.0e-12 * std::ldexp(1.0, l));
    }
    EXPECT_EQ(om::exp_approx(-1000.0), om::exp_approx(-126.0 * std::log(2.0) - 1.0));
    EXPECT_GT(om::exp_approx(-1000.0), 0.0);
    EXPECT_TRUE(std::isfinite(om::exp_approx(std::nan(""))));
    // Far right the exponent bits stop at the largest finite power instead of wrapping into the sign.
    EXPECT_GT(om::exp_approx(1.0e6), 1.0e307);
}

TEST(WrightOmega, EachOrderStaysWithinItsErrorBoundOverMinusTenToTen)
{
    struct Order
    {
        const char* name;
        std::function<double(double)> omega;
        double largestError;
    };
    const Order orders[] = {{"omega1", om::omega1<double>, 2.07},
                            {"omega2", om::omega2<double>, 2.07},
                            {"omega3", om::omega3<double>, 0.26},
                            {"omega4", om::omega4<double>, 0.045}};

    for (const auto& order : orders)
    {
        SCOPED_TRACE(order.name);
        double worst = 0.0;
        for (int i = 0; i <= 20000; ++i)
        {
            const double x = -10.0 + 0.001 * i;
            worst = std::max(worst, std::abs(order.omega(x) - exactOmega(x)));
        }
        EXPECT_LT(worst, order.largestError + 0.005);
        EXPECT_GT(worst, 0.8 * order.largestError); // the bound is the real worst case, not a loose one
    }
}

} // namespace
