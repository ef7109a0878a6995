/*
 * Configures a triode stage: a grid network, two high-pass sections and a transfer curve. A new
 * record is split into sample-type copies, element values for the grid and cutoffs for the
 * filters, and marks the curve as out of date. The grid's elements hold the circuit, and its step
 * coefficients are taken from them after each change.
 */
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
    grid.prepare(sampleRate);
    couplingHighPass.prepare(sampleRate);
    shelfHighPass.prepare(sampleRate);
    // The capacitance behind each cutoff is worked out from the section's rate, so the record is
    // applied again once the filters have the new one.
    setParameters(params);
    reset();
}

template <typename T> void WdfTriodeStageT<T>::GridNetwork::prepare(double rate)
{
    tree.couplingCap.prepare(T(rate));
    tree.gridCap.prepare(T(rate));
    // A capacitor's port resistance depends on the rate, so the coefficients are read only after
    // both capacitors have it.
    refreshCoefficients();
    reset();
}

// Values below the circuit's smallest are raised to it. The signal states are left alone, so a
// change of values does not clear the network.
template <typename T> void WdfTriodeStageT<T>::GridNetwork::setValues(const Values& newValues)
{
    using Circuit = TriodeGridCircuit;

    // Each setter skips an unchanged value; every real change reaches the diode, which recomputes its
    // constants from the new port resistance. The step follows once all four are in.
    tree.source.setResistanceValue(
        T(std::max(newValues.sourceResistance, Circuit::smallestSourceResistance)));
    tree.couplingCap.setCapacitanceValue(
        T(std::max(newValues.couplingCapacitance, Circuit::smallestCouplingCapacitance)));
    tree.gridResistor.setResistanceValue(
        T(std::max(newValues.gridResistance, Circuit::smallestGridResistance)));
    tree.gridCap.setCapacitanceValue(
        T(std::max(newValues.gridCapacitance, Circuit::smallestGridCapacitance)));
    refreshCoefficients();
}

template <typename T>
typename WdfTriodeStageT<T>::GridNetwork::Values WdfTriodeStageT<T>::GridNetwork::getValues() const noexcept
{
    // Both lanes were given the same scalar, so lane 0 stands for either. These are the values
    // after limiting, which can differ from those requested.
    return {wdflib::laneOf(tree.source.getResistanceValue(), 0),
            wdflib::laneOf(tree.couplingCap.getCapacitanceValue(), 0),
            wdflib::laneOf(tree.gridResistor.getResistanceValue(), 0),
            wdflib::laneOf(tree.gridCap.getCapacitanceValue(), 0)};
}

template <typename T> void WdfTriodeStageT<T>::GridNetwork::refreshCoefficients() noexcept
{
    const auto& diode = tree.gridDiode.getConstants();
    const T branchShare = tree.sourceSeries.getPortConductance() / tree.gridNode.getPortConductance(); // gN
    const T leakShare = tree.gridResistor.getPortConductance() / tree.gridShunt.getPortConductance();  // gS
    // This is the part leakShare leaves in the shunt times the part branchShare leaves at the
    // node: shares of 0.2 and 0.75 give 0.8 * 0.25 = 0.2.
    k.gridToWave = (T(1.0) - branchShare) * (T(1.0) - leakShare);
    k.branchToWave = -branchShare;
    k.gridToArgument = k.gridToWave * diode.oneOverVt;
    k.branchToArgument = k.branchToWave * diode.oneOverVt;
    // Neither term depends on the signal, so the constant part of the diode's omega argument is
    // summed once here.
    k.argumentOffset = diode.logRIsOverVt + diode.rIsOverVt;
    k.rIs = diode.rIs;
    k.vt = diode.Vt;
    k.twoVt = diode.twoVt;
    k.twoCapacitorShare =
        T(2.0) * (tree.couplingCap.getPortResistance() / tree.sourceSeries.getPortResistance());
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

    grid.setValues({params.sourceResistance, params.couplingCapacitance, params.gridResistance,
                    params.millerCapacitance});
    couplingHighPass.setCutoff(params.couplingCutoffHz, Circuit::filterResistance);
    shelfHighPass.setCutoff(params.shelfCutoffHz, Circuit::filterResistance);

    // The curve depends on the record's drive, bias and headrooms, so one made from the old record
    // no longer fits.
    curveIsCurrent = false;
}

template <typename T>
typename WdfTriodeStageT<T>::TransferCurve
WdfTriodeStageT<T>::TransferCurve::make(const Params& p, double headroomScale) noexcept
{
    TransferCurve curve;
    // The finite test comes first because clamp would pass a NaN through.
    curve.headroomScale = std::isfinite(headroomScale)
                              ? std::clamp(headroomScale, TriodeCurveConstants::lowestHeadroomScale,
                                           TriodeCurveConstants::highestHeadroomScale)
                              : 1.0;
    curve.positiveSwing = curve.headroomScale * p.positiveHeadroom;
    curve.negativeSwing = curve.headroomScale * p.negativeHeadroom;
    // Dividing by the swing keeps the slope of swing * tanh(gain * x) at zero equal to the drive,
    // whatever the headroom: drive 2 and swing 4 give a gain of 0.5, and 4 * 0.5 = 2.
    curve.conductingGain = p.drive / curve.positiveSwing;
    curve.cutoffGain = TriodeCurveConstants::cutoffSlope * p.drive / curve.negativeSwing;
    // The conducting curve's value at the bias alone: swing 4, drive 2 and bias 0.5 give 4 *
    // tanh(0.25), about 0.98.
    curve.restOffset = curve.positiveSwing * std::tanh(p.drive * p.bias / curve.positiveSwing);
    // The positive swing is negated only in the lane copy; the double keeps its sign.
    curve.lanes = {T(-curve.positiveSwing), T(curve.negativeSwing), T(curve.conductingGain),
                   T(curve.cutoffGain), T(curve.restOffset)};
    return curve;
}

template class WdfTriodeStageT<double>;
template class WdfTriodeStageT<wdflib::Double2>;

} // namespace amp_dsp::wdf
