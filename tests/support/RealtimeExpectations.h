#pragma once

#include "tests/support/RealtimeGuard.h"

#include <gtest/gtest.h>

// The audio thread's rules, as a test states them for the thread a guard watched: nothing allocated,
// no mutex taken, no condition waited on.
inline void expectRealtimeSafe(const RealtimeGuard& guard)
{
    EXPECT_EQ(guard.allocations(), 0);
    EXPECT_EQ(guard.locks(), 0);
    EXPECT_EQ(guard.waits(), 0);
}
