#pragma once

// Counts what a real-time thread must never do (allocate or free memory, take a lock, wait) on the
// calling thread while a guard is alive there. Guards may nest: each one reports what its thread did
// during its own life. Nothing is counted on a thread without a guard, and a guard allocates nothing.
//
// The program that compiles RealtimeGuard.cpp defines the C allocator's functions, every form of
// operator new and delete, and the pthread functions that lock and wait, and exports them, so that
// every module of the process binds to them: the C++ runtime, the C library's own calls to its
// allocator, FFTW opened at run time, a plug-in module loaded by a host. Add it to a program with
// cinderpeak_use_realtime_guard (tests/support/RealtimeGuard.cmake).
class RealtimeGuard
{
public:
    // What this build counts.
    enum class Reach
    {
        // Every allocation, free, lock and wait, in every module of the process (Linux).
        everyModule,
        // Under AddressSanitizer or ThreadSanitizer, whose allocator and interceptors must stay the
        // ones the process calls: every form of operator new and delete wherever they are called, and
        // the locks and waits of the program's own code (ours and JUCE's, wrapped at link time); not
        // the C allocator, nor what shared libraries lock or wait on.
        newDeleteAndOwnLocks,
        // Off Linux.
        nothing
    };

    struct Counts
    {
        int allocations = 0; // malloc, calloc, realloc, the aligned allocators, every operator new
        int frees = 0;       // free and every operator delete, of a pointer that is not null
        int locks = 0;       // a mutex, read-write lock or spin lock taken or tried
        int moduleLocks = 0; // those of the locks taken by code of the watched module
        int waits = 0;       // a wait on a condition or a semaphore

        bool operator==(const Counts& other) const noexcept;
        bool operator!=(const Counts& other) const noexcept { return !(*this == other); }
    };

    static Reach reach() noexcept;
    // Names the loaded module (by a part of its file name) whose own calls to take a lock are also
    // counted as moduleLocks; false when no loaded module matches. Call it while no guard is alive.
    static bool watchModule(const char* fileNameFragment) noexcept;

    RealtimeGuard() noexcept;
    ~RealtimeGuard();

    RealtimeGuard(const RealtimeGuard&) = delete;
    RealtimeGuard& operator=(const RealtimeGuard&) = delete;

    // Everything this thread did since the guard was made.
    Counts counts() const noexcept;
    int allocations() const noexcept { return counts().allocations; }
    int frees() const noexcept { return counts().frees; }
    int locks() const noexcept { return counts().locks; }
    int moduleLocks() const noexcept { return counts().moduleLocks; }
    int waits() const noexcept { return counts().waits; }

private:
    Counts atStart;
};
