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
using PairProbe = decltype(WdfPowerStage::CouplingNetwork::clipDiodes)::TestProbe;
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
    const auto& network = PowerProbe::couplingNetwork(stage);

    expectClose(network.couplingCap.getPortResistance(), 55.4078);
    expectClose(network.sourceSeries.getPortResistance(), 12000.0 + 55.4078);
    expectClose(network.gridNode.getPortResistance(), 10758.4346);
    expectClose(PairProbe::rIs(network.clipDiodes), 2.689609e-4);
    expectClose(PairProbe::rIsOverVt(network.clipDiodes), 9.961514e-4);
    expectClose(PairProbe::logRIsOverVt(network.clipDiodes), -6.911611);
}

TEST(PowerStageCouplingTest, GridResistorChangeReachesThePair)
{
    WdfPowerStage::CouplingNetwork network;
    network.prepare(rate);
    network.gridResistor.setResistanceValue(50.0e3);

    expectClose(network.gridNode.getPortResistance(), 9713.4224);
    expectClose(PairProbe::logRIsOverVt(network.clipDiodes), -7.013793);
}

TEST(PowerStageCouplingTest, PassBandInvertsAndDividesAndThePairLimits)
{
    WdfPowerStage::CouplingNetwork network;
    network.prepare(rate);

    // A fast alternating signal passes the 47 nF coupling; the grid sees the 12k / 100k divider,
    // inverted. The step's first sample already does: the uncharged capacitor is its port resistance.
    const double small = network.process(0.01);
    const double sourcePort = 12000.0 + network.couplingCap.getPortResistance();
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
        expectClose(PowerProbe::couplingNetwork(stage).couplingCap.getPortResistance(),
                    1.0 / (2.0 * 47.0e-9 * 48000.0));
        expectClose(PowerProbe::sagAttackCoefficient(stage), std::exp(-1.0 / (9.0e-3 * 48000.0)), 1.0e-12);
    }
}
