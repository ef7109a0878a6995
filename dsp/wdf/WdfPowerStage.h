#pragma once

#include "dsp/wdf/PowerStageParams.h"
#include "dsp/wdf/WdfRcHighPass.h"
#include "dsp/wdf/WdfRcLowPass.h"
#include "wdflib/TanhViaExp.h"
#include "wdflib/wdflib.h"

#include <algorithm>
#include <cmath>

namespace amp_dsp::wdf
{

// Push-pull power section with negative feedback, an interactive high-frequency drive and supply
// sag.
//
// Per sample: the input (tone stack times master) is scaled, the feedback from the previous sample
// is subtracted, partly through a presence high-pass, and the sum is divided by the sagging supply;
// an even-order bend feeds the coupling network, whose clamping diode pair limits the grid voltage;
// a tanh output stage with a supply-dependent swing follows, then the output filtering. The output
// stage's level drives the supply envelope of the next sample.
//
// Like the triode stage, the section is written for any sample type of the WDF library:
// WdfPowerStage runs one channel on doubles, WdfPowerStagePair two channels in step on the lanes of a
// wdflib::Double2, each lane computing exactly what a WdfPowerStage would. The hf drive control and
// the record are shared by both lanes.
//
// The section is neither copyable nor movable: its trees refer to their own elements.
template <typename T> class WdfPowerStageT
{
public:
    using Params = PowerStageParams;

    // What the hf drive control sets up in the feedback path and the output stage.
    struct HfDriveMapping
    {
        double presenceWeight = 0.0; // share of the presence high-pass in the feedback
        double driveBoost = 1.0;     // factor on the drive
        double feedbackAmount = 0.0; // feedback amount in use
        double levelBoost = 1.0;     // factor on the output stage's swing
    };

    // Driver, coupling capacitor and grid leak, closed at the root by the grid's clamping diodes.
    // The grid voltage is the voltage of `gridResistor`, which equals the diodes' voltage.
    //
    // As in the triode stage's grid network, the elements hold the values and the wave step runs in
    // closed form on the coupling capacitor's state s1. With q = v + s1, the pair's incident wave is
    // a = -gN q (gN: the node adaptor's share of the series branch), the pair answers with the grid
    // voltage vg = a - sign(a) Vt (omega4(L + |a| / Vt) - omega4(L - |a| / Vt)), L = ln(R Is / Vt),
    // and s1' = s1 - 2 gC (vg + q), gC being the series adaptor's share of the capacitor.
    //
    // The step reads only its coefficients, so the elements are private: the rate (prepare) and the
    // values (setValues, all three at once) are the only ways in, and each takes the coefficients
    // from the elements once they hold the new values.
    class CouplingNetwork
    {
    public:
        // The three element values, each positive; the defaults are the section's fixed circuit.
        struct Values
        {
            double sourceResistance = PowerCouplingCircuit::sourceResistance;
            double couplingCapacitance = PowerCouplingCircuit::couplingCapacitance;
            double gridResistance = PowerCouplingCircuit::gridResistance;
        };

        // The tree, which holds the values, the port resistances and the pair's constants.
        struct Elements
        {
            Elements() = default;
            Elements(const Elements&) = delete;
            Elements& operator=(const Elements&) = delete;

            wdflib::ResistiveVoltageSourceT<T> source{Values{}.sourceResistance};
            wdflib::CapacitorT<T> couplingCap{Values{}.couplingCapacitance};
            wdflib::WDFSeriesT<T, decltype(source), decltype(couplingCap)> sourceSeries{source, couplingCap};
            wdflib::ResistorT<T> gridResistor{Values{}.gridResistance};
            wdflib::WDFParallelT<T, decltype(sourceSeries), decltype(gridResistor)> gridNode{sourceSeries,
                                                                                             gridResistor};
            wdflib::DiodePairT<T, decltype(gridNode), wdflib::DiodeQuality::best> clipDiodes{
                gridNode, PowerCouplingCircuit::clipSaturationCurrent,
                PowerCouplingCircuit::clipThermalVoltage, PowerCouplingCircuit::clipDiodesPerString};
        };

        CouplingNetwork() { refreshCoefficients(); }

        // Rates of 1000 Hz or less are not checked here; the section passes a usable one. Takes the
        // capacitor to the rate and clears it.
        void prepare(double rate);

        // Gives every element its value and refreshes the step.
        void setValues(const Values& newValues);

        // The values in use.
        Values getValues() const noexcept;

        // Clears the capacitor.
        void reset() noexcept;

        // One wave step with the driver at voltage v; returns the grid voltage.
        T process(T v) noexcept;

        // The pair's incident wave and the grid voltage of the last step.
        T lastDiodeIncidentWave() const noexcept { return diodeIncidentWave; }
        T lastGridVoltage() const noexcept { return gridVoltage; }

        // The signal state in a fixed order (see wdflib::LaneTransfer): the capacitor, and the pair's
        // incident wave and the grid voltage of the last step.
        template <typename Visitor> void visitState(Visitor&& visit)
        {
            visit(couplingState);
            visit(diodeIncidentWave);
            visit(gridVoltage);
        }

        // Reads the tree, for tests and benchmarks; nothing can change an element through it.
        struct TestProbe
        {
            static const Elements& elements(const CouplingNetwork& network) noexcept { return network.tree; }
        };

    private:
        // Takes the step's coefficients from the elements.
        void refreshCoefficients() noexcept;

        struct Coefficients
        {
            T branchToWave = T(0.0);     // -gN
            T branchToArgument = T(0.0); // gN / Vt, on |q|
            T logRIsOverVt = T(0.0);     // L
            T vt = T(0.0);
            T twoCapacitorShare = T(0.0); // 2 gC
        };

        Elements tree;
        Coefficients k;
        T couplingState = T(0.0);     // s1
        T diodeIncidentWave = T(0.0); // a of the last step
        T gridVoltage = T(0.0);       // vg of the last step
    };

    // The hf drive law for a control position in [0, 1] and a feedback amount.
    static HfDriveMapping mapHfDrive(double hfDrive, double feedback) noexcept;

    // Supply factor in [0.55, 1] for an envelope and a sag depth.
    static T sagFactor(T envelope, T sagDepth) noexcept;

    // One-pole smoothing coefficient for a time constant in ms at a rate (at least one sample).
    static double envelopeCoefficient(double milliseconds, double sampleRate) noexcept;

    WdfPowerStageT();

    // Rates of 1000 Hz or less are taken as 48 kHz. Retunes every section and clears the state.
    void prepare(double sampleRate);

    // Clears the capacitors, the envelope, the feedback and the sag level.
    void reset() noexcept;

    // Stores the record and retunes at the present rate.
    void setParameters(const Params& newParams);

    // Retunes the filters and envelope coefficients from the record at the present rate.
    void update();

    // Position of the hf drive control, limited to [0, 1].
    void setHfDrive(double newHfDrive) noexcept
    {
        const double position = std::isfinite(newHfDrive) ? std::clamp(newHfDrive, 0.0, 1.0) : 0.0;
        if (position != hfDrive)
        {
            hfDrive = position;
            hfDriveMapping = mapHfDrive(hfDrive, params.feedback);
            updateLanes();
        }
    }

    // One sample: m is the tone stack's output times the master factor. Always finite.
    T process(T m) noexcept;

    // The signal state (trees, filters, envelope, feedback, last sag factor) in a fixed order (see
    // wdflib::LaneTransfer); the record, the rate and the hf drive position are configuration.
    template <typename Visitor> void visitState(Visitor&& visit)
    {
        network.visitState(visit);
        lowPass.visitState(visit);
        highPass.visitState(visit);
        presenceHighPass.visitState(visit);
        dcHighPass.visitState(visit);
        visit(sagEnvelope);
        visit(feedbackState);
        visit(lastSagFactor);
    }

    // Supply sag of the last processed sample in dB (lane 0's for two lanes): 0 at rest, never below
    // 20 log10(0.55).
    float getSagLevelDb() const noexcept;

    const Params& getParameters() const noexcept { return params; }
    double getHfDrive() const noexcept { return hfDrive; }
    double getSampleRate() const noexcept { return sampleRate; }

    // Reads the section's inner state, for tests and benchmarks; processing needs none of it.
    struct TestProbe
    {
        // The supply envelope's one-pole coefficients while it rises and while it falls.
        static double sagAttackCoefficient(const WdfPowerStageT& stage) noexcept
        {
            return stage.attackCoefficient;
        }
        static double sagReleaseCoefficient(const WdfPowerStageT& stage) noexcept
        {
            return stage.releaseCoefficient;
        }
        // The supply envelope after the last sample.
        static T sagEnvelope(const WdfPowerStageT& stage) noexcept { return stage.sagEnvelope; }
        // The filtered output the next sample feeds back, after its limit.
        static T feedbackSignal(const WdfPowerStageT& stage) noexcept { return stage.feedbackState; }
        static const CouplingNetwork& couplingNetwork(const WdfPowerStageT& stage) noexcept
        {
            return stage.network;
        }
        static const WdfRcLowPassT<T>& outputLowPass(const WdfPowerStageT& stage) noexcept
        {
            return stage.lowPass;
        }
    };

    // One sample on its way through the section.
    struct PendingSample
    {
        T swing = T(1.0);         // the output stage's swing for this sag
        T inverseSwing = T(1.0);  // 1 / max(swing, the least swing)
        T couplingInput = T(0.0); // the bent feedback sum that drives the coupling network
        T gridVoltage = T(0.0);
    };

    // process() in its three steps, for a caller that interleaves independent work between them,
    // which the processor can run while the feedback chain waits: beginSample() forms the coupling
    // network's input, driveGrid() runs the network, completeSample() the output stage and the
    // filters. One sample's three steps must all run, in order, before the next sample's.
    PendingSample beginSample(T m) noexcept;
    void driveGrid(PendingSample& sample) noexcept
    {
        sample.gridVoltage = network.process(sample.couplingInput);
    }
    T completeSample(const PendingSample& sample) noexcept { return finishSample(outputStage(sample)); }

private:
    // The output filtering, the supply envelope and the feedback state for an output-stage level.
    T finishSample(T outputStageLevel) noexcept;

    T feedbackInput(T m, T inverseSupply) noexcept;
    // Takes the sample loop's values from the record, the rate and the hf drive mapping.
    void updateLanes() noexcept;
    T outputStage(const PendingSample& sample) const noexcept;
    void followSupply(T outputStageLevel) noexcept;

    Params params;
    double sampleRate = 48000.0;
    double hfDrive = 0.0;
    // The mapping of hfDrive and the record's feedback, which every sample reads.
    HfDriveMapping hfDriveMapping = mapHfDrive(0.0, Params{}.feedback);

    // What the sample loop multiplies by, from the record, the rate and the mapping, in the sample
    // type.
    struct Lanes
    {
        T sagDepth = T(0.0);
        T headroom = T(1.0);
        T asymmetry = T(0.0); // the record's times the loop's scale
        T outputLevel = T(1.0);
        T forwardGain = T(1.0); // 1 + forwardFeedbackGain feedback
        T drive = T(1.0);
        T driveBoost = T(1.0);
        T presenceShare = T(0.0); // presenceGain times the mapping's presence weight
        T loopGain = T(0.0);      // feedbackGain times the mapping's feedback amount
        T levelBoost = T(1.0);
        T attack = T(0.99);
        T release = T(0.999);
    };
    Lanes lanes;

    CouplingNetwork network;
    WdfRcLowPassT<T> lowPass;
    WdfRcHighPassT<T> highPass;
    WdfRcHighPassT<T> presenceHighPass;
    WdfRcHighPassT<T> dcHighPass;

    double attackCoefficient = 0.99;
    double releaseCoefficient = 0.999;
    T sagEnvelope = T(0.0);
    T feedbackState = T(0.0);
    // The sag factor of the last sample. Its level in dB is only read between blocks, so it is
    // converted when asked for rather than on every sample.
    T lastSagFactor = T(1.0);
};

// The per-sample path is defined here so that the engine's loop inlines it.

template <typename T> inline T WdfPowerStageT<T>::CouplingNetwork::process(T v) noexcept
{
    const T q = v + couplingState;
    const T a = k.branchToWave * q;
    const T offset = k.branchToArgument * wdflib::abs(q); // |a| / Vt
    const T conduction =
        wdflib::omega::omega4(k.logRIsOverVt + offset) - wdflib::omega::omega4(k.logRIsOverVt - offset);
    const T sign = wdflib::select(T(0.0) < a, T(1.0), wdflib::select(a < T(0.0), T(-1.0), T(0.0)));
    const T pairShare = k.vt * sign; // ready before the omegas are
    const T vg = a - pairShare * conduction;
    couplingState =
        (couplingState - k.twoCapacitorShare * (a + q)) + (k.twoCapacitorShare * pairShare) * conduction;
    diodeIncidentWave = a;
    gridVoltage = vg;
    return vg;
}

template <typename T>
inline typename WdfPowerStageT<T>::HfDriveMapping WdfPowerStageT<T>::mapHfDrive(double hf,
                                                                                double feedback) noexcept
{
    if (hf <= powerStage::HfDriveLaw::knee)
        return {powerStage::HfDriveLaw::presenceAtKnee * hf / powerStage::HfDriveLaw::knee, 1.0, feedback,
                1.0};

    const double r = (hf - powerStage::HfDriveLaw::knee) / (1.0 - powerStage::HfDriveLaw::knee);
    return {powerStage::HfDriveLaw::presenceAtKnee + powerStage::HfDriveLaw::presenceRise * r,
            1.0 + powerStage::HfDriveLaw::driveRise * r,
            feedback * (1.0 - powerStage::HfDriveLaw::feedbackCut * r),
            1.0 + powerStage::HfDriveLaw::levelRise * r};
}

template <typename T> inline T WdfPowerStageT<T>::sagFactor(T envelope, T sagDepth) noexcept
{
    return wdflib::clamp(T(1.0) - envelope * sagDepth, T(powerStage::Supply::lowestFactor), T(1.0));
}

template <typename T> inline T WdfPowerStageT<T>::process(T m) noexcept
{
    PendingSample sample = beginSample(m);
    driveGrid(sample);
    return completeSample(sample);
}

template <typename T>
inline typename WdfPowerStageT<T>::PendingSample WdfPowerStageT<T>::beginSample(T m) noexcept
{
    PendingSample sample;
    const T sag = sagFactor(sagEnvelope, lanes.sagDepth);
    lastSagFactor = sag;

    // Both divisors come from the sag alone, which is known before the feedback chain needs them,
    // so the chain multiplies by their reciprocals instead of waiting on two divisions.
    sample.swing = sag * lanes.headroom;
    sample.inverseSwing = T(1.0) / wdflib::max(sample.swing, T(powerStage::OutputStage::smallestSwing));
    const T inverseSupply = T(1.0) / wdflib::max(sag, T(powerStage::Loop::smallestSupplyDivisor));

    const T w = feedbackInput(wdflib::finiteOrZero(m), inverseSupply);
    const T magnitude = wdflib::abs(w);
    sample.couplingInput = w + lanes.asymmetry * w * magnitude / (magnitude + T(1.0));
    return sample;
}

template <typename T> inline T WdfPowerStageT<T>::finishSample(T y) noexcept
{
    // Both sections negate, so the filtered signal keeps the sign of y.
    const T filtered = lowPass.process(highPass.process(y));

    followSupply(y);
    feedbackState =
        wdflib::clamp(filtered, T(-powerStage::Loop::feedbackLimit), T(powerStage::Loop::feedbackLimit));

    return wdflib::finiteOrZero(dcHighPass.process(filtered) * lanes.outputLevel);
}

template <typename T> inline T WdfPowerStageT<T>::feedbackInput(T m, T inverseSupply) noexcept
{
    // The presence section negates, so subtracting its share here adds the high-passed feedback.
    const T presence = presenceHighPass.process(feedbackState);
    const T forward = lanes.forwardGain * (m * lanes.drive * lanes.driveBoost);
    const T fedBack = (feedbackState - lanes.presenceShare * presence) * lanes.loopGain;

    // A sagging supply leaves less headroom, so the same signal drives the grids harder.
    const T w = (forward - fedBack) * inverseSupply;
    return wdflib::clamp(w, T(-powerStage::Loop::couplingInputLimit),
                         T(powerStage::Loop::couplingInputLimit));
}

template <typename T> inline T WdfPowerStageT<T>::outputStage(const PendingSample& sample) const noexcept
{
    const T driven = T(powerStage::OutputStage::gridGain) * sample.gridVoltage * sample.inverseSwing;
    return wdflib::tanhViaExp(driven) * sample.swing * lanes.levelBoost;
}

template <typename T> inline void WdfPowerStageT<T>::followSupply(T outputStageLevel) noexcept
{
    const T d = wdflib::min(T(powerStage::Supply::envelopeGain) * wdflib::abs(outputStageLevel),
                            T(powerStage::Supply::largestEnvelopeInput));
    const T c = wdflib::select(d > sagEnvelope, lanes.attack, lanes.release);
    sagEnvelope = (T(1.0) - c) * d + c * sagEnvelope;
}

// One channel on doubles.
using WdfPowerStage = WdfPowerStageT<double>;
// Two channels in step, one per lane.
using WdfPowerStagePair = WdfPowerStageT<wdflib::Double2>;

} // namespace amp_dsp::wdf
