#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Saved states nested deeper than a save ever is, for the tests of every path that restores one.
namespace nested_states
{
// The text, times times over.
std::string repeated(const std::string& text, int times);

// The save's XML with a chain of elements in its root, after the PARAM elements, that puts the
// deepest element at the given depth: the root lies at 1, as in every save its PARAM elements lie at 2.
// Left open, neither the chain nor the root has its end tag.
std::string nestedText(const juce::MemoryBlock& save, int depth, bool closed);

struct Depth
{
    const char* what;
    int depth;
};

// Our saves' depth, the parser's limit and one beyond, and far beyond: 30,000 levels overflow an 8 MiB
// stack in JUCE's parser.
extern const Depth depths[5];

inline std::string describe(const Depth& depth, bool closed)
{
    return std::string(depth.what) + (closed ? ", closed" : ", left open");
}
} // namespace nested_states
