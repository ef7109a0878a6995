#include "tests/support/RealtimeGuard.h"

#include "dsp/monolith/Voicing.h"
#include "dsp/wdf/WdfPowerStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The engine processes, retunes and re-prepares its power stages on the audio thread (a change of
// oversampling re-prepares the engine there), so none of it may allocate, lock or wait.
TEST(PowerStageRealtimeTest, ProcessingAndRetuningNeitherAllocateNorLock)
{
    amp_dsp::wdf::WdfPowerStage stage;
    stage.setParameters(amp_dsp::monolith::Voicing::power);
    stage.prepare(192000.0);

    double sum = 0.0;
    RealtimeGuard guard;
    for (int n = 0; n < 8192; ++n)
    {
        stage.setHfDrive((n % 1024) / 1023.0);
        const double m = n == 4000 ? std::numeric_limits<double>::quiet_NaN() : 6.0 * std::sin(0.01 * n);
        sum += stage.process(m);
        sum += stage.getSagLevelDb();
    }
    stage.prepare(384000.0);
    stage.setParameters(amp_dsp::wdf::PowerStageParams{});
    sum += stage.process(0.5);
    stage.reset();

    EXPECT_EQ(guard.allocations(), 0);
    EXPECT_EQ(guard.locks(), 0);
    EXPECT_EQ(guard.waits(), 0);
    EXPECT_TRUE(std::isfinite(sum));
}
