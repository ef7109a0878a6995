#pragma once

namespace amp_dsp::wdf
{

// Settings of one preamp triode stage. The defaults are a stage's construction values; a model's
// voicing replaces them as a whole.
struct TriodeStageParams
{
    double sourceResistance = 68000.0;   // series resistance of the driving source, ohms
    double couplingCapacitance = 2.2e-8; // coupling capacitor into the grid, farads
    double gridResistance = 1000000.0;   // grid-leak resistor, ohms
    double millerCapacitance = 1.5e-10;  // capacitance from grid to ground, farads
    double couplingCutoffHz = 18.0;      // corner of the output coupling high-pass
    double inputScale = 4.5;             // factor from stage input to source voltage
    double positiveHeadroom = 1.15;      // swing of the tanh side of the curve
    double negativeHeadroom = 1.45;      // swing of the cut-off side of the curve
    double bias = 0.14;                  // operating point added to the grid voltage
    double drive = 1.0;                  // slope of the curve
    double shelfCutoffHz = 140.0;        // corner of the shelf path
    double shelfAmount = 0.25;           // depth of the shelf path
};

// Fixed parts of every stage's grid circuit: the grid-conduction diode and the limits that keep the
// network's port resistances finite and positive.
struct TriodeGridCircuit
{
    static constexpr double diodeSaturationCurrent = 1.0e-9; // amperes
    static constexpr double diodeThermalVoltage = 0.11;      // volts
    static constexpr double diodeCount = 1.0;

    static constexpr double sourceVoltageLimit = 24.0; // volts, either polarity

    static constexpr double smallestSourceResistance = 1000.0;   // ohms
    static constexpr double smallestCouplingCapacitance = 1e-10; // farads
    static constexpr double smallestGridResistance = 47000.0;    // ohms
    static constexpr double smallestGridCapacitance = 1e-11;     // farads

    static constexpr double filterResistance = 100000.0; // ohms, for both RC sections
};

// Limits and shape of the stage's static transfer curve.
struct TriodeCurveConstants
{
    static constexpr double lowestHeadroomScale = 0.55;
    static constexpr double highestHeadroomScale = 1.15;
    static constexpr double cutoffSlope = 0.85; // slope of the cut-off side against drive
    static constexpr double cutoffKnee = 2.2;   // power of the cut-off side's limiter
    static constexpr double inverseCutoffKnee = 0.45454545454545453; // 1 / 2.2
};

} // namespace amp_dsp::wdf
