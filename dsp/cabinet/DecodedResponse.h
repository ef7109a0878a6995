#pragma once

#include "dsp/cabinet/IRDecodeResult.h"
#include "dsp/cabinet/IRLoadRequest.h"
#include "dsp/cabinet/InstalledResponse.h"
#include "dsp/cabinet/StopCheck.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace amp_dsp
{
// What the cabinet loader's worker decodes for one request: the response at its source's rate, the
// source it names, and why the requested file was not used when it was not (and its stand-in was
// decoded instead).
struct DecodedResponse
{
    // Decodes the request. A file that cannot be decoded gives false, leaving the slot as it was, with
    // two exceptions, which decode the stock choice instead: a restored project's file, and any file
    // when the slot plays nothing at all (slotPlaysNothing, asked only then). False as well when
    // shouldStop tells the load to give up.
    bool decode(const IRLoadRequest& request, const StopCheck& shouldStop,
                const std::function<bool()>& slotPlaysNothing);

    juce::AudioBuffer<float> buffer;
    double sourceRate = 0.0;
    InstalledResponse source;
    IRDecodeResult refusal = IRDecodeResult::decoded;
};
} // namespace amp_dsp
