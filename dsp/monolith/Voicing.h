#pragma once

#include "dsp/wdf/PowerStageParams.h"
#include "dsp/wdf/ToneStackParams.h"
#include "dsp/wdf/TriodeStageParams.h"

namespace amp_dsp::monolith
{
// The Monolith's circuit values: the records its circuits take, the hf drive position the power stage
// starts from and the output high-pass. The circuits themselves (dsp/wdf/) know no model; another
// amplifier model would be another voicing of them.
struct Voicing
{
    // The three preamp stages, in signal order.
    static constexpr wdf::TriodeStageParams stage1{
        68000.0,   // sourceResistance
        2.2e-8,    // couplingCapacitance
        1000000.0, // gridResistance
        1.2e-10,   // millerCapacitance
        42.0,      // couplingCutoffHz
        3.4,       // inputScale
        1.25,      // positiveHeadroom
        1.5,       // negativeHeadroom
        0.12,      // bias
        1.05,      // drive
        190.0,     // shelfCutoffHz
        0.28,      // shelfAmount
    };

    static constexpr wdf::TriodeStageParams stage2{
        150000.0, // sourceResistance
        2.2e-8,   // couplingCapacitance
        470000.0, // gridResistance
        1.8e-10,  // millerCapacitance
        34.0,     // couplingCutoffHz
        2.8,      // inputScale
        1.05,     // positiveHeadroom
        1.38,     // negativeHeadroom
        0.22,     // bias
        1.15,     // drive
        240.0,    // shelfCutoffHz
        0.3,      // shelfAmount
    };

    static constexpr wdf::TriodeStageParams stage3{
        220000.0, // sourceResistance
        2.2e-8,   // couplingCapacitance
        470000.0, // gridResistance
        2.2e-10,  // millerCapacitance
        24.0,     // couplingCutoffHz
        2.1,      // inputScale
        1.12,     // positiveHeadroom
        1.35,     // negativeHeadroom
        0.16,     // bias
        1.12,     // drive
        150.0,    // shelfCutoffHz
        0.2,      // shelfAmount
    };

    // A 47 k slope resistor, a 1 M bass pot, a 25 k middle pot on its knob, and 470 p / 22 n / 22 n
    // capacitors.
    static constexpr wdf::ToneStackParams toneStack{
        38000.0,  // sourceResistance
        47000.0,  // slopeResistance
        250000.0, // treblePot
        1.0e6,    // bassPot
        25000.0,  // middlePot
        1.0e6,    // loadResistance
        4.7e-10,  // trebleCapacitance
        2.2e-8,   // bassCapacitance
        2.2e-8,   // middleCapacitance
        false,    // fixedMiddle
        true,     // logBassTaper
        2.5,      // outputGain
    };

    static constexpr wdf::PowerStageParams power{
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

    // The power stage's hf drive until the engine's controls set it.
    static constexpr double initialHfDrive = 0.5;

    // The output high-pass keeps the power stage's DC and subsonics out of the cabinet.
    static constexpr double outputHighPassHz = 12.0;
    static constexpr double outputHighPassResistance = 100.0e3;

    // Voices one channel's circuits or a pair's (stage1..3, toneStack and power): each starts from
    // its construction values and takes its record here. The output high-pass is tuned at prepare,
    // since its corner depends on the rate.
    template <typename Circuits> static void apply(Circuits& circuits)
    {
        circuits.stage1.setParameters(stage1);
        circuits.stage2.setParameters(stage2);
        circuits.stage3.setParameters(stage3);
        circuits.toneStack.setParameters(toneStack);
        circuits.power.setParameters(power);
        circuits.power.setHfDrive(initialHfDrive);
    }
};
} // namespace amp_dsp::monolith
