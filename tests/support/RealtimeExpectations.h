#pragma once

#include "tests/support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const RealtimeGuard::Counts& counts, std::ostream* out)
{
    *out << counts.allocations << " allocations, " << counts.frees << " frees, " << counts.locks << " locks ("
         << counts.moduleLocks << " in the watched module), " << counts.waits << " waits";
}

// The audio thread's rules, as a test states them for the thread a guard watched: nothing allocated
// or freed, no lock taken or tried, nothing waited on.
inline void expectRealtimeSafe(const RealtimeGuard& guard)
{
    EXPECT_EQ(guard.counts(), RealtimeGuard::Counts{});
}
