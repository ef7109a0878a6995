// Writes an area of an X window, as the X server shows it, to a file. The VST3 host test under Wine
// runs it to read Wine's window from the X server, which a Windows program cannot reach itself.
//
//   cinderpeak_x11_grab <window id, hex> <x> <y> <width> <height> <output file>
//
// The output is a binary PPM (P6), or a line "ERROR <reason>" when the window cannot be read. It is
// written under another name and then renamed, so that it appears whole: Wine gives a Windows program
// that starts a Linux one nothing to wait for it by. Exits 0 when the pixels were written, 1 when not,
// 2 on a usage error.

#include "XDisplayAccess.h"

#include <iostream>

namespace
{
using namespace host_checks;

juce::MemoryBlock encodePpm(const ScreenPixels& pixels)
{
    juce::MemoryOutputStream out;
    out << "P6\n" << pixels.width << ' ' << pixels.height << "\n255\n";
    for (const auto argb : pixels.argb)
        for (const int shift : {16, 8, 0})
            out.writeByte((char)((argb >> shift) & 0xff));
    return out.getMemoryBlock();
}

bool writeWhole(const juce::File& target, const juce::MemoryBlock& content)
{
    const auto partial = target.getSiblingFile(target.getFileName() + ".partial");
    return partial.replaceWithData(content.getData(), content.getSize()) && partial.moveFileTo(target);
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 7)
    {
        std::cerr << "usage: cinderpeak_x11_grab <window id, hex> <x> <y> <width> <height> <output file>"
                  << std::endl;
        return 2;
    }

    // Errors are reported, not fatal: a window that has just gone is an answer, not a crash.
    x11::prepareXlib();

    const auto window = (juce::pointer_sized_uint)juce::String(argv[1]).getHexValue64();
    const int x = juce::String(argv[2]).getIntValue(), y = juce::String(argv[3]).getIntValue();
    const int width = juce::String(argv[4]).getIntValue(), height = juce::String(argv[5]).getIntValue();
    const juce::File output(juce::String::fromUTF8(argv[6]));

    ScreenPixels pixels;
    juce::String error;
    const bool read = x11::readWindowArea((void*)window, x, y, width, height, pixels, error);

    juce::MemoryBlock content;
    if (read)
        content = encodePpm(pixels);
    else
        content.append(("ERROR " + error).toRawUTF8(), (size_t)("ERROR " + error).getNumBytesAsUTF8());

    if (!writeWhole(output, content))
    {
        std::cerr << "cinderpeak_x11_grab: cannot write " << output.getFullPathName() << std::endl;
        return 1;
    }
    return read ? 0 : 1;
}
