#include "dsp/monolith/Voicing.h"
#include "dsp/wdf/WdfPowerStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

namespace
{
using amp_dsp::monolith::Voicing;
using amp_dsp::wdf::PowerStageParams;
using amp_dsp::wdf::WdfPowerStage;
using PowerProbe = WdfPowerStage::TestProbe;
using amp_dsp::wdf::WdfRcHighPass;

constexpr double pi = 3.14159265358979323846;
constexpr double rate = 192000.0;

// The power stage and the output high-pass as one engine channel runs them.
struct VoicedChannel
{
    explicit VoicedChannel(double hfDrive, const PowerStageParams& params = Voicing::power)
    {
        power.setParameters(params);
        power.setHfDrive(hfDrive);
        power.prepare(rate);
        outputHighPass.prepare(rate);
        outputHighPass.setCutoff(12.0, 100.0e3);
    }

    double process(double m) { return outputHighPass.process(power.process(m)); }

    WdfPowerStage power;
    WdfRcHighPass outputHighPass{22.0e-9, 1.0e6};
};

// Complex gain at hz of a small sine: one third of a second to settle, then a tenth of a second
// (a whole number of cycles of every frequency used) correlated with the input.
std::complex<double> smallSignalGain(VoicedChannel& channel, double hz)
{
    constexpr double amplitude = 1.0e-3;
    constexpr int settle = 64000;
    constexpr int measure = 19200;
    const double omega = 2.0 * pi * hz / rate;

    std::complex<double> in, out;
    for (int n = 0; n < settle + measure; ++n)
    {
        const double x = amplitude * std::sin(omega * n);
        const double y = channel.process(x);
        if (n >= settle)
        {
            const auto rotor = std::polar(1.0, -omega * n);
            in += x * rotor;
            out += y * rotor;
        }
    }
    return out / in;
}

double degreesApart(double a, double b)
{
    return std::abs(std::remainder(a - b, 360.0));
}
} // namespace

TEST(PowerStageSignalTest, SmallStepGivesAGrowingNegativeOutput)
{
    VoicedChannel channel(0.5);
    const double expected[] = {-0.00376, -0.01069, -0.01688};
    for (double value : expected)
        EXPECT_NEAR(channel.process(0.01), value, 5.0e-6);
}

TEST(PowerStageSignalTest, SmallSignalResponseTable)
{
    struct Case
    {
        double hfDrive, hz, magnitude, degrees;
    };
    const Case cases[] = {
        {0.0, 100.0, 3.9, -99.0},  {0.0, 1000.0, 7.2, 173.0},   {0.0, 5000.0, 3.9, 123.0},
        {0.5, 100.0, 3.9, -99.0},  {0.5, 1000.0, 7.9, -178.0},  {0.5, 5000.0, 4.5, 113.0},
        {1.0, 100.0, 8.6, -120.0}, {1.0, 1000.0, 11.1, -178.0}, {1.0, 5000.0, 9.8, 140.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "hf drive " << c.hfDrive << ", " << c.hz << " Hz");
        VoicedChannel channel(c.hfDrive);
        const auto gain = smallSignalGain(channel, c.hz);
        // The table is printed to its last digit: half a unit of it, plus a little for the
        // measurement.
        EXPECT_NEAR(std::abs(gain), c.magnitude, 0.055);
        EXPECT_LT(degreesApart(std::arg(gain) * 180.0 / pi, c.degrees), 0.6);
    }
}

TEST(PowerStageSignalTest, SectionIsOddSymmetric)
{
    // Feedback, bend, diodes, output stage and supply are all odd or driven by magnitudes, so a
    // mirrored input gives exactly the mirrored output, however hard it drives the stage.
    VoicedChannel up(1.0), down(1.0);
    for (int n = 0; n < 4000; ++n)
    {
        const double x = 3.0 * std::sin(2.0 * pi * 220.0 * n / rate) + 0.5;
        ASSERT_EQ(down.process(-x), -up.process(x)) << n;
    }
    EXPECT_EQ(up.power.getSagLevelDb(), down.power.getSagLevelDb());
}

TEST(PowerStageSupplyTest, SilenceLeavesTheSupplyAlone)
{
    VoicedChannel channel(0.5);
    EXPECT_EQ(channel.power.getSagLevelDb(), 0.0f);
    for (int n = 0; n < 1000; ++n)
        EXPECT_EQ(channel.process(0.0), 0.0);
    EXPECT_EQ(channel.power.getSagLevelDb(), 0.0f);
}

TEST(PowerStageSupplyTest, SagStaysWithinItsFloor)
{
    struct Case
    {
        const char* name;
        double sagDepth;
        double floorFactor; // the lowest supply factor the record allows
        bool reachesFloor;
    };
    const Case cases[] = {
        {"voicing", Voicing::power.sagDepth, 1.0 - 1.5 * 0.26, false},
        {"deep sag", 1.0, 0.55, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PowerStageParams params = Voicing::power;
        params.sagDepth = c.sagDepth;
        VoicedChannel channel(1.0, params);

        float lowest = 0.0f;
        for (int n = 0; n < 38400; ++n)
        {
            channel.process(10.0 * std::sin(2.0 * pi * 100.0 * n / rate));
            lowest = std::min(lowest, channel.power.getSagLevelDb());
            ASSERT_LE(PowerProbe::sagEnvelope(channel.power), 1.5);
        }

        const float floorDb = (float)(20.0 * std::log10(c.floorFactor));
        EXPECT_GE(lowest, floorDb);
        EXPECT_GE(lowest, -5.1928f);
        EXPECT_LT(lowest, -1.0f); // the supply does sag under this drive
        if (c.reachesFloor)
        {
            EXPECT_NEAR(lowest, floorDb, 1.0e-5);
        }
    }
}

TEST(PowerStageSupplyTest, SupplyRecoversWithTheReleaseTime)
{
    VoicedChannel channel(0.5);
    for (int n = 0; n < 19200; ++n)
        channel.process(5.0 * std::sin(2.0 * pi * 100.0 * n / rate));
    const double sagged = PowerProbe::sagEnvelope(channel.power);
    ASSERT_GT(sagged, 0.5);

    // With the input gone, one release time (95 ms) takes the envelope down to 1/e at the fastest;
    // the output stage's decaying tail keeps it a little above that.
    for (int n = 0; n < 18240; ++n)
        channel.process(0.0);
    const double ratio = PowerProbe::sagEnvelope(channel.power) / sagged;
    EXPECT_GE(ratio, std::exp(-1.0) - 1.0e-9);
    EXPECT_LT(ratio, 0.45);
}

TEST(PowerStageStateTest, ResetReturnsToTheFreshResponse)
{
    VoicedChannel used(0.5);
    for (int n = 0; n < 20000; ++n)
        used.process(4.0 * std::sin(2.0 * pi * 330.0 * n / rate));
    used.power.reset();
    used.outputHighPass.reset();

    EXPECT_EQ(used.power.getSagLevelDb(), 0.0f);
    EXPECT_EQ(PowerProbe::sagEnvelope(used.power), 0.0);
    EXPECT_EQ(PowerProbe::feedbackSignal(used.power), 0.0);

    VoicedChannel fresh(0.5);
    for (int n = 0; n < 200; ++n)
        ASSERT_EQ(used.process(0.01), fresh.process(0.01)) << n;
}

TEST(PowerStageStateTest, NonFiniteAndHugeInputsStayContained)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1.0e6, -1.0e6})
    {
        SCOPED_TRACE(bad);
        VoicedChannel channel(1.0);
        for (int n = 0; n < 2000; ++n)
        {
            const double out = channel.power.process(n % 3 == 0 ? bad : 0.1);
            ASSERT_TRUE(std::isfinite(out)) << n;
            ASSERT_LE(std::abs(PowerProbe::feedbackSignal(channel.power)), 3.0);
            ASSERT_TRUE(std::isfinite(channel.power.getSagLevelDb()));
        }
    }
}

TEST(PowerStageStateTest, NonFiniteInputCountsAsSilence)
{
    VoicedChannel hit(0.5), quiet(0.5);
    hit.process(std::numeric_limits<double>::quiet_NaN());
    quiet.process(0.0);
    for (int n = 0; n < 200; ++n)
        ASSERT_EQ(hit.process(0.01), quiet.process(0.01)) << n;
}
