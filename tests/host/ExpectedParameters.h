#pragma once

#include "tests/support/ExpectedParameterTable.h"

#include <array>
#include <utility>

namespace host_checks
{
// One of the plug-in's parameters as a host should see it. Hosts save automation and sessions by
// these identities, so every field here is a promise to existing projects.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* label;
    // Positions of a switch or a choice; 0 for a continuous control.
    int numSteps;
    // Continuous controls: the value that the default's text must read back as.
    double defaultValue;
    // Switches and choices: the exact text of the default.
    const char* defaultText;
    // A choice among named items (a switch is not one).
    bool isChoice = false;
};

constexpr ExpectedParameter knob(const char* id, const char* name, double defaultValue,
                                 const char* label = "")
{
    return {id, name, label, 0, defaultValue, nullptr};
}

constexpr ExpectedParameter toggle(const char* id, const char* name)
{
    return {id, name, "", 2, 0.0, "Off"};
}

constexpr ExpectedParameter choice(const char* id, const char* name, int numChoices, const char* defaultText)
{
    return {id, name, "", numChoices, 0.0, defaultText, true};
}

// In host order, from the tests' one table of the parameters.
constexpr ExpectedParameter fromTable(const test_support::ExpectedParameter& parameter)
{
    switch (parameter.kind)
    {
    case test_support::ParameterKind::toggle:
        return toggle(parameter.id, parameter.name);
    case test_support::ParameterKind::choice:
        return choice(parameter.id, parameter.name, parameter.numChoices, parameter.defaultText);
    case test_support::ParameterKind::knob:
        break;
    }
    return knob(parameter.id, parameter.name, parameter.defaultValue, parameter.label);
}

template <std::size_t... index>
constexpr std::array<ExpectedParameter, sizeof...(index)> fromTable(std::index_sequence<index...>)
{
    return {fromTable(test_support::expectedParameterTable[index])...};
}

inline constexpr auto expectedParameters =
    fromTable(std::make_index_sequence<test_support::expectedParameterTable.size()>{});

inline constexpr int numExpectedParameters = int(expectedParameters.size());
} // namespace host_checks
