#pragma once

#include "dsp/AmpEngine.h"

#include <memory>

namespace amp_ui
{
// The processor's signal path. It owns the amplifier engine for the processor's whole life; the
// stages around the engine join it here in signal order.
struct ProcessingChain
{
    explicit ProcessingChain(std::unique_ptr<amp_dsp::AmpEngine> engineToOwn);

    std::unique_ptr<amp_dsp::AmpEngine> engine;
};
} // namespace amp_ui
