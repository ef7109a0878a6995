/*
 * Checks the real-time guard by making real allocator, operator new and delete, lock and wait
 * calls under it and comparing the counts. A table pairs a call with its expected counts and a
 * lambda that runs it on a fresh Scene, which prepares the objects, opens the guard around that
 * single call and cleans up after the guard has ended. The first test walks the table twice,
 * through function pointers from this program and from the probe library, and skips rows the build
 * cannot count. The second test checks thread separation, lifetime and nesting with a fixed
 * sequence of calls.
 */
#include "tests/support/RealtimeExpectations.h"

#include "GuardProbe.h"
#include "HookedCalls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using Counts = RealtimeGuard::Counts;
using Reach = RealtimeGuard::Reach;

// Groups the calls by how RealtimeGuard::Reach treats them, so that isCounted can decide for a
// whole group instead of for single functions.
enum class Kind
{
    cAllocator,
    newOrDelete,
    lockOrWait
};

// Where a call is made from: this program's own code, or the probe library's.
enum class Site
{
    program,
    library
};

// Whether this build's guard sees the kind of call made from the site (RealtimeGuard::Reach).
bool isCounted(Kind kind, Site site)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when Reach gains a value.
    switch (RealtimeGuard::reach())
    {
    case Reach::everyModule:
        return true;
    case Reach::newDeleteAndOwnLocks:
        // Operator new and delete count from both sites, locks and waits from the program alone,
        // and the C allocator from neither. A pthread_mutex_lock row thus runs for Site::program
        // and is skipped for Site::library, while a malloc row is skipped for both.
        return kind == Kind::newOrDelete || (kind == Kind::lockOrWait && site == Site::program);
    case Reach::nothing:
        break;
    }
    return false;
}

// What a call needs around it; all of it made and undone outside the guard.
struct Scene
{
    // The spin lock and the semaphore have no static initializer, unlike the three members below
    // that use one, so they are set up here. The semaphore starts at zero, so a row that waits on
    // it has to post first.
    Scene()
    {
        pthread_spin_init(&spin, PTHREAD_PROCESS_PRIVATE);
        sem_init(&semaphore, 0, 0);
    }
    ~Scene()
    {
        // Destroying a held mutex or lock is undefined, so a row must have given back whatever it
        // took before its Scene goes out of scope.
        pthread_mutex_destroy(&mutex);
        pthread_rwlock_destroy(&rwlock);
        pthread_cond_destroy(&condition);
        pthread_spin_destroy(&spin);
        sem_destroy(&semaphore);
    }

    // The base of the other measure functions. The guard lives only in this body, so what a row
    // does before or after calling it stays out of the counts. A second use on the same Scene
    // would overwrite the first result.
    template <typename Call> void measure(Call&& call)
    {
        RealtimeGuard guard;
        call();
        // Read while the guard is still alive, and copied out because the guard ends with this
        // function.
        counted = guard.counts();
    }
    template <typename Allocate, typename Release>
    void measureAllocation(Allocate&& allocate, Release&& release)
    {
        // Declared outside the guarded lambda so that the pointer outlives the guard and can be
        // released uncounted; a release under the guard would turn the expected one allocation
        // into one allocation and one free.
        void* allocated = nullptr;
        measure([&] { allocated = allocate(); });
        release(allocated);
    }
    // The caller passes a block that already exists: the argument is evaluated before the guard is
    // made, so its allocation is not counted and only the release is.
    template <typename Release> void measureRelease(void* allocated, Release&& release)
    {
        measure([&] { release(allocated); });
    }
    // A call that takes the lock of its kind, which is then given back.
    template <typename Lock> void measureMutex(Lock&& lock)
    {
        // The result of a try or timed form is not looked at. It succeeds because nothing else
        // holds the fresh Scene's lock, and the unlock that follows relies on that.
        measure(lock);
        pthread_mutex_unlock(&mutex);
    }
    template <typename Lock> void measureRwlock(Lock&& lock)
    {
        measure(lock);
        // The same unlock gives back a read hold and a write hold, so the rdlock and wrlock rows
        // can share this function.
        pthread_rwlock_unlock(&rwlock);
    }
    template <typename Lock> void measureSpin(Lock&& lock)
    {
        measure(lock);
        pthread_spin_unlock(&spin);
    }

    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_rwlock_t rwlock = PTHREAD_RWLOCK_INITIALIZER;
    pthread_cond_t condition = PTHREAD_COND_INITIALIZER;
    pthread_spinlock_t spin{};
    sem_t semaphore{};
    // Stays all zero until measure fills it, so a row that forgot to measure would fail the
    // comparison with its non-zero expectation.
    Counts counted;
};

// A deadline long past: a timed lock that is free takes it at once, a timed wait on a condition
// returns at once, a timed wait on a posted semaphore takes it at once.
constexpr timespec past{0, 0};
// Memory from an aligned operator new must go back through an aligned operator delete with the
// same value, so the rows use this one constant on both sides.
constexpr std::align_val_t alignment{64};

// These values are positional, in the order allocations, frees, locks, moduleLocks, waits;
// reordering the fields of Counts would silently change what they mean.
constexpr Counts oneAllocation{1, 0, 0, 0, 0};
constexpr Counts oneFree{0, 1, 0, 0, 0};
constexpr Counts oneLock{0, 0, 1, 0, 0};
// The last field alone is set: a condition wait releases and retakes its mutex internally, yet it
// is expected to count as one wait and no lock.
constexpr Counts oneWait{0, 0, 0, 0, 1};

// One row of the table: a call, its group, what it should count, and how to make it.
struct HookedCall
{
    const char* name;
    Kind kind;
    // The expectation for a call from the program. For the library the test derives moduleLocks
    // from locks, so rows leave it at zero.
    Counts counts;
    // A plain function pointer, so a row's lambda cannot capture anything: the function under test
    // comes from the HookedCalls argument and its objects from the Scene.
    void (*call)(const HookedCalls&, Scene&);
};

// Setup and cleanup call the ordinary functions directly, and only the guarded call goes through
// the HookedCalls pointers, since those decide which module the call comes from. A newly hooked
// function needs a row here to be covered.
const HookedCall hookedCalls[] = {
    {"malloc", Kind::cAllocator, oneAllocation,
     [](const HookedCalls& c, Scene& s) { s.measureAllocation([&] { return c.malloc(24); }, std::free); }},
    {"calloc", Kind::cAllocator, oneAllocation,
     [](const HookedCalls& c, Scene& s) { s.measureAllocation([&] { return c.calloc(3, 8); }, std::free); }},
    {"realloc", Kind::cAllocator, oneAllocation,
     [](const HookedCalls& c, Scene& s)
     {
         // The first block is made before the guard. Growing it from 8 to 4096 bytes may move it,
         // but the row expects one allocation and no free either way. The result replaces the old
         // pointer, which is no longer valid after the call.
         void* block = std::malloc(8);
         s.measure([&] { block = c.realloc(block, 4096); });
         std::free(block);
     }},
    {"free", Kind::cAllocator, oneFree,
     [](const HookedCalls& c, Scene& s) { s.measureRelease(std::malloc(24), c.free); }},
    {"posix_memalign", Kind::cAllocator, oneAllocation,
     [](const HookedCalls& c, Scene& s)
     {
         // posix_memalign returns a status and hands the block back through a parameter, so the
         // lambda adapts it to the pointer measureAllocation expects. On failure it gives null,
         // which std::free accepts. The size of 100 need not be a multiple of the alignment of 64.
         s.measureAllocation(
             [&]
             {
                 void* block = nullptr;
                 return c.posix_memalign(&block, 64, 100) == 0 ? block : nullptr;
             },
             std::free);
     }},
    {"aligned_alloc", Kind::cAllocator, oneAllocation,
     [](const HookedCalls& c, Scene& s)
     { s.measureAllocation([&] { return c.aligned_alloc(64, 128); }, std::free); }},
    {"memalign", Kind::cAllocator, oneAllocation,
     [](const HookedCalls& c, Scene& s)
     { s.measureAllocation([&] { return c.memalign(64, 100); }, std::free); }},
    {"valloc", Kind::cAllocator, oneAllocation,
     [](const HookedCalls& c, Scene& s) { s.measureAllocation([&] { return c.valloc(100); }, std::free); }},
    {"pvalloc", Kind::cAllocator, oneAllocation,
     [](const HookedCalls& c, Scene& s) { s.measureAllocation([&] { return c.pvalloc(100); }, std::free); }},

    {"operator new", Kind::newOrDelete, oneAllocation,
     [](const HookedCalls& c, Scene& s)
     { s.measureAllocation([&] { return c.newPlain(24); }, [](void* p) { ::operator delete(p); }); }},
    {"operator new[]", Kind::newOrDelete, oneAllocation,
     [](const HookedCalls& c, Scene& s)
     { s.measureAllocation([&] { return c.newArray(24); }, [](void* p) { ::operator delete[](p); }); }},
    {"operator new, nothrow", Kind::newOrDelete, oneAllocation,
     [](const HookedCalls& c, Scene& s)
     {
         // The nothrow form differs only in how it reports failure; its memory is released by the
         // ordinary operator delete.
         s.measureAllocation([&] { return c.newNothrow(24, std::nothrow); },
                             [](void* p) { ::operator delete(p); });
     }},
    {"operator new[], nothrow", Kind::newOrDelete, oneAllocation,
     [](const HookedCalls& c, Scene& s)
     {
         s.measureAllocation([&] { return c.newArrayNothrow(24, std::nothrow); },
                             [](void* p) { ::operator delete[](p); });
     }},
    {"operator new, aligned", Kind::newOrDelete, oneAllocation,
     [](const HookedCalls& c, Scene& s)
     {
         s.measureAllocation([&] { return c.newAligned(24, alignment); },
                             [](void* p) { ::operator delete(p, alignment); });
     }},
    {"operator new[], aligned", Kind::newOrDelete, oneAllocation,
     [](const HookedCalls& c, Scene& s)
     {
         s.measureAllocation([&] { return c.newArrayAligned(24, alignment); },
                             [](void* p) { ::operator delete[](p, alignment); });
     }},
    {"operator new, aligned, nothrow", Kind::newOrDelete, oneAllocation,
     [](const HookedCalls& c, Scene& s)
     {
         s.measureAllocation([&] { return c.newAlignedNothrow(24, alignment, std::nothrow); },
                             [](void* p) { ::operator delete(p, alignment); });
     }},
    {"operator new[], aligned, nothrow", Kind::newOrDelete, oneAllocation,
     [](const HookedCalls& c, Scene& s)
     {
         s.measureAllocation([&] { return c.newArrayAlignedNothrow(24, alignment, std::nothrow); },
                             [](void* p) { ::operator delete[](p, alignment); });
     }},

    {"operator delete", Kind::newOrDelete, oneFree,
     [](const HookedCalls& c, Scene& s) { s.measureRelease(::operator new(24), c.deletePlain); }},
    {"operator delete[]", Kind::newOrDelete, oneFree,
     [](const HookedCalls& c, Scene& s) { s.measureRelease(::operator new[](24), c.deleteArray); }},
    {"operator delete, nothrow", Kind::newOrDelete, oneFree,
     [](const HookedCalls& c, Scene& s)
     { s.measureRelease(::operator new(24), [&](void* p) { c.deleteNothrow(p, std::nothrow); }); }},
    {"operator delete[], nothrow", Kind::newOrDelete, oneFree,
     [](const HookedCalls& c, Scene& s)
     { s.measureRelease(::operator new[](24), [&](void* p) { c.deleteArrayNothrow(p, std::nothrow); }); }},
    {"operator delete, sized", Kind::newOrDelete, oneFree,
     [](const HookedCalls& c, Scene& s)
     { s.measureRelease(::operator new(24), [&](void* p) { c.deleteSized(p, 24); }); }},
    {"operator delete[], sized", Kind::newOrDelete, oneFree,
     [](const HookedCalls& c, Scene& s)
     { s.measureRelease(::operator new[](24), [&](void* p) { c.deleteArraySized(p, 24); }); }},
    {"operator delete, aligned", Kind::newOrDelete, oneFree,
     [](const HookedCalls& c, Scene& s)
     { s.measureRelease(::operator new(24, alignment), [&](void* p) { c.deleteAligned(p, alignment); }); }},
    {"operator delete[], aligned", Kind::newOrDelete, oneFree,
     [](const HookedCalls& c, Scene& s) {
         s.measureRelease(::operator new[](24, alignment),
                          [&](void* p) { c.deleteArrayAligned(p, alignment); });
     }},
    {"operator delete, aligned, nothrow", Kind::newOrDelete, oneFree,
     [](const HookedCalls& c, Scene& s)
     {
         s.measureRelease(::operator new(24, alignment),
                          [&](void* p) { c.deleteAlignedNothrow(p, alignment, std::nothrow); });
     }},
    {"operator delete[], aligned, nothrow", Kind::newOrDelete, oneFree,
     [](const HookedCalls& c, Scene& s)
     {
         s.measureRelease(::operator new[](24, alignment),
                          [&](void* p) { c.deleteArrayAlignedNothrow(p, alignment, std::nothrow); });
     }},
    {"operator delete, sized, aligned", Kind::newOrDelete, oneFree,
     [](const HookedCalls& c, Scene& s)
     {
         // The size given to a sized delete must equal the one requested from operator new, so
         // both are 24, and the alignment must match as well.
         s.measureRelease(::operator new(24, alignment),
                          [&](void* p) { c.deleteSizedAligned(p, 24, alignment); });
     }},
    {"operator delete[], sized, aligned", Kind::newOrDelete, oneFree,
     [](const HookedCalls& c, Scene& s)
     {
         s.measureRelease(::operator new[](24, alignment),
                          [&](void* p) { c.deleteArraySizedAligned(p, 24, alignment); });
     }},

    {"pthread_mutex_lock", Kind::lockOrWait, oneLock,
     [](const HookedCalls& c, Scene& s) { s.measureMutex([&] { c.pthread_mutex_lock(&s.mutex); }); }},
    {"pthread_mutex_trylock", Kind::lockOrWait, oneLock,
     [](const HookedCalls& c, Scene& s) { s.measureMutex([&] { c.pthread_mutex_trylock(&s.mutex); }); }},
    {"pthread_mutex_timedlock", Kind::lockOrWait, oneLock,
     [](const HookedCalls& c, Scene& s)
     { s.measureMutex([&] { c.pthread_mutex_timedlock(&s.mutex, &past); }); }},
    {"pthread_mutex_clocklock", Kind::lockOrWait, oneLock,
     [](const HookedCalls& c, Scene& s)
     { s.measureMutex([&] { c.pthread_mutex_clocklock(&s.mutex, CLOCK_MONOTONIC, &past); }); }},
    {"pthread_rwlock_rdlock", Kind::lockOrWait, oneLock,
     [](const HookedCalls& c, Scene& s) { s.measureRwlock([&] { c.pthread_rwlock_rdlock(&s.rwlock); }); }},
    {"pthread_rwlock_wrlock", Kind::lockOrWait, oneLock,
     [](const HookedCalls& c, Scene& s) { s.measureRwlock([&] { c.pthread_rwlock_wrlock(&s.rwlock); }); }},
    {"pthread_rwlock_tryrdlock", Kind::lockOrWait, oneLock,
     [](const HookedCalls& c, Scene& s) { s.measureRwlock([&] { c.pthread_rwlock_tryrdlock(&s.rwlock); }); }},
    {"pthread_rwlock_trywrlock", Kind::lockOrWait, oneLock,
     [](const HookedCalls& c, Scene& s) { s.measureRwlock([&] { c.pthread_rwlock_trywrlock(&s.rwlock); }); }},
    {"pthread_rwlock_timedrdlock", Kind::lockOrWait, oneLock,
     [](const HookedCalls& c, Scene& s)
     { s.measureRwlock([&] { c.pthread_rwlock_timedrdlock(&s.rwlock, &past); }); }},
    {"pthread_rwlock_timedwrlock", Kind::lockOrWait, oneLock,
     [](const HookedCalls& c, Scene& s)
     { s.measureRwlock([&] { c.pthread_rwlock_timedwrlock(&s.rwlock, &past); }); }},
    {"pthread_rwlock_clockrdlock", Kind::lockOrWait, oneLock,
     [](const HookedCalls& c, Scene& s)
     { s.measureRwlock([&] { c.pthread_rwlock_clockrdlock(&s.rwlock, CLOCK_MONOTONIC, &past); }); }},
    {"pthread_rwlock_clockwrlock", Kind::lockOrWait, oneLock,
     [](const HookedCalls& c, Scene& s)
     { s.measureRwlock([&] { c.pthread_rwlock_clockwrlock(&s.rwlock, CLOCK_MONOTONIC, &past); }); }},
    {"pthread_spin_lock", Kind::lockOrWait, oneLock,
     [](const HookedCalls& c, Scene& s) { s.measureSpin([&] { c.pthread_spin_lock(&s.spin); }); }},
    {"pthread_spin_trylock", Kind::lockOrWait, oneLock,
     [](const HookedCalls& c, Scene& s) { s.measureSpin([&] { c.pthread_spin_trylock(&s.spin); }); }},

    // The waiter holds the mutex until it waits, so the signal comes while it waits.
    {"pthread_cond_wait", Kind::lockOrWait, oneWait,
     [](const HookedCalls& c, Scene& s)
     {
         // Taken before the signaller starts, so that the signaller cannot signal before the wait
         // has begun and leave it waiting forever.
         pthread_mutex_lock(&s.mutex);
         // The thread is created outside the guard because starting one may allocate; its own lock
         // happens on another thread and so is not counted here.
         std::thread signaller(
             [&s]
             {
                 pthread_mutex_lock(&s.mutex);
                 pthread_cond_signal(&s.condition);
                 pthread_mutex_unlock(&s.mutex);
             });
         // Called once, without the usual loop on a predicate, because a repeated wait would count
         // twice. An early spurious wakeup does no harm, as only the call is being measured.
         s.measure([&] { c.pthread_cond_wait(&s.condition, &s.mutex); });
         // Must come before the join: after a spurious wakeup the signaller may still be blocked
         // on this mutex, and joining while holding it would deadlock.
         pthread_mutex_unlock(&s.mutex);
         signaller.join();
     }},
    {"pthread_cond_timedwait", Kind::lockOrWait, oneWait,
     [](const HookedCalls& c, Scene& s)
     {
         pthread_mutex_lock(&s.mutex);
         // The wait times out, so no signaller is needed, and it returns with the mutex held
         // again, which is why the unlock follows.
         s.measure([&] { c.pthread_cond_timedwait(&s.condition, &s.mutex, &past); });
         pthread_mutex_unlock(&s.mutex);
     }},
    {"pthread_cond_clockwait", Kind::lockOrWait, oneWait,
     [](const HookedCalls& c, Scene& s)
     {
         pthread_mutex_lock(&s.mutex);
         s.measure([&] { c.pthread_cond_clockwait(&s.condition, &s.mutex, CLOCK_MONOTONIC, &past); });
         pthread_mutex_unlock(&s.mutex);
     }},
    {"sem_wait", Kind::lockOrWait, oneWait,
     [](const HookedCalls& c, Scene& s)
     {
         // Raises the semaphore from 0 to 1 so that the wait takes it back to 0 at once; no other
         // thread posts, so without this sem_wait would never return.
         sem_post(&s.semaphore);
         s.measure([&] { c.sem_wait(&s.semaphore); });
     }},
    {"sem_timedwait", Kind::lockOrWait, oneWait,
     [](const HookedCalls& c, Scene& s)
     {
         sem_post(&s.semaphore);
         s.measure([&] { c.sem_timedwait(&s.semaphore, &past); });
     }},
    {"sem_clockwait", Kind::lockOrWait, oneWait,
     [](const HookedCalls& c, Scene& s)
     {
         sem_post(&s.semaphore);
         s.measure([&] { c.sem_clockwait(&s.semaphore, CLOCK_MONOTONIC, &past); });
     }},
};

// One allocation, one free and one lock, made by this program.
void allocateFreeAndLock(const HookedCalls& calls, pthread_mutex_t& mutex)
{
    // Uses operator new and delete rather than malloc and free, because those are counted in both
    // reaches that count anything, so the second test's expectations hold under the sanitizers
    // too.
    calls.deletePlain(calls.newPlain(8));
    calls.pthread_mutex_lock(&mutex);
    // Unlocking is not one of the counted events, so the sequence adds up to one lock.
    pthread_mutex_unlock(&mutex);
}
constexpr Counts allocationFreeAndLock{1, 1, 1, 0, 0};
} // namespace

// Each hooked function called once, from this program and from inside a shared library, is counted
// once, as what it is; the locks taken inside the watched library are counted as its own too.
TEST(RealtimeGuardTest, CountsEachHookedCallOnceFromTheProgramAndFromASharedLibrary)
{
    // Without this the loop would skip every row and the final check on the number of rows would
    // fail.
    if (RealtimeGuard::reach() == Reach::nothing)
        GTEST_SKIP() << "this build's guard counts nothing";
    EXPECT_FALSE(RealtimeGuard::watchModule("no-module-of-that-name"));
    // Fatal on failure, since the moduleLocks expected from the library mean nothing if it is not
    // being watched. It is set before the first Scene makes a guard, as watchModule requires.
    ASSERT_TRUE(RealtimeGuard::watchModule("cinderpeak_guard_probe"));

    const struct
    {
        Site site;
        HookedCalls calls;
    } sites[] = {{Site::program, hookedCallsOfThisModule()}, {Site::library, guardProbeCalls()}};
    int checked = 0;
    for (const auto& [site, calls] : sites)
        for (const auto& hooked : hookedCalls)
        {
            if (!isCounted(hooked.kind, site))
                continue;
            // Built before the row's guard exists, so the message's own allocations are not
            // counted.
            SCOPED_TRACE(testing::Message()
                         << hooked.name << (site == Site::library ? " from the library" : ""));
            // A new Scene for each row, so that no lock, semaphore value or earlier count carries
            // over.
            Scene scene;
            hooked.call(calls, scene);
            auto expected = hooked.counts;
            // For pthread_mutex_lock the library's expectation becomes {0, 0, 1, 1, 0}, while
            // malloc keeps {1, 0, 0, 0, 0}. From the program moduleLocks stays 0, which also
            // checks that locks taken outside the watched module are not credited to it.
            if (site == Site::library)
                expected.moduleLocks = expected.locks;
            EXPECT_EQ(scene.counted, expected);
            ++checked;
        }
    // Keeps the test from passing without having compared anything, should isCounted reject every
    // row.
    EXPECT_GT(checked, 0);
}

// A guard counts what its own thread does during its life: not what another thread does, nor what
// came before it; a nested guard counts its own span, and the outer one includes it.
TEST(RealtimeGuardTest, CountsItsOwnThreadDuringItsOwnLife)
{
    if (RealtimeGuard::reach() == Reach::nothing)
        GTEST_SKIP() << "this build's guard counts nothing";
    const auto calls = hookedCallsOfThisModule();
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;

    // Orders the two threads: 0 until the main thread's guard is alive, 1 while the other thread
    // works, 2 when it has finished. Atomic polling is used because a mutex, condition or
    // semaphore would itself be counted by the guard that must stay at zero.
    std::atomic<int> stage{0};
    Counts otherThreads;
    std::thread other(
        [&]
        {
            while (stage.load() != 1)
                std::this_thread::yield();
            // Done before this thread's guard exists, so it must not appear in otherThreads; if it
            // did, the counts would be {2, 2, 2, 0, 0}.
            allocateFreeAndLock(calls, mutex);
            RealtimeGuard guard;
            allocateFreeAndLock(calls, mutex);
            otherThreads = guard.counts();
            stage.store(2);
        });
    Counts whileTheOtherRan;
    {
        RealtimeGuard guard;
        // Set only once the guard is alive, so all of the other thread's calls fall within its
        // life.
        stage.store(1);
        while (stage.load() != 2)
            std::this_thread::yield();
        whileTheOtherRan = guard.counts();
    }
    // Joined outside the guard, and before otherThreads is read, since that variable is not atomic
    // and the join is what orders the access.
    other.join();
    EXPECT_EQ(whileTheOtherRan, Counts{});
    EXPECT_EQ(otherThreads, allocationFreeAndLock);

    // Activity on this same thread just before the outer guard, which outerSoFar must not show.
    allocateFreeAndLock(calls, mutex);
    Counts outerSoFar, nested;
    // This guard lives to the end of the test, so the counts are copied into variables first and
    // the expectations, which may allocate, come after the last reading.
    RealtimeGuard outer;
    outerSoFar = outer.counts();
    allocateFreeAndLock(calls, mutex);
    {
        RealtimeGuard inner;
        allocateFreeAndLock(calls, mutex);
        nested = inner.counts();
    }
    const auto whole = outer.counts();
    EXPECT_EQ(outerSoFar, Counts{});
    EXPECT_EQ(nested, allocationFreeAndLock);
    // One sequence before the inner guard and one during it give two of each; ending the inner
    // guard takes nothing from the outer one.
    EXPECT_EQ(whole, (Counts{2, 2, 2, 0, 0}));
}
