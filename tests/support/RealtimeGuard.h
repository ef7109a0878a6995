#pragma once

// Counts what the audio thread must never do (allocate memory, take a mutex, wait on a condition)
// while a guard is alive on the calling thread. The test executable replaces the global allocation
// functions and wraps the pthread calls at link time to feed the counters.
class RealtimeGuard
{
public:
    RealtimeGuard();
    ~RealtimeGuard();

    RealtimeGuard(const RealtimeGuard&) = delete;
    RealtimeGuard& operator=(const RealtimeGuard&) = delete;

    int allocations() const noexcept;
    int locks() const noexcept;
    int waits() const noexcept;
};
