#pragma once

#include "dsp/AmpEngine.h"
#include "dsp/cabinet/DualIRLoader.h"
#include "processor/CommonParameters.h"
#include "processor/InputStage.h"
#include "processor/OversampledEngine.h"
#include "processor/PostStage.h"

#include <memory>

namespace amp_ui
{
// The processor's signal path, in signal order: input gain and gate, the amplifier inside its
// oversampling, the cabinet stage, the post filters and output level. It owns the amplifier engine
// for the processor's whole life.
struct ProcessingChain
{
    explicit ProcessingChain(std::unique_ptr<amp_dsp::AmpEngine> engineToOwn);

    // The latency of the oversampling variant in use, in host samples; the cabinet adds none.
    int computeLatencySamples() const noexcept;

    std::unique_ptr<amp_dsp::AmpEngine> engine;
    // The cabinets the two slots start with: the stock parameters' defaults, so that a processor the host
    // never restores plays what its parameters show.
    static constexpr int defaultStockA = static_cast<int>(CommonParameters::irAStock.defaultValue);
    static constexpr int defaultStockB = static_cast<int>(CommonParameters::irBStock.defaultValue);
    InputStage input;
    OversampledEngine amp;
    amp_dsp::DualIRLoader irLoader;
    PostStage post;
};
} // namespace amp_ui
