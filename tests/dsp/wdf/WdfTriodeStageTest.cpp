#include "tests/wdflib/MonotoneSolve.h"

#include "dsp/monolith/Voicing.h"
#include "dsp/wdf/WdfTriodeStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace
{

using amp_dsp::monolith::Voicing;
using amp_dsp::wdf::WdfTriodeStage;
using StageProbe = WdfTriodeStage::TestProbe;
using GridProbe = WdfTriodeStage::GridNetwork::TestProbe;
using DiodeProbe = decltype(WdfTriodeStage::GridNetwork::Elements::gridDiode)::TestProbe;
using GridNodeProbe = decltype(WdfTriodeStage::GridNetwork::Elements::gridNode)::TestProbe;
using HighPassProbe = amp_dsp::wdf::WdfRcHighPass::TestProbe;
using Params = WdfTriodeStage::Params;

constexpr double pi = 3.14159265358979323846;
constexpr double rate = 192000.0;
constexpr double diodeSaturationCurrent = 1.0e-9;
constexpr double diodeThermalVoltage = 0.11;

double sine(double amplitude, double hz, int n)
{
    return amplitude * std::sin(2.0 * pi * hz * n / rate);
}

// A stage voiced and prepared the way the engine runs the first one.
struct TriodeStage : ::testing::Test
{
    TriodeStage()
    {
        stage.setParameters(Voicing::stage1);
        stage.prepare(rate);
    }

    WdfTriodeStage stage;
};

TEST_F(TriodeStage, GridNetworkHasTheCircuitsPortResistancesAndDiodeConstants)
{
    const auto& grid = GridProbe::elements(StageProbe::gridNetwork(stage));
    EXPECT_NEAR(grid.couplingCap.getPortResistance(), 118.3712, 1.0e-4);
    EXPECT_NEAR(grid.gridCap.getPortResistance(), 21701.3889, 1.0e-4);
    EXPECT_NEAR(grid.sourceSeries.getPortResistance(), 68118.3712, 1.0e-4);
    EXPECT_NEAR(grid.gridShunt.getPortResistance(), 21240.4418, 1.0e-4);
    EXPECT_NEAR(grid.gridNode.getPortResistance(), 16191.6240, 1.0e-4);
    EXPECT_NEAR(GridNodeProbe::gamma1(grid.gridNode), 0.237698, 1.0e-6);

    EXPECT_NEAR(DiodeProbe::twoRIs(grid.gridDiode), 3.238325e-5, 1.0e-11);
    EXPECT_NEAR(DiodeProbe::rIsOverVt(grid.gridDiode), 1.471966e-4, 1.0e-10);
    EXPECT_NEAR(DiodeProbe::logRIsOverVt(grid.gridDiode), -8.823742, 1.0e-6);
}

TEST(TriodeCurveConstants, HasItsSlopesSwingsAndKneeOnBothSides)
{
    using Curve = WdfTriodeStage::TransferCurve;
    struct Case
    {
        const char* name;
        Params voicing;
    };
    for (const auto& c : {Case{"stage 1", Voicing::stage1}, Case{"stage 2", Voicing::stage2},
                          Case{"stage 3", Voicing::stage3}})
    {
        for (double h : {0.55, 1.0, 1.15})
        {
            SCOPED_TRACE(std::string(c.name) + ", h " + std::to_string(h));
            const Params& p = c.voicing;
            const Curve curve = Curve::make(p, h);
            const double positiveSwing = h * p.positiveHeadroom;
            const double negativeSwing = h * p.negativeHeadroom;
            const double du = 1.0e-7;

            EXPECT_EQ(curve.shape(0.0), 0.0);
            EXPECT_NEAR(curve.shape(du) / du, -p.drive, 1.0e-6);
            EXPECT_NEAR(curve.shape(-du) / -du, -0.85 * p.drive, 1.0e-6);

            // Far out each side approaches its own swing; at z = 1 the cut-off side stands at 2^(-1/2.2)
            // of its swing.
            EXPECT_NEAR(curve.shape(1.0e3), -positiveSwing, 1.0e-12);
            EXPECT_NEAR(curve.shape(-1.0e9), negativeSwing, 1.0e-6);
            EXPECT_NEAR(curve.shape(-negativeSwing / (0.85 * p.drive)),
                        negativeSwing * std::pow(2.0, -1.0 / 2.2), 1.0e-12);

            // The operating point maps to 0.
            EXPECT_NEAR(curve(p.bias), 0.0, 1.0e-15);
        }
    }

    EXPECT_EQ(Curve::make(Voicing::stage1, 2.0).headroomScale, 1.15);
    EXPECT_EQ(Curve::make(Voicing::stage1, 0.1).headroomScale, 0.55);
    EXPECT_EQ(Curve::make(Voicing::stage1, std::numeric_limits<double>::quiet_NaN()).headroomScale, 1.0);
}

// The small-signal response of the stage from the circuit itself: the bilinear transform of the grid
// divider (the diode contributing its conductance at rest), the shelf, the curve's slope at the bias
// and the coupling high-pass, with the inversions of the grid network and the curve.
std::complex<double> smallSignalResponse(const Params& p, double hz)
{
    const std::complex<double> s(0.0, 2.0 * rate * std::tan(pi * hz / rate));
    const auto highPass = [&](double cornerHz)
    {
        const double r = 100000.0;
        const double c = 1.0 / (2.0 * pi * cornerHz * r);
        return r / (r + 1.0 / (s * c));
    };

    const std::complex<double> shunt = 1.0 / (1.0 / p.gridResistance + s * p.millerCapacitance +
                                              diodeSaturationCurrent / diodeThermalVoltage);
    const std::complex<double> series = p.sourceResistance + 1.0 / (s * p.couplingCapacitance);
    const std::complex<double> grid = -p.inputScale * shunt / (shunt + series);

    const double swing = p.positiveHeadroom;
    const double slopeAtBias = p.drive / std::pow(std::cosh(p.drive * p.bias / swing), 2.0);

    return -highPass(p.couplingCutoffHz) * -slopeAtBias * (1.0 - p.shelfAmount * highPass(p.shelfCutoffHz)) *
           grid;
}

// Complex gain of a stage for a small sine, measured over whole periods after the coupling capacitors
// have settled.
std::complex<double> measuredResponse(WdfTriodeStage& stage, double hz)
{
    const double amplitude = 1.0e-4;
    const int settle = (int)(0.3 * rate);
    const int window = 3840; // whole periods of every frequency used here

    for (int n = 0; n < settle; ++n)
        stage.process(sine(amplitude, hz, n), 1.0);

    std::complex<double> sum;
    for (int n = settle; n < settle + window; ++n)
    {
        const double phase = 2.0 * pi * hz * n / rate;
        sum += stage.process(amplitude * std::sin(phase), 1.0) *
               std::complex<double>(std::sin(phase), std::cos(phase));
    }
    return 2.0 * sum / (double)window / amplitude;
}

TEST_F(TriodeStage, SmallSineAtOneKilohertzLeavesInvertedAtAboutTwoPointFour)
{
    const auto response = measuredResponse(stage, 1000.0);
    EXPECT_NEAR(std::abs(response), 2.403, 0.002);
    EXPECT_NEAR(std::arg(response) * 180.0 / pi, 176.0, 0.3);
}

TEST(TriodeStageVoicings, SmallSignalResponseFollowsTheCircuit)
{
    struct Case
    {
        const char* name;
        Params voicing;
    };
    for (const auto& c : {Case{"stage 1", Voicing::stage1}, Case{"stage 2", Voicing::stage2},
                          Case{"stage 3", Voicing::stage3}})
    {
        for (double hz : {100.0, 1000.0, 10000.0})
        {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(hz) + " Hz");
            WdfTriodeStage stage;
            stage.setParameters(c.voicing);
            stage.prepare(rate);

            const auto expected = smallSignalResponse(c.voicing, hz);
            const auto measured = measuredResponse(stage, hz);
            EXPECT_NEAR(std::abs(measured - expected), 0.0, 1.0e-3 * std::abs(expected));
        }
    }
}

// The grid circuit solved directly, without waves: trapezoidal rule on both capacitors (what the
// bilinear transform of a wave-digital capacitor amounts to) and the exact Shockley diode, solved at
// every sample. The source drives the grid through the series branch with inverted polarity, as the
// wave tree's series adaptor does.
class GridCircuitReference
{
public:
    GridCircuitReference(const Params& p, double fs)
        : rs(p.sourceResistance), rg(p.gridResistance), r1(1.0 / (2.0 * p.couplingCapacitance * fs)),
          rc(1.0 / (2.0 * p.millerCapacitance * fs))
    {
    }

    double process(double sourceVoltage)
    {
        const double e = -sourceVoltage;
        const double a = couplingVoltage + r1 * branchCurrent;
        const double b = gridVoltage / rc + gridCapCurrent;
        const double rBranch = rs + r1;

        const auto kcl = [&](double v)
        {
            return v / rg + v / rc - b + diodeSaturationCurrent * (std::exp(v / diodeThermalVoltage) - 1.0) -
                   (e - a - v) / rBranch;
        };
        const auto slope = [&](double v)
        {
            return 1.0 / rg + 1.0 / rc +
                   diodeSaturationCurrent / diodeThermalVoltage * std::exp(v / diodeThermalVoltage) +
                   1.0 / rBranch;
        };

        gridVoltage = solveMonotone(kcl, slope, -60.0, 5.0);
        branchCurrent = (e - a - gridVoltage) / rBranch;
        couplingVoltage = a + r1 * branchCurrent;
        gridCapCurrent = gridVoltage / rc - b;
        return gridVoltage;
    }

private:
    double rs, rg, r1, rc;
    double couplingVoltage = 0.0, branchCurrent = 0.0, gridVoltage = 0.0, gridCapCurrent = 0.0;
};

TEST_F(TriodeStage, GridVoltageFollowsTheCircuitAndSettlesBetweenItsLimits)
{
    // 3 V at 100 Hz: the grid conducts on every negative input swing, charges the coupling capacitor
    // and settles within a few periods.
    GridCircuitReference reference(Voicing::stage1, rate);
    const int period = 1920;
    double worst = 0.0;
    double highest = -100.0, lowest = 100.0;

    for (int n = 0; n < 10 * period; ++n)
    {
        const double x = sine(3.0, 100.0, n);
        stage.process(x, 1.0);
        const double vg = StageProbe::gridVoltage(stage);
        worst = std::max(worst, std::abs(vg - reference.process(Voicing::stage1.inputScale * x)));
        if (n >= 8 * period)
        {
            highest = std::max(highest, vg);
            lowest = std::min(lowest, vg);
        }
    }

    // The diode model's own error (below 0.0049 V for any wave) plus the little extra charge it lets
    // into the coupling capacitor while the grid conducts.
    EXPECT_LT(worst, 0.0065);
    EXPECT_NEAR(highest, 1.1533, 5.0e-4);
    EXPECT_NEAR(lowest, -15.124, 1.0e-3);
}

TEST_F(TriodeStage, SilenceStaysSilentFromClearedStateAndAfterReset)
{
    const auto largestOutputOfSilence = [this]
    {
        double largest = 0.0;
        for (int n = 0; n < 2000; ++n)
            largest = std::max(largest, std::abs(stage.process(0.0, 1.0)));
        return largest;
    };

    EXPECT_LT(largestOutputOfSilence(), 5.0e-8);

    // A loud passage charges every capacitor; reset has to clear all four states.
    for (int n = 0; n < 5000; ++n)
        stage.process(sine(4.0, 150.0, n), 1.0);
    stage.reset();
    EXPECT_LT(largestOutputOfSilence(), 5.0e-8);
}

// Runs two stages of the same record side by side and reports whether every output matched exactly.
template <typename InputA, typename InputB>
void expectSameOutputs(const Params& p, int samples, InputA inputA, InputB inputB)
{
    WdfTriodeStage a, b;
    a.setParameters(p);
    b.setParameters(p);
    a.prepare(rate);
    b.prepare(rate);

    for (int n = 0; n < samples; ++n)
    {
        const auto [xa, ha] = inputA(n);
        const auto [xb, hb] = inputB(n);
        const double ya = a.process(xa, ha);
        const double yb = b.process(xb, hb);
        ASSERT_EQ(ya, yb) << "sample " << n;
        ASSERT_TRUE(std::isfinite(ya)) << "sample " << n;
    }
}

struct Sample
{
    double x, headroom;
};

TEST(TriodeStageInputs, NonFiniteInputsActAsSilence)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // Poison at a few points of a signal; the stage must carry on exactly as if it had seen zeros.
    const auto poisoned = [&](int n)
    {
        if (n % 97 == 5)
            return Sample{n % 3 == 0 ? nan : (n % 3 == 1 ? inf : -inf), 1.0};
        return Sample{sine(0.8, 220.0, n), 1.0};
    };
    const auto zeroed = [&](int n) { return Sample{n % 97 == 5 ? 0.0 : sine(0.8, 220.0, n), 1.0}; };

    expectSameOutputs(Voicing::stage1, 4000, poisoned, zeroed);
}

TEST(TriodeStageInputs, InputsBeyondTheSourceLimitActAsTheLimit)
{
    // inputScale 2 puts the limit of 24 V at exactly 12.
    Params p = Voicing::stage1;
    p.inputScale = 2.0;

    for (double beyond : {12.5, 40.0, 1.0e6, 1.0e300})
    {
        SCOPED_TRACE(beyond);
        const auto sign = [](int n) { return (n / 300) % 2 == 0 ? 1.0 : -1.0; };
        expectSameOutputs(
            p, 3000,
            [&](int n) {
                return Sample{sign(n) * beyond, 1.0};
            },
            [&](int n) {
                return Sample{sign(n) * 12.0, 1.0};
            });
    }
}

TEST(TriodeStageInputs, HeadroomScaleIsLimitedToItsRange)
{
    struct Case
    {
        double given, used;
    };
    const auto loud = [](int n) { return sine(2.0, 330.0, n); };

    for (const auto& c : {Case{2.0, 1.15}, Case{0.1, 0.55}, Case{-3.0, 0.55},
                          Case{std::numeric_limits<double>::quiet_NaN(), 1.0}})
    {
        SCOPED_TRACE(c.given);
        expectSameOutputs(
            Voicing::stage2, 3000,
            [&](int n) {
                return Sample{loud(n), c.given};
            },
            [&](int n) {
                return Sample{loud(n), c.used};
            });
    }

    // Within the range the scale counts, also when it changes mid-stream: the stages agree until the
    // second one turns its scale down.
    WdfTriodeStage steady, changed;
    for (auto* s : {&steady, &changed})
    {
        s->setParameters(Voicing::stage2);
        s->prepare(rate);
    }
    double differenceAfterChange = 0.0;
    for (int n = 0; n < 3000; ++n)
    {
        const double difference =
            std::abs(steady.process(loud(n), 1.0) - changed.process(loud(n), n < 1500 ? 1.0 : 0.7));
        if (n < 1500)
        {
            ASSERT_EQ(difference, 0.0);
        }
        differenceAfterChange = std::max(differenceAfterChange, difference);
    }
    EXPECT_GT(differenceAfterChange, 0.05);
}

TEST(TriodeStageParameters, ElementValuesAreHeldToTheirLowerLimits)
{
    struct Expected
    {
        double sourceResistance, couplingCapacitance, gridResistance, gridCapacitance;
    };
    struct Case
    {
        const char* name;
        void (*change)(Params&);
        Expected expected;
    };
    const Case cases[] = {
        {"voicing as given", [](Params&) {}, {68000.0, 2.2e-8, 1.0e6, 1.2e-10}},
        {"grid resistance 10 k",
         [](Params& p) { p.gridResistance = 10000.0; },
         {68000.0, 2.2e-8, 47000.0, 1.2e-10}},
        {"source resistance 0",
         [](Params& p) { p.sourceResistance = 0.0; },
         {1000.0, 2.2e-8, 1.0e6, 1.2e-10}},
        {"miller capacitance 0",
         [](Params& p) { p.millerCapacitance = 0.0; },
         {68000.0, 2.2e-8, 1.0e6, 1.0e-11}},
        {"coupling capacitance negative",
         [](Params& p) { p.couplingCapacitance = -1.0; },
         {68000.0, 1.0e-10, 1.0e6, 1.2e-10}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WdfTriodeStage stage;
        stage.prepare(rate);
        Params p = Voicing::stage1;
        c.change(p);
        stage.setParameters(p);

        const auto& grid = GridProbe::elements(StageProbe::gridNetwork(stage));
        EXPECT_EQ(grid.source.getResistanceValue(), c.expected.sourceResistance);
        EXPECT_EQ(grid.couplingCap.getCapacitanceValue(), c.expected.couplingCapacitance);
        EXPECT_EQ(grid.gridResistor.getResistanceValue(), c.expected.gridResistance);
        EXPECT_EQ(grid.gridCap.getCapacitanceValue(), c.expected.gridCapacitance);

        // Every change reached the diode: its constants belong to the final port resistance.
        const double r1 = c.expected.sourceResistance + 1.0 / (2.0 * c.expected.couplingCapacitance * rate);
        const double g2 = 1.0 / c.expected.gridResistance + 2.0 * c.expected.gridCapacitance * rate;
        const double portResistance = 1.0 / (1.0 / r1 + g2);
        EXPECT_NEAR(DiodeProbe::rIsOverVt(grid.gridDiode),
                    portResistance * diodeSaturationCurrent / diodeThermalVoltage,
                    1.0e-12 * DiodeProbe::rIsOverVt(grid.gridDiode));
        EXPECT_TRUE(std::isfinite(stage.process(0.5, 1.0)));
    }
}

TEST(TriodeStageParameters, ANewRecordTakesFullEffectOnARunningStage)
{
    // One stage has run on its construction record before it is revoiced and cleared; it must then
    // behave exactly like a stage voiced before it ever ran.
    WdfTriodeStage revoiced;
    revoiced.prepare(rate);
    for (int n = 0; n < 500; ++n)
        revoiced.process(sine(1.5, 440.0, n), 1.0);
    revoiced.setParameters(Voicing::stage3);
    revoiced.reset();

    WdfTriodeStage fresh;
    fresh.setParameters(Voicing::stage3);
    fresh.prepare(rate);

    for (int n = 0; n < 2000; ++n)
        ASSERT_EQ(revoiced.process(sine(1.5, 440.0, n), 1.0), fresh.process(sine(1.5, 440.0, n), 1.0)) << n;
}

TEST(TriodeStageParameters, FilterCornersAreLimitedAtThePreparedRate)
{
    const auto capacitanceFor = [](double hz) { return 1.0 / (2.0 * pi * hz * 100000.0); };

    struct Case
    {
        double preparedRate, requestedHz, usedHz;
    };
    for (const auto& c :
         {Case{192000.0, 42.0, 42.0}, Case{192000.0, 90000.0, 0.45 * 192000.0}, Case{192000.0, 0.5, 1.0},
          Case{48000.0, 30000.0, 0.45 * 48000.0}, Case{1000.0, 30000.0, 0.45 * 48000.0}})
    {
        SCOPED_TRACE(std::to_string(c.preparedRate) + " Hz, corner " + std::to_string(c.requestedHz));
        Params p = Voicing::stage1;
        p.couplingCutoffHz = c.requestedHz;
        p.shelfCutoffHz = c.requestedHz;

        // The record is given before prepare, as the engine does: prepare must retune at its own rate.
        WdfTriodeStage stage;
        stage.prepare(192000.0);
        stage.setParameters(p);
        stage.prepare(c.preparedRate);

        EXPECT_NEAR(HighPassProbe::capacitance(StageProbe::couplingHighPass(stage)), capacitanceFor(c.usedHz),
                    1.0e-12 * capacitanceFor(c.usedHz));
        EXPECT_NEAR(HighPassProbe::capacitance(StageProbe::shelfHighPass(stage)), capacitanceFor(c.usedHz),
                    1.0e-12 * capacitanceFor(c.usedHz));
        EXPECT_EQ(HighPassProbe::resistance(StageProbe::couplingHighPass(stage)), 100000.0);
    }
}

TEST(TriodeStageParameters, PrepareTakesTheRateToTheGridNetwork)
{
    struct Case
    {
        double given, used;
    };
    for (const auto& c : {Case{96000.0, 96000.0}, Case{1000.0, 48000.0}, Case{0.0, 48000.0}})
    {
        SCOPED_TRACE(c.given);
        WdfTriodeStage stage;
        stage.setParameters(Voicing::stage1);
        stage.prepare(c.given);

        const auto& grid = GridProbe::elements(StageProbe::gridNetwork(stage));
        EXPECT_EQ(stage.getSampleRate(), c.used);
        EXPECT_NEAR(grid.couplingCap.getPortResistance(), 1.0 / (2.0 * 2.2e-8 * c.used), 1.0e-9);
        EXPECT_NEAR(grid.gridCap.getPortResistance(), 1.0 / (2.0 * 1.2e-10 * c.used), 1.0e-6);
        EXPECT_NEAR(DiodeProbe::twoRIs(grid.gridDiode),
                    2.0 * grid.gridNode.getPortResistance() * diodeSaturationCurrent, 1.0e-18);
    }
}

} // namespace
