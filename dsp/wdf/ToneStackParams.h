#pragma once

namespace amp_dsp::wdf
{

// Circuit values of the passive tone stack, for every sample type.
struct ToneStackParams
{
    double sourceResistance = 38000.0;  // ohms: output resistance of the driving stage
    double slopeResistance = 100000.0;  // ohms
    double treblePot = 250000.0;        // ohms, linear, used as a divider
    double bassPot = 250000.0;          // ohms
    double middlePot = 6800.0;          // ohms, linear (or a fixed resistor)
    double loadResistance = 1.0e6;      // ohms, output node to ground
    double trebleCapacitance = 2.5e-10; // farads: input to the top of the treble pot
    double bassCapacitance = 1.0e-7;    // farads: slope junction to the bottom of the treble pot
    double middleCapacitance = 4.7e-8;  // farads: slope junction to the top of the middle pot
    bool fixedMiddle = true;            // true: the middle branch is middlePot whatever the knob
    bool logBassTaper = true;           // true: audio taper on the bass knob
    double outputGain = 2.6;            // factor on the output node voltage
};

} // namespace amp_dsp::wdf
