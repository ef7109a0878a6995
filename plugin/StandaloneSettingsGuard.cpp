#include "plugin/StandaloneSettingsGuard.h"

#include "dsp/cabinet/RegularFileSource.h"
#include "processor/StateBlockParser.h"

#include <algorithm>
#include <string>

namespace amp_ui
{
namespace
{
bool isAsciiWhiteSpace(unsigned char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The whole file as it is on disk; false when it is not a regular file of at most maxBytes (a FIFO
// would block JUCE's read for ever) or cannot be read.
bool readRegularFile(const juce::File& file, std::uint64_t maxBytes, std::string& bytes)
{
    const auto source = amp_dsp::RegularFileSource::open(file.getFullPathName().toStdString(), maxBytes);
    if (source == nullptr)
        return false;
    bytes.resize(static_cast<std::size_t>(source->getSize()));
    return bytes.empty() || source->read(0, bytes.data(), bytes.size());
}
} // namespace

StandaloneSettingsGuard::Outcome StandaloneSettingsGuard::check(const juce::File& settingsFile)
{
    if (!settingsFile.exists())
        return Outcome::noFile;
    if (isSafeToRead(settingsFile))
        return Outcome::kept;
    return settingsFile.moveFileTo(refusedFileFor(settingsFile)) ? Outcome::movedAside : Outcome::notMovable;
}

bool StandaloneSettingsGuard::isSafeToRead(const juce::File& settingsFile)
{
    // The Standalone writes its settings as XML, so the whole file is held to what the state parser
    // accepts, even one that JUCE would read in its binary format (which starts with a magic number,
    // and of which JUCE parses no XML). The values are checked as JUCE reads them, in either format.
    std::string text;
    if (!readRegularFile(settingsFile, maxFileBytes, text) ||
        !StateBlockParser::isAcceptableXml(text.data(), text.size()))
        return false;

    juce::PropertiesFile::Options options;
    options.doNotSave = true;
    juce::PropertiesFile properties(settingsFile, options);
    const auto& values = properties.getAllProperties().getAllValues();
    return std::all_of(values.begin(), values.end(), isSafeValue);
}

bool StandaloneSettingsGuard::isSafeValue(const juce::String& value)
{
    // JUCE's parser makes no element of a text whose first character after white space is not '<' (a
    // declaration, a DOCTYPE and a comment start with one too). Beyond ASCII, what is white space
    // depends on the locale, so such a character is taken as one.
    const auto* text = value.toRawUTF8();
    const auto size = value.getNumBytesAsUTF8();
    std::size_t first = 0;
    while (first < size && isAsciiWhiteSpace(static_cast<unsigned char>(text[first])))
        ++first;
    if (first == size || (static_cast<unsigned char>(text[first]) < 0x80 && text[first] != '<'))
        return true;
    return StateBlockParser::isAcceptableXml(text, size);
}

juce::File StandaloneSettingsGuard::refusedFileFor(const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile(settingsFile.getFileName() + ".refused");
}
} // namespace amp_ui
