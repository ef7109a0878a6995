#include "dsp/cabinet/SlotRequestBook.h"

#include "dsp/cabinet/CabinetNames.h"

namespace amp_dsp
{
void SlotRequestBook::requestStock(int stockIndex, const juce::String& standInPath)
{
    IRLoadRequest stock;
    stock.stockIndex = stockIndex;
    stock.path = standInPath;
    queue(stock);
    displayName = standInPath.isEmpty() ? stockCabinetName(stockIndex) : standInName(standInPath, stockIndex);
    refusal.reason = IRDecodeResult::decoded;
}

void SlotRequestBook::requestFile(const juce::File& file, int stockIndex, bool fallsBackToStock)
{
    IRLoadRequest userFile;
    userFile.isFile = true;
    userFile.stockIndex = stockIndex;
    userFile.path = file.getFullPathName();
    userFile.fallsBackToStock = fallsBackToStock;
    queue(userFile);
    displayName = file.getFileNameWithoutExtension();
    refusal.reason = IRDecodeResult::decoded;
}

void SlotRequestBook::requestCurrentAgain()
{
    if (request.pending)
        return;

    IRLoadRequest current;
    current.isFile = currentIsFile;
    current.stockIndex = currentStockIndex;
    current.path = currentPath;
    current.fallsBackToStock = currentFallsBackToStock;
    queue(current);
}

void SlotRequestBook::queue(const IRLoadRequest& newest)
{
    request = newest;
    request.pending = true;
    currentIsFile = newest.isFile;
    currentStockIndex = newest.stockIndex;
    currentPath = newest.path;
    currentFallsBackToStock = newest.fallsBackToStock;
    requestSerial.fetch_add(1);
}

bool SlotRequestBook::take(IRLoadRequest& taken, unsigned& serial)
{
    if (!request.pending)
        return false;

    taken = request;
    serial = requestSerial.load();
    request.pending = false;
    loading = true;
    return true;
}

// The name and path follow the request until the load ends; then, unless a newer request came in, they
// are those of what the slot plays: the new response, or after a failure the previous one.
bool SlotRequestBook::finish(const IRLoadRequest& finished, IRDecodeResult reason)
{
    loading = false;
    if (request.pending)
        return false;

    // A newer request would have cleared it; the file's own refusal outlives reloads of it.
    if (reason != IRDecodeResult::decoded)
        refusal = {reason, finished.path};
    return true;
}

// A prepare at a new rate queues each slot's newest request, or its current source when none is
// pending. When that request fails (a file that cannot be decoded, asked for just before the change),
// the slot is left with the response converted for the old rate, which its engine, prepared for the
// new one, would convert a second time. So the source of what the slot plays is loaded once more,
// after any failed load but the failure of that reload itself, which leaves nothing better to load; a
// file of it that can no longer be read gives way to the slot's stock choice, keeping its path, as a
// restored project's missing file does.
void SlotRequestBook::followHeard(const InstalledResponse& heard, int rateGeneration, unsigned finishedSerial)
{
    displayName = heard.name;
    currentIsFile = heard.isFile;
    currentStockIndex = heard.stockIndex;
    currentPath = heard.path;
    currentFallsBackToStock = false;

    if (heard.rateGeneration == rateGeneration || finishedSerial == reloadSerial)
        return;

    IRLoadRequest again;
    again.isFile = heard.isFile;
    again.stockIndex = heard.stockIndex;
    again.path = heard.path;
    again.fallsBackToStock = heard.isFile;
    queue(again);
    reloadSerial = requestSerial.load();
}

std::optional<SlotRequestBook::Refusal> SlotRequestBook::getRefusal() const
{
    if (refusal.reason == IRDecodeResult::decoded)
        return std::nullopt;
    return refusal;
}
} // namespace amp_dsp
