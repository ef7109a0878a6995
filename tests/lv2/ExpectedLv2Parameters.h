#pragma once

#include "tests/support/ExpectedParameterTable.h"

#include <ostream>
#include <string>
#include <vector>

namespace lv2_host
{
// One of the plug-in's parameters as an LV2 host should see it: an input control port whose symbol is
// the parameter's ID and whose values are the parameter's plain values; the patch messages of the atom
// ports know it as the property <plugin URI>:<id>. Written from the project's parameter table, not from
// the plug-in's code.
struct ExpectedParameter
{
    std::string id;
    std::string name;
    float minimum;
    float maximum;
    float defaultValue;
    // Switches and choices: the text of each value 0, 1, 2, ... in order; empty for a continuous
    // control.
    std::vector<std::string> choices;
    // The LV2 unit's URI, where the parameter has one a host shows.
    std::string unit = {};
};

inline const std::string decibels = "http://lv2plug.in/ns/extensions/units#db";
inline const std::string hertz = "http://lv2plug.in/ns/extensions/units#hz";

inline const std::vector<std::string> switchTexts{"Off", "On"};

// Test names and messages show a parameter by its ID.
inline void PrintTo(const ExpectedParameter& parameter, std::ostream* os)
{
    *os << parameter.id;
}

// In host order, from the tests' one table of the parameters.
inline const std::vector<ExpectedParameter> expectedParameters = []
{
    std::vector<ExpectedParameter> result;
    for (const auto& parameter : test_support::expectedParameterTable)
    {
        std::vector<std::string> choices(parameter.choices.begin(),
                                         parameter.choices.begin() + parameter.numChoices);
        const std::string label = parameter.label;
        result.push_back({parameter.id, parameter.name, parameter.minimum, parameter.maximum,
                          parameter.defaultValue, choices,
                          label == "dB"   ? decibels
                          : label == "Hz" ? hertz
                                          : std::string()});
    }
    return result;
}();
} // namespace lv2_host
