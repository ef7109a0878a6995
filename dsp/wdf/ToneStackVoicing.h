#pragma once

#include "dsp/wdf/WdfPassiveToneStack.h"

namespace amp_dsp::wdf
{

/** The Monolith's tone stack: a 47 k slope resistor, a 1 M bass pot, a 25 k middle pot on its knob,
    and 470 p / 22 n / 22 n capacitors. */
constexpr WdfPassiveToneStack::Params makeMonolithToneStackVoicing() noexcept
{
    WdfPassiveToneStack::Params voicing;
    voicing.sourceResistance = 38000.0;
    voicing.slopeResistance = 47000.0;
    voicing.treblePot = 250000.0;
    voicing.bassPot = 1.0e6;
    voicing.middlePot = 25000.0;
    voicing.loadResistance = 1.0e6;
    voicing.trebleCapacitance = 4.7e-10;
    voicing.bassCapacitance = 2.2e-8;
    voicing.middleCapacitance = 2.2e-8;
    voicing.fixedMiddle = false;
    voicing.logBassTaper = true;
    voicing.outputGain = 2.5;
    return voicing;
}

inline constexpr WdfPassiveToneStack::Params monolithToneStackVoicing = makeMonolithToneStackVoicing();

} // namespace amp_dsp::wdf
