#pragma once

#include "dsp/wdf/TriodeStageParams.h"
#include "dsp/wdf/WdfRcHighPass.h"
#include "wdflib/Flatten.h"
#include "wdflib/KneeNorm.h"
#include "wdflib/TanhViaExp.h"
#include "wdflib/wdflib.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>

namespace amp_dsp::wdf
{

// The cut-off side divides by kneeNorm, whose tables hold powers for one knee only.
static_assert(TriodeCurveConstants::cutoffKnee == wdflib::kneeNormExponent &&
                  TriodeCurveConstants::inverseCutoffKnee == wdflib::kneeNormInverseExponent,
              "the triode curve's knee must be the one kneeNorm is tabulated for");

// One preamp triode stage: a wave-digital model of the grid circuit (driving source, coupling
// capacitor, grid leak, grid capacitance and a grid-conduction diode), a high-frequency shelf, a
// static asymmetric transfer curve and an output coupling high-pass.
//
// The stage inverts: the grid network returns the grid voltage with the opposite sign to its source,
// the curve inverts, and the coupling high-pass returns its negated output. Positive output swings
// come from the conducting side of the grid (a tanh), negative ones from the cut-off side (a softer
// power-law limiter).
//
// The stage is written for any sample type of the WDF library: WdfTriodeStage runs one channel on
// doubles, WdfTriodeStagePair two channels in step on the lanes of a wdflib::Double2, each lane
// computing exactly what a WdfTriodeStage would.
//
// The stage is neither copyable nor movable: its trees refer to their own elements.
template <typename T> class WdfTriodeStageT
{
public:
    using Params = TriodeStageParams;

    // Source and coupling capacitor in series, in parallel with the grid leak and grid capacitance,
    // closed at the root by the grid diode. The grid voltage is the voltage of `gridShunt`, which
    // equals the diode's voltage.
    //
    // The elements hold the circuit's values, port resistances and the diode's constants; the wave
    // step itself runs in closed form on the two capacitors' states. With q = v + s1 (minus the
    // series branch's reflected wave) and s1, s2 the coupling and grid capacitors' states, the
    // diode's incident wave is a = (1 - gN)(1 - gS) s2 - gN q, where gN is the node adaptor's share
    // of the series branch and gS the shunt's share of the grid leak. The diode answers with the
    // grid voltage vg = a + R Is - Vt omega(a / Vt + ln(R Is / Vt) + R Is / Vt), and scattering
    // back gives s2' = 2 vg - s2 and s1' = s1 - 2 gC (vg + q), where gC is the series adaptor's
    // share of the coupling capacitor. That is the reflection and scattering passes of the tree with
    // the sums regrouped, in a third of the operations. The sums are grouped so that the path from
    // one sample's states to the next runs through the omega and two operations on each side of it.
    //
    // The step reads only its coefficients, so the elements are private: the rate (prepare) and the
    // values (setValues, all four at once) are the only ways in, and each takes the coefficients
    // from the elements once they hold the new values.
    class GridNetwork
    {
    public:
        // The four element values. Each is held to a lower limit (TriodeGridCircuit) that keeps every
        // port resistance finite and positive.
        struct Values
        {
            double sourceResistance = Params{}.sourceResistance;
            double couplingCapacitance = Params{}.couplingCapacitance;
            double gridResistance = Params{}.gridResistance;
            double gridCapacitance = Params{}.millerCapacitance;
        };

        // The tree, which holds the values, the port resistances and the diode's constants.
        struct Elements
        {
            Elements() = default;
            Elements(const Elements&) = delete;
            Elements& operator=(const Elements&) = delete;

            wdflib::ResistiveVoltageSourceT<T> source{Values{}.sourceResistance};
            wdflib::CapacitorT<T> couplingCap{Values{}.couplingCapacitance};
            wdflib::WDFSeriesT<T, decltype(source), decltype(couplingCap)> sourceSeries{source, couplingCap};
            wdflib::ResistorT<T> gridResistor{Values{}.gridResistance};
            wdflib::CapacitorT<T> gridCap{Values{}.gridCapacitance};
            wdflib::WDFParallelT<T, decltype(gridResistor), decltype(gridCap)> gridShunt{gridResistor,
                                                                                         gridCap};
            wdflib::WDFParallelT<T, decltype(sourceSeries), decltype(gridShunt)> gridNode{sourceSeries,
                                                                                          gridShunt};
            wdflib::DiodeT<T, decltype(gridNode)> gridDiode{
                gridNode, TriodeGridCircuit::diodeSaturationCurrent, TriodeGridCircuit::diodeThermalVoltage,
                TriodeGridCircuit::diodeCount};
        };

        GridNetwork() { refreshCoefficients(); }

        // Takes both capacitors to the rate and clears them. Rates of 1000 Hz or less are not checked
        // here; the stage passes a usable one.
        void prepare(double rate);

        // Gives every element its value, within its limit, and refreshes the step.
        void setValues(const Values& newValues);

        // The values in use, after their limits.
        Values getValues() const noexcept;

        // One wave step with the source at voltage v; returns the grid voltage.
        T process(T v) noexcept;

        // Clears both capacitors.
        void reset() noexcept;

        // The diode's incident wave and the grid voltage of the last step.
        T lastDiodeIncidentWave() const noexcept { return diodeIncidentWave; }
        T lastGridVoltage() const noexcept { return gridVoltage; }

        // The signal state in a fixed order (see wdflib::LaneTransfer): both capacitors, and the
        // diode's incident wave and the grid voltage of the last step.
        template <typename Visitor> void visitState(Visitor&& visit)
        {
            visit(couplingState);
            visit(gridState);
            visit(diodeIncidentWave);
            visit(gridVoltage);
        }

        // Reads the tree, for tests and benchmarks; nothing can change an element through it.
        struct TestProbe
        {
            static const Elements& elements(const GridNetwork& network) noexcept { return network.tree; }
        };

    private:
        // Takes the step's coefficients from the elements.
        void refreshCoefficients() noexcept;

        struct Coefficients
        {
            T gridToWave = T(0.0);       // (1 - gN)(1 - gS)
            T branchToWave = T(0.0);     // -gN
            T gridToArgument = T(0.0);   // the same over Vt
            T branchToArgument = T(0.0); // the same over Vt
            T argumentOffset = T(0.0);   // ln(R Is / Vt) + R Is / Vt
            T rIs = T(0.0);
            T vt = T(0.0);
            T twoVt = T(0.0);
            T twoCapacitorShare = T(0.0);     // 2 gC
            T capacitorShareOfOmega = T(0.0); // 2 gC Vt
        };

        Elements tree;
        Coefficients k;
        T couplingState = T(0.0);     // s1
        T gridState = T(0.0);         // s2
        T diodeIncidentWave = T(0.0); // a of the last step
        T gridVoltage = T(0.0);       // vg of the last step
    };

    // The static transfer curve for one record and headroom scale h, with everything that depends
    // only on those computed once. It inverts: for u >= 0, T(u) = -h positiveHeadroom tanh(drive u /
    // (h positiveHeadroom)); for u < 0, with z = 0.85 drive (-u) / (h negativeHeadroom),
    // T(u) = h negativeHeadroom z / (1 + z^2.2)^(1 / 2.2).
    struct TransferCurve
    {
        // h is limited to [0.55, 1.15]; a scale that is not a number is taken as 1.
        static TransferCurve make(const Params& p, double headroomScale) noexcept;

        // T(u).
        double shape(double u) const noexcept { return u >= 0.0 ? conductingSide(u) : cutoffSide(u); }

        // T(u) with the operating point moved to 0: T(u) minus the tanh side's value at the bias.
        double operator()(double u) const noexcept { return shape(u) + restOffset; }

        // The same for each lane of u: both lanes at once while they are on the same side of the
        // curve, else lane by lane.
        T applyTo(T u) const noexcept;

        // The two sides of T(u), for a double or for both lanes of a Double2.
        template <typename S> S conductingSide(S u) const noexcept;
        template <typename S> S cutoffSide(S u) const noexcept;

        double headroomScale = 1.0;  // h in use
        double positiveSwing = 0.0;  // h positiveHeadroom
        double negativeSwing = 0.0;  // h negativeHeadroom
        double conductingGain = 0.0; // drive / (h positiveHeadroom)
        double cutoffGain = 0.0;     // 0.85 drive / (h negativeHeadroom)
        double restOffset = 0.0;     // minus the tanh side's value at the bias

        // The same values in the sample type, for the sides on all lanes at once: the sample loop
        // multiplies by them without widening a double first.
        struct Lanes
        {
            T minusPositiveSwing = T(0.0);
            T negativeSwing = T(0.0);
            T conductingGain = T(0.0);
            T cutoffGain = T(0.0);
            T restOffset = T(0.0);
        };
        Lanes lanes;

    private:
        // value as an S: the lane copy for the sample type itself, else the double widened.
        template <typename S> static S inForm(double value, const T& laneValue) noexcept
        {
            if constexpr (std::is_same_v<S, T>)
                return laneValue;
            else
                return S(value);
        }
    };

    WdfTriodeStageT();

    // Rates of 1000 Hz or less are taken as 48 kHz. Re-applies the record at the new rate and clears
    // the state.
    void prepare(double sampleRate);

    // Clears both grid capacitors and both RC sections.
    void reset() noexcept;

    // Stores the record and applies it. Element values are held to lower limits that keep every port
    // resistance finite and positive; filter corners are limited by the RC sections.
    void setParameters(const Params& newParams);

    // One sample. headroomScale scales both swings of the curve and is limited to [0.55, 1.15]. A
    // non-finite input is taken as 0 and a non-finite scale as 1; the result is always finite.
    T process(T x, double headroomScale) noexcept;

    // count samples in place, exactly as count calls of process() would give them, with the curve
    // and the output coupling one sample behind the grid network and the shelf path. The two parts
    // carry separate state, so the processor overlaps a sample's curve with the next sample's grid
    // network, whose diode makes each sample wait for the one before.
    WDFLIB_FLATTEN void processBlock(T* samples, size_t count, double headroomScale) noexcept;

    // process() in its two steps, for a caller that interleaves them with other work: gridPass()
    // gives the curve's input u for a sample, completeSample() the output for u, with the curve
    // curveFor() returns. Each step must see its samples in order; the two may run apart.
    T gridPass(T x) noexcept { return operatingSignal(x); }
    T completeSample(T u, const TransferCurve& shape) noexcept { return coupledOutput(shape.applyTo(u)); }
    const TransferCurve& curveFor(double headroomScale) noexcept;

    // The signal state of both trees and both RC sections, in a fixed order (see
    // wdflib::LaneTransfer); the record, the rate and the curve are configuration.
    template <typename Visitor> void visitState(Visitor&& visit)
    {
        grid.visitState(visit);
        shelfHighPass.visitState(visit);
        couplingHighPass.visitState(visit);
    }

    const Params& getParameters() const noexcept { return params; }
    double getSampleRate() const noexcept { return sampleRate; }

    // Reads the stage's inner circuits, for tests and benchmarks; processing needs none of it.
    struct TestProbe
    {
        // Grid voltage of the last processed sample.
        static T gridVoltage(const WdfTriodeStageT& stage) noexcept { return stage.grid.lastGridVoltage(); }
        static const GridNetwork& gridNetwork(const WdfTriodeStageT& stage) noexcept { return stage.grid; }
        static const WdfRcHighPassT<T>& shelfHighPass(const WdfTriodeStageT& stage) noexcept
        {
            return stage.shelfHighPass;
        }
        static const WdfRcHighPassT<T>& couplingHighPass(const WdfTriodeStageT& stage) noexcept
        {
            return stage.couplingHighPass;
        }
    };

private:
    // Input clamp, grid network and shelf path: the operating signal u that the curve takes.
    T operatingSignal(T x) noexcept;
    // The output coupling high-pass on the curve's value; a non-finite result becomes 0.
    T coupledOutput(T curveValue) noexcept;

    Params params;
    double sampleRate = 48000.0;
    // The record's values the sample loop reads, in the sample type.
    struct Lanes
    {
        T inputScale = T(1.0);
        T bias = T(0.0);
        T shelfAmount = T(0.0);
    };
    Lanes lanes;

    GridNetwork grid;
    WdfRcHighPassT<T> shelfHighPass{22.0e-9, 1.0e6};
    WdfRcHighPassT<T> couplingHighPass{22.0e-9, 1.0e6};

    TransferCurve curve;
    double requestedHeadroomScale = 1.0; // the scale the curve was made for, before its limits
    bool curveIsCurrent = false;         // false until the curve is made for the present record
};

// The per-sample path is defined here so that the engine's loop inlines it.

template <typename T> inline T WdfTriodeStageT<T>::GridNetwork::process(T v) noexcept
{
    const T q = v + couplingState;
    const T a = k.gridToWave * gridState + k.branchToWave * q;
    const T argument = (k.gridToArgument * gridState + k.branchToArgument * couplingState) +
                       (k.branchToArgument * v + k.argumentOffset);
    const T w = wdflib::DefaultOmegaProvider::omega(argument);
    const T rest = a + k.rIs; // the grid voltage less the diode's share
    const T vg = rest - k.vt * w;
    gridState = (T(2.0) * rest - gridState) - k.twoVt * w;
    couplingState = (couplingState - k.twoCapacitorShare * (rest + q)) + k.capacitorShareOfOmega * w;
    diodeIncidentWave = a;
    gridVoltage = vg;
    return vg;
}

template <typename T>
template <typename S>
inline S WdfTriodeStageT<T>::TransferCurve::conductingSide(S u) const noexcept
{
    // A tanh that saturates at the positive swing.
    return inForm<S>(-positiveSwing, lanes.minusPositiveSwing) *
           wdflib::tanhViaExp(inForm<S>(conductingGain, lanes.conductingGain) * u);
}

template <typename T>
template <typename S>
inline S WdfTriodeStageT<T>::TransferCurve::cutoffSide(S u) const noexcept
{
    // z / (1 + z^2.2)^(1 / 2.2), linear near 0 and approaching the negative swing.
    const S z = inForm<S>(cutoffGain, lanes.cutoffGain) * -u;
    return inForm<S>(negativeSwing, lanes.negativeSwing) * z / wdflib::kneeNorm(z);
}

template <typename T> inline T WdfTriodeStageT<T>::TransferCurve::applyTo(T u) const noexcept
{
    if constexpr (std::is_same_v<T, double>)
    {
        return (*this)(u);
    }
    else
    {
        // A NaN lane counts as cut-off, as in shape().
        const auto conducting = u >= T(0.0);
        if (allLanes(conducting))
            return conductingSide(u) + lanes.restOffset;
        if (!anyLane(conducting))
            return cutoffSide(u) + lanes.restOffset;
        return wdflib::mapLanes(u, [this](double lane) { return (*this)(lane); });
    }
}

template <typename T>
inline const typename WdfTriodeStageT<T>::TransferCurve&
WdfTriodeStageT<T>::curveFor(double headroomScale) noexcept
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

template <typename T> inline T WdfTriodeStageT<T>::operatingSignal(T x) noexcept
{
    const T limit(TriodeGridCircuit::sourceVoltageLimit);
    const T input = wdflib::finiteOrZero(x);
    const T gridVoltage = grid.process(wdflib::clamp(lanes.inputScale * input, -limit, limit));

    // The shelf path returns the negated high-passed grid voltage, so adding it lowers the grid
    // signal above the shelf corner to (1 - shelfAmount) of its level.
    const T shelf = shelfHighPass.process(gridVoltage);
    return lanes.bias + gridVoltage + lanes.shelfAmount * shelf;
}

template <typename T> inline T WdfTriodeStageT<T>::coupledOutput(T curveValue) noexcept
{
    const T out = couplingHighPass.process(curveValue);
    return wdflib::finiteOrZero(out);
}

template <typename T> inline T WdfTriodeStageT<T>::process(T x, double headroomScale) noexcept
{
    return coupledOutput(curveFor(headroomScale).applyTo(operatingSignal(x)));
}

template <typename T>
inline void WdfTriodeStageT<T>::processBlock(T* samples, size_t count, double headroomScale) noexcept
{
    if (count == 0)
        return;
    const TransferCurve& shape = curveFor(headroomScale);
    T pending = operatingSignal(samples[0]);
    for (size_t n = 1; n < count; ++n)
    {
        // The previous sample's curve fills the wait for this sample's diode.
        const T u = operatingSignal(samples[n]);
        samples[n - 1] = completeSample(pending, shape);
        pending = u;
    }
    samples[count - 1] = completeSample(pending, shape);
}

// One channel on doubles.
using WdfTriodeStage = WdfTriodeStageT<double>;
// Two channels in step, one per lane.
using WdfTriodeStagePair = WdfTriodeStageT<wdflib::Double2>;

} // namespace amp_dsp::wdf
