#pragma once

// Counts what a real-time thread must never do (allocate or free memory, lock a mutex, wait on a
// condition) on the calling thread while a counter is alive, in every module of the process: the host
// program defines the C functions for these and exports them, so the plug-in module, loaded later,
// binds its calls (and the C++ runtime's) to them. Linux only, and not under a sanitizer, which has
// its own allocator and interceptors; isAvailable() says whether this build counts.
class ThreadCallCounter
{
public:
    ThreadCallCounter() noexcept;
    ~ThreadCallCounter();

    ThreadCallCounter(const ThreadCallCounter&) = delete;
    ThreadCallCounter& operator=(const ThreadCallCounter&) = delete;

    static bool isAvailable() noexcept;
    // Names the loaded module (by a part of its file name) whose own calls to lock a mutex are also
    // counted apart; false when no loaded module matches. Call before any counter is made.
    static bool watchModule(const char* fileNameFragment);

    int allocations() const noexcept;
    int frees() const noexcept;
    int locks() const noexcept;
    // The locks taken by code in the watched module itself.
    int moduleLocks() const noexcept;
    int waits() const noexcept;
};
