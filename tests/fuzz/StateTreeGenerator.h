#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// XML text of trees as deep and as wide as the fuzzer's bytes ask, for the saved state's fuzz target:
// mutations of a save's bytes never build the thousands of levels that overflow JUCE's parser, nor
// sibling lists of thousands.
//
// The bytes are a program. The first says how the text ends: with bit 0 set every element still open is
// closed, with bit 1 set the text ends in a start tag cut short. Each further byte is an operation: its
// low three bits the kind, the rest (0 to 31) its argument. Runs take their count, 1 to 65,536, from the
// next two bytes (little-endian, plus one); a parameter its value, 0.0 to 25.5, from the next byte. The
// text starts with the XML declaration and the state's root tag, open, and never grows beyond
// maxTextBytes or maxDepth levels of its own elements.
class StateTreeGenerator
{
public:
    enum class Op : std::uint8_t
    {
        // One element: its name and attributes from the argument.
        open,
        close,
        openRun,
        closeRun,
        // Siblings of one of four kinds, parameters of the state among them.
        siblingRun,
        // Markup that JUCE's parser counts in ways of its own: attribute values holding markup, tags it
        // ends early, end tags that reach past a start tag.
        oddMarkup,
        text,
        parameter,
    };

    enum Ending : std::uint8_t
    {
        leftOpen = 0,
        closeAll = 1,
        cutStartTag = 2,
    };

    static constexpr std::size_t maxTextBytes = 4u << 20;
    static constexpr int maxDepth = 60000;

    // The operation's byte in a program.
    static std::uint8_t byteOf(Op op, int argument = 0)
    {
        return static_cast<std::uint8_t>(static_cast<int>(op) | (argument << 3));
    }

    StateTreeGenerator(std::string rootTagName, std::vector<std::string> parameterIdentifiers);

    std::string generate(const std::uint8_t* program, std::size_t size) const;

private:
    std::string rootTag;
    std::vector<std::string> parameterIds;
};
