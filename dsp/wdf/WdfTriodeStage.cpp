#include "dsp/wdf/WdfTriodeStage.h"
#include "dsp/SampleRateRule.h"

#include <algorithm>
#include <cmath>

namespace amp_dsp::wdf
{

template <typename T> WdfTriodeStageT<T>::WdfTriodeStageT()
{
    setParameters(params);
}

template <typename T> void WdfTriodeStageT<T>::prepare(double newSampleRate)
{
    sampleRate = usableSampleRate(newSampleRate);
    grid.couplingCap.prepare(sampleRate);
    grid.gridCap.prepare(sampleRate);
    couplingHighPass.prepare(sampleRate);
    shelfHighPass.prepare(sampleRate);
    setParameters(params);
    reset();
}

template <typename T> void WdfTriodeStageT<T>::GridNetwork::updateCoefficients() noexcept
{
    const auto& diode = gridDiode.getConstants();
    const T branchShare = sourceSeries.getPortConductance() / gridNode.getPortConductance(); // gN
    const T leakShare = gridResistor.getPortConductance() / gridShunt.getPortConductance();  // gS
    k.gridToWave = (T(1.0) - branchShare) * (T(1.0) - leakShare);
    k.branchToWave = -branchShare;
    k.gridToArgument = k.gridToWave * diode.oneOverVt;
    k.branchToArgument = k.branchToWave * diode.oneOverVt;
    k.argumentOffset = diode.logRIsOverVt + diode.rIsOverVt;
    k.rIs = diode.rIs;
    k.vt = diode.Vt;
    k.twoVt = diode.twoVt;
    k.twoCapacitorShare = T(2.0) * (couplingCap.getPortResistance() / sourceSeries.getPortResistance());
    k.capacitorShareOfOmega = k.twoCapacitorShare * diode.Vt;
}

template <typename T> void WdfTriodeStageT<T>::GridNetwork::reset() noexcept
{
    couplingState = T(0.0);
    gridState = T(0.0);
    diodeIncidentWave = T(0.0);
    gridVoltage = T(0.0);
}

template <typename T> void WdfTriodeStageT<T>::reset() noexcept
{
    grid.reset();
    shelfHighPass.reset();
    couplingHighPass.reset();
}

template <typename T> void WdfTriodeStageT<T>::setParameters(const Params& newParams)
{
    using Circuit = TriodeGridCircuit;

    params = newParams;
    lanes = {T(params.inputScale), T(params.bias), T(params.shelfAmount)};

    // Each setter skips an unchanged value; every real change reaches the diode, which recomputes its
    // constants from the new port resistance.
    grid.source.setResistanceValue(std::max(params.sourceResistance, Circuit::smallestSourceResistance));
    grid.couplingCap.setCapacitanceValue(
        std::max(params.couplingCapacitance, Circuit::smallestCouplingCapacitance));
    grid.gridResistor.setResistanceValue(std::max(params.gridResistance, Circuit::smallestGridResistance));
    grid.gridCap.setCapacitanceValue(std::max(params.millerCapacitance, Circuit::smallestGridCapacitance));
    couplingHighPass.setCutoff(params.couplingCutoffHz, Circuit::filterResistance);
    shelfHighPass.setCutoff(params.shelfCutoffHz, Circuit::filterResistance);
    grid.updateCoefficients();

    curveIsCurrent = false;
}

template <typename T>
typename WdfTriodeStageT<T>::TransferCurve
WdfTriodeStageT<T>::TransferCurve::make(const Params& p, double headroomScale) noexcept
{
    TransferCurve curve;
    curve.headroomScale = std::isfinite(headroomScale)
                              ? std::clamp(headroomScale, TriodeCurveConstants::lowestHeadroomScale,
                                           TriodeCurveConstants::highestHeadroomScale)
                              : 1.0;
    curve.positiveSwing = curve.headroomScale * p.positiveHeadroom;
    curve.negativeSwing = curve.headroomScale * p.negativeHeadroom;
    curve.conductingGain = p.drive / curve.positiveSwing;
    curve.cutoffGain = TriodeCurveConstants::cutoffSlope * p.drive / curve.negativeSwing;
    curve.restOffset = curve.positiveSwing * std::tanh(p.drive * p.bias / curve.positiveSwing);
    curve.lanes = {T(-curve.positiveSwing), T(curve.negativeSwing), T(curve.conductingGain),
                   T(curve.cutoffGain), T(curve.restOffset)};
    return curve;
}

template class WdfTriodeStageT<double>;
template class WdfTriodeStageT<wdflib::Double2>;

} // namespace amp_dsp::wdf
