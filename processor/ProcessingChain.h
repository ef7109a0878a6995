#pragma once

#include "dsp/AmpEngine.h"
#include "dsp/DualIRLoader.h"

#include <memory>

namespace amp_ui
{
// The processor's signal path. It owns the amplifier engine for the processor's whole life; the
// stages around the engine join it here in signal order.
struct ProcessingChain
{
    explicit ProcessingChain(std::unique_ptr<amp_dsp::AmpEngine> engineToOwn);

    std::unique_ptr<amp_dsp::AmpEngine> engine;
    // The cabinets the two slots start with: the stock parameters' defaults, so that a processor the host
    // never restores plays what its parameters show.
    int defaultStockA = 2;
    int defaultStockB = 1;
    amp_dsp::DualIRLoader irLoader;
};
} // namespace amp_ui
