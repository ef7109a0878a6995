#include "wdflib/wdflib.h"

#include <gtest/gtest.h>

#include <array>

namespace
{

using Source = wdflib::ResistiveVoltageSourceT<double>;
using Capacitor = wdflib::CapacitorT<double>;
using Resistor = wdflib::ResistorT<double>;

// Reads a root of any ports through its own test probe.
struct RootProbe
{
    template <typename Root> static auto scatteringMatrix(const Root& root)
    {
        return Root::TestProbe::scatteringMatrix(root);
    }
    template <typename Root> static const auto& wavesFromPorts(const Root& root)
    {
        return Root::TestProbe::wavesFromPorts(root);
    }
    template <typename Root> static const auto& wavesToPorts(const Root& root)
    {
        return Root::TestProbe::wavesToPorts(root);
    }
};

struct IgnoreImpedance
{
    template <typename Root> static void calcImpedance(Root&) noexcept {}
};

// A matrix with no symmetry, so that a transposed hand-over or a row/column mix-up shows.
constexpr std::array<std::array<double, 3>, 3> unsymmetric{{
    {0.5, 2.0, -1.0},
    {-3.0, 0.25, 4.0},
    {1.5, -2.5, 0.75},
}};

TEST(RootRtypeAdaptorTest, StartsWithAZeroMatrix)
{
    Source first(10.0), second(20.0), third(30.0);
    wdflib::RootRtypeAdaptor<double, IgnoreImpedance, Source, Source, Source> root(first, second, third);
    first.setVoltage(1.0);
    second.setVoltage(2.0);
    third.setVoltage(3.0);

    root.computeReflectFirst([](const auto&) {});

    for (const double wave : RootProbe::wavesToPorts(root))
        EXPECT_EQ(wave, 0.0);
    EXPECT_EQ(first.getIncidentWave(), 0.0);
}

TEST(RootRtypeAdaptorTest, ScattersWithTheMatrixInRowMajorSense)
{
    Source first(10.0), second(20.0), third(30.0);
    wdflib::RootRtypeAdaptor<double, IgnoreImpedance, Source, Source, Source> root(first, second, third);
    root.setSMatrixData(unsymmetric);
    EXPECT_EQ(RootProbe::scatteringMatrix(root), unsymmetric);

    // A resistive source reflects its voltage, so these are the waves a the root receives.
    const std::array<double, 3> a{1.0, -2.0, 3.0};
    first.setVoltage(a[0]);
    second.setVoltage(a[1]);
    third.setVoltage(a[2]);

    root.computeReflectFirst([&a](const auto& fresh) { EXPECT_EQ(fresh, a); });
    EXPECT_EQ(RootProbe::wavesFromPorts(root), a);

    // b_i = sum_j S[i][j] a_j, worked by hand; all terms are exact in binary.
    const std::array<double, 3> expected{0.5 - 4.0 - 3.0, -3.0 - 0.5 + 12.0, 1.5 + 5.0 + 2.25};
    EXPECT_EQ(RootProbe::wavesToPorts(root), expected);
    EXPECT_EQ(first.getIncidentWave(), expected[0]);
    EXPECT_EQ(second.getIncidentWave(), expected[1]);
    EXPECT_EQ(third.getIncidentWave(), expected[2]);
}

// Port 0 drives port 1 through S[1][0]; the capacitor reflects next time what it receives now.
class RootStepOrderTest : public ::testing::Test
{
protected:
    static constexpr double drive = 0.75;

    RootStepOrderTest()
    {
        root.setSMatrixData({{{0.5, 0.25}, {drive, -0.5}}});
        source.setVoltage(1.0);
    }

    Source source{1000.0};
    Capacitor capacitor{1.0e-6};
    wdflib::RootRtypeAdaptor<double, IgnoreImpedance, Source, Capacitor> root{source, capacitor};
};

TEST_F(RootStepOrderTest, ComputeScattersThePreviousReflections)
{
    root.compute();
    EXPECT_EQ(capacitor.getIncidentWave(), 0.0) << "the source's voltage must not enter the first scattering";
    EXPECT_EQ(RootProbe::wavesFromPorts(root)[0], 1.0) << "each port reflects right after its incident wave";

    root.compute();
    EXPECT_EQ(capacitor.getIncidentWave(), drive * 1.0);
    EXPECT_EQ(RootProbe::wavesFromPorts(root)[1], drive)
        << "a capacitor port reflects what it has just received";
}

TEST_F(RootStepOrderTest, ReflectFirstScattersTheFreshReflections)
{
    root.computeReflectFirst(
        [this](const auto& fresh)
        {
            EXPECT_EQ(fresh[0], 1.0);
            EXPECT_EQ(fresh[1], 0.0);
            EXPECT_EQ(capacitor.getIncidentWave(), 0.0) << "the caller sees the waves before they scatter";
        });
    EXPECT_EQ(capacitor.getIncidentWave(), drive * 1.0);
    EXPECT_EQ(source.getIncidentWave(), 0.5);

    // The capacitor's state enters the next step's scattering.
    root.computeReflectFirst([](const auto&) {});
    EXPECT_EQ(source.getIncidentWave(), 0.5 + 0.25 * drive);
}

// A parallel junction of all ports: S = 2 * 1 * g^T / sum(g) - I, recomputed on every change.
struct ParallelJunction
{
    inline static int calls = 0;

    template <typename Root> static void calcImpedance(Root& root)
    {
        ++calls;
        const auto resistances = root.getPortImpedances();
        double total = 0.0;
        for (const double r : resistances)
            total += 1.0 / r;

        typename Root::Matrix s{};
        for (size_t i = 0; i < Root::numPorts; ++i)
            for (size_t j = 0; j < Root::numPorts; ++j)
                s[i][j] = 2.0 / resistances[j] / total - (i == j ? 1.0 : 0.0);
        root.setSMatrixData(s);
    }
};

TEST(RootRtypeAdaptorTest, RunsItsPolicyOnEveryImpedanceChangeButNotAtConstruction)
{
    ParallelJunction::calls = 0;
    Capacitor capacitor(1.0e-6);
    Resistor upper(1000.0), lower(3000.0);
    wdflib::WDFSeriesT<double, Resistor, Resistor> series(upper, lower);
    Source source(2000.0);
    wdflib::RootRtypeAdaptor<double, ParallelJunction, Capacitor, decltype(series), Source> root(
        capacitor, series, source);
    EXPECT_EQ(ParallelJunction::calls, 0);
    for (const auto& row : RootProbe::scatteringMatrix(root))
        for (const double entry : row)
            EXPECT_EQ(entry, 0.0);

    capacitor.prepare(50000.0); // port resistance 1 / (2 C fs) = 10 ohms
    EXPECT_EQ(ParallelJunction::calls, 1);

    upper.setResistanceValue(5000.0); // reaches the root from below port 1
    EXPECT_EQ(ParallelJunction::calls, 2);

    source.setResistanceValue(2000.0); // unchanged: nothing propagates
    EXPECT_EQ(ParallelJunction::calls, 2);

    const auto impedances = root.getPortImpedances();
    EXPECT_DOUBLE_EQ(impedances[0], 10.0);
    EXPECT_DOUBLE_EQ(impedances[1], 8000.0);
    EXPECT_DOUBLE_EQ(impedances[2], 2000.0);

    // The matrix the policy set must already use the new values: with G = 1/10 + 1/8000 + 1/2000,
    // a unit wave from the source sends 2 (1/2000) / G to every other port.
    const double total = 0.1 + 1.0 / 8000.0 + 1.0 / 2000.0;
    EXPECT_NEAR(RootProbe::scatteringMatrix(root)[0][2], 2.0 / 2000.0 / total, 1e-15);
    EXPECT_NEAR(RootProbe::scatteringMatrix(root)[2][2], 2.0 / 2000.0 / total - 1.0, 1e-15);
}

} // namespace
