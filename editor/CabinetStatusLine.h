#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace amp_ui
{
// A cabinet slot's status line, which also steps the slot to its previous or next cabinet: by the
// mouse wheel over it, and by the left and right arrow keys while it has the keyboard focus (a click
// gives it the focus).
class CabinetStatusLine : public juce::Label
{
public:
    CabinetStatusLine();

    // -1 for the previous cabinet, +1 for the next.
    std::function<void(int)> onStep;

    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void paint(juce::Graphics& g) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;

private:
    void stepBy(int steps);

    // A smooth wheel (a touchpad) sends many small movements; they add up to one step per notch.
    float smoothWheel = 0.0f;
};
} // namespace amp_ui
