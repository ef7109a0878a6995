/*
 * Counts the allocations, frees, lock calls and waits of a thread while a guard is alive on it,
 * and reports what has been added since that guard began. On Linux the program puts its own
 * functions in front of the C library's, by defining them itself or, under a memory sanitizer, by
 * renaming calls at link time; each adds to a thread-local tally and goes on to the real function.
 * Locks are also compared, by return address, with the address ranges watchModule stored, so the
 * module has to be loaded and watched before its locks can be told apart. Elsewhere nothing is
 * counted.
 */
#include "tests/support/RealtimeGuard.h"

#include "tests/support/Sanitizers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

// How this build counts (RealtimeGuard::Reach). The build agrees through the linker: RealtimeGuard.cmake
// wraps the pthread calls at link time exactly when this file defines the __wrap_ functions (else an
// undefined __wrap_ or __real_ function stops the link), and exports the program's definitions on Linux.
#if defined(__linux__) && !CINDERPEAK_UNDER_MEMORY_SANITIZER
#define CINDERPEAK_GUARD_INTERPOSES 1
#else
#define CINDERPEAK_GUARD_INTERPOSES 0
#endif
#if defined(__linux__) && CINDERPEAK_UNDER_MEMORY_SANITIZER
// The two switches are never both 1: on Linux the sanitizer decides which one is, and on other
// systems both are 0.
#define CINDERPEAK_GUARD_WRAPS 1
#else
#define CINDERPEAK_GUARD_WRAPS 0
#endif

#if defined(__linux__)
#include <cstring>
#include <link.h>
#include <malloc.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#endif
#if CINDERPEAK_GUARD_INTERPOSES
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#endif

namespace
{
using Counts = RealtimeGuard::Counts;

// This thread's counts, kept while at least one guard is alive on it. Constant-initialised and
// internal to this program, so reading it from inside malloc calls nothing that could allocate.
struct ThreadTally
{
    // How many guards are alive on this thread. Counting runs while it is above zero.
    int guards = 0;
    Counts counts;
};
// Each thread has its own, so the counters need no atomics, and a guard sees nothing of what other
// threads do. A guard therefore has to be read and destroyed on the thread that made it.
thread_local ThreadTally tally;

// The member pointer picks the counter, so one function serves allocations, frees and waits. On
// systems other than Linux nothing calls it, hence maybe_unused.
[[maybe_unused]] void count(int Counts::*what) noexcept
{
    if (tally.guards > 0)
        ++(tally.counts.*what);
}

// The address ranges of the watched module's loaded segments.
struct AddressRange
{
    // Half-open: start belongs to the segment, end is the first address past it.
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
};
// A fixed array, so storing the ranges allocates nothing. Loadable segments beyond the sixteenth
// are left out, and locks taken from them would not count as the module's.
constexpr int maxWatchedRanges = 16;
AddressRange watchedRanges[maxWatchedRanges];
// Written by watchModule and read on every guarded thread without synchronisation, so choose the
// module before the guarded threads start.
int numWatchedRanges = 0;

// With no module watched there are no ranges, and the answer is false for every address.
[[maybe_unused]] bool isInWatchedModule(const void* address) noexcept
{
    const auto value = reinterpret_cast<std::uintptr_t>(address);
    for (int i = 0; i < numWatchedRanges; ++i)
        if (value >= watchedRanges[i].start && value < watchedRanges[i].end)
            return true;
    return false;
}

// A lock taken by the code at the caller's return address.
[[maybe_unused]] void countLock(const void* caller) noexcept
{
    // Asked first, so that a thread without a guard does not pay for the search through the
    // ranges.
    if (tally.guards == 0)
        return;
    // A lock from the watched module goes into both counters: with 5 locks, 2 of them the
    // module's, locks is 5 and moduleLocks is 2.
    ++tally.counts.locks;
    if (isInWatchedModule(caller))
        ++tally.counts.moduleLocks;
}
} // namespace

// A counter added to Counts has to be added here and in counts() too, or a test comparing two
// Counts would not notice it.
bool RealtimeGuard::Counts::operator==(const Counts& other) const noexcept
{
    return allocations == other.allocations && frees == other.frees && locks == other.locks &&
           moduleLocks == other.moduleLocks && waits == other.waits;
}

// Settled when this file is compiled. Where it is Reach::nothing, every count stays zero, so a
// test that expects zeros passes whatever the code does; a test can ask here first.
RealtimeGuard::Reach RealtimeGuard::reach() noexcept
{
#if CINDERPEAK_GUARD_INTERPOSES
    return Reach::everyModule;
#elif CINDERPEAK_GUARD_WRAPS
    return Reach::newDeleteAndOwnLocks;
#else
    return Reach::nothing;
#endif
}

bool RealtimeGuard::watchModule([[maybe_unused]] const char* fileNameFragment) noexcept
{
#if defined(__linux__)
    // Starts afresh, so a call replaces the module watched before, even if the new name matches
    // nothing.
    numWatchedRanges = 0;
    // dl_iterate_phdr takes a plain function pointer, so the lambda can capture nothing. The
    // fragment reaches it through the untyped data argument, which is why its const is cast away;
    // the lambda only reads it.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* fragment)
        {
            // The fragment may match any part of the object's path, directories included.
            // Returning 0 makes the walk go on to the next loaded object.
            if (info->dlpi_name == nullptr ||
                std::strstr(info->dlpi_name, static_cast<const char*>(fragment)) == nullptr)
                return 0;
            for (int i = 0; i < info->dlpi_phnum && numWatchedRanges < maxWatchedRanges; ++i)
            {
                const auto& segment = info->dlpi_phdr[i];
                // Only loadable segments occupy address ranges of their own; the other program
                // headers describe data within them or hold no addresses of code.
                if (segment.p_type != PT_LOAD)
                    continue;
                // The header's address is relative to where the object was loaded. Loaded at
                // 0x7f0000000000, a segment at 0x1000 of size 0x500 gives the range from
                // 0x7f0000001000 up to 0x7f0000001500.
                const auto start = static_cast<std::uintptr_t>(info->dlpi_addr + segment.p_vaddr);
                watchedRanges[numWatchedRanges++] = {start, start + segment.p_memsz};
            }
            // A value other than 0 ends the walk, so just the first matching object is watched.
            // The fragment should be specific enough to name one.
            return 1;
        },
        const_cast<char*>(fileNameFragment));
    // False when no loaded object matched, for instance because the module has not been loaded
    // yet.
    return numWatchedRanges > 0;
#else
    return false;
#endif
}

RealtimeGuard::RealtimeGuard() noexcept
{
    // Only the outermost guard clears the tally. Clearing it under a nested guard would pull the
    // counts below what the outer guard noted at its start, and its differences would come out
    // wrong.
    if (tally.guards == 0)
        tally.counts = {};
    // Guards nest by difference. If the outer guard has seen 3 allocations when an inner one
    // starts and 2 more follow, the inner reports 2 and the outer 5.
    atStart = tally.counts;
    ++tally.guards;
}

RealtimeGuard::~RealtimeGuard()
{
    // Lowers the depth but leaves the counts, which an outer guard still needs. Run on another
    // thread, it would lower that thread's depth and leave this one counting.
    --tally.guards;
}

// Can be asked as often as wanted while the guard lives. It copies integers and allocates nothing,
// so asking does not change the counts.
RealtimeGuard::Counts RealtimeGuard::counts() const noexcept
{
    const auto& now = tally.counts;
    return {now.allocations - atStart.allocations, now.frees - atStart.frees, now.locks - atStart.locks,
            now.moduleLocks - atStart.moduleLocks, now.waits - atStart.waits};
}

#if defined(__linux__)
// Every form of operator new and delete. Where this program interposes the C allocator they reach the
// counted malloc and free, which count them; under a sanitizer they count themselves, around the
// sanitizer's allocator. A failed allocation throws std::bad_alloc, as the replaced functions do.
namespace
{
// Just one layer may count. Where malloc itself is interposed it sees the requests made here, and
// counting them in operator new as well would make 2 of each. Under the sanitizer malloc is not
// ours, so these functions count, and direct calls to malloc go uncounted.
constexpr bool newAndDeleteCountThemselves = CINDERPEAK_GUARD_INTERPOSES == 0;

void* allocateForNew(std::size_t size) noexcept
{
    if constexpr (newAndDeleteCountThemselves)
        count(&Counts::allocations);
    // malloc(0) may return null, which the throwing forms would take for a failure. Operator new
    // owes a pointer for a size of zero too, so one byte is asked for.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateAlignedForNew(std::size_t size, std::align_val_t alignment) noexcept
{
    if constexpr (newAndDeleteCountThemselves)
        count(&Counts::allocations);
    // posix_memalign refuses alignments below the size of a pointer: with 8-byte pointers a
    // request for 4 is raised to 8, while 64 stays 64.
    const auto bytes = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    void* allocated = nullptr;
    // Failure shows in the return value, not in errno, so the result decides whether the pointer
    // may be used.
    return posix_memalign(&allocated, bytes, size == 0 ? 1 : size) == 0 ? allocated : nullptr;
}

// One release serves plain, array, sized and aligned forms, because memory from posix_memalign
// goes back through free like any other. Keep it so: an allocator above that needed its own
// release would break the deletes below.
void releaseForDelete(void* pointer) noexcept
{
    // Deleting null is legal and releases nothing, so it is not counted; the interposed free keeps
    // the same rule.
    if constexpr (newAndDeleteCountThemselves)
        if (pointer != nullptr)
            count(&Counts::frees);
    std::free(pointer);
}

// Separates the two families of operator new: the throwing forms pass their result through here,
// while the nothrow forms hand a null on to the caller.
void* allocatedOrThrow(void* pointer)
{
    if (pointer == nullptr)
        throw std::bad_alloc();
    return pointer;
}
} // namespace

void* operator new(std::size_t size)
{
    return allocatedOrThrow(allocateForNew(size));
}
void* operator new[](std::size_t size)
{
    return allocatedOrThrow(allocateForNew(size));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateForNew(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateForNew(size);
}
// The compiler picks the aligned forms for types whose alignment exceeds what plain operator new
// guarantees. Without them such types would go past the counting under the sanitizer.
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocatedOrThrow(allocateAlignedForNew(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocatedOrThrow(allocateAlignedForNew(size, alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAlignedForNew(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAlignedForNew(size, alignment);
}

void operator delete(void* pointer) noexcept
{
    releaseForDelete(pointer);
}
void operator delete[](void* pointer) noexcept
{
    releaseForDelete(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    releaseForDelete(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    releaseForDelete(pointer);
}
// The compiler may call the sized forms in place of the plain ones. The size is not needed, since
// the allocator knows each block's own.
void operator delete(void* pointer, std::size_t) noexcept
{
    releaseForDelete(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    releaseForDelete(pointer);
}
void operator delete(void* pointer, std::align_val_t) noexcept
{
    releaseForDelete(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept
{
    releaseForDelete(pointer);
}
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    releaseForDelete(pointer);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    releaseForDelete(pointer);
}
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept
{
    releaseForDelete(pointer);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept
{
    releaseForDelete(pointer);
}
#endif

#if CINDERPEAK_GUARD_INTERPOSES
// The C allocator and the pthread calls that lock or wait, defined in the program and exported, so
// that every module binds to these; each counts and goes on to glibc's own.
extern "C"
{
    // glibc's allocator under the names it exports for this.
    void* __libc_malloc(std::size_t) noexcept;
    void* __libc_calloc(std::size_t, std::size_t) noexcept;
    void* __libc_realloc(void*, std::size_t) noexcept;
    void* __libc_memalign(std::size_t, std::size_t) noexcept;
    void* __libc_valloc(std::size_t) noexcept;
    void* __libc_pvalloc(std::size_t) noexcept;
    void __libc_free(void*) noexcept;

    // The C++ runtime takes mutexes before any constructor of this program has run, so these two go
    // straight to glibc's other names for them, bound by version at link time.
    int realMutexLock(pthread_mutex_t*) noexcept;
    int realMutexTrylock(pthread_mutex_t*) noexcept;
    // The directive ties a name used in this file to a versioned glibc symbol, which the dynamic
    // linker resolves like any other import, so the first lock needs no lookup at run time.
    // GLIBC_2.2.5 is the base version on x86-64, so the names hold for that architecture.
    __asm__(".symver realMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
    __asm__(".symver realMutexTrylock, __pthread_mutex_trylock@GLIBC_2.2.5");
}

namespace
{
// One of glibc's functions, looked up by name and version among the definitions after this program's.
// The versions are the default ones of Debian 12's glibc (objdump -T libc.so.6); pthread_cond_wait's
// older GLIBC_2.2.5 is another condition variable altogether. Looked up at the first call, or before
// main at the latest (lookUpGlibcFunctions), so that no guarded call has to look one up.
template <typename Function> class GlibcFunction
{
public:
    // With constexpr and constant arguments the objects below are ready before any constructor
    // runs, so a call that comes in early finds the names set and found still null.
    constexpr GlibcFunction(const char* functionName, const char* functionVersion) noexcept
        : name(functionName), version(functionVersion)
    {
    }

    // Two threads may both see null and both look the function up. They store the same address, so
    // no lock is needed, and taking one would lead back into the functions this file interposes.
    Function get() noexcept
    {
        auto function = found.load(std::memory_order_acquire);
        if (function == nullptr)
        {
            // RTLD_NEXT begins the search after this program. A search from the start would find
            // the program's own exported function, which would then call itself without end.
            function = reinterpret_cast<Function>(dlvsym(RTLD_NEXT, name, version));
            if (function == nullptr)
                missing();
            found.store(function, std::memory_order_release);
        }
        return function;
    }

private:
    // There is no real function to go on to, so the program stops here with the name and version
    // rather than jump through a null pointer.
    [[noreturn]] void missing() const noexcept
    {
        std::fprintf(stderr, "RealtimeGuard: the C library has no %s@%s\n", name, version);
        std::abort();
    }

    const char* name;
    const char* version;
    std::atomic<Function> found{nullptr};
};

using MutexTimedlock = int (*)(pthread_mutex_t*, const timespec*);
using MutexClocklock = int (*)(pthread_mutex_t*, clockid_t, const timespec*);
using RwlockLock = int (*)(pthread_rwlock_t*);
using RwlockTimedlock = int (*)(pthread_rwlock_t*, const timespec*);
using RwlockClocklock = int (*)(pthread_rwlock_t*, clockid_t, const timespec*);
using SpinLock = int (*)(pthread_spinlock_t*);
using CondWait = int (*)(pthread_cond_t*, pthread_mutex_t*);
using CondTimedwait = int (*)(pthread_cond_t*, pthread_mutex_t*, const timespec*);
using CondClockwait = int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*);
using SemWait = int (*)(sem_t*);
using SemTimedwait = int (*)(sem_t*, const timespec*);
using SemClockwait = int (*)(sem_t*, clockid_t, const timespec*);

// The type and version must both fit the function named. A version the C library lacks ends the
// program in missing() before main, but a wrong type goes unnoticed, as the cast in get() cannot
// check it. GLIBC_2.34 is the release that merged libpthread into libc.
GlibcFunction<MutexTimedlock> mutexTimedlock{"pthread_mutex_timedlock", "GLIBC_2.34"};
GlibcFunction<MutexClocklock> mutexClocklock{"pthread_mutex_clocklock", "GLIBC_2.34"};
GlibcFunction<RwlockLock> rwlockRdlock{"pthread_rwlock_rdlock", "GLIBC_2.34"};
GlibcFunction<RwlockLock> rwlockWrlock{"pthread_rwlock_wrlock", "GLIBC_2.34"};
GlibcFunction<RwlockLock> rwlockTryrdlock{"pthread_rwlock_tryrdlock", "GLIBC_2.34"};
GlibcFunction<RwlockLock> rwlockTrywrlock{"pthread_rwlock_trywrlock", "GLIBC_2.34"};
GlibcFunction<RwlockTimedlock> rwlockTimedrdlock{"pthread_rwlock_timedrdlock", "GLIBC_2.34"};
GlibcFunction<RwlockTimedlock> rwlockTimedwrlock{"pthread_rwlock_timedwrlock", "GLIBC_2.34"};
GlibcFunction<RwlockClocklock> rwlockClockrdlock{"pthread_rwlock_clockrdlock", "GLIBC_2.34"};
GlibcFunction<RwlockClocklock> rwlockClockwrlock{"pthread_rwlock_clockwrlock", "GLIBC_2.34"};
GlibcFunction<SpinLock> spinLock{"pthread_spin_lock", "GLIBC_2.34"};
GlibcFunction<SpinLock> spinTrylock{"pthread_spin_trylock", "GLIBC_2.34"};
GlibcFunction<CondWait> condWait{"pthread_cond_wait", "GLIBC_2.3.2"};
GlibcFunction<CondTimedwait> condTimedwait{"pthread_cond_timedwait", "GLIBC_2.3.2"};
GlibcFunction<CondClockwait> condClockwait{"pthread_cond_clockwait", "GLIBC_2.34"};
GlibcFunction<SemWait> semWait{"sem_wait", "GLIBC_2.34"};
GlibcFunction<SemTimedwait> semTimedwait{"sem_timedwait", "GLIBC_2.34"};
GlibcFunction<SemClockwait> semClockwait{"sem_clockwait", "GLIBC_2.34"};

// Every entry of the table above needs its line here. One left out would still work, but its first
// call could fall on a guarded thread, where dlvsym may lock or allocate and add to the counts.
__attribute__((constructor)) void lookUpGlibcFunctions()
{
    mutexTimedlock.get();
    mutexClocklock.get();
    rwlockRdlock.get();
    rwlockWrlock.get();
    rwlockTryrdlock.get();
    rwlockTrywrlock.get();
    rwlockTimedrdlock.get();
    rwlockTimedwrlock.get();
    rwlockClockrdlock.get();
    rwlockClockwrlock.get();
    spinLock.get();
    spinTrylock.get();
    condWait.get();
    condTimedwait.get();
    condClockwait.get();
    semWait.get();
    semTimedwait.get();
    semClockwait.get();
}
} // namespace

extern "C"
{
    void* malloc(std::size_t size) noexcept
    {
        // Counted before the call, so an attempt that fails counts as well. The other allocation
        // functions do the same.
        count(&Counts::allocations);
        // Goes to glibc by a name bound at link time. A lookup as in GlibcFunction could itself
        // allocate and come back into this function.
        return __libc_malloc(size);
    }
    void* calloc(std::size_t number, std::size_t size) noexcept
    {
        count(&Counts::allocations);
        return __libc_calloc(number, size);
    }
    void* realloc(void* pointer, std::size_t size) noexcept
    {
        // One allocation, whether the block grows in place, moves or is new because the pointer
        // was null. When it moves, glibc releases the old block internally, so no free is counted.
        count(&Counts::allocations);
        return __libc_realloc(pointer, size);
    }
    void* memalign(std::size_t alignment, std::size_t size) noexcept
    {
        count(&Counts::allocations);
        return __libc_memalign(alignment, size);
    }
    // glibc's own aligned_alloc is its memalign.
    void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
    {
        count(&Counts::allocations);
        return __libc_memalign(alignment, size);
    }
    int posix_memalign(void** pointer, std::size_t alignment, std::size_t size) noexcept
    {
        count(&Counts::allocations);
        // The checks are made here because glibc's memalign rounds an odd alignment up rather than
        // refuse it. With 8-byte pointers, 4 fails the first test; 24 passes it but fails the
        // second, as 24 & 23 is 16; 32 passes both.
        if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* allocated = __libc_memalign(alignment, size);
        // The error is the return value, and the caller's pointer is left as it was.
        if (allocated == nullptr)
            return ENOMEM;
        *pointer = allocated;
        return 0;
    }
    void* valloc(std::size_t size) noexcept
    {
        count(&Counts::allocations);
        return __libc_valloc(size);
    }
    void* pvalloc(std::size_t size) noexcept
    {
        count(&Counts::allocations);
        return __libc_pvalloc(size);
    }
    void free(void* pointer) noexcept
    {
        // Freeing null does nothing, and cleanup code does it freely, so it is not held against
        // the thread.
        if (pointer != nullptr)
            count(&Counts::frees);
        __libc_free(pointer);
    }

    int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept
    {
        // The return address has to be taken in this very function: inside countLock it would
        // point into this program, not at the code that asked for the lock. A lock taken through a
        // library's function counts as the library's, even if the watched module called that.
        countLock(__builtin_return_address(0));
        return realMutexLock(mutex);
    }
    int pthread_mutex_trylock(pthread_mutex_t* mutex) noexcept
    {
        // Counted whether or not the mutex was free, since the attempt itself is what the tests
        // rule out.
        countLock(__builtin_return_address(0));
        return realMutexTrylock(mutex);
    }
    int pthread_mutex_timedlock(pthread_mutex_t* mutex, const timespec* time) noexcept
    {
        // Counted as a lock and not as a wait, although it may block until the time given.
        countLock(__builtin_return_address(0));
        return mutexTimedlock.get()(mutex, time);
    }
    int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock, const timespec* time) noexcept
    {
        countLock(__builtin_return_address(0));
        return mutexClocklock.get()(mutex, clock, time);
    }
    int pthread_rwlock_rdlock(pthread_rwlock_t* lock) noexcept
    {
        // Readers count like writers. Unlocking is not interposed, so a lock with its unlock
        // counts as 1.
        countLock(__builtin_return_address(0));
        return rwlockRdlock.get()(lock);
    }
    int pthread_rwlock_wrlock(pthread_rwlock_t* lock) noexcept
    {
        countLock(__builtin_return_address(0));
        return rwlockWrlock.get()(lock);
    }
    int pthread_rwlock_tryrdlock(pthread_rwlock_t* lock) noexcept
    {
        countLock(__builtin_return_address(0));
        return rwlockTryrdlock.get()(lock);
    }
    int pthread_rwlock_trywrlock(pthread_rwlock_t* lock) noexcept
    {
        countLock(__builtin_return_address(0));
        return rwlockTrywrlock.get()(lock);
    }
    int pthread_rwlock_timedrdlock(pthread_rwlock_t* lock, const timespec* time) noexcept
    {
        countLock(__builtin_return_address(0));
        return rwlockTimedrdlock.get()(lock, time);
    }
    int pthread_rwlock_timedwrlock(pthread_rwlock_t* lock, const timespec* time) noexcept
    {
        countLock(__builtin_return_address(0));
        return rwlockTimedwrlock.get()(lock, time);
    }
    int pthread_rwlock_clockrdlock(pthread_rwlock_t* lock, clockid_t clock, const timespec* time) noexcept
    {
        countLock(__builtin_return_address(0));
        return rwlockClockrdlock.get()(lock, clock, time);
    }
    int pthread_rwlock_clockwrlock(pthread_rwlock_t* lock, clockid_t clock, const timespec* time) noexcept
    {
        countLock(__builtin_return_address(0));
        return rwlockClockwrlock.get()(lock, clock, time);
    }
    int pthread_spin_lock(pthread_spinlock_t* lock) noexcept
    {
        // A spin lock does not put the thread to sleep but can hold it up as long as another
        // thread keeps the lock, so it counts with the rest.
        countLock(__builtin_return_address(0));
        return spinLock.get()(lock);
    }
    int pthread_spin_trylock(pthread_spinlock_t* lock) noexcept
    {
        countLock(__builtin_return_address(0));
        return spinTrylock.get()(lock);
    }

    int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
    {
        // Counted on entry, however short the wait. The mutex is taken again inside glibc when the
        // wait ends, which does not come through pthread_mutex_lock here, so one wait adds no
        // lock. The waiting functions are not noexcept, unlike the locking ones: they are
        // cancellation points, and glibc unwinds a cancelled thread's stack, which noexcept would
        // turn into termination.
        count(&Counts::waits);
        return condWait.get()(condition, mutex);
    }
    int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* time)
    {
        count(&Counts::waits);
        return condTimedwait.get()(condition, mutex, time);
    }
    int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock,
                               const timespec* time)
    {
        count(&Counts::waits);
        return condClockwait.get()(condition, mutex, clock, time);
    }
    int sem_wait(sem_t* semaphore)
    {
        // Counts even when the semaphore can be taken at once. Posting and sem_trywait are not
        // interposed and stay uncounted.
        count(&Counts::waits);
        return semWait.get()(semaphore);
    }
    int sem_timedwait(sem_t* semaphore, const timespec* time)
    {
        count(&Counts::waits);
        return semTimedwait.get()(semaphore, time);
    }
    int sem_clockwait(sem_t* semaphore, clockid_t clock, const timespec* time)
    {
        count(&Counts::waits);
        return semClockwait.get()(semaphore, clock, time);
    }
}
#endif

#if CINDERPEAK_GUARD_WRAPS
// Under a sanitizer the program's own calls that lock or wait are renamed at link time to these
// (-Wl,--wrap), which count and go on to the sanitizer's interceptors (__real_).
extern "C"
{
    // For each name given to --wrap, the linker binds __real_ to the original function. Each
    // declaration needs its __wrap_ partner below and its linker option, and has to repeat the
    // original's signature.
    int __real_pthread_mutex_lock(pthread_mutex_t*) noexcept;
    int __real_pthread_mutex_trylock(pthread_mutex_t*) noexcept;
    int __real_pthread_mutex_timedlock(pthread_mutex_t*, const timespec*) noexcept;
    int __real_pthread_mutex_clocklock(pthread_mutex_t*, clockid_t, const timespec*) noexcept;
    int __real_pthread_rwlock_rdlock(pthread_rwlock_t*) noexcept;
    int __real_pthread_rwlock_wrlock(pthread_rwlock_t*) noexcept;
    int __real_pthread_rwlock_tryrdlock(pthread_rwlock_t*) noexcept;
    int __real_pthread_rwlock_trywrlock(pthread_rwlock_t*) noexcept;
    int __real_pthread_rwlock_timedrdlock(pthread_rwlock_t*, const timespec*) noexcept;
    int __real_pthread_rwlock_timedwrlock(pthread_rwlock_t*, const timespec*) noexcept;
    int __real_pthread_rwlock_clockrdlock(pthread_rwlock_t*, clockid_t, const timespec*) noexcept;
    int __real_pthread_rwlock_clockwrlock(pthread_rwlock_t*, clockid_t, const timespec*) noexcept;
    int __real_pthread_spin_lock(pthread_spinlock_t*) noexcept;
    int __real_pthread_spin_trylock(pthread_spinlock_t*) noexcept;
    int __real_pthread_cond_wait(pthread_cond_t*, pthread_mutex_t*);
    int __real_pthread_cond_timedwait(pthread_cond_t*, pthread_mutex_t*, const timespec*);
    int __real_pthread_cond_clockwait(pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*);
    int __real_sem_wait(sem_t*);
    int __real_sem_timedwait(sem_t*, const timespec*);
    int __real_sem_clockwait(sem_t*, clockid_t, const timespec*);

    // The set matches the interposed functions above. A function added to one belongs in the other
    // as well, or the two builds would count different things.
    int __wrap_pthread_mutex_lock(pthread_mutex_t* mutex) noexcept
    {
        // Renaming reaches only what is linked into this program. A lock taken inside a module
        // loaded as a shared library does not arrive here, so it shows up in neither locks nor
        // moduleLocks.
        countLock(__builtin_return_address(0));
        return __real_pthread_mutex_lock(mutex);
    }
    int __wrap_pthread_mutex_trylock(pthread_mutex_t* mutex) noexcept
    {
        countLock(__builtin_return_address(0));
        return __real_pthread_mutex_trylock(mutex);
    }
    int __wrap_pthread_mutex_timedlock(pthread_mutex_t* mutex, const timespec* time) noexcept
    {
        countLock(__builtin_return_address(0));
        return __real_pthread_mutex_timedlock(mutex, time);
    }
    int __wrap_pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock, const timespec* time) noexcept
    {
        countLock(__builtin_return_address(0));
        return __real_pthread_mutex_clocklock(mutex, clock, time);
    }
    int __wrap_pthread_rwlock_rdlock(pthread_rwlock_t* lock) noexcept
    {
        countLock(__builtin_return_address(0));
        return __real_pthread_rwlock_rdlock(lock);
    }
    int __wrap_pthread_rwlock_wrlock(pthread_rwlock_t* lock) noexcept
    {
        countLock(__builtin_return_address(0));
        return __real_pthread_rwlock_wrlock(lock);
    }
    int __wrap_pthread_rwlock_tryrdlock(pthread_rwlock_t* lock) noexcept
    {
        countLock(__builtin_return_address(0));
        return __real_pthread_rwlock_tryrdlock(lock);
    }
    int __wrap_pthread_rwlock_trywrlock(pthread_rwlock_t* lock) noexcept
    {
        countLock(__builtin_return_address(0));
        return __real_pthread_rwlock_trywrlock(lock);
    }
    int __wrap_pthread_rwlock_timedrdlock(pthread_rwlock_t* lock, const timespec* time) noexcept
    {
        countLock(__builtin_return_address(0));
        return __real_pthread_rwlock_timedrdlock(lock, time);
    }
    int __wrap_pthread_rwlock_timedwrlock(pthread_rwlock_t* lock, const timespec* time) noexcept
    {
        countLock(__builtin_return_address(0));
        return __real_pthread_rwlock_timedwrlock(lock, time);
    }
    int __wrap_pthread_rwlock_clockrdlock(pthread_rwlock_t* lock, clockid_t clock,
                                          const timespec* time) noexcept
    {
        countLock(__builtin_return_address(0));
        return __real_pthread_rwlock_clockrdlock(lock, clock, time);
    }
    int __wrap_pthread_rwlock_clockwrlock(pthread_rwlock_t* lock, clockid_t clock,
                                          const timespec* time) noexcept
    {
        countLock(__builtin_return_address(0));
        return __real_pthread_rwlock_clockwrlock(lock, clock, time);
    }
    int __wrap_pthread_spin_lock(pthread_spinlock_t* lock) noexcept
    {
        countLock(__builtin_return_address(0));
        return __real_pthread_spin_lock(lock);
    }
    int __wrap_pthread_spin_trylock(pthread_spinlock_t* lock) noexcept
    {
        countLock(__builtin_return_address(0));
        return __real_pthread_spin_trylock(lock);
    }

    int __wrap_pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
    {
        // std::condition_variable::wait makes its call inside the C++ library. Where that is a
        // shared library, the call is not renamed and goes uncounted in this build.
        count(&Counts::waits);
        return __real_pthread_cond_wait(condition, mutex);
    }
    int __wrap_pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* time)
    {
        count(&Counts::waits);
        return __real_pthread_cond_timedwait(condition, mutex, time);
    }
    int __wrap_pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock,
                                      const timespec* time)
    {
        count(&Counts::waits);
        return __real_pthread_cond_clockwait(condition, mutex, clock, time);
    }
    int __wrap_sem_wait(sem_t* semaphore)
    {
        // Counted before the call, so a thread still blocked in the semaphore has its wait in the
        // tally already.
        count(&Counts::waits);
        return __real_sem_wait(semaphore);
    }
    int __wrap_sem_timedwait(sem_t* semaphore, const timespec* time)
    {
        count(&Counts::waits);
        return __real_sem_timedwait(semaphore, time);
    }
    int __wrap_sem_clockwait(sem_t* semaphore, clockid_t clock, const timespec* time)
    {
        count(&Counts::waits);
        return __real_sem_clockwait(semaphore, clock, time);
    }
}
#endif
