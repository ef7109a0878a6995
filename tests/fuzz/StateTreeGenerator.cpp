/*
 * Turns a byte program into XML text, the same text for the same bytes. A reader hands out the
 * bytes in order, the first kept aside for the ending, and a loop decodes the rest into operations
 * that append to one string. The generator's own elements also go on a stack of open names, which
 * supplies the end tags and limits the depth.
 */
#include "StateTreeGenerator.h"

#include "processor/RestoredState.h"

#include <iterator>
#include <utility>

namespace
{
const char* const attributeValues[] = {"", "1", "<a>", "/>", "</a>", ">", "'", "&amp;&lt;", "\xc3\xa9"};

const char* const oddMarkups[] = {
    "<c x=y>",
    "<c x>",
    "<c x</c>",
    "<c \"<d>\"/>",
    "< c>",
    "<>",
    "</a <c>",
    "<c x=\"/>\">",
    "</>",
    "<c\vx='1'\fy=\"2\">",
    "<c x=\"1\"y='2'>",
    "<c x=y\"<d>\"/>",
    "<c x='</a></a>'>",
    "<c/ >",
};

const char* const texts[] = {"x",          " ", "\n",       "&amp;",     "&#233;",
                             "&#x10FFFF;", ">", "\xc3\xa9", "&lt;c&gt;", "]]>"};

const char* const elementNames[] = {"a", "PARAM", "b.c-d:e", "a1"};

template <typename Table> const char* pick(const Table& table, int index)
{
    // The remainder lets any non-negative index choose an entry: index 15 in a table of nine gives
    // entry 6.
    return table[static_cast<std::size_t>(index) % std::size(table)];
}

// Reads the program's bytes, a missing one as 0.
class ProgramReader
{
public:
    ProgramReader(const std::uint8_t* programBytes, std::size_t programSize)
        : bytes(programBytes), size(programSize)
    {
    }

    bool atEnd() const noexcept { return position >= size; }
    int next() noexcept { return atEnd() ? 0 : bytes[position++]; }
    int count() noexcept
    {
        // The low byte is read in a statement of its own because C++ leaves the order of two calls
        // within one sum open. Bytes 16 and 1 give 1 + 16 + 256 = 273; at the program's end both
        // read as 0 and the count is 1.
        const auto low = next();
        return 1 + low + 256 * next();
    }

private:
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t position = 0;
};
} // namespace

StateTreeGenerator::StateTreeGenerator(std::string rootTagName, std::vector<std::string> parameterIdentifiers)
    : rootTag(std::move(rootTagName)), parameterIds(std::move(parameterIdentifiers))
{
}

std::string StateTreeGenerator::generate(const std::uint8_t* program, std::size_t size) const
{
    using amp_ui::RestoredState;
    ProgramReader reader(program, size);
    const auto ending = reader.next();

    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + rootTag + ">";
    // Holds pointers, not copies: they point into rootTag, which this const method leaves
    // unchanged, and into the static name table.
    std::vector<const char*> open{rootTag.c_str()};

    const auto openOne = [&](const char* name, int attributes)
    {
        text += std::string("<") + name;
        for (int i = 0; i < attributes; ++i)
        {
            const auto quote = (i % 2 == 0) ? "\"" : "'";
            const std::string value = pick(attributeValues, attributes * 3 + i);
            // A value equal to its own delimiter is written empty, as it would end the attribute
            // early. With four attributes, i = 3 picks entry 15 % 9 = 6, the single quote, inside
            // single quotes.
            text += " x" + std::to_string(i) + "=" + quote + (value == quote ? "" : value) + quote;
        }
        text += ">";
        open.push_back(name);
    };
    const auto closeOne = [&]
    {
        // The root can be closed too; after that, end tags without a start tag are written as "a".
        text += std::string("</") + (open.empty() ? "a" : open.back()) + ">";
        if (!open.empty())
            open.pop_back();
    };
    const auto parameterElement = [&](int index, int tenths)
    {
        const auto& id =
            parameterIds.empty() ? std::string("none") : parameterIds[index % parameterIds.size()];
        text += std::string("<") + RestoredState::parameterTag + " " + RestoredState::idProperty + "=\"" +
                id + "\" " + RestoredState::valueProperty + "=\"" + std::to_string(tenths / 10) + "." +
                std::to_string(tenths % 10) + "\"/>";
    };

    while (!reader.atEnd() && text.size() < maxTextBytes)
    {
        const auto operation = reader.next();
        const auto argument = operation >> 3;
        switch (static_cast<Op>(operation & 7))
        {
        case Op::open:
            // The argument's low two bits choose the name and its upper three the number of
            // attributes: 18 gives "b.c-d:e" with four. The root counts towards the depth.
            if (static_cast<int>(open.size()) < maxDepth)
                openOne(pick(elementNames, argument), argument >> 2);
            break;
        case Op::close:
            closeOne();
            break;
        case Op::openRun:
            for (int n = reader.count(); n > 0 && static_cast<int>(open.size()) < maxDepth; --n)
                openOne(pick(elementNames, argument), 0);
            break;
        case Op::closeRun:
            for (int n = reader.count(); n > 0; --n)
                closeOne();
            break;
        case Op::siblingRun:
            for (int n = reader.count(), i = 0; i < n && text.size() < maxTextBytes; ++i)
            {
                if (argument % 4 == 0)
                    text += "<a/>";
                else if (argument % 4 == 1)
                    parameterElement(i, i % 100);
                else if (argument % 4 == 2)
                    text += "<a></a>";
                else
                    text += "<a x=\"1\"/>\n  ";
            }
            break;
        case Op::oddMarkup:
            // The stack is left alone, so later end tags ignore whatever this markup opens or
            // closes.
            text += pick(oddMarkups, argument);
            break;
        case Op::text:
            text += pick(texts, argument);
            break;
        case Op::parameter:
            parameterElement(argument, reader.next());
            break;
        }
    }

    if ((ending & closeAll) != 0)
        while (!open.empty())
            closeOne();
    // Comes after the closing, so with both bits set the cut tag follows the last end tag.
    if ((ending & cutStartTag) != 0)
        text += "<c x=\"";
    return text;
}
