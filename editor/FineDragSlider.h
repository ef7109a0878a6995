#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace amp_ui
{
// A knob that turns at a tenth of its speed while shift is held during a drag: the slider is given a
// pointer that moves a tenth as far, so pressing or releasing shift mid-drag never makes it jump.
class FineDragSlider : public juce::Slider
{
public:
    static constexpr float fineDragFactor = 0.1f;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;

private:
    juce::Point<float> lastPointer;
    juce::Point<float> draggedPointer;
};
} // namespace amp_ui
