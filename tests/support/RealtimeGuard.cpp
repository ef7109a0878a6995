#include "tests/support/RealtimeGuard.h"

#include <cstdlib>
#include <new>
#include <pthread.h>

namespace
{
struct Counters
{
    bool active = false;
    int allocations = 0;
    int locks = 0;
    int waits = 0;
};

thread_local Counters counters;

void* allocate(std::size_t size)
{
    if (counters.active)
        ++counters.allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

RealtimeGuard::RealtimeGuard()
{
    counters = Counters{true, 0, 0, 0};
}
RealtimeGuard::~RealtimeGuard()
{
    counters.active = false;
}
int RealtimeGuard::allocations() const noexcept
{
    return counters.allocations;
}
int RealtimeGuard::locks() const noexcept
{
    return counters.locks;
}
int RealtimeGuard::waits() const noexcept
{
    return counters.waits;
}

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (counters.active)
        ++counters.allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (counters.active)
        ++counters.allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

// Linked with -Wl,--wrap for each of these, so every call from our code and from JUCE lands here.
extern "C"
{
    int __real_pthread_mutex_lock(pthread_mutex_t* mutex);
    int __real_pthread_mutex_trylock(pthread_mutex_t* mutex);
    int __real_pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex);
    int __real_pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex,
                                      const struct timespec* time);

    int __wrap_pthread_mutex_lock(pthread_mutex_t* mutex)
    {
        if (counters.active)
            ++counters.locks;
        return __real_pthread_mutex_lock(mutex);
    }

    int __wrap_pthread_mutex_trylock(pthread_mutex_t* mutex)
    {
        if (counters.active)
            ++counters.locks;
        return __real_pthread_mutex_trylock(mutex);
    }

    int __wrap_pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
    {
        if (counters.active)
            ++counters.waits;
        return __real_pthread_cond_wait(condition, mutex);
    }

    int __wrap_pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex,
                                      const struct timespec* time)
    {
        if (counters.active)
            ++counters.waits;
        return __real_pthread_cond_timedwait(condition, mutex, time);
    }
}
