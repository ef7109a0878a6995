#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace amp_ui
{
// Reads the XML document of a state block as juce::AudioProcessor::copyXmlToBinary writes it: the
// magic number 0x21324356, a 32-bit little-endian length, the UTF-8 text, a 0 byte.
//
// A saved state comes from a project file that may be damaged or crafted, and JUCE's XmlDocument is
// not safe with every text: it loops for ever on some processing instructions and reads past its
// buffer on invalid UTF-8 and on an entity cut off at the end. So the text is checked here first and
// the parser only ever sees text of the plain kind our own saves consist of.
class StateBlockParser
{
public:
    static constexpr juce::uint32 magicNumber = 0x21324356;

    // The deepest an element of an accepted document may lie, the root at depth 1. JUCE's parser
    // recurses once per level, and so do the XmlElement's destructor and its writer, so a crafted
    // document of some thousands of levels overflows the stack of the thread that restores it (a
    // host may give that thread 1 MiB or less). Our saves are 2 deep (the root and its PARAM
    // elements) and the Standalone's settings 3 or 4; 64 leaves a wide margin above them, while the
    // parser takes some 400 bytes of stack a level (about 2 KB under AddressSanitizer), so 64 levels
    // fit a thread of 512 KiB four times over even there.
    static constexpr int maxElementDepth = 64;

    // The document's root element, or null when the block is not a state block or its text is not
    // acceptable (see isAcceptableXml) or not well-formed. At most the length field's count of bytes
    // is read, never more than the block holds; the text ends at the first 0 byte.
    static std::unique_ptr<juce::XmlElement> parse(const void* data, int sizeInBytes);

    // True when the text is valid UTF-8 and holds no processing instruction but a leading XML
    // declaration, no "<!" at all (no DOCTYPE or other declaration, and no comment or CDATA section
    // either, which our saves never hold), no entity reference but the five named ones (&amp;
    // &lt; &gt; &quot; &apos;) and complete numeric references to Unicode characters, no element
    // deeper than maxElementDepth, counted as JUCE's parser descends (a start tag the text ends in
    // counts as opened), and its tags are ASCII outside their quoted attribute values.
    static bool isAcceptableXml(const char* text, std::size_t length);
};
} // namespace amp_ui
