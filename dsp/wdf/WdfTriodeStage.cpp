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

template <typename T> void WdfTriodeStageT<T>::reset() noexcept
{
    grid.couplingCap.reset();
    grid.gridCap.reset();
    shelfHighPass.reset();
    couplingHighPass.reset();
}

template <typename T> void WdfTriodeStageT<T>::setParameters(const Params& newParams)
{
    using Circuit = TriodeGridCircuit;

    params = newParams;

    // Each setter skips an unchanged value; every real change reaches the diode, which recomputes its
    // constants from the new port resistance.
    grid.source.setResistanceValue(std::max(params.sourceResistance, Circuit::smallestSourceResistance));
    grid.couplingCap.setCapacitanceValue(
        std::max(params.couplingCapacitance, Circuit::smallestCouplingCapacitance));
    grid.gridResistor.setResistanceValue(std::max(params.gridResistance, Circuit::smallestGridResistance));
    grid.gridCap.setCapacitanceValue(std::max(params.millerCapacitance, Circuit::smallestGridCapacitance));
    couplingHighPass.setCutoff(params.couplingCutoffHz, Circuit::filterResistance);
    shelfHighPass.setCutoff(params.shelfCutoffHz, Circuit::filterResistance);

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
    curve.drive = p.drive;
    curve.cutoffDrive = TriodeCurveConstants::cutoffSlope * p.drive;
    curve.restOffset = curve.positiveSwing * std::tanh(p.drive * p.bias / curve.positiveSwing);
    return curve;
}

template class WdfTriodeStageT<double>;
template class WdfTriodeStageT<wdflib::Double2>;

} // namespace amp_dsp::wdf
