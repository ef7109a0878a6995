/*
 * Checks the power stage's control and supply laws as plain numbers, without running a sample
 * through it. mapHfDrive, envelopeCoefficient and sagFactor are called as static functions, so
 * their cases share no state. The control's limits and the envelope coefficients are read back
 * from a stage object, after its setters or prepare have run.
 */
#include "dsp/monolith/Voicing.h"
#include "dsp/wdf/WdfPowerStage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using amp_dsp::monolith::Voicing;
using amp_dsp::wdf::WdfPowerStage;
} // namespace

TEST(PowerStageHfDriveTest, MappingTable)
{
    constexpr double feedback = 0.55;
    struct Case
    {
        double hf, presenceWeight, driveBoost, feedbackAmount, levelBoost;
    };
    // Up to 0.75 only the presence weight moves, as 0.85 * hf / 0.75. Past it all four values head
    // for the last row: at 0.875 half the remaining travel is used, so the drive boost is 1 + 0.5
    // * 0.95 = 1.475 and the feedback factor 1 - 0.5 * 0.75 = 0.625.
    const Case cases[] = {
        {0.0, 0.0, 1.0, feedback, 1.0},
        {0.5, 0.85 * 0.5 / 0.75, 1.0, feedback, 1.0},
        {0.75, 0.85, 1.0, feedback, 1.0},
        {0.875, 1.025, 1.475, feedback * 0.625, 1.225}, // halfway past the knee
        {1.0, 1.2, 1.95, 0.25 * feedback, 1.45},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hf);
        const auto mapping = WdfPowerStage::mapHfDrive(c.hf, feedback);
        EXPECT_NEAR(mapping.presenceWeight, c.presenceWeight, 1.0e-12);
        EXPECT_NEAR(mapping.driveBoost, c.driveBoost, 1.0e-12);
        EXPECT_NEAR(mapping.feedbackAmount, c.feedbackAmount, 1.0e-12);
        EXPECT_NEAR(mapping.levelBoost, c.levelBoost, 1.0e-12);
    }
}

TEST(PowerStageHfDriveTest, MappingIsContinuousAtTheKnee)
{
    const auto atKnee = WdfPowerStage::mapHfDrive(0.75, 0.55);
    // This step is 0.0004 of the 0.25 left above the knee, so the drive boost may rise by 0.95 *
    // 0.0004 = 3.8e-4, just inside its bound; a jump at the knee would exceed it.
    const auto pastKnee = WdfPowerStage::mapHfDrive(0.7501, 0.55);
    EXPECT_NEAR(pastKnee.presenceWeight, atKnee.presenceWeight, 2.0e-4);
    EXPECT_NEAR(pastKnee.driveBoost, atKnee.driveBoost, 4.0e-4);
    EXPECT_NEAR(pastKnee.feedbackAmount, atKnee.feedbackAmount, 2.0e-4);
    EXPECT_NEAR(pastKnee.levelBoost, atKnee.levelBoost, 2.0e-4);
    EXPECT_GT(pastKnee.driveBoost, atKnee.driveBoost);
}

TEST(PowerStageHfDriveTest, ControlIsLimitedToItsTravel)
{
    // Beyond either end: that end. Not a number: no drive (from either end, so it is not the last
    // value kept).
    struct Case
    {
        double set, before, result;
    };
    for (const auto& c : {Case{-0.5, 0.5, 0.0}, Case{1.5, 0.5, 1.0}, Case{2.0, 0.0, 1.0},
                          Case{std::nan(""), 1.0, 0.0}, Case{std::nan(""), 0.5, 0.0}})
    {
        WdfPowerStage stage;
        stage.setHfDrive(c.before);
        stage.setHfDrive(c.set);
        EXPECT_EQ(stage.getHfDrive(), c.result) << c.set << " after " << c.before;
    }
}

TEST(PowerStageSupplyTest, EnvelopeCoefficientsAt192k)
{
    WdfPowerStage stage;
    EXPECT_EQ(WdfPowerStage::TestProbe::sagAttackCoefficient(stage), 0.99); // until the first retune
    EXPECT_EQ(WdfPowerStage::TestProbe::sagReleaseCoefficient(stage), 0.999);

    stage.setParameters(Voicing::power);
    stage.prepare(192000.0);
    // With an attack of 9 ms, or 1728 samples at this rate, the coefficient is exp(-1 / 1728).
    EXPECT_NEAR(WdfPowerStage::TestProbe::sagAttackCoefficient(stage), 0.9994215, 5.0e-8);
    EXPECT_NEAR(WdfPowerStage::TestProbe::sagReleaseCoefficient(stage), 0.9999452, 5.0e-8);
}

TEST(PowerStageSupplyTest, EnvelopeTimeConstantIsAtLeastOneSample)
{
    EXPECT_NEAR(WdfPowerStage::envelopeCoefficient(0.0, 192000.0), std::exp(-1.0), 1.0e-15);
    // Times are in milliseconds: 0.001 ms is 0.048 samples and is raised to one, while 10 ms gives
    // 480 samples.
    EXPECT_NEAR(WdfPowerStage::envelopeCoefficient(0.001, 48000.0), std::exp(-1.0), 1.0e-15);
    EXPECT_NEAR(WdfPowerStage::envelopeCoefficient(10.0, 48000.0), std::exp(-1.0 / 480.0), 1.0e-15);
}

TEST(PowerStageSupplyTest, SagFactorIsLimited)
{
    struct Case
    {
        double envelope, depth, factor;
    };
    // The factor is 1 - depth * envelope, held between 0.55 and 1: 1 - 0.26 * 1.5 = 0.61 passes
    // unchanged, 1 - 1.5 = -0.5 is raised to 0.55, and a negative envelope's 1.3 is cut to 1.
    for (const auto& c : {Case{0.0, 0.26, 1.0}, Case{1.0, 0.26, 0.74}, Case{1.5, 0.26, 0.61},
                          Case{1.5, 1.0, 0.55}, Case{-1.0, 0.3, 1.0}})
    {
        SCOPED_TRACE(testing::Message() << c.envelope << " " << c.depth);
        EXPECT_NEAR(WdfPowerStage::sagFactor(c.envelope, c.depth), c.factor, 1.0e-12);
    }
}
