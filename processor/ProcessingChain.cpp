#include "processor/ProcessingChain.h"

namespace amp_ui
{
ProcessingChain::ProcessingChain(std::unique_ptr<amp_dsp::AmpEngine> engineToOwn)
    : engine(std::move(engineToOwn))
{
}
} // namespace amp_ui
