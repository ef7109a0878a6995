/*
 * Builds the text of a C++ header and source that hold each file's bytes as an array, then writes
 * both. Each text is complete in memory before its file is opened. The header goes first, and the
 * source is not attempted if that fails.
 */
#include "SourceWriter.h"

#include <cstdio>
#include <fstream>

namespace cabinets
{
namespace
{
constexpr int bytesPerLine = 18;
const char* const generatedNote =
    "// Written by tools/cabinets/cinderpeak-cabinets; regenerate rather than edit.\n";

std::string hexByte(std::uint8_t b)
{
    char text[8];
    std::snprintf(text, sizeof(text), "0x%02x", b);
    return text;
}

std::string headerText(const std::vector<EmbeddedFile>& files)
{
    std::string s = "#pragma once\n\n";
    s += generatedNote;
    s += "\nnamespace amp_dsp::stock_cabinet_data\n{\n";
    s += "// Each built-in cabinet is a complete 48 kHz mono 24-bit WAV file of 2048 samples.\n";
    // One size serves for all the arrays and comes from the first file, so the list must not be
    // empty and the files must be equally long: 2048 samples give 44 + 3 * 2048 = 6188 bytes.
    s += "inline constexpr int wavSize = " + std::to_string(files.front().bytes.size()) + ";\n\n";
    for (const auto& f : files)
        s += "// " + f.comment + "\n" + "extern const unsigned char " + f.symbol + "[wavSize];\n";
    s += "} // namespace amp_dsp::stock_cabinet_data\n";
    return s;
}

std::string sourceText(const std::vector<EmbeddedFile>& files)
{
    // A const array has internal linkage by default; the extern declarations in this header are
    // what make the arrays visible to other code.
    std::string s = "#include \"resources/StockCabinetData.h\"\n\n";
    s += generatedNote;
    s += "\nnamespace amp_dsp::stock_cabinet_data\n{\n";
    s += "// clang-format off\n";
    for (size_t i = 0; i < files.size(); ++i)
    {
        const auto& f = files[i];
        s += (i == 0 ? "" : "\n");
        s += "// " + f.comment + "\n";
        s += "const unsigned char " + f.symbol + "[wavSize] = {\n";
        for (size_t b = 0; b < f.bytes.size(); ++b)
        {
            const bool lineStart = b % bytesPerLine == 0;
            // The second test ends a part-filled last line: 6188 bytes leave 14 for it.
            const bool lineEnd = b % bytesPerLine == bytesPerLine - 1 || b + 1 == f.bytes.size();
            s += (lineStart ? "    " : " ") + hexByte(f.bytes[b]) + ",";
            if (lineEnd)
                s += "\n";
        }
        s += "};\n";
    }
    s += "// clang-format on\n";
    s += "} // namespace amp_dsp::stock_cabinet_data\n";
    return s;
}

bool writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}
} // namespace

bool writeStockCabinetSources(const std::string& folder, const std::vector<EmbeddedFile>& files)
{
    return writeText(folder + "/StockCabinetData.h", headerText(files)) &&
           writeText(folder + "/StockCabinetData.cpp", sourceText(files));
}
} // namespace cabinets
