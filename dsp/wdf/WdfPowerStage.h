#pragma once

#include "dsp/wdf/PowerStageVoicing.h"
#include "dsp/wdf/TanhViaExp.h"
#include "dsp/wdf/WdfRcHighPass.h"
#include "dsp/wdf/WdfRcLowPass.h"
#include "wdflib/wdflib.h"

namespace amp_dsp::wdf
{

/** Push-pull power section with negative feedback, an interactive high-frequency drive and supply
    sag.

    Per sample: the input (tone stack times master) is scaled, the feedback from the previous sample
    is subtracted, partly through a presence high-pass, and the sum is divided by the sagging supply;
    an even-order bend feeds the coupling network, whose clamping diode pair limits the grid voltage;
    a tanh output stage with a supply-dependent swing follows, then the output filtering. The output
    stage's level drives the supply envelope of the next sample.

    Like the triode stage, the section is written for any sample type of the WDF library:
    WdfPowerStage runs one channel on doubles, WdfPowerStagePair two channels in step on the lanes of a
    wdflib::Double2, each lane computing exactly what a WdfPowerStage would. The hf drive control and
    the record are shared by both lanes.

    The section is neither copyable nor movable: its trees refer to their own elements. */
template <typename T> class WdfPowerStageT
{
public:
    using Params = PowerStageParams;

    /** What the hf drive control sets up in the feedback path and the output stage. */
    struct HfDriveMapping
    {
        double presenceWeight = 0.0; // share of the presence high-pass in the feedback
        double driveBoost = 1.0;     // factor on the drive
        double feedbackAmount = 0.0; // feedback amount in use
        double levelBoost = 1.0;     // factor on the output stage's swing
    };

    /** Driver, coupling capacitor and grid leak, closed at the root by the grid's clamping diodes.
        The grid voltage is the voltage of `gridResistor`, which equals the diodes' voltage. */
    struct CouplingNetwork
    {
        CouplingNetwork() = default;
        CouplingNetwork(const CouplingNetwork&) = delete;
        CouplingNetwork& operator=(const CouplingNetwork&) = delete;

        /** One wave step with the driver at voltage v; returns the grid voltage. */
        T process(T v) noexcept;

        /** Every element's state, in a fixed order (see wdflib::LaneTransfer). */
        template <typename Visitor> void visitState(Visitor&& visit)
        {
            source.visitState(visit);
            couplingCap.visitState(visit);
            sourceSeries.visitState(visit);
            gridResistor.visitState(visit);
            gridNode.visitState(visit);
            clipDiodes.visitState(visit);
        }

        wdflib::ResistiveVoltageSourceT<T> source{PowerCouplingCircuit::sourceResistance};
        wdflib::CapacitorT<T> couplingCap{PowerCouplingCircuit::couplingCapacitance};
        wdflib::WDFSeriesT<T, decltype(source), decltype(couplingCap)> sourceSeries{source, couplingCap};
        wdflib::ResistorT<T> gridResistor{PowerCouplingCircuit::gridResistance};
        wdflib::WDFParallelT<T, decltype(sourceSeries), decltype(gridResistor)> gridNode{sourceSeries,
                                                                                         gridResistor};
        wdflib::DiodePairT<T, decltype(gridNode), wdflib::DiodeQuality::best> clipDiodes{
            gridNode, PowerCouplingCircuit::clipSaturationCurrent, PowerCouplingCircuit::clipThermalVoltage,
            PowerCouplingCircuit::clipDiodesPerString};
    };

    /** 10^1.5 - 1, the span of the master law; constant, so callers compute it once per block. */
    static double masterLawSpan() noexcept;

    /** Master volume gain for a knob position in [0, 1]: 0.06 at 0, 1.91 at 1, audio taper. */
    static double masterLaw(double master, double lawSpan) noexcept;

    /** Factor on the tone stack's output: the master law crossfaded by bypass (0 = master in use,
        1 = bypassed) towards the fixed bypass gain, which lies above the master's maximum. */
    static double masterFactor(double master, double bypass, double lawSpan) noexcept;

    /** The same factor from a master law value computed before. */
    static double masterFactorForLaw(double masterLawValue, double bypass) noexcept;

    /** The hf drive law for a control position in [0, 1] and a feedback amount. */
    static HfDriveMapping mapHfDrive(double hfDrive, double feedback) noexcept;

    /** Supply factor in [0.55, 1] for an envelope and a sag depth. */
    static T sagFactor(T envelope, double sagDepth) noexcept;

    /** One-pole smoothing coefficient for a time constant in ms at a rate (at least one sample). */
    static double envelopeCoefficient(double milliseconds, double sampleRate) noexcept;

    WdfPowerStageT();

    /** Rates of 1000 Hz or less are taken as 48 kHz. Retunes every section and clears the state. */
    void prepare(double sampleRate);

    /** Clears the capacitors, the envelope, the feedback and the sag level. */
    void reset() noexcept;

    /** Stores the record and retunes at the present rate. */
    void setParameters(const Params& newParams);

    /** Retunes the filters and envelope coefficients from the record at the present rate. */
    void update();

    /** Position of the hf drive control, limited to [0, 1]. */
    void setHfDrive(double newHfDrive) noexcept;

    /** One sample: m is the tone stack's output times the master factor. Always finite. */
    T process(T m) noexcept;

    /** The signal state (trees, filters, envelope, feedback, last sag factor) in a fixed order (see
        wdflib::LaneTransfer); the record, the rate and the hf drive position are configuration. */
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

    /** Supply sag of the last processed sample in dB (lane 0's for two lanes): 0 at rest, never below
        20 log10(0.55). */
    float getSagLevelDb() const noexcept;

    const Params& getParameters() const noexcept { return params; }
    double getHfDrive() const noexcept { return hfDrive; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getAttackCoefficient() const noexcept { return attackCoefficient; }
    double getReleaseCoefficient() const noexcept { return releaseCoefficient; }
    T getSagEnvelope() const noexcept { return sagEnvelope; }
    T getFeedbackState() const noexcept { return feedbackState; }
    const CouplingNetwork& getCouplingNetwork() const noexcept { return network; }
    const WdfRcLowPassT<T>& getLowPass() const noexcept { return lowPass; }

private:
    // What one sample carries from the coupling network to the output stage and the filters.
    struct GridDrive
    {
        HfDriveMapping mapping;
        T sag = T(1.0);
        T gridVoltage = T(0.0);
    };

    /** The sample up to the coupling network's grid voltage. */
    GridDrive driveGrid(T m) noexcept;
    /** The output filtering, the supply envelope and the feedback state for an output-stage level. */
    T finishSample(T outputStageLevel) noexcept;

    T feedbackInput(T m, const HfDriveMapping& mapping, T sag) noexcept;
    T outputStage(T gridVoltage, const HfDriveMapping& mapping, T sag) const noexcept;
    void followSupply(T outputStageLevel) noexcept;

    Params params;
    double sampleRate = 48000.0;
    double hfDrive = 0.0;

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

/** One channel on doubles. */
using WdfPowerStage = WdfPowerStageT<double>;
/** Two channels in step, one per lane. */
using WdfPowerStagePair = WdfPowerStageT<wdflib::Double2>;

} // namespace amp_dsp::wdf
