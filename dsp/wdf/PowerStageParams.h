#pragma once

namespace amp_dsp::wdf
{

// Settings of the power section. The defaults are the section's construction values; a model's
// voicing replaces them as a whole.
struct PowerStageParams
{
    double drive = 1.2;          // factor on the incoming signal
    double headroom = 1.1;       // swing of the output stage per unit of supply
    double asymmetry = 0.04;     // even-order bend before the coupling network
    double feedback = 0.45;      // amount of the negative-feedback path
    double sagDepth = 0.3;       // how far a full envelope lowers the supply
    double sagAttackMs = 10.0;   // supply envelope attack
    double sagReleaseMs = 110.0; // supply envelope release
    double lowPassHz = 9500.0;   // corner of the output low-pass
    double highPassHz = 42.0;    // corner of the high-pass after the output stage
    double presenceHz = 2400.0;  // corner of the high-pass in the feedback path
    double outputLevel = 1.0;    // factor before the last high-pass sections
};

// Fixed parts of the coupling network between the phase inverter and the output valves' grids.
struct PowerCouplingCircuit
{
    static constexpr double sourceResistance = 12.0e3;      // driver's output resistance, ohms
    static constexpr double couplingCapacitance = 47.0e-9;  // farads
    static constexpr double gridResistance = 100.0e3;       // grid-leak resistor, ohms
    static constexpr double clipSaturationCurrent = 2.5e-8; // amperes, per string
    static constexpr double clipThermalVoltage = 0.27;      // volts, per string
    static constexpr double clipDiodesPerString = 1.0;
};

// The section's fixed laws, gains and limits.
namespace powerStage
{
// HF drive: up to the knee the control only weights the presence part of the feedback; past it, it
// also cuts the feedback and raises the drive and the output stage's swing.
struct HfDriveLaw
{
    static constexpr double knee = 0.75;
    static constexpr double presenceAtKnee = 0.85;
    static constexpr double presenceRise = 0.35;
    static constexpr double driveRise = 0.95;
    static constexpr double feedbackCut = 0.75;
    static constexpr double levelRise = 0.45;
};

// Loop gains and the bounds that keep the section stable and finite.
struct Loop
{
    static constexpr double forwardFeedbackGain = 0.65; // forward gain made up for the feedback
    static constexpr double feedbackGain = 0.55;
    static constexpr double presenceGain = 0.55;
    static constexpr double asymmetryScale = 0.15;
    static constexpr double smallestSupplyDivisor = 0.45;
    static constexpr double couplingInputLimit = 16.0;
    static constexpr double feedbackLimit = 3.0;
};

struct OutputStage
{
    static constexpr double gridGain = 2.2;
    static constexpr double smallestSwing = 0.2;
    static constexpr double lowPassResistance = 10.0e3;
    static constexpr double lowestLowPassHz = 20.0;
    static constexpr double filterResistance = 100.0e3; // of the three high-pass sections
    static constexpr double dcBlockHz = 12.0;
};

struct Supply
{
    static constexpr double lowestFactor = 0.55;
    static constexpr double envelopeGain = 1.15;
    static constexpr double largestEnvelopeInput = 1.5;
};
} // namespace powerStage

} // namespace amp_dsp::wdf
