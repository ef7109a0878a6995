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

template <typename T> T finiteOrZero(T x) noexcept
{
    return wdflib::select(wdflib::isFinite(x), x, T(0.0));
}
} // namespace

template <typename T> T WdfPowerStageT<T>::CouplingNetwork::process(T v) noexcept
{
    source.setVoltage(v);
    clipDiodes.incident(gridNode.reflected());
    gridNode.incident(clipDiodes.reflected());
    return wdflib::voltage(gridResistor);
}

template <typename T> double WdfPowerStageT<T>::masterLawSpan() noexcept
{
    return std::pow(10.0, MasterLaw::decades) - 1.0;
}

template <typename T> double WdfPowerStageT<T>::masterLaw(double master, double lawSpan) noexcept
{
    return (std::pow(10.0, MasterLaw::decades * master) - 1.0) / lawSpan * MasterLaw::range +
           MasterLaw::floor;
}

template <typename T>
double WdfPowerStageT<T>::masterFactor(double master, double bypass, double lawSpan) noexcept
{
    return masterFactorForLaw(masterLaw(master, lawSpan), bypass);
}

template <typename T>
double WdfPowerStageT<T>::masterFactorForLaw(double masterLawValue, double bypass) noexcept
{
    return masterLawValue * (1.0 - bypass) + MasterLaw::bypassGain * bypass;
}

template <typename T>
typename WdfPowerStageT<T>::HfDriveMapping WdfPowerStageT<T>::mapHfDrive(double hf, double feedback) noexcept
{
    if (hf <= HfDriveLaw::knee)
        return {HfDriveLaw::presenceAtKnee * hf / HfDriveLaw::knee, 1.0, feedback, 1.0};

    const double r = (hf - HfDriveLaw::knee) / (1.0 - HfDriveLaw::knee);
    return {HfDriveLaw::presenceAtKnee + HfDriveLaw::presenceRise * r, 1.0 + HfDriveLaw::driveRise * r,
            feedback * (1.0 - HfDriveLaw::feedbackCut * r), 1.0 + HfDriveLaw::levelRise * r};
}

template <typename T> T WdfPowerStageT<T>::sagFactor(T envelope, double sagDepth) noexcept
{
    return wdflib::clamp(T(1.0) - envelope * T(sagDepth), T(Supply::lowestFactor), T(1.0));
}

template <typename T> double WdfPowerStageT<T>::envelopeCoefficient(double milliseconds, double rate) noexcept
{
    return std::exp(-1.0 / std::max(milliseconds * 0.001 * rate, 1.0));
}

template <typename T> WdfPowerStageT<T>::WdfPowerStageT() = default;

template <typename T> void WdfPowerStageT<T>::prepare(double newSampleRate)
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

template <typename T> void WdfPowerStageT<T>::reset() noexcept
{
    network.couplingCap.reset();
    lowPass.reset();
    highPass.reset();
    presenceHighPass.reset();
    dcHighPass.reset();

    sagEnvelope = T(0.0);
    feedbackState = T(0.0);
    lastSagFactor = T(1.0);
}

template <typename T> void WdfPowerStageT<T>::setParameters(const Params& newParams)
{
    params = newParams;
    update();
}

template <typename T> void WdfPowerStageT<T>::update()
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

template <typename T> void WdfPowerStageT<T>::setHfDrive(double newHfDrive) noexcept
{
    hfDrive = std::isfinite(newHfDrive) ? std::clamp(newHfDrive, 0.0, 1.0) : 0.0;
}

template <typename T> T WdfPowerStageT<T>::process(T m) noexcept
{
    const GridDrive drive = driveGrid(m);
    return finishSample(outputStage(drive.gridVoltage, drive.mapping, drive.sag));
}

template <typename T> float WdfPowerStageT<T>::getSagLevelDb() const noexcept
{
    return (float)(20.0 * std::log10(wdflib::laneOf(lastSagFactor, 0)));
}

template <typename T> typename WdfPowerStageT<T>::GridDrive WdfPowerStageT<T>::driveGrid(T m) noexcept
{
    GridDrive drive;
    drive.mapping = mapHfDrive(hfDrive, params.feedback);
    drive.sag = sagFactor(sagEnvelope, params.sagDepth);
    lastSagFactor = drive.sag;

    const T w = feedbackInput(finiteOrZero(m), drive.mapping, drive.sag);
    const T magnitude = wdflib::abs(w);
    const T bent = w + T(params.asymmetry * Loop::asymmetryScale) * w * magnitude / (magnitude + T(1.0));
    drive.gridVoltage = network.process(bent);
    return drive;
}

template <typename T> T WdfPowerStageT<T>::finishSample(T y) noexcept
{
    // Both sections negate, so the filtered signal keeps the sign of y.
    const T filtered = lowPass.process(highPass.process(y));

    followSupply(y);
    feedbackState = wdflib::clamp(filtered, T(-Loop::feedbackLimit), T(Loop::feedbackLimit));

    return finiteOrZero(dcHighPass.process(filtered) * T(params.outputLevel));
}

template <typename T> T WdfPowerStageT<T>::feedbackInput(T m, const HfDriveMapping& mapping, T sag) noexcept
{
    // The presence section negates, so subtracting its share here adds the high-passed feedback.
    const T presence = presenceHighPass.process(feedbackState);
    const T forward =
        T(1.0 + Loop::forwardFeedbackGain * params.feedback) * (m * T(params.drive) * T(mapping.driveBoost));
    const T fedBack = (feedbackState - T(Loop::presenceGain * mapping.presenceWeight) * presence) *
                      T(Loop::feedbackGain * mapping.feedbackAmount);

    // A sagging supply leaves less headroom, so the same signal drives the grids harder.
    const T w = (forward - fedBack) / wdflib::max(sag, T(Loop::smallestSupplyDivisor));
    return wdflib::clamp(w, T(-Loop::couplingInputLimit), T(Loop::couplingInputLimit));
}

template <typename T>
T WdfPowerStageT<T>::outputStage(T gridVoltage, const HfDriveMapping& mapping, T sag) const noexcept
{
    const T swing = sag * T(params.headroom);
    const T driven =
        T(OutputStage::gridGain) * gridVoltage / wdflib::max(swing, T(OutputStage::smallestSwing));
    return wdflib::mapLanes(driven, [](double lane) { return tanhViaExp(lane); }) * swing *
           T(mapping.levelBoost);
}

template <typename T> void WdfPowerStageT<T>::followSupply(T outputStageLevel) noexcept
{
    const T d =
        wdflib::min(T(Supply::envelopeGain) * wdflib::abs(outputStageLevel), T(Supply::largestEnvelopeInput));
    const T c = wdflib::select(d > sagEnvelope, T(attackCoefficient), T(releaseCoefficient));
    sagEnvelope = (T(1.0) - c) * d + c * sagEnvelope;
}

template class WdfPowerStageT<double>;
template class WdfPowerStageT<wdflib::Double2>;

} // namespace amp_dsp::wdf
