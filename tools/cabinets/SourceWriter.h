#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cabinets
{
struct EmbeddedFile
{
    std::string symbol;
    std::string comment;
    std::vector<std::uint8_t> bytes;
};

// Writes StockCabinetData.h and StockCabinetData.cpp into `folder`, laid out as clang-format leaves
// them. Returns false when a file cannot be written.
bool writeStockCabinetSources(const std::string& folder, const std::vector<EmbeddedFile>& files);
} // namespace cabinets
