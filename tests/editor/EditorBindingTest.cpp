/*
 * Holds the editor's controls and the processor's parameters to the same values in both
 * directions. The table of bindings gives each control a parameter ID, a widget kind and two test
 * values. Small helpers write and read either side in the parameter's own units, so the tests can
 * simply loop over the table. Host values are tried before the window opens and, from a second
 * thread, while it is open; editor values must arrive in the parameter at once. The last two tests
 * swap in a processor with its own list of controls, to cover a choice box of the model and
 * controls that match no suitable parameter.
 */
#include "EditorTestSupport.h"

#include "plugin/MonolithParameterIDs.h"
#include "processor/ParameterIDs.h"

#include <thread>

namespace
{
using namespace editor_test;
namespace id = amp_ui::ParameterIDs;
namespace mn = MonolithParameterIDs;

// Decides which JUCE class a control is looked up as and how its state is translated to and from a
// parameter value.
enum class Kind
{
    slider,
    box,
    button,
};

// A control of the window, its parameter's ID, and two values in the parameter's own units (a choice
// index, 0 or 1 for a switch), neither of them the default.
struct Binding
{
    // Also the component ID under which the control is found in the window.
    const char* paramId;
    Kind kind;
    float hostValue;
    float editorValue;
};

// EveryControlDrivesItsParameter applies hostValue first and editorValue second. The switches
// therefore list 1 before 0: switching off only shows as a change once the switch has been on.
const Binding bindings[] = {
    {mn::gain, Kind::slider, 2.5f, 8.0f},
    {mn::bass, Kind::slider, 1.0f, 9.0f},
    {mn::middle, Kind::slider, 3.0f, 7.5f},
    {mn::treble, Kind::slider, 2.0f, 9.5f},
    {mn::hfDrive, Kind::slider, 1.5f, 8.5f},
    {mn::master, Kind::slider, 2.0f, 9.0f},
    {mn::masterBypass, Kind::button, 1.0f, 0.0f},
    {id::inputGain, Kind::slider, -6.0f, 12.0f},
    {id::gateThreshold, Kind::slider, -40.0f, -60.0f},
    {id::postHpf, Kind::slider, 120.0f, 60.0f},
    {id::postLpf, Kind::slider, 6000.0f, 15000.0f},
    {id::outputLevel, Kind::slider, 3.0f, -9.0f},
    {id::osFactor, Kind::box, 2.0f, 0.0f},
    {id::osMode, Kind::box, 1.0f, 0.0f},
    {id::irAStock, Kind::box, 0.0f, 1.0f},
    {id::irBStock, Kind::box, 2.0f, 0.0f},
    {id::irBlend, Kind::slider, 0.25f, 0.75f},
    {id::cabBypass, Kind::button, 1.0f, 0.0f},
    {id::irPhaseInvert, Kind::button, 1.0f, 0.0f},
};

juce::RangedAudioParameter& parameterOf(juce::AudioProcessor& processor, const char* paramId)
{
    // The cast is to a reference, so a processor of another type throws std::bad_cast here.
    auto* parameter =
        dynamic_cast<amp_ui::AmpPluginProcessorBase&>(processor).getValueTreeState().getParameter(paramId);
    EXPECT_NE(parameter, nullptr) << paramId;
    return *parameter;
}

void setFromHost(juce::AudioProcessor& processor, const char* paramId, float value)
{
    auto& parameter = parameterOf(processor, paramId);
    // setValueNotifyingHost expects the normalised 0 to 1 value, so the plain value is converted
    // with the parameter's own range first.
    parameter.setValueNotifyingHost(parameter.convertTo0to1(value));
}

float plainValue(juce::AudioProcessor& processor, const char* paramId)
{
    auto& parameter = parameterOf(processor, paramId);
    // getValue is normalised as well; converting back lets tests compare in Hz, dB or choice
    // indices.
    return parameter.convertFrom0to1(parameter.getValue());
}

// What the control shows, in the parameter's units.
float shownValue(amp_ui::AmpEditorBase& editor, const Binding& binding)
{
    switch (binding.kind)
    {
    case Kind::slider:
        return (float)child<juce::Slider>(editor, binding.paramId).getValue();
    case Kind::box:
        // Item IDs start at 1 because JUCE keeps 0 for "nothing selected". ID 3 reads as choice
        // index 2, and a box without a selection reads as -1.
        return (float)(child<juce::ComboBox>(editor, binding.paramId).getSelectedId() - 1);
    case Kind::button:
        return child<juce::Button>(editor, binding.paramId).getToggleState() ? 1.0f : 0.0f;
    }
    // Reached only by a value outside the enumeration; no binding uses -1, so the comparison would
    // fail.
    return -1.0f;
}

void setInEditor(amp_ui::AmpEditorBase& editor, const Binding& binding, float value)
{
    switch (binding.kind)
    {
    case Kind::slider:
        // Synchronous notification runs the listeners before the call returns, so callers may read
        // the parameter straight afterwards without running the message queue.
        child<juce::Slider>(editor, binding.paramId).setValue(value, juce::sendNotificationSync);
        break;
    case Kind::box:
        // The inverse of the mapping in shownValue: choice index 2 selects item ID 3.
        child<juce::ComboBox>(editor, binding.paramId)
            .setSelectedId((int)value + 1, juce::sendNotificationSync);
        break;
    case Kind::button:
        child<juce::Button>(editor, binding.paramId).setToggleState(value > 0.5f, juce::sendNotificationSync);
        break;
    }
}

// The values are set before any control exists, so the window has to fetch them when it opens; no
// later change would bring them in.
TEST(EditorBindingTest, WindowOpenedAfterHostChangesShowsEveryValue)
{
    MonolithAmpProcessor processor;
    for (const auto& binding : bindings)
        setFromHost(processor, binding.paramId, binding.hostValue);

    OpenEditor editor(processor);
    for (const auto& binding : bindings)
        EXPECT_FLOAT_EQ(shownValue(*editor, binding), binding.hostValue) << binding.paramId;
}

TEST(EditorBindingTest, EveryControlDrivesItsParameter)
{
    MonolithAmpProcessor processor;
    OpenEditor editor(processor);

    // Two different values in turn, so that a switch is both turned on and turned off.
    for (const auto& binding : bindings)
        for (const auto value : {binding.hostValue, binding.editorValue})
        {
            setInEditor(*editor, binding, value);
            // The value passes through the normalised float range and back, so a little rounding
            // is allowed.
            EXPECT_NEAR(plainValue(processor, binding.paramId), value, 1e-3f) << binding.paramId;
        }
}

TEST(EditorBindingTest, ValuesTheHostSetsFromAnotherThreadReachTheOpenWindow)
{
    MonolithAmpProcessor processor;
    OpenEditor editor(processor);

    std::thread host(
        [&]
        {
            for (const auto& binding : bindings)
                setFromHost(processor, binding.paramId, binding.hostValue);
        });
    // Joining first ensures that every change has been made before the queue is run. Without the
    // delivery below, updates posted to the message thread could still be waiting when the
    // controls are read.
    host.join();
    ASSERT_TRUE(deliverPendingMessages());

    for (const auto& binding : bindings)
        EXPECT_FLOAT_EQ(shownValue(*editor, binding), binding.hostValue) << binding.paramId;
}

// Order matters because a selection is passed on by position: item i stands for choice index i.
TEST(EditorBindingTest, BoxesListTheirParametersChoicesInOrder)
{
    MonolithAmpProcessor processor;
    OpenEditor editor(processor);

    for (const auto* paramId : {id::osFactor, id::osMode, id::irAStock, id::irBStock})
    {
        const auto& choices =
            dynamic_cast<juce::AudioParameterChoice&>(parameterOf(processor, paramId)).choices;
        auto& box = child<juce::ComboBox>(*editor, paramId);
        // Stops the test on a mismatch, so the loop below compares complete lists.
        ASSERT_EQ(box.getNumItems(), choices.size()) << paramId;
        for (int i = 0; i < choices.size(); ++i)
            EXPECT_EQ(box.getItemText(i), choices[i]) << paramId;
    }
}

TEST(EditorBindingTest, ModelChoiceListsTheParametersChoicesAndDrivesIt)
{
    TestProcessor processor({{TestProcessor::choiceId, "CHOICE", false, true}});
    OpenEditor editor(processor);

    auto& box = child<juce::ComboBox>(*editor, TestProcessor::choiceId);
    ASSERT_EQ(box.getNumItems(), TestProcessor::choiceTexts.size());
    for (int i = 0; i < box.getNumItems(); ++i)
        EXPECT_EQ(box.getItemText(i), TestProcessor::choiceTexts[i]);
    // The parameter starts at choice index 1, which is item ID 2. Selecting ID 4 further down must
    // give index 3.
    EXPECT_EQ(box.getSelectedId(), 2);

    box.setSelectedId(4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(plainValue(processor, TestProcessor::choiceId), 3.0f);
}

TEST(EditorBindingTest, ControlsOfUnknownOrMismatchedParametersAreInert)
{
    // With neither flag set an entry becomes a knob; the first flag makes it a switch, the second
    // a choice box. The last entry names an ID used elsewhere for a knob but asks for a choice
    // box.
    TestProcessor processor({{"t_unknown_knob", "GHOST"},
                             {"t_unknown_switch", "GHOST", true, false},
                             {"t_unknown_choice", "GHOST", false, true},
                             {TestProcessor::knobId, "NOT A CHOICE", false, true}});
    // Taken before the window opens, so that opening it counts too: neither that nor moving the
    // inert controls may alter the saved state.
    const auto before = processor.getValueTreeState().copyState().toXmlString();
    OpenEditor editor(processor);

    child<juce::Slider>(*editor, "t_unknown_knob").setValue(0.9, juce::sendNotificationSync);
    child<juce::Button>(*editor, "t_unknown_switch").setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(child<juce::ComboBox>(*editor, "t_unknown_choice").getNumItems(), 0);
    EXPECT_EQ(child<juce::ComboBox>(*editor, TestProcessor::knobId).getNumItems(), 0);
    EXPECT_EQ(child<juce::Label>(*editor, "t_unknown_knob.caption").getText(), "GHOST");

    EXPECT_EQ(processor.getValueTreeState().copyState().toXmlString(), before);
}
} // namespace
