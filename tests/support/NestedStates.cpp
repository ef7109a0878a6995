/*
 * Makes over-deep XML out of a real save by splicing a chain of elements in just before the root's
 * end tag, found as the last end tag.
 */
#include "tests/support/NestedStates.h"

#include "processor/StateBlockParser.h"
#include "tests/support/ProcessorTestSupport.h"

namespace nested_states
{
std::string repeated(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

constexpr int limit = amp_ui::StateBlockParser::maxElementDepth;

const Depth depths[5] = {
    {"as deep as our saves", 2}, {"at the limit", limit}, {"one beyond the limit", limit + 1},
    {"1,000 deep", 1000},        {"30,000 deep", 30000},
};

std::string nestedText(const juce::MemoryBlock& save, int depth, bool closed)
{
    const auto text = test_support::xmlTextOf(save);
    const auto rootEnd = text.rfind("</");
    jassert(rootEnd != std::string::npos);
    // The root is level 1, so depth - 1 links reach the depth: for 4, three are added, for 1 none.
    auto nested = text.substr(0, rootEnd) + repeated("<a>", depth - 1);
    if (closed)
        nested += repeated("</a>", depth - 1) + text.substr(rootEnd);
    return nested;
}
} // namespace nested_states
