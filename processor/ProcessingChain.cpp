#include "processor/ProcessingChain.h"

namespace amp_ui
{
ProcessingChain::ProcessingChain(std::unique_ptr<amp_dsp::AmpEngine> engineToOwn)
    : engine(std::move(engineToOwn)), amp(engine.get())
{
    // The loader's worker is running by now; it loads these once the host has prepared the chain.
    irLoader.loadStock(amp_dsp::DualIRLoader::Slot::A, defaultStockA);
    irLoader.loadStock(amp_dsp::DualIRLoader::Slot::B, defaultStockB);
}

int ProcessingChain::computeLatencySamples() const noexcept
{
    return amp.getLatencySamples();
}
} // namespace amp_ui
