#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace amp_ui
{
// The editor's tooltips. A control bound to a parameter (its component ID is the parameter's) tells
// the parameter's name and current value with its unit, read when the tip is shown; any other control
// its own tooltip. A part of a control (a knob's value box, a box's text) tells its control's.
class ControlTooltipWindow : public juce::TooltipWindow
{
public:
    ControlTooltipWindow(juce::Component& editor, juce::AudioProcessorValueTreeState& parameters);

    juce::String getTipFor(juce::Component& component) override;
    // The tip of a component of the editor, whatever the mouse does.
    juce::String tipFor(juce::Component& component) const;

    // "Post HPF: 80 Hz", "Oversampling: 4x", "Cab Bypass: Off, click to switch on".
    static juce::String describe(const juce::RangedAudioParameter& parameter);

private:
    juce::Component& editor;
    juce::AudioProcessorValueTreeState& parameters;
};
} // namespace amp_ui
