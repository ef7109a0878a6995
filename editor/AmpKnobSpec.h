#pragma once

#include <juce_core/juce_core.h>

namespace amp_ui
{
// One model control of the shared editor. With neither flag set the control is a rotary knob;
// isToggle wins over isChoice, so a spec with both becomes a latching button.
struct AmpKnobSpec
{
    juce::String paramId; // the parameter in the processor's tree the control is attached to
    juce::String label;   // knob caption, choice caption or button text
    bool isToggle = false;
    bool isChoice = false;
};
} // namespace amp_ui
