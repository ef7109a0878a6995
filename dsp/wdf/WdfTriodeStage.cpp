#include "WdfTriodeStage.h"

#include <algorithm>
#include <cmath>

namespace amp_dsp::wdf
{

double WdfTriodeStage::GridNetwork::process(double v) noexcept
{
    source.setVoltage(v);
    gridDiode.incident(gridNode.reflected());
    gridNode.incident(gridDiode.reflected());
    return wdflib::voltage(gridShunt);
}

WdfTriodeStage::WdfTriodeStage()
{
    setParameters(params);
}

void WdfTriodeStage::prepare(double newSampleRate)
{
    constexpr double highestRejectedRate = 1000.0;
    constexpr double fallbackRate = 48000.0;

    sampleRate = newSampleRate > highestRejectedRate ? newSampleRate : fallbackRate;
    grid.couplingCap.prepare(sampleRate);
    grid.gridCap.prepare(sampleRate);
    couplingHighPass.prepare(sampleRate);
    shelfHighPass.prepare(sampleRate);
    setParameters(params);
    reset();
}

void WdfTriodeStage::reset() noexcept
{
    grid.couplingCap.reset();
    grid.gridCap.reset();
    shelfHighPass.reset();
    couplingHighPass.reset();
}

void WdfTriodeStage::setParameters(const Params& newParams)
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

WdfTriodeStage::TransferCurve WdfTriodeStage::TransferCurve::make(const Params& p,
                                                                  double headroomScale) noexcept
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

double WdfTriodeStage::TransferCurve::shape(double u) const noexcept
{
    // Conducting side: a tanh that saturates at the positive swing.
    if (u >= 0.0)
        return -positiveSwing * std::tanh(drive * u / positiveSwing);

    // Cut-off side: z / (1 + z^2.2)^(1 / 2.2), linear near 0 and approaching the negative swing.
    const double z = cutoffDrive * -u / negativeSwing;
    return negativeSwing * z /
           std::pow(1.0 + std::pow(z, TriodeCurveConstants::cutoffKnee),
                    TriodeCurveConstants::inverseCutoffKnee);
}

const WdfTriodeStage::TransferCurve& WdfTriodeStage::curveFor(double headroomScale) noexcept
{
    // The curve depends only on the record and the scale, which the engine keeps constant, so it is
    // remade only when either changes.
    if (!curveIsCurrent || headroomScale != requestedHeadroomScale)
    {
        curve = TransferCurve::make(params, headroomScale);
        requestedHeadroomScale = headroomScale;
        curveIsCurrent = true;
    }
    return curve;
}

double WdfTriodeStage::process(double x, double headroomScale) noexcept
{
    const double limit = TriodeGridCircuit::sourceVoltageLimit;
    const double input = std::isfinite(x) ? x : 0.0;
    const double gridVoltage = grid.process(std::clamp(params.inputScale * input, -limit, limit));

    // The shelf path returns the negated high-passed grid voltage, so adding it lowers the grid
    // signal above the shelf corner to (1 - shelfAmount) of its level.
    const double shelf = shelfHighPass.process(gridVoltage);
    const double u = params.bias + gridVoltage + params.shelfAmount * shelf;

    const double out = couplingHighPass.process(curveFor(headroomScale)(u));
    return std::isfinite(out) ? out : 0.0;
}

} // namespace amp_dsp::wdf
