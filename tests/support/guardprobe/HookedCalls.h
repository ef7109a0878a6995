/*
 * Builds a table of function pointers, each leading to a captureless lambda that makes one
 * allocation, deallocation, lock or wait call. The function at the end fills the table and returns
 * it by value, so two modules can each hand out a table and the user of a table decides whose code
 * makes the call. The forwarders keep no state and check nothing: arguments and results pass
 * straight through, and the usual preconditions of each function fall on the caller. The struct
 * and the function must be changed together, as a field that is never assigned stays null.
 */
#pragma once

#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>

// A way to call each function the realtime guard hooks, from the module that made the table.
struct HookedCalls
{
    // The member has the name of the function, so the leading :: is what reaches the global one.
    // decltype takes over the header's whole signature, and since C++17 that includes noexcept: a
    // lambda without it does not convert to a pointer to a noexcept function.
    decltype(&::malloc) malloc;
    decltype(&::calloc) calloc;
    decltype(&::realloc) realloc;
    decltype(&::free) free;
    // Stores the block through its first argument and returns an error number, where the others
    // here return the block itself.
    decltype(&::posix_memalign) posix_memalign;
    // The alignment comes first, as in memalign. Both arguments are std::size_t, so swapping them
    // would compile unnoticed.
    decltype(&::aligned_alloc) aligned_alloc;
    decltype(&::memalign) memalign;
    decltype(&::valloc) valloc;
    decltype(&::pvalloc) pvalloc;

    // These types are written out because operator new is overloaded and its address alone does
    // not tell which form is meant. The forms without a nothrow tag report failure by throwing
    // std::bad_alloc.
    void* (*newPlain)(std::size_t);
    void* (*newArray)(std::size_t);
    // The nothrow forms report failure with a null pointer, so their types can promise noexcept.
    void* (*newNothrow)(std::size_t, const std::nothrow_t&) noexcept;
    void* (*newArrayNothrow)(std::size_t, const std::nothrow_t&) noexcept;
    void* (*newAligned)(std::size_t, std::align_val_t);
    void* (*newArrayAligned)(std::size_t, std::align_val_t);
    void* (*newAlignedNothrow)(std::size_t, std::align_val_t, const std::nothrow_t&) noexcept;
    void* (*newArrayAlignedNothrow)(std::size_t, std::align_val_t, const std::nothrow_t&) noexcept;

    // A block must go back through the form that matches its allocation: plain to plain, array to
    // array, and aligned to aligned with the same alignment.
    void (*deletePlain)(void*) noexcept;
    void (*deleteArray)(void*) noexcept;
    // An ordinary delete expression does not choose the nothrow forms. The language calls them
    // when a constructor throws inside a nothrow new expression, so the table offers a direct way
    // to reach them.
    void (*deleteNothrow)(void*, const std::nothrow_t&) noexcept;
    void (*deleteArrayNothrow)(void*, const std::nothrow_t&) noexcept;
    // The size must be the one that was asked of operator new.
    void (*deleteSized)(void*, std::size_t) noexcept;
    void (*deleteArraySized)(void*, std::size_t) noexcept;
    void (*deleteAligned)(void*, std::align_val_t) noexcept;
    void (*deleteArrayAligned)(void*, std::align_val_t) noexcept;
    void (*deleteAlignedNothrow)(void*, std::align_val_t, const std::nothrow_t&) noexcept;
    void (*deleteArrayAlignedNothrow)(void*, std::align_val_t, const std::nothrow_t&) noexcept;
    void (*deleteSizedAligned)(void*, std::size_t, std::align_val_t) noexcept;
    void (*deleteArraySizedAligned)(void*, std::size_t, std::align_val_t) noexcept;

    // The pthread functions return 0 or an error number and leave errno out of it. The try forms
    // return EBUSY where the plain ones would wait.
    decltype(&::pthread_mutex_lock) pthread_mutex_lock;
    decltype(&::pthread_mutex_trylock) pthread_mutex_trylock;
    // The deadline is an absolute time, not a duration: a small value such as 1 second lies long
    // in the past and times out at once if the lock is held. The clock forms also say which clock
    // the deadline is read against.
    decltype(&::pthread_mutex_timedlock) pthread_mutex_timedlock;
    decltype(&::pthread_mutex_clocklock) pthread_mutex_clocklock;
    decltype(&::pthread_rwlock_rdlock) pthread_rwlock_rdlock;
    decltype(&::pthread_rwlock_wrlock) pthread_rwlock_wrlock;
    decltype(&::pthread_rwlock_tryrdlock) pthread_rwlock_tryrdlock;
    decltype(&::pthread_rwlock_trywrlock) pthread_rwlock_trywrlock;
    decltype(&::pthread_rwlock_timedrdlock) pthread_rwlock_timedrdlock;
    decltype(&::pthread_rwlock_timedwrlock) pthread_rwlock_timedwrlock;
    decltype(&::pthread_rwlock_clockrdlock) pthread_rwlock_clockrdlock;
    decltype(&::pthread_rwlock_clockwrlock) pthread_rwlock_clockwrlock;
    // A spin lock waits by looping, without putting the thread to sleep.
    decltype(&::pthread_spin_lock) pthread_spin_lock;
    decltype(&::pthread_spin_trylock) pthread_spin_trylock;

    // The caller must hold the mutex. The wait releases it and takes it again before returning, on
    // a timeout as well.
    decltype(&::pthread_cond_wait) pthread_cond_wait;
    decltype(&::pthread_cond_timedwait) pthread_cond_timedwait;
    decltype(&::pthread_cond_clockwait) pthread_cond_clockwait;
    // The semaphore functions return -1 and set errno, unlike the pthread ones above. A signal
    // handler can also end the wait early, with EINTR.
    decltype(&::sem_wait) sem_wait;
    decltype(&::sem_timedwait) sem_timedwait;
    decltype(&::sem_clockwait) sem_clockwait;
};

// Forwarders to each hooked function, compiled into the module that calls this: the test program, or
// the probe library, whose calls are then its own (built without sibling calls, the return address of
// each lies in the library, and with hidden symbols, these are the library's own forwarders).
inline HookedCalls hookedCallsOfThisModule()
{
    // The braces set every pointer to null before the assignments.
    HookedCalls calls{};
    // Storing &::malloc itself would not do: the call would then be made by whichever module uses
    // the table. The lambda's body is what places the call in this module.
    calls.malloc = [](std::size_t size) noexcept { return ::malloc(size); };
    calls.calloc = [](std::size_t number, std::size_t size) noexcept { return ::calloc(number, size); };
    calls.realloc = [](void* pointer, std::size_t size) noexcept { return ::realloc(pointer, size); };
    calls.free = [](void* pointer) noexcept { ::free(pointer); };
    calls.posix_memalign = [](void** pointer, std::size_t alignment, std::size_t size) noexcept
    { return ::posix_memalign(pointer, alignment, size); };
    calls.aligned_alloc = [](std::size_t alignment, std::size_t size) noexcept
    { return ::aligned_alloc(alignment, size); };
    calls.memalign = [](std::size_t alignment, std::size_t size) noexcept
    { return ::memalign(alignment, size); };
    calls.valloc = [](std::size_t size) noexcept { return ::valloc(size); };
    calls.pvalloc = [](std::size_t size) noexcept { return ::pvalloc(size); };

    // Calls the operator directly, because a compiler may leave out or merge the allocation of a
    // new expression. There is no noexcept here, so std::bad_alloc can reach the caller instead of
    // ending in std::terminate.
    calls.newPlain = [](std::size_t size) { return ::operator new(size); };
    calls.newArray = [](std::size_t size) { return ::operator new[](size); };
    calls.newNothrow = [](std::size_t size, const std::nothrow_t& tag) noexcept
    { return ::operator new(size, tag); };
    calls.newArrayNothrow = [](std::size_t size, const std::nothrow_t& tag) noexcept
    { return ::operator new[](size, tag); };
    calls.newAligned = [](std::size_t size, std::align_val_t alignment)
    { return ::operator new(size, alignment); };
    calls.newArrayAligned = [](std::size_t size, std::align_val_t alignment)
    { return ::operator new[](size, alignment); };
    calls.newAlignedNothrow =
        [](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
    { return ::operator new(size, alignment, tag); };
    calls.newArrayAlignedNothrow =
        [](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
    { return ::operator new[](size, alignment, tag); };

    // Only the storage is released; no destructor runs.
    calls.deletePlain = [](void* pointer) noexcept { ::operator delete(pointer); };
    calls.deleteArray = [](void* pointer) noexcept { ::operator delete[](pointer); };
    calls.deleteNothrow = [](void* pointer, const std::nothrow_t& tag) noexcept
    { ::operator delete(pointer, tag); };
    calls.deleteArrayNothrow = [](void* pointer, const std::nothrow_t& tag) noexcept
    { ::operator delete[](pointer, tag); };
    // The type of the second argument picks the overload: std::size_t gives the sized form,
    // std::align_val_t the aligned one.
    calls.deleteSized = [](void* pointer, std::size_t size) noexcept { ::operator delete(pointer, size); };
    calls.deleteArraySized = [](void* pointer, std::size_t size) noexcept
    { ::operator delete[](pointer, size); };
    calls.deleteAligned = [](void* pointer, std::align_val_t alignment) noexcept
    { ::operator delete(pointer, alignment); };
    calls.deleteArrayAligned = [](void* pointer, std::align_val_t alignment) noexcept
    { ::operator delete[](pointer, alignment); };
    calls.deleteAlignedNothrow =
        [](void* pointer, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
    { ::operator delete(pointer, alignment, tag); };
    calls.deleteArrayAlignedNothrow =
        [](void* pointer, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
    { ::operator delete[](pointer, alignment, tag); };
    // The size goes before the alignment in this overload.
    calls.deleteSizedAligned = [](void* pointer, std::size_t size, std::align_val_t alignment) noexcept
    { ::operator delete(pointer, size, alignment); };
    calls.deleteArraySizedAligned = [](void* pointer, std::size_t size, std::align_val_t alignment) noexcept
    { ::operator delete[](pointer, size, alignment); };

    calls.pthread_mutex_lock = [](pthread_mutex_t* mutex) noexcept { return ::pthread_mutex_lock(mutex); };
    calls.pthread_mutex_trylock = [](pthread_mutex_t* mutex) noexcept
    { return ::pthread_mutex_trylock(mutex); };
    calls.pthread_mutex_timedlock = [](pthread_mutex_t* mutex, const timespec* time) noexcept
    { return ::pthread_mutex_timedlock(mutex, time); };
    calls.pthread_mutex_clocklock = [](pthread_mutex_t* mutex, clockid_t clock, const timespec* time) noexcept
    { return ::pthread_mutex_clocklock(mutex, clock, time); };
    calls.pthread_rwlock_rdlock = [](pthread_rwlock_t* lock) noexcept
    { return ::pthread_rwlock_rdlock(lock); };
    calls.pthread_rwlock_wrlock = [](pthread_rwlock_t* lock) noexcept
    { return ::pthread_rwlock_wrlock(lock); };
    calls.pthread_rwlock_tryrdlock = [](pthread_rwlock_t* lock) noexcept
    { return ::pthread_rwlock_tryrdlock(lock); };
    calls.pthread_rwlock_trywrlock = [](pthread_rwlock_t* lock) noexcept
    { return ::pthread_rwlock_trywrlock(lock); };
    calls.pthread_rwlock_timedrdlock = [](pthread_rwlock_t* lock, const timespec* time) noexcept
    { return ::pthread_rwlock_timedrdlock(lock, time); };
    calls.pthread_rwlock_timedwrlock = [](pthread_rwlock_t* lock, const timespec* time) noexcept
    { return ::pthread_rwlock_timedwrlock(lock, time); };
    calls.pthread_rwlock_clockrdlock =
        [](pthread_rwlock_t* lock, clockid_t clock, const timespec* time) noexcept
    { return ::pthread_rwlock_clockrdlock(lock, clock, time); };
    calls.pthread_rwlock_clockwrlock =
        [](pthread_rwlock_t* lock, clockid_t clock, const timespec* time) noexcept
    { return ::pthread_rwlock_clockwrlock(lock, clock, time); };
    calls.pthread_spin_lock = [](pthread_spinlock_t* lock) noexcept { return ::pthread_spin_lock(lock); };
    calls.pthread_spin_trylock = [](pthread_spinlock_t* lock) noexcept
    { return ::pthread_spin_trylock(lock); };

    // The waits from here on are cancellation points. glibc cancels a thread by unwinding its
    // stack, and unwinding through a noexcept lambda would terminate the program, so these lambdas
    // leave it out.
    calls.pthread_cond_wait = [](pthread_cond_t* condition, pthread_mutex_t* mutex)
    { return ::pthread_cond_wait(condition, mutex); };
    calls.pthread_cond_timedwait = [](pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* time)
    { return ::pthread_cond_timedwait(condition, mutex, time); };
    calls.pthread_cond_clockwait =
        [](pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock, const timespec* time)
    { return ::pthread_cond_clockwait(condition, mutex, clock, time); };
    calls.sem_wait = [](sem_t* semaphore) { return ::sem_wait(semaphore); };
    calls.sem_timedwait = [](sem_t* semaphore, const timespec* time)
    { return ::sem_timedwait(semaphore, time); };
    calls.sem_clockwait = [](sem_t* semaphore, clockid_t clock, const timespec* time)
    { return ::sem_clockwait(semaphore, clock, time); };
    // The copied pointers lead into this module's code, so they are valid only while it stays
    // loaded.
    return calls;
}
