#include "dsp/cabinet/CabinetNames.h"

#include "dsp/cabinet/StockCabinet.h"

#include <array>

namespace amp_dsp
{
const juce::String& stockCabinetName(int stockIndex)
{
    static const std::array<juce::String, 3> names{juce::String(getStockCabinet(0).name),
                                                   juce::String(getStockCabinet(1).name),
                                                   juce::String(getStockCabinet(2).name)};
    return names[static_cast<size_t>(getStockCabinet(stockIndex).id)];
}

// The name is cut at the last separator of either system, so that a project saved on the other one
// (C:\Users\... here, /home/... on Windows) shows the file's name and not its whole path.
juce::String standInName(const juce::String& missingPath, int stockIndex)
{
    const auto fileName =
        missingPath.fromLastOccurrenceOf("/", false, false).fromLastOccurrenceOf("\\", false, false);
    const auto name =
        fileName.containsChar('.') ? fileName.upToLastOccurrenceOf(".", false, false) : fileName;
    return name + " missing, plays " + stockCabinetName(stockIndex);
}
} // namespace amp_dsp
