#include "tests/processor/ProcessorFixture.h"

#include "processor/StateBlockParser.h"
#include "tests/support/NestedStates.h"
#include "tests/support/SmallStackThread.h"
#include "tests/support/XmlDepth.h"

#include <string>

using namespace state_test;
using amp_ui::StateBlockParser;
using test_support::SmallStackThread;

namespace
{
constexpr int limit = StateBlockParser::maxElementDepth;

std::string repeated(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

bool acceptable(const std::string& text)
{
    return StateBlockParser::isAcceptableXml(text.data(), text.size());
}

class DeepStateTest : public ProcessorFixture
{
protected:
    DeepStateTest()
    {
        setParameter(processor, "mn_gain", 8.0f);
        setParameter(processor, "cab_bypass", 1.0f);

        MonolithAmpProcessor source;
        setParameter(source, "mn_gain", 2.5f);
        sourceSave = stateOf(source);
    }

    juce::MemoryBlock sourceSave;
};
} // namespace

// The whole restore on a thread of a small stack, as a host may run it: a document up to the limit
// restores when it is well-formed, anything deeper is refused before the parser sees it, and a refused
// or ill-formed one changes nothing.
TEST_F(DeepStateTest, NestingBeyondTheLimitIsRefusedAndChangesNothing)
{
    for (const auto& c : nested_states::depths)
    {
        for (const bool closed : {true, false})
        {
            SCOPED_TRACE(nested_states::describe(c, closed));
            const auto text = nested_states::nestedText(sourceSave, c.depth, closed);
            EXPECT_EQ(acceptable(text), c.depth <= limit);

            const auto before = stateOf(processor);
            SmallStackThread::runToCompletion([&] { restore(processor, blockOf(text)); });
            const auto restores = closed && c.depth <= limit;
            EXPECT_EQ(stateOf(processor), restores ? sourceSave : before);
            restore(processor, before);
        }
    }
}

// What else walks a parsed tree recursively (a ValueTree made from it, its text, their destruction)
// has room to spare at the limit on the same stack.
TEST_F(DeepStateTest, ATreeAtTheLimitIsWalkedOnASmallStack)
{
    const auto block = blockOf(nested_states::nestedText(sourceSave, limit, true));
    SmallStackThread::runToCompletion(
        [&]
        {
            const auto xml = StateBlockParser::parse(block.getData(), static_cast<int>(block.getSize()));
            ASSERT_NE(xml, nullptr);
            EXPECT_EQ(test_support::depthOf(*xml), limit);
            const auto copy = juce::ValueTree::fromXml(*xml).createXml();
            ASSERT_NE(copy, nullptr);
            EXPECT_TRUE(copy->isEquivalentTo(xml.get(), false));
            EXPECT_TRUE(copy->toString().contains("<a>"));
        });
}

namespace
{
enum class Probe
{
    opensALevel,
    opensNone,
    isRefused
};

struct MarkupCase
{
    const char* what;
    std::string markup;
    Probe probe;
};

// Markup whose levels JUCE 7.0.5's parser counts in ways a plain reading of the tags would not: what
// it takes for text, what ends a tag early, and what it reads past.
const MarkupCase markupCases[] = {
    {"a start tag", "<c>", Probe::opensALevel},
    {"an empty-element tag", "<c/>", Probe::opensNone},
    {"an element and its end tag", "<c></c>", Probe::opensNone},
    {"white space after '<' and around '='", "< c\n\tx = 'v'\r\n>", Probe::opensALevel},
    {"\\v and \\f as white space", "<c\vx=\"1\"\fy=\"2\">", Probe::opensALevel},
    {"attributes without white space between", "<c x=\"1\"y='2'>", Probe::opensALevel},
    {"\"/>\" in a quoted value", "<c x=\"/>\">", Probe::opensALevel},
    {"'>' in a quoted value", "<c x='>'>", Probe::opensALevel},
    {"end tags in a quoted value", "<c x=\"</a></a>\">", Probe::opensALevel},
    {"a start tag in a quoted value", "<c x=\"<d>\"/>", Probe::opensNone},
    {"an escaped start tag in text", "&lt;c&gt;", Probe::opensNone},
    // The element ends at the value, and "y>" is text.
    {"an unquoted value", "<c x=y>", Probe::opensNone},
    // The parser takes the '>' in looking for the '='.
    {"an attribute without '='", "<c x>", Probe::opensNone},
    // ... and the '<' here, so that "/c>" is text and <d> opens a level.
    {"an attribute without '=' before an end tag", "<c x</c><d>", Probe::opensALevel},
    // The element ends at the quote, which opens no value: <d> is a start tag.
    {"a quote where an attribute's name belongs", "<c \"<d>\"/>", Probe::opensALevel},
    {"a quote after an unquoted value", "<c x=y\"<d>\"/>", Probe::opensALevel},
    // The end tag closes a level and reaches to the next '>', past "<c", so only <d> opens one.
    {"an end tag that reaches past a start tag", "</a <c><d>", Probe::opensNone},
    {"a '<' without a name", "<>", Probe::opensNone},
    {"text that is not ASCII, and a value", "<c x=\"\xc3\xa9\">\xc3\xa9</c>", Probe::opensNone},
    // Outside quoted values, what is white space or a name character beyond ASCII depends on the
    // locale the parser runs in.
    {"a name that is not ASCII", "<c\xc3\xa9/>", Probe::isRefused},
    {"white space that is not ASCII before a name",
     "<\xe2\x80\x83"
     "c/>",
     Probe::isRefused},
    {"white space that is not ASCII after '='", "<c x=\xe2\x80\x83\"v\"/>", Probe::isRefused},
    {"a character that is not ASCII after an attribute's name", "<c x\xc2\xa0=\"v\"/>", Probe::isRefused},
};
} // namespace

// Each markup is put where the levels before it and one empty element after it reach the limit
// exactly: the text is refused when the markup leaves the parser a level deeper.
TEST(StateBlockParser, CountsLevelsWhereJucesParserDescends)
{
    for (const auto& c : markupCases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(acceptable("<a>" + c.markup + "<b/>"), c.probe != Probe::isRefused);
        EXPECT_EQ(acceptable(repeated("<a>", limit - 1) + c.markup + "<b/>"), c.probe == Probe::opensNone);
    }
}

// The parser takes a start tag the text ends in for an element, whatever is left of it.
TEST(StateBlockParser, AStartTagTheTextEndsInCountsAsALevel)
{
    for (const std::string tag : {"<c", "<c ", "<c x", "<c x=", "<c x=\"v", "<c x='v'"})
    {
        SCOPED_TRACE(tag);
        EXPECT_TRUE(acceptable(repeated("<a>", limit - 1) + tag));
        EXPECT_FALSE(acceptable(repeated("<a>", limit) + tag));
    }
}
