#include "tests/wdflib/MonotoneSolve.h"

#include "dsp/monolith/Voicing.h"
#include "dsp/wdf/WdfPowerStage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using amp_dsp::monolith::Voicing;
using amp_dsp::wdf::PowerStageParams;
using amp_dsp::wdf::WdfPowerStage;
using PowerProbe = WdfPowerStage::TestProbe;
using CouplingProbe = WdfPowerStage::CouplingNetwork::TestProbe;
using PairProbe = decltype(WdfPowerStage::CouplingNetwork::Elements::clipDiodes)::TestProbe;
using LowPassProbe = amp_dsp::wdf::WdfRcLowPass::TestProbe;

constexpr double pi = 3.14159265358979323846;
constexpr double rate = 192000.0;

// Relative tolerance for figures printed to about seven significant digits.
void expectClose(double actual, double expected, double relative = 1.0e-6)
{
    EXPECT_NEAR(actual, expected, std::abs(expected) * relative);
}
} // namespace

TEST(PowerStageCouplingTest, PortResistancesAndPairConstantsAt192k)
{
    WdfPowerStage stage;
    stage.prepare(rate);
    const auto& network = CouplingProbe::elements(PowerProbe::couplingNetwork(stage));

    expectClose(network.couplingCap.getPortResistance(), 55.4078);
    expectClose(network.sourceSeries.getPortResistance(), 12000.0 + 55.4078);
    expectClose(network.gridNode.getPortResistance(), 10758.4346);
    expectClose(PairProbe::rIs(network.clipDiodes), 2.689609e-4);
    expectClose(PairProbe::rIsOverVt(network.clipDiodes), 9.961514e-4);
    expectClose(PairProbe::logRIsOverVt(network.clipDiodes), -6.911611);
}

TEST(PowerStageCouplingTest, GridResistorChangeReachesTheStep)
{
    WdfPowerStage::CouplingNetwork network;
    network.prepare(rate);
    auto values = network.getValues();
    values.gridResistance = 50.0e3;
    network.setValues(values);

    // With 50 k the node's port resistance is 9713.4224 ohms. From a cleared capacitor the pair's
    // incident wave is that resistance's share of the driver, a = -v 9713.4224 / (12000 + 55.4078),
    // and the grid voltage solves a - vg = 2 R Is sinh(vg / V) with R = 9713.4224 ohms. The pair's
    // closed form tracks that within 1e-5 V while it barely conducts, and within the 0.013 V it keeps
    // over its whole range beyond the knee. Coefficients left at 100 k miss by 0.9 mV, 26 mV and
    // 0.12 V at the first three drives; at the last the clamp level hardly depends on the resistor.
    const double nodeResistance = 9713.4224;
    const double twoRIs = 2.0 * nodeResistance * 2.5e-8;
    const double thermalVoltage = 0.27;
    struct Case
    {
        double drive, bound;
    };
    for (const auto& c : {Case{0.01, 1.0e-5}, Case{-0.3, 1.0e-5}, Case{2.0, 0.013}, Case{-16.0, 0.013}})
    {
        SCOPED_TRACE(c.drive);
        network.reset();
        const double a = -c.drive * nodeResistance / (12000.0 + 55.4078);
        const double exact = solveMonotone(
            [&](double v) { return v + twoRIs * std::sinh(v / thermalVoltage) - a; },
            [&](double v) { return 1.0 + twoRIs / thermalVoltage * std::cosh(v / thermalVoltage); },
            -std::abs(a) - 1.0, std::abs(a) + 1.0);
        EXPECT_NEAR(network.process(c.drive), exact, c.bound);
    }
}

TEST(PowerStageCouplingTest, PassBandInvertsAndDividesAndThePairLimits)
{
    WdfPowerStage::CouplingNetwork network;
    network.prepare(rate);

    // A fast alternating signal passes the 47 nF coupling; the grid sees the 12k / 100k divider,
    // inverted. The step's first sample already does: the uncharged capacitor is its port resistance.
    const double small = network.process(0.01);
    const double sourcePort = 12000.0 + CouplingProbe::elements(network).couplingCap.getPortResistance();
    const double divided = -0.01 * 100.0e3 / (100.0e3 + sourcePort);
    EXPECT_NEAR(small, divided, std::abs(divided) * 0.01); // the pair's leakage costs well under 1 %

    // Driven hard, the pair holds the grid near its conduction voltage, with the sense kept.
    network.reset();
    double largest = 0.0;
    for (int n = 0; n < 64; ++n)
        largest = std::max(largest, std::abs(network.process(n % 2 == 0 ? 16.0 : -16.0)));
    EXPECT_GT(largest, 2.0);
    EXPECT_LT(largest, 3.2);
}

TEST(PowerStageTuningTest, LowPassCornerIsLimited)
{
    struct Case
    {
        double lowPassHz, tunedHz;
    };
    for (const auto& c : {Case{8800.0, 8800.0}, Case{10.0, 20.0}, Case{1.0e6, 0.45 * rate}})
    {
        SCOPED_TRACE(c.lowPassHz);
        WdfPowerStage stage;
        PowerStageParams params = Voicing::power;
        params.lowPassHz = c.lowPassHz;
        stage.setParameters(params);
        stage.prepare(rate);

        EXPECT_EQ(LowPassProbe::resistance(PowerProbe::outputLowPass(stage)), 10000.0);
        expectClose(LowPassProbe::capacitance(PowerProbe::outputLowPass(stage)),
                    1.0 / (2.0 * pi * c.tunedHz * 10000.0), 1.0e-12);
    }
}

TEST(PowerStageTuningTest, LowRatesFallBackTo48k)
{
    for (double badRate : {1000.0, 0.0, -44100.0})
    {
        SCOPED_TRACE(badRate);
        WdfPowerStage stage;
        stage.setParameters(Voicing::power);
        stage.prepare(badRate);

        EXPECT_EQ(stage.getSampleRate(), 48000.0);
        EXPECT_EQ(PowerProbe::outputLowPass(stage).getSampleRate(), 48000.0);
        expectClose(
            CouplingProbe::elements(PowerProbe::couplingNetwork(stage)).couplingCap.getPortResistance(),
            1.0 / (2.0 * 47.0e-9 * 48000.0));
        expectClose(PowerProbe::sagAttackCoefficient(stage), std::exp(-1.0 / (9.0e-3 * 48000.0)), 1.0e-12);
    }
}
