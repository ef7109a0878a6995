#pragma once

#include <array>

namespace amp_dsp
{
// One built-in cabinet: a complete WAV file embedded in the plug-in.
struct StockCabinet
{
    int id = 0;                          // stock index, 0 to 2
    const char* name = "";               // slot display name and parameter choice text
    const char* description = "";        // the speaker, for the record only
    const unsigned char* data = nullptr; // the WAV file's bytes
    int size = 0;                        // length of data in bytes
};

inline constexpr int numStockCabinets = 3;

// Names of the three built-in cabinets, by stock index. They are also the choice texts of the two
// stock-cabinet parameters, so their order is part of every saved project.
inline constexpr std::array<const char*, numStockCabinets> stockCabinetNames = {
    "1x12 Open Ceramic",
    "1x12 Open Alnico",
    "4x12 Closed Heavy",
};

// The table row for a stock index; any index other than 1 or 2 gives cabinet 0.
StockCabinet getStockCabinet(int index);
} // namespace amp_dsp
