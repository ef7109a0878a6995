# The audio thread's guard (RealtimeGuard.cpp), compiled into a program by
# cinderpeak_use_realtime_guard(target). On Linux the program exports its definitions, so that every
# module in the process binds to the guard's allocator and its pthread functions that lock and wait.
# Under AddressSanitizer or ThreadSanitizer, whose own allocator and interceptors must stay in place,
# the program's own calls that lock or wait are wrapped at link time instead (RealtimeGuard::Reach).
include_guard(GLOBAL)

set(CINDERPEAK_GUARD_DIR ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(CINDERPEAK_GUARD_ROOT ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)

# The functions wrapped under a sanitizer; RealtimeGuard.cpp defines __wrap_ for each of them, and the
# link fails when the two disagree.
set(CINDERPEAK_GUARD_WRAPPED
    pthread_mutex_lock pthread_mutex_trylock pthread_mutex_timedlock pthread_mutex_clocklock
    pthread_rwlock_rdlock pthread_rwlock_wrlock pthread_rwlock_tryrdlock pthread_rwlock_trywrlock
    pthread_rwlock_timedrdlock pthread_rwlock_timedwrlock pthread_rwlock_clockrdlock
    pthread_rwlock_clockwrlock pthread_spin_lock pthread_spin_trylock
    pthread_cond_wait pthread_cond_timedwait pthread_cond_clockwait
    sem_wait sem_timedwait sem_clockwait)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # Sanitizers.h decides whether this is a sanitizer build, for the guard's code and for this check.
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_INCLUDES ${CINDERPEAK_GUARD_ROOT})
    check_cxx_source_compiles([[
        #include "tests/support/Sanitizers.h"
        static_assert(!test_support::underMemorySanitizer, "a sanitizer build");
        int main() { return 0; }]] CINDERPEAK_GUARD_INTERPOSES)
    unset(CMAKE_REQUIRED_INCLUDES)
endif()

function(cinderpeak_use_realtime_guard target)
    set(sources ${CINDERPEAK_GUARD_DIR}/RealtimeGuard.cpp ${CINDERPEAK_GUARD_DIR}/RealtimeGuard.h)
    target_sources(${target} PRIVATE ${sources})
    cinderpeak_own_code_warnings(${sources})
    target_include_directories(${target} PRIVATE ${CINDERPEAK_GUARD_ROOT})
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
        return()
    endif()
    set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
    if(CINDERPEAK_GUARD_INTERPOSES)
        target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
    else()
        list(TRANSFORM CINDERPEAK_GUARD_WRAPPED PREPEND "-Wl,--wrap=" OUTPUT_VARIABLE wraps)
        target_link_options(${target} PRIVATE ${wraps})
    endif()
endfunction()
