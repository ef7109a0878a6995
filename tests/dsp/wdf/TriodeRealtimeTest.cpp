#include "tests/support/RealtimeGuard.h"

#include "dsp/monolith/PreampGainLaw.h"
#include "dsp/monolith/Voicing.h"
#include "dsp/wdf/WdfTriodeStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

using amp_dsp::monolith::Voicing;
using amp_dsp::wdf::WdfTriodeStage;

// The engine runs every one of these on the audio thread: process per sample, and prepare (with its
// setParameters and reset) when the oversampling factor changes mid-stream.
TEST(TriodeStageRealtime, NeitherAllocatesNorLocks)
{
    WdfTriodeStage stage;
    stage.setParameters(Voicing::stage1);
    stage.prepare(192000.0);

    double sink = 0.0;
    RealtimeGuard guard;
    const double span = amp_dsp::monolith::PreampGainLaw::taperSpan();
    for (int n = 0; n < 4096; ++n)
        sink += stage.process(3.0 * std::sin(0.01 * n), 0.9) *
                amp_dsp::monolith::PreampGainLaw::interstageGains(0.65, span).first;
    stage.prepare(96000.0);
    stage.setParameters(Voicing::stage3);
    stage.reset();
    sink += stage.process(0.1, 1.0);

    EXPECT_EQ(guard.allocations(), 0);
    EXPECT_EQ(guard.locks(), 0);
    EXPECT_EQ(guard.waits(), 0);
    EXPECT_TRUE(std::isfinite(sink));

    // The counters are live in this executable: an allocation under the guard is seen.
    auto allocated = std::make_unique<double>(sink);
    EXPECT_EQ(guard.allocations(), 1);
}

} // namespace
