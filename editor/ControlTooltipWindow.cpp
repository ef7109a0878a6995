/*
 * Finds a tip by walking from the component under the mouse up through its parents. getTipFor
 * holds tips back at unsuitable moments and otherwise defers to tipFor, which at each level tries
 * a bound parameter first and the component's own tooltip second. Nothing is cached, so each call
 * formats the parameter's present value.
 */
#include "editor/ControlTooltipWindow.h"

namespace amp_ui
{
namespace
{
constexpr int tipDelayMilliseconds = 700;
constexpr int longestName = 64;

// A number as short as it reads: 80.0 as 80, 0.50 as 0.5.
juce::String withoutTrailingZeros(const juce::String& number)
{
    // Without this check 100 would shrink to 1. With a point, the zeros go first and then the
    // point: 80.0 becomes "80." and then 80.
    if (!number.containsChar('.'))
        return number;
    return number.trimCharactersAtEnd("0").trimCharactersAtEnd(".");
}
} // namespace

ControlTooltipWindow::ControlTooltipWindow(juce::Component& editorToDescribe,
                                           juce::AudioProcessorValueTreeState& parametersToRead)
    : juce::TooltipWindow(&editorToDescribe, tipDelayMilliseconds), editor(editorToDescribe),
      parameters(parametersToRead)
{
}

juce::String ControlTooltipWindow::getTipFor(juce::Component& component)
{
    // As the base does: no tip while a button is held or another window is in front.
    if (!juce::Process::isForegroundProcess() ||
        juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() ||
        component.isCurrentlyBlockedByAnotherModalComponent())
        return {};
    return tipFor(component);
}

juce::String ControlTooltipWindow::tipFor(juce::Component& component) const
{
    // The walk ends before the editor itself, so a tooltip set on the editor is not used.
    for (auto* part = &component; part != nullptr && part != &editor; part = part->getParentComponent())
    {
        if (const auto* parameter = parameters.getParameter(part->getComponentID()))
            return describe(*parameter);
        // An empty tooltip does not end the search; the parent is asked next.
        if (auto* client = dynamic_cast<juce::TooltipClient*>(part))
            if (auto tip = client->getTooltip(); tip.isNotEmpty())
                return tip;
    }
    return {};
}

juce::String ControlTooltipWindow::describe(const juce::RangedAudioParameter& parameter)
{
    const auto name = parameter.getName(longestName);
    if (dynamic_cast<const juce::AudioParameterBool*>(&parameter) != nullptr)
    {
        // getValue is normalised to 0 to 1, so one half divides off from on.
        const auto on = parameter.getValue() >= 0.5f;
        return name + ": " + (on ? "On, click to switch off" : "Off, click to switch on");
    }

    auto value = parameter.getCurrentValueAsText();
    // Only float parameters are trimmed; a choice named "2.0" keeps its text.
    if (dynamic_cast<const juce::AudioParameterFloat*>(&parameter) != nullptr)
        value = withoutTrailingZeros(value);
    const auto unit = parameter.getLabel();
    return name + ": " + value + (unit.isEmpty() ? juce::String() : " " + unit);
}
} // namespace amp_ui
