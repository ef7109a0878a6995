/*
 * Feeds juce::Slider a virtual pointer that gathers each drag event's movement, scaled while shift
 * is down: 30 pixels then add 3.
 */
#include "editor/FineDragSlider.h"

namespace amp_ui
{
void FineDragSlider::mouseDown(const juce::MouseEvent& e)
{
    lastPointer = draggedPointer = e.position;
    juce::Slider::mouseDown(e);
}

void FineDragSlider::mouseDrag(const juce::MouseEvent& e)
{
    const auto moved = e.position - lastPointer;
    lastPointer = e.position;
    draggedPointer += e.mods.isShiftDown() ? moved * fineDragFactor : moved;
    juce::Slider::mouseDrag(e.withNewPosition(draggedPointer));
}
} // namespace amp_ui
