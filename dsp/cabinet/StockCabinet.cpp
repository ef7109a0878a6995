/*
 * Looks up a built-in cabinet in a constant table by stock index; the row comes back as a copy,
 * but its name and data pointers still refer to static storage, so callers free nothing.
 */
#include "dsp/cabinet/StockCabinet.h"

#include "resources/StockCabinetData.h"

#include <cstddef>

namespace amp_dsp
{
namespace
{
namespace data = stock_cabinet_data;

const std::array<StockCabinet, numStockCabinets> stockCabinets = {{
    {0, stockCabinetNames[0], "12-inch Ceramic", data::openCeramic1x12, data::wavSize},
    {1, stockCabinetNames[1], "12-inch Alnico", data::openAlnico1x12, data::wavSize},
    {2, stockCabinetNames[2], "4x12 Heavy Ceramic", data::closedHeavy4x12, data::wavSize},
}};
} // namespace

StockCabinet getStockCabinet(int index)
{
    return stockCabinets[index == 1 || index == 2 ? (std::size_t)index : 0u];
}
} // namespace amp_dsp
