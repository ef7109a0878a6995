#pragma once

#include <juce_graphics/juce_graphics.h>

namespace amp_ui
{
// A model's colours for the shared editor, in the order a model lists them. The editor and its
// look-and-feel each keep their own copy.
struct AmpTheme
{
    juce::Colour background;   // the whole window
    juce::Colour panel;        // the amplifier control panel
    juce::Colour panelOutline; // its outline
    juce::Colour extraColour1; // carried for the model; this editor draws nothing with it
    juce::Colour accent;       // pilot lamp, sag bar, knob value arc, latched buttons (darkened)
    juce::Colour knobBody;     // base of the knob cap's gradient
    juce::Colour knobRing;     // knob track and rim
    juce::Colour knobPointer;  // knob pointer
    juce::Colour panelText;    // captions and value boxes of the model's controls
    juce::Colour extraColour2; // carried for the model; this editor draws nothing with it
    juce::Colour cabinetPanel; // the cabinet section's panel
};
} // namespace amp_ui
