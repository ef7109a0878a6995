/*
 * Sets up a power stage from its parameters and sample rate: a coupling network with clipping
 * diodes, low-pass and high-pass filters, and a sag envelope. Both prepare and setParameters go
 * through update, which derives filter corners and envelope coefficients in double and ends in
 * updateLanes, where they are copied into the sample type. Signal state is kept apart from these
 * values, so setParameters leaves it alone while prepare finishes by clearing it.
 */
#include "dsp/wdf/WdfPowerStage.h"
#include "dsp/CornerLimit.h"
#include "dsp/SampleRateRule.h"

#include <algorithm>
#include <cmath>

namespace amp_dsp::wdf
{
using namespace powerStage;

template <typename T> double WdfPowerStageT<T>::envelopeCoefficient(double milliseconds, double rate) noexcept
{
    // The time is counted in samples and held to at least one, so zero or negative times give
    // exp(-1), about 0.37, instead of a division by zero or a growing envelope. For example, 5 ms
    // at 48000 Hz is 240 samples and gives about 0.9958.
    return std::exp(-1.0 / std::max(milliseconds * 0.001 * rate, 1.0));
}

template <typename T> void WdfPowerStageT<T>::CouplingNetwork::prepare(double rate)
{
    tree.couplingCap.prepare(T(rate));
    refreshCoefficients();
    // Only a new rate clears the network's state; setValues keeps it, so circuit values can change
    // while a signal runs.
    reset();
}

template <typename T> void WdfPowerStageT<T>::CouplingNetwork::setValues(const Values& newValues)
{
    // Each setter skips an unchanged value; every real change reaches the pair, which recomputes its
    // constants from the new port resistance. The step follows once all three are in.
    tree.source.setResistanceValue(T(newValues.sourceResistance));
    tree.couplingCap.setCapacitanceValue(T(newValues.couplingCapacitance));
    tree.gridResistor.setResistanceValue(T(newValues.gridResistance));
    refreshCoefficients();
}

template <typename T>
typename WdfPowerStageT<T>::CouplingNetwork::Values
WdfPowerStageT<T>::CouplingNetwork::getValues() const noexcept
{
    // Reading lane 0 is enough, because setValues gives every lane the same value.
    return {wdflib::laneOf(tree.source.getResistanceValue(), 0),
            wdflib::laneOf(tree.couplingCap.getCapacitanceValue(), 0),
            wdflib::laneOf(tree.gridResistor.getResistanceValue(), 0)};
}

template <typename T> void WdfPowerStageT<T>::CouplingNetwork::reset() noexcept
{
    couplingState = T(0.0);
    diodeIncidentWave = T(0.0);
    gridVoltage = T(0.0);
}

template <typename T> void WdfPowerStageT<T>::CouplingNetwork::refreshCoefficients() noexcept
{
    // These constants are copies drawn from the tree's port values, so they go stale whenever an
    // element or the rate changes until this runs again.
    const auto& pair = tree.clipDiodes.getConstants();
    const T branchShare = tree.sourceSeries.getPortConductance() / tree.gridNode.getPortConductance(); // gN
    k.branchToWave = -branchShare;
    k.branchToArgument = branchShare * pair.oneOverVt;
    k.logRIsOverVt = pair.logRIsOverVt;
    k.vt = pair.Vt;
    k.twoCapacitorShare =
        T(2.0) * (tree.couplingCap.getPortResistance() / tree.sourceSeries.getPortResistance());
}

template <typename T> WdfPowerStageT<T>::WdfPowerStageT()
{
    updateLanes();
}

template <typename T> void WdfPowerStageT<T>::prepare(double newSampleRate)
{
    sampleRate = usableSampleRate(newSampleRate);

    network.prepare(sampleRate);
    lowPass.prepare(sampleRate);
    highPass.prepare(sampleRate);
    presenceHighPass.prepare(sampleRate);
    dcHighPass.prepare(sampleRate);

    update();
    reset();
}

template <typename T> void WdfPowerStageT<T>::reset() noexcept
{
    network.reset();
    lowPass.reset();
    highPass.reset();
    presenceHighPass.reset();
    dcHighPass.reset();

    sagEnvelope = T(0.0);
    feedbackState = T(0.0);
    // A factor of 1 means no sag, so getSagLevelDb reads 0 dB after a reset.
    lastSagFactor = T(1.0);
}

template <typename T> void WdfPowerStageT<T>::setParameters(const Params& newParams)
{
    params = newParams;
    // The mapping depends on the feedback setting as well as on hfDrive, so it is renewed before
    // update copies it into the lanes.
    hfDriveMapping = mapHfDrive(hfDrive, params.feedback);
    update();
}

template <typename T> void WdfPowerStageT<T>::update()
{
    const double cornerLimit = highestCorner(sampleRate);
    const double lowPassCorner = params.lowPassHz > cornerLimit
                                     ? cornerLimit
                                     : std::max(params.lowPassHz, OutputStage::lowestLowPassHz);
    lowPass.setCutoff(lowPassCorner, OutputStage::lowPassResistance);

    highPass.setCutoff(params.highPassHz, OutputStage::filterResistance);
    presenceHighPass.setCutoff(params.presenceHz, OutputStage::filterResistance);
    dcHighPass.setCutoff(OutputStage::dcBlockHz, OutputStage::filterResistance);

    attackCoefficient = envelopeCoefficient(params.sagAttackMs, sampleRate);
    releaseCoefficient = envelopeCoefficient(params.sagReleaseMs, sampleRate);
    updateLanes();
}

template <typename T> void WdfPowerStageT<T>::updateLanes() noexcept
{
    const auto& m = hfDriveMapping;
    lanes.sagDepth = T(params.sagDepth);
    lanes.headroom = T(params.headroom);
    lanes.asymmetry = T(params.asymmetry * Loop::asymmetryScale);
    lanes.outputLevel = T(params.outputLevel);
    // This follows the feedback parameter itself, whereas loopGain uses the mapped amount; zero
    // feedback gives a gain of exactly 1.
    lanes.forwardGain = T(1.0 + Loop::forwardFeedbackGain * params.feedback);
    lanes.drive = T(params.drive);
    lanes.driveBoost = T(m.driveBoost);
    lanes.presenceShare = T(Loop::presenceGain * m.presenceWeight);
    lanes.loopGain = T(Loop::feedbackGain * m.feedbackAmount);
    lanes.levelBoost = T(m.levelBoost);
    lanes.attack = T(attackCoefficient);
    lanes.release = T(releaseCoefficient);
}

template <typename T> float WdfPowerStageT<T>::getSagLevelDb() const noexcept
{
    // Reports the first lane only; a factor of 0.5 reads as about -6 dB.
    return (float)(20.0 * std::log10(wdflib::laneOf(lastSagFactor, 0)));
}

template class WdfPowerStageT<double>;
template class WdfPowerStageT<wdflib::Double2>;

} // namespace amp_dsp::wdf
