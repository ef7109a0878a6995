/*
 * Stands in for the C library's mutex, condition and allocation functions with wrappers that add
 * to a thread-local tally before glibc's own versions do the work. Constructing a counter clears
 * and starts the tally of the constructing thread, and destroying one stops the tally of the
 * destroying thread. The getters read the calling thread's tally, so a counter has to be made,
 * read and destroyed on one thread. The watched module's address ranges are shared by all threads
 * without a lock, which is why they are filled in before counting starts. In builds that do not
 * count, the wrappers are left out and the tallies stay zero.
 */
#include "ThreadCallCounter.h"

#include <cstdint>

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define CINDERPEAK_COUNTS_THREAD_CALLS 1
#else
#define CINDERPEAK_COUNTS_THREAD_CALLS 0
#endif

#if CINDERPEAK_COUNTS_THREAD_CALLS
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <time.h>
#endif

namespace
{
struct Counts
{
    // False on a thread until it makes a counter, so calls at start-up and on other threads leave
    // no trace.
    bool active = false;
    // Counts calls, not bytes or blocks: a request that fails still adds one.
    int allocations = 0;
    int frees = 0;
    int locks = 0;
    // A part of locks, not an addition to it: a lock call from the watched module raises both.
    int moduleLocks = 0;
    int waits = 0;
};

// One tally per thread needs no atomics or locks, which matters inside the lock wrappers
// themselves. The initial values are constants, so the first use from malloc runs no initialiser.
thread_local Counts counts;

// The address ranges of the watched module's loaded segments.
struct AddressRange
{
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
};
// A fixed array keeps the lookup free of allocation; loadable segments past the sixteenth are not
// recorded.
constexpr int maxRanges = 16;
AddressRange watchedRanges[maxRanges];
int numWatchedRanges = 0;

[[maybe_unused]] bool isInWatchedModule(const void* address) noexcept
{
    // Ranges include their start and exclude their end: one from 0x1000 to 0x1200 holds 0x11ff but
    // not 0x1200.
    const auto value = reinterpret_cast<std::uintptr_t>(address);
    for (int i = 0; i < numWatchedRanges; ++i)
        if (value >= watchedRanges[i].start && value < watchedRanges[i].end)
            return true;
    return false;
}

// The member pointer picks the field, so a single test of active serves the different tallies.
[[maybe_unused]] inline void count(int Counts::*what) noexcept
{
    if (counts.active)
        ++(counts.*what);
}
} // namespace

ThreadCallCounter::ThreadCallCounter() noexcept
{
    // Overwrites the whole tally, so a second counter on the same thread restarts the first one's
    // numbers, and whichever is destroyed first stops the counting for both.
    counts = Counts{true, 0, 0, 0, 0, 0};
}
ThreadCallCounter::~ThreadCallCounter()
{
    counts.active = false;
}
bool ThreadCallCounter::isAvailable() noexcept
{
    return CINDERPEAK_COUNTS_THREAD_CALLS != 0;
}

bool ThreadCallCounter::watchModule([[maybe_unused]] const char* fileNameFragment)
{
#if CINDERPEAK_COUNTS_THREAD_CALLS
    // Forgets the module watched before, even when the new name matches nothing.
    numWatchedRanges = 0;
    // Walks the loaded modules until the callback returns nonzero, so the first match is the one
    // watched.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* fragment)
        {
            if (info->dlpi_name == nullptr ||
                std::strstr(info->dlpi_name, static_cast<const char*>(fragment)) == nullptr)
                return 0;
            for (int i = 0; i < info->dlpi_phnum && numWatchedRanges < maxRanges; ++i)
            {
                // Only PT_LOAD entries describe memory mapped from the module; the others are
                // skipped.
                const auto& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD)
                    continue;
                // Segment addresses are relative to where the module was loaded: base
                // 0x7f0000000000 with p_vaddr 0x1000 and p_memsz 0x500 gives 0x7f0000001000 up to
                // 0x7f0000001500.
                const auto start = static_cast<std::uintptr_t>(info->dlpi_addr + segment.p_vaddr);
                watchedRanges[numWatchedRanges++] = {start, start + segment.p_memsz};
            }
            return 1;
        },
        const_cast<char*>(fileNameFragment));
    return numWatchedRanges > 0;
#else
    return false;
#endif
}
int ThreadCallCounter::allocations() const noexcept
{
    return counts.allocations;
}
int ThreadCallCounter::frees() const noexcept
{
    return counts.frees;
}
int ThreadCallCounter::locks() const noexcept
{
    return counts.locks;
}
int ThreadCallCounter::moduleLocks() const noexcept
{
    return counts.moduleLocks;
}
int ThreadCallCounter::waits() const noexcept
{
    return counts.waits;
}

#if CINDERPEAK_COUNTS_THREAD_CALLS
// glibc's own entry points. Where glibc exports the function under another name too, that name is
// linked to by version; the others are looked up once, before main, as the definitions that come after
// this program's. The allocator's are glibc's exported aliases of malloc and its kin.
extern "C"
{
    // Bound by the linker under names other than the wrappers', so the wrappers do not call
    // themselves, and locking works even before findGlibcFunctions has run.
    int realMutexLock(pthread_mutex_t*);
    int realMutexTrylock(pthread_mutex_t*);
    __asm__(".symver realMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
    __asm__(".symver realMutexTrylock, __pthread_mutex_trylock@GLIBC_2.2.5");
}

namespace
{
using MutexTimedlock = int (*)(pthread_mutex_t*, const struct timespec*);
using CondWait = int (*)(pthread_cond_t*, pthread_mutex_t*);
using CondTimedwait = int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
using CondClockwait = int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*);

// These four pointers are null until findGlibcFunctions has run, and the wrappers that call
// through them depend on that.
MutexTimedlock realMutexTimedlock = nullptr;
CondWait realCondWait = nullptr;
CondTimedwait realCondTimedwait = nullptr;
CondClockwait realCondClockwait = nullptr;

// RTLD_NEXT starts the search after this program, which would otherwise find its own wrapper and
// recurse. The version matters because glibc can keep several incompatible definitions of one
// name, as it does for the condition functions.
template <typename Function> Function nextDefinition(const char* name, const char* version)
{
    return reinterpret_cast<Function>(dlvsym(RTLD_NEXT, name, version));
}

__attribute__((constructor)) void findGlibcFunctions()
{
    realMutexTimedlock = nextDefinition<MutexTimedlock>("pthread_mutex_timedlock", "GLIBC_2.2.5");
    realCondWait = nextDefinition<CondWait>("pthread_cond_wait", "GLIBC_2.3.2");
    realCondTimedwait = nextDefinition<CondTimedwait>("pthread_cond_timedwait", "GLIBC_2.3.2");
    realCondClockwait = nextDefinition<CondClockwait>("pthread_cond_clockwait", "GLIBC_2.30");
}
} // namespace

extern "C"
{
    // Called directly rather than looked up, because a lookup may itself allocate and would come
    // back into the malloc wrapper.
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);
    void* __libc_memalign(std::size_t, std::size_t);
    void* __libc_valloc(std::size_t);
    void* __libc_pvalloc(std::size_t);
    void __libc_free(void*);

    int pthread_mutex_lock(pthread_mutex_t* mutex)
    {
        count(&Counts::locks);
        // The return address lies in the code that called this wrapper, which tells whose lock it
        // is. It has to be read here: a helper function that was not inlined would see an address
        // in this wrapper instead.
        if (counts.active && isInWatchedModule(__builtin_return_address(0)))
            ++counts.moduleLocks;
        return realMutexLock(mutex);
    }
    int pthread_mutex_trylock(pthread_mutex_t* mutex)
    {
        // An attempt counts whether or not it gets the mutex.
        count(&Counts::locks);
        if (counts.active && isInWatchedModule(__builtin_return_address(0)))
            ++counts.moduleLocks;
        return realMutexTrylock(mutex);
    }
    int pthread_mutex_timedlock(pthread_mutex_t* mutex, const struct timespec* time)
    {
        // Timed locks go into locks only, not into moduleLocks.
        count(&Counts::locks);
        return realMutexTimedlock(mutex, time);
    }
    int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
    {
        count(&Counts::waits);
        return realCondWait(condition, mutex);
    }
    int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* time)
    {
        count(&Counts::waits);
        return realCondTimedwait(condition, mutex, time);
    }
    int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock,
                               const struct timespec* time)
    {
        count(&Counts::waits);
        return realCondClockwait(condition, mutex, clock, time);
    }

    void* malloc(std::size_t size)
    {
        count(&Counts::allocations);
        return __libc_malloc(size);
    }
    void* calloc(std::size_t number, std::size_t size)
    {
        count(&Counts::allocations);
        return __libc_calloc(number, size);
    }
    void* realloc(void* pointer, std::size_t size)
    {
        // Adds one allocation whatever the call does, and no free even when the old block is
        // released.
        count(&Counts::allocations);
        return __libc_realloc(pointer, size);
    }
    void* memalign(std::size_t alignment, std::size_t size)
    {
        count(&Counts::allocations);
        return __libc_memalign(alignment, size);
    }
    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        count(&Counts::allocations);
        return __libc_memalign(alignment, size);
    }
    int posix_memalign(void** pointer, std::size_t alignment, std::size_t size)
    {
        count(&Counts::allocations);
        // The alignment must be a multiple of the pointer size and a power of two. With 8-byte
        // pointers, 24 passes the first test but 24 & 23 is 16, so it is refused; 16 & 15 is 0, so
        // 16 is accepted.
        if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* allocated = __libc_memalign(alignment, size);
        // Failure is reported by the return value, and the caller's pointer is left as it was.
        if (allocated == nullptr)
            return ENOMEM;
        *pointer = allocated;
        return 0;
    }
    void* valloc(std::size_t size)
    {
        count(&Counts::allocations);
        return __libc_valloc(size);
    }
    void* pvalloc(std::size_t size)
    {
        count(&Counts::allocations);
        return __libc_pvalloc(size);
    }
    void free(void* pointer)
    {
        // Freeing null releases nothing, so it is not counted.
        if (pointer != nullptr)
            count(&Counts::frees);
        __libc_free(pointer);
    }
}
#endif
