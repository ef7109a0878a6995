/*
 * Turns ID=VALUE texts into normalised parameter values in two passes. The first pass looks up
 * each ID, picks a conversion by the parameter's type and collects the results, stopping at the
 * first error; the second sends the collected values to the processor. A failed conversion carries
 * a null parameter and a message, so the error text has to be checked before the pointer is used.
 * The parameters stay owned by the processor.
 */
#include "tools/render/ParameterSetter.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace amp_render
{
namespace
{
// Strict number reading: the whole text must be a finite number. std::from_chars ignores the C
// locale, so "0.5" reads the same everywhere.
std::optional<double> readNumber(const juce::String& text)
{
    const auto utf8 = text.toStdString();
    const auto* first = utf8.data();
    const auto* last = first + utf8.size();
    // from_chars accepts a leading minus but no plus, so "+3" needs its sign skipped here.
    if (first != last && *first == '+')
        ++first;

    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value);
    // Comparing end with last turns down trailing text such as "5dB", and empty text fails as an
    // invalid argument. from_chars also reads "inf" and "nan", hence the finite check.
    if (error != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;

    return value;
}

// Range ends as a person writes them: "0 to 10", "-24 to 24", "40 to 200".
juce::String formatNumber(double value)
{
    auto text = juce::String(value, 3);
    // Three decimals are cut back to what is needed: "10.000" becomes "10." and then "10". Without
    // a point the zeros are part of the number and must stay.
    if (text.containsChar('.'))
        text = text.trimCharactersAtEnd("0").trimCharactersAtEnd(".");
    // A tiny negative such as -0.0001 rounds to "-0.000" and is trimmed to "-0".
    return text == "-0" ? juce::String("0") : text;
}

juce::String describe(const ParameterAssignment& assignment)
{
    return assignment.id + "=" + assignment.value;
}
} // namespace

ParameterSetter::ParameterSetter(juce::AudioProcessor& processorToChange) : processor(processorToChange) {}

juce::String ParameterSetter::apply(const std::vector<ParameterAssignment>& assignments)
{
    std::vector<Conversion> conversions;
    for (const auto& assignment : assignments)
    {
        conversions.push_back(convert(assignment));
        if (conversions.back().error.isNotEmpty())
            return conversions.back().error;
    }

    // Runs in the order given, so when an ID appears twice the later value is the one left
    // standing.
    for (const auto& conversion : conversions)
        conversion.parameter->setValueNotifyingHost(conversion.normalisedValue);

    return {};
}

ParameterSetter::Conversion ParameterSetter::convert(const ParameterAssignment& assignment) const
{
    auto* parameter = find(assignment.id);
    if (parameter == nullptr)
        return {nullptr, 0.0f, "unknown parameter '" + assignment.id + "' (valid IDs: " + listOfIds() + ")"};

    // Switches and choices are ranged parameters too, so they must be recognised before the
    // numeric fallback, which would refuse words like "on".
    if (auto* toggle = dynamic_cast<juce::AudioParameterBool*>(parameter))
        return convertSwitch(*toggle, assignment);

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(parameter))
        return convertChoice(*choice, assignment);

    return convertNumber(*parameter, assignment);
}

juce::RangedAudioParameter* ParameterSetter::find(const juce::String& id) const
{
    // IDs must match exactly, including case. Parameters that are not ranged are passed over here
    // and in listOfIds, so the error message offers only IDs that this search can find.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            if (ranged->getParameterID() == id)
                return ranged;

    return nullptr;
}

juce::String ParameterSetter::listOfIds() const
{
    juce::StringArray ids;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            ids.add(ranged->getParameterID());

    return ids.joinIntoString(", ");
}

ParameterSetter::Conversion ParameterSetter::convertSwitch(juce::AudioParameterBool& parameter,
                                                           const ParameterAssignment& assignment)
{
    const auto word = assignment.value.toLowerCase();
    const auto isOn = word == "on" || word == "true" || word == "1";
    const auto isOff = word == "off" || word == "false" || word == "0";

    if (!isOn && !isOff)
        return {nullptr, 0.0f,
                describe(assignment) + " is not a switch value (use on, off, true, false, 1 or 0)"};

    return {&parameter, isOn ? 1.0f : 0.0f, {}};
}

ParameterSetter::Conversion ParameterSetter::convertChoice(juce::AudioParameterChoice& parameter,
                                                           const ParameterAssignment& assignment)
{
    // The text is tried first so that a choice spelled as a number keeps its meaning.
    auto index = parameter.choices.indexOf(assignment.value, true);
    const auto lastIndex = parameter.choices.size() - 1;

    // Only plain digits count as an index, so "-1" keeps the failed lookup's negative index and is
    // refused below. Six digits at most keep the value well inside an int.
    if (index < 0 && assignment.value.containsOnly("0123456789") && assignment.value.length() <= 6)
        index = assignment.value.getIntValue();

    if (index < 0 || index > lastIndex)
        return {nullptr, 0.0f,
                describe(assignment) + " is not one of " + parameter.choices.joinIntoString(", ") +
                    " (or an index 0 to " + juce::String(lastIndex) + ")"};

    // The index is scaled over the choice's range: with five choices, index 2 becomes 0.5.
    return {&parameter, parameter.convertTo0to1(static_cast<float>(index)), {}};
}

ParameterSetter::Conversion ParameterSetter::convertNumber(juce::RangedAudioParameter& parameter,
                                                           const ParameterAssignment& assignment)
{
    const auto& range = parameter.getNormalisableRange();
    const auto label = parameter.getLabel().isEmpty() ? juce::String() : " " + parameter.getLabel();
    const auto rangeText = formatNumber(range.start) + " to " + formatNumber(range.end) + label;
    const auto value = readNumber(assignment.value);

    if (!value.has_value())
        return {nullptr, 0.0f, describe(assignment) + " is not a number (the range is " + rangeText + ")"};

    // Both ends are allowed. A value outside is reported, because the conversion below would
    // otherwise quietly clamp it.
    if (*value < range.start || *value > range.end)
        return {nullptr, 0.0f, describe(assignment) + " is outside " + rangeText};

    // The parameter's own range does the mapping, including any skew or step: 5 in a linear 0 to
    // 10 range becomes 0.5.
    return {&parameter, parameter.convertTo0to1(static_cast<float>(*value)), {}};
}
} // namespace amp_render
