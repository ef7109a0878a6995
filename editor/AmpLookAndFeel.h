#pragma once

#include "editor/AmpTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace amp_ui
{
// The editor's colours, fonts and knob: LookAndFeel_V4's dark scheme with the model's colours on
// sliders, boxes and buttons, every text in the editor's embedded typeface, and a knob of its own (a
// shaded cap with a pointer inside a thin track and value arc). Everything else is drawn by
// LookAndFeel_V4.
//
// JUCE resolves a font that names no typeface through the process's default look-and-feel, never
// through a component's, so the fonts JUCE makes for the controls it draws (value boxes, combo boxes,
// their menus, buttons) are each handed back in the editor's typeface here, at JUCE's own height.
class AmpLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit AmpLookAndFeel(const AmpTheme& theme);
    ~AmpLookAndFeel() override = default;

    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    juce::Font getLabelFont(juce::Label& label) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;
    juce::Font getSliderPopupFont(juce::Slider& slider) override;

private:
    // Draws the track or the value arc at radius from startAngle to endAngle.
    static void strokeArc(juce::Graphics& g, juce::Point<float> centre, float radius, float startAngle,
                          float endAngle, float thickness);
    void drawKnobCap(juce::Graphics& g, juce::Point<float> centre, float knobRadius) const;
    void drawPointer(juce::Graphics& g, juce::Point<float> centre, float knobRadius, float angle) const;

    AmpTheme theme;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AmpLookAndFeel)
};
} // namespace amp_ui
