// Prints what a host should see of the plug-in, as a Lua chunk for the Ardour scripts: the parameters
// in host order, from the LV2 host test's table (plain units), and the latency of each oversampling
// choice, from the tests' reference. So the scripts check against those, not copies of them.
#include "ExpectedLv2Parameters.h"
#include "tests/support/OversamplingLatency.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace
{
void printParameter(const lv2_host::ExpectedParameter& parameter)
{
    std::printf(
        "    {id = \"%s\", name = \"%s\", min = %.9g, max = %.9g, default = %.9g, switch = %s, choices = {",
        parameter.id.c_str(), parameter.name.c_str(), double(parameter.minimum), double(parameter.maximum),
        double(parameter.defaultValue), parameter.choices == lv2_host::switchTexts ? "true" : "false");
    for (const auto& text : parameter.choices)
        std::printf("\"%s\", ", text.c_str());
    std::printf("}},\n");
}

std::size_t numChoices(const std::string& id)
{
    for (const auto& parameter : lv2_host::expectedParameters)
        if (parameter.id == id)
            return parameter.choices.size();
    return 0;
}

// latency[factor + 1][filter + 1], in samples, for each oversampling factor and AA filter choice.
void printLatencies()
{
    std::printf("  latency = {\n");
    for (std::size_t factor = 0; factor < numChoices("os_factor"); ++factor)
    {
        std::printf("    {");
        for (std::size_t filter = 0; filter < numChoices("os_mode"); ++filter)
            std::printf("%d, ", test_support::oversamplingLatency(int(factor), int(filter)));
        std::printf("},\n");
    }
    std::printf("  },\n");
}
} // namespace

int main()
{
    std::printf("return {\n  parameters = {\n");
    for (const auto& parameter : lv2_host::expectedParameters)
        printParameter(parameter);
    std::printf("  },\n");
    printLatencies();
    std::printf("}\n");
    return 0;
}
