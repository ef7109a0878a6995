#pragma once

// Whether this program is built with AddressSanitizer or ThreadSanitizer, whose shadow memory and
// quarantine make figures of resident memory and address space meaningless, and whose own allocator
// and interceptors of the C library must stay the ones every module calls (so the realtime guard
// cannot put its own in front of them). A macro, for the preprocessor's choices, and a constant for
// the code's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CINDERPEAK_UNDER_MEMORY_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CINDERPEAK_UNDER_MEMORY_SANITIZER 1
#endif
#endif
#ifndef CINDERPEAK_UNDER_MEMORY_SANITIZER
#define CINDERPEAK_UNDER_MEMORY_SANITIZER 0
#endif

namespace test_support
{
inline constexpr bool underMemorySanitizer = CINDERPEAK_UNDER_MEMORY_SANITIZER != 0;
} // namespace test_support
