// Prints the parameters a host should see, from the LV2 host test's table (plain units), as a Lua
// chunk that returns them in host order, so the Ardour scripts check against that one table.
#include "ExpectedLv2Parameters.h"

#include <cstdio>

namespace
{
void printParameter(const lv2_host::ExpectedParameter& parameter)
{
    std::printf(
        "  {id = \"%s\", name = \"%s\", min = %.9g, max = %.9g, default = %.9g, switch = %s, choices = {",
        parameter.id.c_str(), parameter.name.c_str(), double(parameter.minimum), double(parameter.maximum),
        double(parameter.defaultValue), parameter.choices == lv2_host::switchTexts ? "true" : "false");
    for (const auto& text : parameter.choices)
        std::printf("\"%s\", ", text.c_str());
    std::printf("}},\n");
}
} // namespace

int main()
{
    std::printf("return {\n");
    for (const auto& parameter : lv2_host::expectedParameters)
        printParameter(parameter);
    std::printf("}\n");
    return 0;
}
