#include "WdfPowerStage.h"
#include "dsp/SampleRateRule.h"

#include <algorithm>
#include <cmath>

namespace amp_dsp::wdf
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Master volume: an audio taper over 1.5 decades, then scaled into [0.06, 1.91]. Bypassed, the
// signal passes with a gain above the master's maximum.
struct MasterLaw
{
    static constexpr double decades = 1.5;
    static constexpr double range = 1.85;
    static constexpr double floor = 0.06;
    static constexpr double bypassGain = 2.05;
};

// HF drive: up to the knee the control only weights the presence part of the feedback; past it, it
// also cuts the feedback and raises the drive and the output stage's swing.
struct HfDriveLaw
{
    static constexpr double knee = 0.75;
    static constexpr double presenceAtKnee = 0.85;
    static constexpr double presenceRise = 0.35;
    static constexpr double driveRise = 0.95;
    static constexpr double feedbackCut = 0.75;
    static constexpr double levelRise = 0.45;
};

// Loop gains and the bounds that keep the section stable and finite.
struct Loop
{
    static constexpr double forwardFeedbackGain = 0.65; // forward gain made up for the feedback
    static constexpr double feedbackGain = 0.55;
    static constexpr double presenceGain = 0.55;
    static constexpr double asymmetryScale = 0.15;
    static constexpr double smallestSupplyDivisor = 0.45;
    static constexpr double couplingInputLimit = 16.0;
    static constexpr double feedbackLimit = 3.0;
};

struct OutputStage
{
    static constexpr double gridGain = 2.2;
    static constexpr double smallestSwing = 0.2;
    static constexpr double lowPassResistance = 10.0e3;
    static constexpr double lowestLowPassHz = 20.0;
    static constexpr double filterResistance = 100.0e3; // of the three high-pass sections
    static constexpr double dcBlockHz = 12.0;
};

struct Supply
{
    static constexpr double lowestFactor = 0.55;
    static constexpr double envelopeGain = 1.15;
    static constexpr double largestEnvelopeInput = 1.5;
};

double finiteOrZero(double x) noexcept
{
    return std::isfinite(x) ? x : 0.0;
}
} // namespace

double WdfPowerStage::CouplingNetwork::process(double v) noexcept
{
    source.setVoltage(v);
    clipDiodes.incident(gridNode.reflected());
    gridNode.incident(clipDiodes.reflected());
    return wdflib::voltage(gridResistor);
}

double WdfPowerStage::masterLawSpan() noexcept
{
    return std::pow(10.0, MasterLaw::decades) - 1.0;
}

double WdfPowerStage::masterLaw(double master, double lawSpan) noexcept
{
    return (std::pow(10.0, MasterLaw::decades * master) - 1.0) / lawSpan * MasterLaw::range +
           MasterLaw::floor;
}

double WdfPowerStage::masterFactor(double master, double bypass, double lawSpan) noexcept
{
    return masterFactorForLaw(masterLaw(master, lawSpan), bypass);
}

double WdfPowerStage::masterFactorForLaw(double masterLawValue, double bypass) noexcept
{
    return masterLawValue * (1.0 - bypass) + MasterLaw::bypassGain * bypass;
}

WdfPowerStage::HfDriveMapping WdfPowerStage::mapHfDrive(double hf, double feedback) noexcept
{
    if (hf <= HfDriveLaw::knee)
        return {HfDriveLaw::presenceAtKnee * hf / HfDriveLaw::knee, 1.0, feedback, 1.0};

    const double r = (hf - HfDriveLaw::knee) / (1.0 - HfDriveLaw::knee);
    return {HfDriveLaw::presenceAtKnee + HfDriveLaw::presenceRise * r, 1.0 + HfDriveLaw::driveRise * r,
            feedback * (1.0 - HfDriveLaw::feedbackCut * r), 1.0 + HfDriveLaw::levelRise * r};
}

double WdfPowerStage::sagFactor(double envelope, double sagDepth) noexcept
{
    return std::clamp(1.0 - envelope * sagDepth, Supply::lowestFactor, 1.0);
}

double WdfPowerStage::envelopeCoefficient(double milliseconds, double rate) noexcept
{
    return std::exp(-1.0 / std::max(milliseconds * 0.001 * rate, 1.0));
}

WdfPowerStage::WdfPowerStage() = default;

void WdfPowerStage::prepare(double newSampleRate)
{
    sampleRate = usableSampleRate(newSampleRate);

    network.couplingCap.prepare(sampleRate);
    lowPass.prepare(sampleRate);
    highPass.prepare(sampleRate);
    presenceHighPass.prepare(sampleRate);
    dcHighPass.prepare(sampleRate);

    update();
    reset();
}

void WdfPowerStage::reset() noexcept
{
    network.couplingCap.reset();
    lowPass.reset();
    highPass.reset();
    presenceHighPass.reset();
    dcHighPass.reset();

    sagEnvelope = 0.0;
    feedbackState = 0.0;
    lastSagFactor = 1.0;
}

void WdfPowerStage::setParameters(const Params& newParams)
{
    params = newParams;
    update();
}

void WdfPowerStage::update()
{
    const double highestCorner = 0.45 * sampleRate;
    const double lowPassCorner = params.lowPassHz > highestCorner
                                     ? highestCorner
                                     : std::max(params.lowPassHz, OutputStage::lowestLowPassHz);
    lowPass.setCutoff(lowPassCorner, OutputStage::lowPassResistance);

    highPass.setCutoff(params.highPassHz, OutputStage::filterResistance);
    presenceHighPass.setCutoff(params.presenceHz, OutputStage::filterResistance);
    dcHighPass.setCutoff(OutputStage::dcBlockHz, OutputStage::filterResistance);

    attackCoefficient = envelopeCoefficient(params.sagAttackMs, sampleRate);
    releaseCoefficient = envelopeCoefficient(params.sagReleaseMs, sampleRate);
}

void WdfPowerStage::setHfDrive(double newHfDrive) noexcept
{
    hfDrive = std::isfinite(newHfDrive) ? std::clamp(newHfDrive, 0.0, 1.0) : 0.0;
}

double WdfPowerStage::process(double m) noexcept
{
    const GridDrive drive = driveGrid(m);
    return finishSample(outputStage(drive.gridVoltage, drive.mapping, drive.sag));
}

void WdfPowerStage::processPair(WdfPowerStage& first, WdfPowerStage& second, double& m0, double& m1) noexcept
{
    const GridDrive drive0 = first.driveGrid(m0);
    const GridDrive drive1 = second.driveGrid(m1);
    const double y0 = first.outputStage(drive0.gridVoltage, drive0.mapping, drive0.sag);
    const double y1 = second.outputStage(drive1.gridVoltage, drive1.mapping, drive1.sag);
    m0 = first.finishSample(y0);
    m1 = second.finishSample(y1);
}

float WdfPowerStage::getSagLevelDb() const noexcept
{
    return (float)(20.0 * std::log10(lastSagFactor));
}

WdfPowerStage::GridDrive WdfPowerStage::driveGrid(double m) noexcept
{
    GridDrive drive;
    drive.mapping = mapHfDrive(hfDrive, params.feedback);
    drive.sag = sagFactor(sagEnvelope, params.sagDepth);
    lastSagFactor = drive.sag;

    const double w = feedbackInput(finiteOrZero(m), drive.mapping, drive.sag);
    const double bent = w + params.asymmetry * Loop::asymmetryScale * w * std::abs(w) / (std::abs(w) + 1.0);
    drive.gridVoltage = network.process(bent);
    return drive;
}

double WdfPowerStage::finishSample(double y) noexcept
{
    // Both sections negate, so the filtered signal keeps the sign of y.
    const double filtered = lowPass.process(highPass.process(y));

    followSupply(y);
    feedbackState = std::clamp(filtered, -Loop::feedbackLimit, Loop::feedbackLimit);

    return finiteOrZero(dcHighPass.process(filtered) * params.outputLevel);
}

double WdfPowerStage::feedbackInput(double m, const HfDriveMapping& mapping, double sag) noexcept
{
    // The presence section negates, so subtracting its share here adds the high-passed feedback.
    const double presence = presenceHighPass.process(feedbackState);
    const double forward =
        (1.0 + Loop::forwardFeedbackGain * params.feedback) * (m * params.drive * mapping.driveBoost);
    const double fedBack = (feedbackState - Loop::presenceGain * mapping.presenceWeight * presence) *
                           (Loop::feedbackGain * mapping.feedbackAmount);

    // A sagging supply leaves less headroom, so the same signal drives the grids harder.
    const double w = (forward - fedBack) / std::max(sag, Loop::smallestSupplyDivisor);
    return std::clamp(w, -Loop::couplingInputLimit, Loop::couplingInputLimit);
}

double WdfPowerStage::outputStage(double gridVoltage, const HfDriveMapping& mapping,
                                  double sag) const noexcept
{
    const double swing = sag * params.headroom;
    return tanhViaExp(OutputStage::gridGain * gridVoltage / std::max(swing, OutputStage::smallestSwing)) *
           swing * mapping.levelBoost;
}

void WdfPowerStage::followSupply(double outputStageLevel) noexcept
{
    const double d =
        std::min(Supply::envelopeGain * std::abs(outputStageLevel), Supply::largestEnvelopeInput);
    const double c = d > sagEnvelope ? attackCoefficient : releaseCoefficient;
    sagEnvelope = (1.0 - c) * d + c * sagEnvelope;
}

} // namespace amp_dsp::wdf
