/*
 * Checks the help a user gets from the editor's controls: tooltips, titles for screen readers and
 * the fine adjustment of knobs with shift held. The fixture opens a window on a real processor,
 * and the tests change parameters through its value tree, then ask the editor for the tip of a
 * component found by its ID. The knob test instead hands made-up mouse events straight to a slider
 * and compares how far it turned.
 */
#include "EditorTestSupport.h"

#include "editor/EditorStyle.h"
#include "plugin/MonolithParameterIDs.h"
#include "processor/ParameterIDs.h"

namespace
{
using namespace editor_test;
namespace id = amp_ui::ParameterIDs;

// Takes the value in the parameter's own units and normalises it, as setValueNotifyingHost
// requires.
void setParameter(juce::AudioProcessorValueTreeState& tree, const char* paramId, float value)
{
    auto* parameter = tree.getParameter(paramId);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

class ControlHelpTest : public ::testing::Test
{
protected:
    // Asks the editor rather than the component, so the text is the one that applies at the moment
    // of the call.
    juce::String tipOf(const juce::String& componentId)
    {
        return editor->tooltipFor(child<juce::Component>(*editor, componentId));
    }

    // Must stay declared before the editor: the editor is built from it, and members are destroyed
    // in reverse order, which closes the window first.
    MonolithAmpProcessor processor;
    OpenEditor editor{processor};
};

TEST_F(ControlHelpTest, BoundControlsTellTheirParametersNameValueAndUnitAsTheyAreNow)
{
    auto& tree = processor.getValueTreeState();
    const struct
    {
        const char* paramId;
        // Left empty, the parameter keeps its default and the tip must show that. No parameter
        // appears twice, so one case cannot disturb another.
        std::optional<float> value;
        const char* tip;
    } cases[] = {
        {id::postHpf, {}, "Post HPF: 80 Hz"},
        {id::postLpf, 9250.0f, "Post LPF: 9250 Hz"},
        {id::inputGain, -3.5f, "Input Gain: -3.5 dB"},
        {id::gateThreshold, {}, "Noise Gate: -80 dB"},
        {id::irBlend, 0.25f, "IR Blend: 0.25"},
        {id::osFactor, {}, "Oversampling: 4x"},
        {id::irBStock, 2.0f, "IR B Stock Cab: 4x12 Closed Heavy"},
        {id::cabBypass, {}, "Cab Bypass: Off, click to switch on"},
        {id::irPhaseInvert, 1.0f, "IR B Phase Invert: On, click to switch off"},
        {MonolithParameterIDs::gain, 7.0f, "Gain: 7"},
    };

    for (const auto& c : cases)
    {
        if (c.value.has_value())
            setParameter(tree, c.paramId, *c.value);
        EXPECT_EQ(tipOf(c.paramId), c.tip) << c.paramId;
    }
}

// The mouse usually rests on an inner part, such as a slider's text box, so a child has to lead to
// the tip of the control that contains it.
TEST_F(ControlHelpTest, PartsOfAControlTellTheControlsTip)
{
    auto& knob = child<juce::Slider>(*editor, id::postHpf);
    for (auto* part : knob.getChildren())
        EXPECT_EQ(editor->tooltipFor(*part), "Post HPF: 80 Hz");
    auto& box = child<juce::ComboBox>(*editor, id::osFactor);
    for (auto* part : box.getChildren())
        EXPECT_EQ(editor->tooltipFor(*part), "Oversampling: 4x");
}

TEST_F(ControlHelpTest, ButtonsSayWhatTheyDoAndStatusLinesHoldTheirWholeText)
{
    EXPECT_EQ(tipOf(amp_ui::EditorStyle::loadIrAId), "Load a WAV file of your own into cabinet slot A");
    EXPECT_EQ(tipOf(amp_ui::EditorStyle::loadIrBId), "Load a WAV file of your own into cabinet slot B");

    editor->refreshStatus();
    EXPECT_EQ(tipOf(amp_ui::EditorStyle::irALabelId), child<juce::Label>(*editor, "irALabel").getText());
}

// Every control a user can reach has a tip and a title that a screen reader announces; captions and
// the tooltip window itself are not controls.
TEST_F(ControlHelpTest, EveryControlHasATooltipAndAnAccessibleTitle)
{
    editor->refreshStatus();
    int controls = 0;
    for (auto* component : editor->getChildren())
    {
        const auto name = component->getComponentID();
        // The focus test catches controls that are none of the three JUCE classes; the status
        // lines are added by ID.
        const auto isControl =
            dynamic_cast<juce::Slider*>(component) != nullptr ||
            dynamic_cast<juce::Button*>(component) != nullptr ||
            dynamic_cast<juce::ComboBox*>(component) != nullptr || component->getWantsKeyboardFocus() ||
            name == amp_ui::EditorStyle::irALabelId || name == amp_ui::EditorStyle::irBLabelId;
        if (!isControl)
            continue;
        // Counted so that the test cannot pass by skipping controls: 7 + 5 + 1 + 4 + 4 + 2 + 4 =
        // 27. Adding or removing a control means changing the expected number.
        ++controls;
        EXPECT_TRUE(editor->tooltipFor(*component).isNotEmpty()) << name;
        EXPECT_TRUE(component->getTitle().isNotEmpty()) << name;
    }
    // Six knobs and a switch of the model, five chain knobs, the blend, four boxes, two latching and two
    // load buttons, two status lines and four step buttons.
    EXPECT_EQ(controls, 27);
    EXPECT_EQ(child<juce::Slider>(*editor, id::postHpf).getTitle(), "Post HPF");
}

// Builds an event with the left button held, at one position and with the press at another. It is
// marked as dragged as soon as the two differ.
juce::MouseEvent dragEvent(juce::Component& component, juce::Point<float> at, juce::Point<float> from,
                           juce::ModifierKeys modifiers)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            modifiers.withFlags(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &component, &component, now, from, now, 1, at != from);
}

// Dragging up by `pixels` in steps of 4, shift held over the steps for which `shifted` says so.
double valueAfterDrag(juce::Slider& knob, int pixels, const std::function<bool(int)>& shifted)
{
    // Forty pixels make ten drag events, with moved running from 0 to 36. The y coordinate falls
    // because it grows downwards on screen.
    const juce::Point<float> start{50.0f, 60.0f};
    knob.mouseDown(dragEvent(knob, start, start, {}));
    auto at = start;
    for (int moved = 0; moved < pixels; moved += 4)
    {
        at.y -= 4.0f;
        knob.mouseDrag(dragEvent(knob, at, start, shifted(moved) ? juce::ModifierKeys::shiftModifier : 0));
    }
    const auto value = knob.getValue();
    knob.mouseUp(dragEvent(knob, at, start, {}));
    return value;
}

TEST_F(ControlHelpTest, ShiftDragTurnsAKnobAtATenthOfTheSpeed)
{
    auto& knob = child<juce::Slider>(*editor, MonolithParameterIDs::gain);
    const auto start = knob.getValue();

    const auto normal = valueAfterDrag(knob, 40, [](int) { return false; }) - start;
    // Puts the knob back so that every drag covers the same part of its range.
    knob.setValue(start, juce::sendNotificationSync);
    const auto fine = valueAfterDrag(knob, 40, [](int) { return true; }) - start;
    knob.setValue(start, juce::sendNotificationSync);
    // Shift pressed half-way: the knob carries on from where it was, with no jump.
    const auto half = valueAfterDrag(knob, 40, [](int moved) { return moved >= 20; }) - start;

    // Without this, a knob that ignores the mouse would pass, since all the differences would be
    // 0.
    ASSERT_GT(normal, 0.0);
    EXPECT_NEAR(fine, normal / 10.0, 0.051); // the knob steps by 0.05
    // Five events at full speed give half the normal travel, five at a tenth add a twentieth. If
    // normal were 2.0, half would be 1.0 + 0.1 = 1.1, whereas rescaling the whole drag once shift
    // goes down would give 0.2.
    EXPECT_NEAR(half, normal / 2.0 + normal / 20.0, 0.051);
}
} // namespace
