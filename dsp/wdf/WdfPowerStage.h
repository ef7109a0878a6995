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

    The section is neither copyable nor movable: its trees refer to their own elements. */
class WdfPowerStage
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
        double process(double v) noexcept;

        wdflib::ResistiveVoltageSourceT<double> source{PowerCouplingCircuit::sourceResistance};
        wdflib::CapacitorT<double> couplingCap{PowerCouplingCircuit::couplingCapacitance};
        wdflib::WDFSeriesT<double, decltype(source), decltype(couplingCap)> sourceSeries{source, couplingCap};
        wdflib::ResistorT<double> gridResistor{PowerCouplingCircuit::gridResistance};
        wdflib::WDFParallelT<double, decltype(sourceSeries), decltype(gridResistor)> gridNode{sourceSeries,
                                                                                              gridResistor};
        wdflib::DiodePairT<double, decltype(gridNode), wdflib::DiodeQuality::best> clipDiodes{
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
    static double sagFactor(double envelope, double sagDepth) noexcept;

    /** One-pole smoothing coefficient for a time constant in ms at a rate (at least one sample). */
    static double envelopeCoefficient(double milliseconds, double sampleRate) noexcept;

    WdfPowerStage();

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
    double process(double m) noexcept;

    /** One sample through each of two independent sections (one per channel), m0 into first and m1
        into second, both replaced by the outputs. Each section performs exactly the operations of
        process(); stepping the two through each phase together lets the processor overlap their
        dependency chains. */
    static void processPair(WdfPowerStage& first, WdfPowerStage& second, double& m0, double& m1) noexcept;

    /** Supply sag of the last processed sample in dB: 0 at rest, never below 20 log10(0.55). */
    float getSagLevelDb() const noexcept;

    const Params& getParameters() const noexcept { return params; }
    double getHfDrive() const noexcept { return hfDrive; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getAttackCoefficient() const noexcept { return attackCoefficient; }
    double getReleaseCoefficient() const noexcept { return releaseCoefficient; }
    double getSagEnvelope() const noexcept { return sagEnvelope; }
    double getFeedbackState() const noexcept { return feedbackState; }
    const CouplingNetwork& getCouplingNetwork() const noexcept { return network; }
    const WdfRcLowPass& getLowPass() const noexcept { return lowPass; }

private:
    // What one sample carries from the coupling network to the output stage and the filters.
    struct GridDrive
    {
        HfDriveMapping mapping;
        double sag = 1.0;
        double gridVoltage = 0.0;
    };

    /** The sample up to the coupling network's grid voltage. */
    GridDrive driveGrid(double m) noexcept;
    /** The output filtering, the supply envelope and the feedback state for an output-stage level. */
    double finishSample(double outputStageLevel) noexcept;

    double feedbackInput(double m, const HfDriveMapping& mapping, double sag) noexcept;
    double outputStage(double gridVoltage, const HfDriveMapping& mapping, double sag) const noexcept;
    void followSupply(double outputStageLevel) noexcept;

    Params params;
    double sampleRate = 48000.0;
    double hfDrive = 0.0;

    CouplingNetwork network;
    WdfRcLowPass lowPass;
    WdfRcHighPass highPass;
    WdfRcHighPass presenceHighPass;
    WdfRcHighPass dcHighPass;

    double attackCoefficient = 0.99;
    double releaseCoefficient = 0.999;
    double sagEnvelope = 0.0;
    double feedbackState = 0.0;
    // The sag factor of the last sample. Its level in dB is only read between blocks, so it is
    // converted when asked for rather than on every sample.
    double lastSagFactor = 1.0;
};

} // namespace amp_dsp::wdf
