#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace test_support
{
// The depth of the deepest element in the tree, the root at depth 1, walked without recursion: the
// trees measured may be deeper than a stack holds.
inline int depthOf(const juce::XmlElement& root)
{
    int deepest = 0;
    std::vector<std::pair<const juce::XmlElement*, int>> pending{{&root, 1}};
    while (!pending.empty())
    {
        const auto [element, depth] = pending.back();
        pending.pop_back();
        deepest = juce::jmax(deepest, depth);
        for (const auto* child : element->getChildIterator())
            pending.emplace_back(child, depth + 1);
    }
    return deepest;
}
} // namespace test_support
