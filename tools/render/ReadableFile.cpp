/*
 * Opens a file under a size limit and turns a refusal into a message for the user. The opener
 * gives its reason as an enum, which becomes text only when no source came back. The result
 * therefore carries either a source or an error, and reading the whole content needs the source.
 */
#include "tools/render/ReadableFile.h"

namespace amp_render
{
namespace
{
using Refusal = amp_dsp::RegularFileSource::Refusal;

// "16 GiB", "1 MiB", "1500 bytes".
juce::String sizeText(std::uint64_t bytes)
{
    constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20;
    constexpr std::uint64_t gibibyte = std::uint64_t{1} << 30;
    // Only exact multiples get the larger unit, so a limit is never rounded: 1536 MiB is no whole
    // number of GiB and stays "1536 MiB".
    if (bytes >= gibibyte && bytes % gibibyte == 0)
        return juce::String(static_cast<juce::int64>(bytes / gibibyte)) + " GiB";
    if (bytes >= mebibyte && bytes % mebibyte == 0)
        return juce::String(static_cast<juce::int64>(bytes / mebibyte)) + " MiB";
    return juce::String(static_cast<juce::int64>(bytes)) + " bytes";
}

juce::String refusalText(Refusal refusal, const juce::File& file, std::uint64_t maxBytes,
                         const juce::String& role, const juce::String& contents)
{
    const auto name = file.getFullPathName();
    switch (refusal)
    {
    case Refusal::missing:
        return "cannot find the " + role + " " + name;
    case Refusal::folder:
        return name + " is a folder, not a " + contents;
    case Refusal::notRegular:
        return name + " is not a regular file (a FIFO, a device or a socket); only regular files are read";
    case Refusal::tooLarge:
        return "the " + role + " " + name + " is larger than " + sizeText(maxBytes) +
               ", more than the renderer reads";
    // With no more precise reason to give, these take the general message after the switch.
    case Refusal::none:
    case Refusal::cannotOpen:
        break;
    }
    return "cannot read the " + role + " " + name;
}
} // namespace

ReadableFile ReadableFile::open(const juce::File& file, std::uint64_t maxBytes, const juce::String& role,
                                const juce::String& contents)
{
    ReadableFile opened;
    auto refusal = Refusal::none;
    opened.source =
        amp_dsp::RegularFileSource::open(file.getFullPathName().toStdString(), maxBytes, &refusal);
    if (opened.source == nullptr)
        opened.error = refusalText(refusal, file, maxBytes, role, contents);
    return opened;
}

bool ReadableFile::readAll(juce::MemoryBlock& destination) const
{
    if (source == nullptr)
        return false;
    // The size set here is also the number of bytes asked for, from offset 0. It stays after a
    // failed read, so callers must go by the result and not by the block's size.
    destination.setSize(static_cast<size_t>(source->getSize()));
    return source->read(0, destination.getData(), destination.getSize());
}
} // namespace amp_render
