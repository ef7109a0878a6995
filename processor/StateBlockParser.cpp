#include "processor/StateBlockParser.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace amp_ui
{
namespace
{
bool isContinuation(unsigned char byte) noexcept
{
    return (byte & 0xc0) == 0x80;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequence.
bool isValidUtf8(const unsigned char* text, std::size_t length) noexcept
{
    for (std::size_t i = 0; i < length;)
    {
        const auto lead = text[i];
        std::size_t extra = 0;
        std::uint32_t codePoint = 0;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        if (lead >= 0xc2 && lead <= 0xdf)
        {
            extra = 1;
            codePoint = lead & 0x1fu;
        }
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            codePoint = lead & 0x0fu;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            codePoint = lead & 0x07u;
        }
        else
            return false;

        if (length - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k)
        {
            if (!isContinuation(text[i + k]))
                return false;
            codePoint = (codePoint << 6) | (text[i + k] & 0x3fu);
        }

        const std::uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (codePoint < smallest[extra] || codePoint > 0x10ffff ||
            (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

// One pass over the text that follows JUCE 7.0.5's XmlDocument through its markup, so that it refuses
// what the parser mishandles and counts the elements the parser descends into (it recurses once per
// level) exactly where the parser would.
class Scanner
{
public:
    Scanner(const char* textToScan, std::size_t textLength) : text(textToScan), length(textLength) {}

    bool run()
    {
        skipByteOrderMark();
        if (startsWith("<?xml") && !skipPast("?>"))
            return false;

        while (position < length)
        {
            const auto c = text[position];
            if (c == '<' && !markup())
                return false;
            if (c == '&' && !entity())
                return false;
            if (c != '<' && c != '&')
                ++position;
        }
        return true;
    }

private:
    bool atEnd() const noexcept { return position == length; }
    unsigned char current() const noexcept { return static_cast<unsigned char>(text[position]); }

    bool startsWith(const char* prefix) const noexcept
    {
        const auto n = std::strlen(prefix);
        return length - position >= n && std::memcmp(text + position, prefix, n) == 0;
    }

    // Moves past the next occurrence of the terminator; false when there is none.
    bool skipPast(const char* terminator) noexcept
    {
        const auto n = std::strlen(terminator);
        for (auto i = position; i + n <= length; ++i)
        {
            if (std::memcmp(text + i, terminator, n) == 0)
            {
                position = i + n;
                return true;
            }
        }
        return false;
    }

    void skipByteOrderMark() noexcept
    {
        if (startsWith("\xef\xbb\xbf"))
            position += 3;
    }

    // A processing instruction or any "<!" construct (DOCTYPE and the other declarations, but also
    // comments and CDATA sections, which our saves never hold: whether "<!--" opens a comment depends
    // on where it stands, inside an attribute value it does not, and the check stays simple only by
    // refusing them wherever they stand).
    bool atRefusedMarkup() const noexcept { return startsWith("<?") || startsWith("<!"); }

    // At '<' in content: an end tag, or what the parser takes for a start tag.
    bool markup() noexcept
    {
        if (atRefusedMarkup())
            return false;
        if (startsWith("</"))
            return endTag();
        return startTag();
    }

    // The parser ends the innermost element at "</" and goes on after the next '>', whatever stands
    // between (a name, quotes, another '<').
    bool endTag() noexcept
    {
        position += 2;
        openElements = openElements > 0 ? openElements - 1 : 0;
        while (!atEnd() && current() != '>')
        {
            if (!otherCharacter())
                return false;
        }
        if (!atEnd())
            ++position;
        return true;
    }

    // The parser's reading of a start tag: a name (after white space, which it allows), then
    // attributes, each a name, '=' and a quoted value, with white space between, until "/>" or '>'.
    // It opens a level only at that '>'. When the tag is cut short by anything else, the element ends
    // there without children and the parser reads on as content: from the offending character itself,
    // or just after it when an attribute's name is not followed by '='. Outside quoted values the
    // parser tells white space and name characters apart by the C library's wide character classes,
    // which depend on the locale for anything but ASCII, so a tag that is not ASCII there is refused.
    bool startTag() noexcept
    {
        ++position;
        if (!skipMarkupWhiteSpace())
            return false;
        if (atEnd() || !isNameCharacter(current()))
            return true; // no name, no element: the text goes on from here

        // Counted where the element starts, so that a tag the text ends in counts as an opened level.
        if (openElements + 1 > StateBlockParser::maxElementDepth)
            return false;
        skipName();

        for (;;)
        {
            if (!skipMarkupWhiteSpace())
                return false;
            if (atEnd())
                return true;
            if (startsWith("/>"))
            {
                position += 2;
                return true;
            }
            if (current() == '>')
            {
                ++position;
                ++openElements;
                return true;
            }
            if (!isNameCharacter(current()))
                return true; // the element ends, and the text goes on from this character

            const auto next = attribute();
            if (next != Tag::goesOn)
                return next == Tag::ends;
        }
    }

    enum class Tag
    {
        goesOn,
        ends,
        refused
    };

    // At an attribute's name: whether the parser goes on with the tag after it.
    Tag attribute() noexcept
    {
        skipName();
        if (!skipMarkupWhiteSpace())
            return Tag::refused;
        if (atEnd())
            return Tag::ends;
        if (current() != '=')
        {
            // The parser takes this character in looking for the '=', and reads on after it.
            return otherCharacter() ? Tag::ends : Tag::refused;
        }

        ++position;
        if (!skipMarkupWhiteSpace())
            return Tag::refused;
        if (atEnd() || (current() != '"' && current() != '\''))
            return Tag::ends; // no value: the text goes on from this character
        return quotedValue() ? Tag::goesOn : Tag::refused;
    }

    // From the opening quote to just past the closing one, or to the end of the text. The value is
    // text to the parser: '<', '>' and "/>" inside it are no markup.
    bool quotedValue() noexcept
    {
        const auto quote = current();
        ++position;
        while (!atEnd() && current() != quote)
        {
            if (!otherCharacter())
                return false;
        }
        if (!atEnd())
            ++position;
        return true;
    }

    // One character or entity of text the parser reads without looking for markup: entities are
    // checked, and what the scan refuses anywhere is refused here as well.
    bool otherCharacter() noexcept
    {
        if (current() == '&')
            return entity();
        if (current() == '<' && atRefusedMarkup())
            return false;
        ++position;
        return true;
    }

    // The parser's white space between markup: ASCII space and \t to \r. False at anything that is not
    // ASCII, which the parser may take for white space in one locale and not in another.
    bool skipMarkupWhiteSpace() noexcept
    {
        while (!atEnd() && (current() == ' ' || (current() >= '\t' && current() <= '\r')))
            ++position;
        return atEnd() || current() < 0x80;
    }

    // The parser's name characters, among ASCII.
    static bool isNameCharacter(unsigned char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == ':' || c == '.';
    }

    void skipName() noexcept
    {
        while (!atEnd() && isNameCharacter(current()))
            ++position;
    }

    // At '&': one of the five named entities, or a complete numeric reference to a Unicode character.
    bool entity() noexcept
    {
        for (const char* named : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
        {
            if (startsWith(named))
            {
                position += std::strlen(named);
                return true;
            }
        }
        if (!startsWith("&#"))
            return false;

        position += 2;
        const auto hex = position < length && text[position] == 'x';
        if (hex)
            ++position;

        std::uint32_t value = 0;
        int digits = 0;
        for (; position < length && text[position] != ';'; ++position, ++digits)
        {
            const auto digit = digitValue(text[position], hex);
            if (digit < 0 || digits == 7)
                return false;
            value = value * (hex ? 16u : 10u) + static_cast<std::uint32_t>(digit);
        }
        if (position == length || digits == 0)
            return false;
        ++position; // the ';'
        return value > 0 && value <= 0x10ffff && !(value >= 0xd800 && value <= 0xdfff);
    }

    static int digitValue(char c, bool hex) noexcept
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (hex && c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (hex && c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    const char* text;
    std::size_t length;
    std::size_t position = 0;
    // The elements the parser has descended into and not yet left.
    int openElements = 0;
};
} // namespace

bool StateBlockParser::isAcceptableXml(const char* text, std::size_t length)
{
    return isValidUtf8(reinterpret_cast<const unsigned char*>(text), length) && Scanner(text, length).run();
}

std::unique_ptr<juce::XmlElement> StateBlockParser::parse(const void* data, int sizeInBytes)
{
    constexpr int headerBytes = 8;
    if (data == nullptr || sizeInBytes <= headerBytes)
        return {};

    const auto* bytes = static_cast<const char*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != magicNumber)
        return {};

    const auto declared = juce::ByteOrder::littleEndianInt(bytes + 4);
    if (declared == 0 || declared > static_cast<juce::uint32>(std::numeric_limits<int>::max()))
        return {};

    const auto* text = bytes + headerBytes;
    const auto available =
        static_cast<std::size_t>(juce::jmin(static_cast<juce::uint32>(sizeInBytes - headerBytes), declared));
    const auto* end = static_cast<const char*>(std::memchr(text, 0, available));
    const auto length = end != nullptr ? static_cast<std::size_t>(end - text) : available;

    if (!isAcceptableXml(text, length))
        return {};
    return juce::XmlDocument(juce::String::fromUTF8(text, static_cast<int>(length))).getDocumentElement();
}
} // namespace amp_ui
