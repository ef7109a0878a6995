#include "tests/wdflib/MonotoneSolve.h"

#include "wdflib/wdflib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using wdflib::DiodePairT;
using wdflib::DiodeQuality;
using wdflib::DiodeT;
using wdflib::ResistiveVoltageSourceT;
using Source = ResistiveVoltageSourceT<double>;
using DiodeProbe = DiodeT<double, Source>::TestProbe;
using PairProbe = DiodePairT<double, Source>::TestProbe;

// A resistive source reflects its voltage, so a root above it receives exactly a = Vs from a port of
// resistance Rs: the cleanest way to drive a root with a chosen incident wave.
template <typename Root> double rootVoltageFor(Source& source, Root& root, double incidentWave)
{
    source.setVoltage(incidentWave);
    root.incident(source.reflected());
    source.incident(root.reflected());
    return wdflib::voltage(root);
}

// Port voltage of a diode of saturation current is and thermal voltage vt driven by a wave a through
// a port of resistance r: a - v = r i(v).
double exactDiodeVoltage(double a, double r, double is, double vt)
{
    return solveMonotone([=](double v) { return v - a + r * is * (std::exp(v / vt) - 1.0); },
                         [=](double v) { return 1.0 + r * is / vt * std::exp(v / vt); }, std::min(a, 0.0),
                         std::max(a, 0.0));
}

double exactPairVoltage(double a, double r, double is, double vt)
{
    return solveMonotone([=](double v) { return v - a + 2.0 * r * is * std::sinh(v / vt); },
                         [=](double v) { return 1.0 + 2.0 * r * is / vt * std::cosh(v / vt); },
                         std::min(a, 0.0), std::max(a, 0.0));
}

// The grid diode of the first preamp stage, seen from its 16191.62 ohm port.
struct SingleDiode : ::testing::Test
{
    static constexpr double portResistance = 16191.62;
    static constexpr double saturationCurrent = 1.0e-9;
    static constexpr double thermalVoltage = 0.11;

    Source source{portResistance};
    DiodeT<double, Source> diode{source, saturationCurrent, thermalVoltage};
};

TEST_F(SingleDiode, ConstantsFollowThePortResistanceAndItsChanges)
{
    const auto expectConstants = [this](double r)
    {
        const double k2 = r * saturationCurrent / thermalVoltage;
        EXPECT_DOUBLE_EQ(DiodeProbe::twoRIs(diode), 2.0 * r * saturationCurrent);
        EXPECT_DOUBLE_EQ(DiodeProbe::rIsOverVt(diode), k2);
        EXPECT_DOUBLE_EQ(DiodeProbe::logRIsOverVt(diode), std::log(k2));
    };

    expectConstants(portResistance);
    source.setResistanceValue(4700.0);
    expectConstants(4700.0);

    // Two diodes in series behave as one with twice the thermal voltage.
    diode.setDiodeParameters(saturationCurrent, thermalVoltage, 2.0);
    EXPECT_DOUBLE_EQ(DiodeProbe::rIsOverVt(diode), 4700.0 * saturationCurrent / (2.0 * thermalVoltage));
}

TEST_F(SingleDiode, MatchesTheTable)
{
    struct Row
    {
        double a, v, exact;
    };
    const Row rows[] = {{-5.0, -4.999984, -4.999984},
                        {0.0, 0.0, 0.0},
                        {0.5, 0.498491, 0.498511},
                        {2.0, 1.186310, 1.190207},
                        {10.0, 1.383640, 1.449471}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.a);
        const double v = rootVoltageFor(source, diode, row.a);
        EXPECT_NEAR(exactDiodeVoltage(row.a, portResistance, saturationCurrent, thermalVoltage), row.exact,
                    1.0e-6);
        EXPECT_NEAR(v, row.exact, 0.0055);
        // Up to 2 V the omega argument stays below 16, where the logarithm's exponent plays no part and
        // the approximation is pinned to the digit; at 10 V the correct exponent lands far closer to the
        // exact solution than the tabulated 1.383640 of a shifted exponent.
        if (row.a <= 2.0)
        {
            EXPECT_NEAR(v, row.v, 1.0e-6);
        }
    }
}

TEST_F(SingleDiode, StaysNearTheExactSolutionFromMinusToPlusTwentyVolts)
{
    double worst = 0.0;
    for (int i = 0; i <= 4000; ++i)
    {
        const double a = -20.0 + 0.01 * i;
        worst = std::max(worst,
                         std::abs(rootVoltageFor(source, diode, a) -
                                  exactDiodeVoltage(a, portResistance, saturationCurrent, thermalVoltage)));
    }
    EXPECT_LT(worst, 0.0055);
}

// Counts its calls, so a test can see how often a root consults its provider.
struct CountingProvider
{
    static inline int calls = 0;
    static double omega(double x)
    {
        ++calls;
        return wdflib::omega::omega4(x);
    }
};

TEST_F(SingleDiode, UsesItsOmegaProviderOncePerReflection)
{
    Source otherSource{portResistance};
    DiodeT<double, Source, CountingProvider> counted{otherSource, saturationCurrent, thermalVoltage};
    for (double a : {-3.0, 0.2, 1.7})
    {
        CountingProvider::calls = 0;
        EXPECT_EQ(rootVoltageFor(otherSource, counted, a), rootVoltageFor(source, diode, a));
        EXPECT_EQ(CountingProvider::calls, 1);
    }
}

// The power stage's pair, seen from its 10.7 kilo-ohm port.
struct DiodePair : ::testing::Test
{
    static constexpr double portResistance = 10700.0;
    static constexpr double saturationCurrent = 2.5e-8;
    static constexpr double thermalVoltage = 0.27;

    Source source{portResistance};
    DiodePairT<double, Source> best{source, saturationCurrent, thermalVoltage};
    Source goodSource{portResistance};
    DiodePairT<double, Source, DiodeQuality::good> good{goodSource, saturationCurrent, thermalVoltage};
};

TEST_F(DiodePair, ConstantsFollowThePortResistanceAndItsChanges)
{
    const auto expectConstants = [this](double r)
    {
        EXPECT_DOUBLE_EQ(PairProbe::rIs(best), r * saturationCurrent);
        EXPECT_DOUBLE_EQ(PairProbe::rIsOverVt(best), r * saturationCurrent / thermalVoltage);
        EXPECT_DOUBLE_EQ(PairProbe::logRIsOverVt(best), std::log(r * saturationCurrent / thermalVoltage));
    };

    expectConstants(portResistance);
    source.setResistanceValue(9713.4224);
    expectConstants(9713.4224);
}

TEST_F(DiodePair, BothQualitiesMatchTheTable)
{
    struct Row
    {
        double a, best, good, exact;
    };
    const Row rows[] = {{0.3, 0.299276, 0.299455, 0.299278},
                        {1.0, 0.989174, 0.989425, 0.989559},
                        {3.0, 2.165123, 2.165184, 2.170616},
                        {10.0, 2.717286, 2.717295, 2.755781}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.a);
        EXPECT_NEAR(exactPairVoltage(row.a, portResistance, saturationCurrent, thermalVoltage), row.exact,
                    1.0e-6);
        EXPECT_NEAR(rootVoltageFor(source, best, row.a), row.exact, 0.013);
        // At 10 V the logarithm's exponent counts, and the tabulated values come from a shifted one.
        if (row.a <= 3.0)
        {
            EXPECT_NEAR(rootVoltageFor(source, best, row.a), row.best, 1.0e-6);
            EXPECT_NEAR(rootVoltageFor(goodSource, good, row.a), row.good, 1.0e-6);
        }
    }
}

TEST_F(DiodePair, BestStaysNearTheExactSinhSolutionFromMinusToPlusTwentyVolts)
{
    double worst = 0.0;
    for (int i = 0; i <= 4000; ++i)
    {
        const double a = -20.0 + 0.01 * i;
        worst =
            std::max(worst, std::abs(rootVoltageFor(source, best, a) -
                                     exactPairVoltage(a, portResistance, saturationCurrent, thermalVoltage)));
    }
    EXPECT_LT(worst, 0.013);
}

TEST_F(DiodePair, ReflectionIsOddAndZeroAtRest)
{
    for (double a : {0.001, 0.3, 1.0, 3.0, 10.0, 19.5})
    {
        SCOPED_TRACE(a);
        best.incident(a);
        const double bestPositive = best.reflected();
        best.incident(-a);
        EXPECT_EQ(best.reflected(), -bestPositive);

        good.incident(a);
        const double goodPositive = good.reflected();
        good.incident(-a);
        EXPECT_EQ(good.reflected(), -goodPositive);
    }

    best.incident(0.0);
    good.incident(0.0);
    EXPECT_EQ(best.reflected(), 0.0);
    EXPECT_EQ(good.reflected(), 0.0);
}

TEST_F(DiodePair, OnlyTheGoodQualityConsultsTheOmegaProvider)
{
    // A provider that poisons every result shows exactly who calls it.
    struct PoisonProvider
    {
        static double omega(double) { return std::numeric_limits<double>::quiet_NaN(); }
    };

    Source poisonedBestSource{portResistance};
    DiodePairT<double, Source, DiodeQuality::best, PoisonProvider> poisonedBest{
        poisonedBestSource, saturationCurrent, thermalVoltage};
    Source poisonedGoodSource{portResistance};
    DiodePairT<double, Source, DiodeQuality::good, PoisonProvider> poisonedGood{
        poisonedGoodSource, saturationCurrent, thermalVoltage};

    EXPECT_EQ(rootVoltageFor(poisonedBestSource, poisonedBest, 1.0), rootVoltageFor(source, best, 1.0));
    EXPECT_TRUE(std::isnan(rootVoltageFor(poisonedGoodSource, poisonedGood, 1.0)));
}

} // namespace
