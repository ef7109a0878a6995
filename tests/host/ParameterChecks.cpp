/*
 * Compares a fresh instance's parameters, one by one and in host order, with the expected table.
 * The parameter count is settled first, since the later steps index both lists by the same
 * position. Each parameter then goes through naming, steps and default, and the bypass that
 * follows the table's entries is checked last. Nothing here sets a value, which is what lets the
 * default check also test the starting value.
 */
#include "Checks.h"
#include "ExpectedParameters.h"

namespace host_checks
{
namespace
{
constexpr int maxTextLength = 128;

bool isContinuous(const ExpectedParameter& expected)
{
    // Zero steps marks a knob; switches have 2 and choices their number of items.
    return expected.numSteps == 0;
}

void checkNaming(CheckLog& log, juce::AudioProcessorParameter& parameter, const ExpectedParameter& expected,
                 const juce::String& where)
{
    log.expectEqual(parameter.getName(maxTextLength), expected.name, where + " name");
    log.expectEqual(parameter.getLabel(), expected.label, where + " label");
    log.expect(parameter.isAutomatable(), where + " is automatable");

    // Only this subclass carries an ID, so a parameter of another type is recorded as a failure
    // instead of being dereferenced.
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(&parameter))
        log.expectEqual(hosted->getParameterID(), vst3ParameterIdFor(expected.id), where + " VST3 ID");
    else
        log.expect(false, where + " is a hosted parameter");
}

// JUCE's VST3 host reports isBoolean false for every parameter, so switches show as two steps.
void checkSteps(CheckLog& log, juce::AudioProcessorParameter& parameter, const ExpectedParameter& expected,
                const juce::String& where)
{
    if (isContinuous(expected))
    {
        log.expect(!parameter.isDiscrete(), where + " is continuous",
                   "reports " + juce::String(parameter.getNumSteps()) + " steps");
        // A continuous control has no step count to compare with the table's 0.
        return;
    }

    log.expect(parameter.isDiscrete(), where + " is discrete");
    log.expectEqual(parameter.getNumSteps(), expected.numSteps, where + " step count");
}

void checkDefault(CheckLog& log, juce::AudioProcessorParameter& parameter, const ExpectedParameter& expected,
                  const juce::String& where)
{
    // This is the normalised value from 0 to 1, while the text shows the control's own units.
    const auto defaultValue = parameter.getDefaultValue();
    const auto text = parameter.getText(defaultValue, maxTextLength);
    log.info(where + " default text \"" + text + "\"");

    // A knob's defaultText is nullptr, so its text is compared as a number. getDoubleValue reads
    // the leading number and ignores what follows: "2.5 x" gives 2.5.
    if (isContinuous(expected))
        log.expectNear(text.getDoubleValue(), expected.defaultValue, 1.0e-6, where + " default text's value");
    else
        log.expectEqual(text, expected.defaultText, where + " default text");

    // A host that lets the user type a value sends the text back through the plug-in.
    log.expectNear(parameter.getValueForText(text), defaultValue, 1.0e-4, where + " default text read back");
    // Holds only while no one has changed the instance, so this has to run before anything sets a
    // parameter.
    log.expectNear(parameter.getValue(), defaultValue, 1.0e-6, where + " starts at its default");
}

void checkHostBypass(CheckLog& log, juce::AudioPluginInstance& instance)
{
    const auto& parameters = instance.getParameters();
    // Compares pointers: the parameter JUCE names as the bypass must be the very object at the end
    // of the list.
    log.expect(instance.getBypassParameter() == parameters.getLast(),
               "the last parameter is the host's bypass");
    log.info("host bypass parameter \"" + parameters.getLast()->getName(maxTextLength) + "\"");
}
} // namespace

void checkParameters(CheckLog& log, HostedPlugin& plugin)
{
    // A new instance, so that values left by other groups cannot affect the defaults.
    auto instance = plugin.createInstance(log);
    if (instance == nullptr)
        return;

    const auto& parameters = instance->getParameters();
    // JUCE's VST3 wrapper adds a bypass parameter of its own after the plug-in's.
    if (!log.expectEqual(parameters.size(), numExpectedParameters + 1, "number of parameters"))
        return;

    // The count check above keeps both lookups in range and leaves the bypass, at index
    // numExpectedParameters, out of the loop.
    for (int index = 0; index < numExpectedParameters; ++index)
    {
        const auto& expected = expectedParameters[index];
        auto& parameter = *parameters[index];
        // Position and ID lead every message, so a parameter at index 0 with the ID "os_mode" logs
        // as "0 os_mode name".
        const auto where = juce::String(index) + " " + expected.id;

        checkNaming(log, parameter, expected, where);
        checkSteps(log, parameter, expected, where);
        checkDefault(log, parameter, expected, where);
    }

    checkHostBypass(log, *instance);
}
} // namespace host_checks
