#pragma once

namespace amp_dsp::wdf
{

/** Settings of the power section. The defaults are the section's construction values; a model's
    voicing replaces them as a whole. */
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

/** The Monolith's power section. */
inline constexpr PowerStageParams monolithPowerVoicing{
    1.25,   // drive
    1.2,    // headroom
    0.05,   // asymmetry
    0.55,   // feedback
    0.26,   // sagDepth
    9.0,    // sagAttackMs
    95.0,   // sagReleaseMs
    8800.0, // lowPassHz
    40.0,   // highPassHz
    2200.0, // presenceHz
    0.9,    // outputLevel
};

/** Fixed parts of the coupling network between the phase inverter and the output valves' grids. */
struct PowerCouplingCircuit
{
    static constexpr double sourceResistance = 12.0e3;      // driver's output resistance, ohms
    static constexpr double couplingCapacitance = 47.0e-9;  // farads
    static constexpr double gridResistance = 100.0e3;       // grid-leak resistor, ohms
    static constexpr double clipSaturationCurrent = 2.5e-8; // amperes, per string
    static constexpr double clipThermalVoltage = 0.27;      // volts, per string
    static constexpr double clipDiodesPerString = 1.0;
};

} // namespace amp_dsp::wdf
