/*
 * Decodes a request's own source first and, for some refused files, the stock cabinet of the same
 * index second. Both attempts write into the same buffer, rate and name, and refusal can hold a
 * reason even when the result is true.
 */
#include "dsp/cabinet/DecodedResponse.h"

#include "dsp/cabinet/CabinetNames.h"
#include "dsp/cabinet/ImpulseResponsePreparation.h"

namespace amp_dsp
{
bool DecodedResponse::decode(const IRLoadRequest& request, const StopCheck& shouldStop,
                             const std::function<bool()>& slotPlaysNothing)
{
    const auto result = decodeImpulseResponse(request, buffer, sourceRate, source.name, shouldStop);
    if (result == IRDecodeResult::decoded)
    {
        source.isFile = request.isFile;
        source.stockIndex = request.stockIndex;
        source.path = request.path;
        // A stock cabinet standing in for a restored project's file that was not there, or was a folder.
        if (!request.isFile && request.path.isNotEmpty())
        {
            source.name = standInName(request.path, request.stockIndex);
            // A path from another system, such as C:\Cabs\a.wav on macOS, is not absolute here, so
            // it counts as missing without a look at the disk.
            refusal = juce::File::isAbsolutePath(request.path) && juce::File(request.path).isDirectory()
                          ? IRDecodeResult::notRegularFile
                          : IRDecodeResult::missing;
        }
        return true;
    }

    if (!request.isFile || result == IRDecodeResult::stopped || shouldStopNow(shouldStop))
        return false;
    refusal = result;

    if (!request.fallsBackToStock && !slotPlaysNothing())
        return false;

    IRLoadRequest stock;
    stock.stockIndex = request.stockIndex;
    if (decodeImpulseResponse(stock, buffer, sourceRate, source.name, shouldStop) != IRDecodeResult::decoded)
        return false;

    source.isFile = false;
    source.stockIndex = request.stockIndex;
    // Only a restored file's path is kept; any other refused file leaves a plain stock source
    // under its own name.
    source.path = request.fallsBackToStock ? request.path : juce::String();
    if (request.fallsBackToStock)
        source.name = standInName(request.path, request.stockIndex);
    return true;
}
} // namespace amp_dsp
