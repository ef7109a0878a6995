#pragma once

#include "dsp/wdf/TanhViaExp.h"
#include "dsp/wdf/TriodeVoicings.h"
#include "dsp/wdf/WdfRcHighPass.h"
#include "wdflib/wdflib.h"

#include <algorithm>
#include <cmath>

namespace amp_dsp::wdf
{

/** One preamp triode stage: a wave-digital model of the grid circuit (driving source, coupling
    capacitor, grid leak, grid capacitance and a grid-conduction diode), a high-frequency shelf, a
    static asymmetric transfer curve and an output coupling high-pass.

    The stage inverts: the grid network returns the grid voltage with the opposite sign to its source,
    the curve inverts, and the coupling high-pass returns its negated output. Positive output swings
    come from the conducting side of the grid (a tanh), negative ones from the cut-off side (a softer
    power-law limiter).

    The stage is neither copyable nor movable: its trees refer to their own elements. */
class WdfTriodeStage
{
public:
    using Params = TriodeStageParams;

    /** Source and coupling capacitor in series, in parallel with the grid leak and grid capacitance,
        closed at the root by the grid diode. The grid voltage is the voltage of `gridShunt`, which
        equals the diode's voltage. Element values are the default record's until a record is applied. */
    struct GridNetwork
    {
        GridNetwork() = default;
        GridNetwork(const GridNetwork&) = delete;
        GridNetwork& operator=(const GridNetwork&) = delete;

        /** One wave step with the source at voltage v; returns the grid voltage. */
        double process(double v) noexcept;

        wdflib::ResistiveVoltageSourceT<double> source{Params{}.sourceResistance};
        wdflib::CapacitorT<double> couplingCap{Params{}.couplingCapacitance};
        wdflib::WDFSeriesT<double, decltype(source), decltype(couplingCap)> sourceSeries{source, couplingCap};
        wdflib::ResistorT<double> gridResistor{Params{}.gridResistance};
        wdflib::CapacitorT<double> gridCap{Params{}.millerCapacitance};
        wdflib::WDFParallelT<double, decltype(gridResistor), decltype(gridCap)> gridShunt{gridResistor,
                                                                                          gridCap};
        wdflib::WDFParallelT<double, decltype(sourceSeries), decltype(gridShunt)> gridNode{sourceSeries,
                                                                                           gridShunt};
        wdflib::DiodeT<double, decltype(gridNode)> gridDiode{
            gridNode, TriodeGridCircuit::diodeSaturationCurrent, TriodeGridCircuit::diodeThermalVoltage,
            TriodeGridCircuit::diodeCount, TriodeGridCircuit::diodeQuality};
    };

    /** The static transfer curve for one record and headroom scale h, with everything that depends
        only on those computed once. It inverts: for u >= 0, T(u) = -h positiveHeadroom tanh(drive u /
        (h positiveHeadroom)); for u < 0, with z = 0.85 drive (-u) / (h negativeHeadroom),
        T(u) = h negativeHeadroom z / (1 + z^2.2)^(1 / 2.2). */
    struct TransferCurve
    {
        /** h is limited to [0.55, 1.15]; a scale that is not a number is taken as 1. */
        static TransferCurve make(const Params& p, double headroomScale) noexcept;

        /** T(u). */
        double shape(double u) const noexcept;

        /** T(u) with the operating point moved to 0: T(u) minus the tanh side's value at the bias. */
        double operator()(double u) const noexcept { return shape(u) + restOffset; }

        double headroomScale = 1.0; // h in use
        double positiveSwing = 0.0; // h positiveHeadroom
        double negativeSwing = 0.0; // h negativeHeadroom
        double drive = 0.0;
        double cutoffDrive = 0.0; // 0.85 drive
        double restOffset = 0.0;  // minus the tanh side's value at the bias
    };

    WdfTriodeStage();

    /** Rates of 1000 Hz or less are taken as 48 kHz. Re-applies the record at the new rate and clears
        the state. */
    void prepare(double sampleRate);

    /** Clears both grid capacitors and both RC sections. */
    void reset() noexcept;

    /** Stores the record and applies it. Element values are held to lower limits that keep every port
        resistance finite and positive; filter corners are limited by the RC sections. */
    void setParameters(const Params& newParams);

    /** One sample. headroomScale scales both swings of the curve and is limited to [0.55, 1.15]. A
        non-finite input is taken as 0 and a non-finite scale as 1; the result is always finite. */
    double process(double x, double headroomScale) noexcept;

    /** One sample through each of two independent stages (one per channel), x0 into first and x1 into
        second, both replaced by the outputs. Each stage performs exactly the operations of process();
        stepping the two through each phase together lets the processor overlap their dependency
        chains. */
    static void processPair(WdfTriodeStage& first, WdfTriodeStage& second, double& x0, double& x1,
                            double headroomScale) noexcept;

    const Params& getParameters() const noexcept { return params; }
    double getSampleRate() const noexcept { return sampleRate; }
    /** Grid voltage of the last processed sample. */
    double getGridVoltage() const noexcept { return wdflib::voltage(grid.gridShunt); }
    const GridNetwork& getGridNetwork() const noexcept { return grid; }
    const WdfRcHighPass& getShelfHighPass() const noexcept { return shelfHighPass; }
    const WdfRcHighPass& getCouplingHighPass() const noexcept { return couplingHighPass; }

private:
    const TransferCurve& curveFor(double headroomScale) noexcept;
    /** Input clamp, grid network and shelf path: the operating signal u that the curve takes. */
    double operatingSignal(double x) noexcept;
    /** The output coupling high-pass on the curve's value; a non-finite result becomes 0. */
    double coupledOutput(double curveValue) noexcept;

    Params params;
    double sampleRate = 48000.0;

    GridNetwork grid;
    WdfRcHighPass shelfHighPass{22.0e-9, 1.0e6};
    WdfRcHighPass couplingHighPass{22.0e-9, 1.0e6};

    TransferCurve curve;
    double requestedHeadroomScale = 1.0; // the scale the curve was made for, before its limits
    bool curveIsCurrent = false;         // false until the curve is made for the present record
};

// The per-sample path is defined here so that the engine's loop inlines it.

inline double WdfTriodeStage::GridNetwork::process(double v) noexcept
{
    source.setVoltage(v);
    gridDiode.incident(gridNode.reflected());
    gridNode.incident(gridDiode.reflected());
    return wdflib::voltage(gridShunt);
}

inline double WdfTriodeStage::TransferCurve::shape(double u) const noexcept
{
    // Conducting side: a tanh that saturates at the positive swing.
    if (u >= 0.0)
        return -positiveSwing * tanhViaExp(drive * u / positiveSwing);

    // Cut-off side: z / (1 + z^2.2)^(1 / 2.2), linear near 0 and approaching the negative swing.
    const double z = cutoffDrive * -u / negativeSwing;
    return negativeSwing * z /
           std::pow(1.0 + std::pow(z, TriodeCurveConstants::cutoffKnee),
                    TriodeCurveConstants::inverseCutoffKnee);
}

inline const WdfTriodeStage::TransferCurve& WdfTriodeStage::curveFor(double headroomScale) noexcept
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

inline double WdfTriodeStage::operatingSignal(double x) noexcept
{
    const double limit = TriodeGridCircuit::sourceVoltageLimit;
    const double input = std::isfinite(x) ? x : 0.0;
    const double gridVoltage = grid.process(std::clamp(params.inputScale * input, -limit, limit));

    // The shelf path returns the negated high-passed grid voltage, so adding it lowers the grid
    // signal above the shelf corner to (1 - shelfAmount) of its level.
    const double shelf = shelfHighPass.process(gridVoltage);
    return params.bias + gridVoltage + params.shelfAmount * shelf;
}

inline double WdfTriodeStage::coupledOutput(double curveValue) noexcept
{
    const double out = couplingHighPass.process(curveValue);
    return std::isfinite(out) ? out : 0.0;
}

inline double WdfTriodeStage::process(double x, double headroomScale) noexcept
{
    return coupledOutput(curveFor(headroomScale)(operatingSignal(x)));
}

inline void WdfTriodeStage::processPair(WdfTriodeStage& first, WdfTriodeStage& second, double& x0, double& x1,
                                        double headroomScale) noexcept
{
    const double u0 = first.operatingSignal(x0);
    const double u1 = second.operatingSignal(x1);
    const double y0 = first.curveFor(headroomScale)(u0);
    const double y1 = second.curveFor(headroomScale)(u1);
    x0 = first.coupledOutput(y0);
    x1 = second.coupledOutput(y1);
}

} // namespace amp_dsp::wdf
