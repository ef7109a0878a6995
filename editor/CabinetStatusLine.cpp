#include "editor/CabinetStatusLine.h"

#include <cmath>

namespace amp_ui
{
namespace
{
// About one notch of a mouse wheel, as JUCE reports wheel movement.
constexpr float wheelNotch = 0.2f;
constexpr float focusOutlineThickness = 1.0f;
} // namespace

CabinetStatusLine::CabinetStatusLine()
{
    setWantsKeyboardFocus(true);
}

void CabinetStatusLine::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Rolling the wheel towards the user moves on to the next cabinet.
    if (!wheel.isSmooth)
    {
        if (wheel.deltaY != 0.0f)
            stepBy(wheel.deltaY < 0.0f ? 1 : -1);
        return;
    }

    smoothWheel += wheel.deltaY;
    if (std::abs(smoothWheel) >= wheelNotch)
    {
        stepBy(smoothWheel < 0.0f ? 1 : -1);
        smoothWheel = 0.0f;
    }
}

bool CabinetStatusLine::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::leftKey)
        stepBy(-1);
    else if (key.getKeyCode() == juce::KeyPress::rightKey)
        stepBy(1);
    else
        return juce::Label::keyPressed(key);
    return true;
}

// While it has the focus, a thin outline in its text's colour tells the keys where they go.
void CabinetStatusLine::paint(juce::Graphics& g)
{
    juce::Label::paint(g);
    if (hasKeyboardFocus(false))
    {
        g.setColour(findColour(juce::Label::textColourId).withAlpha(0.5f));
        g.drawRect(getLocalBounds().toFloat(), focusOutlineThickness);
    }
}

void CabinetStatusLine::focusGained(FocusChangeType cause)
{
    juce::Label::focusGained(cause);
    repaint();
}

void CabinetStatusLine::focusLost(FocusChangeType cause)
{
    juce::Label::focusLost(cause);
    repaint();
}

void CabinetStatusLine::stepBy(int steps)
{
    if (onStep)
        onStep(steps);
}
} // namespace amp_ui
