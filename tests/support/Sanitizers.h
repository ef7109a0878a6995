#pragma once

namespace test_support
{
// Whether this program is built with AddressSanitizer or ThreadSanitizer, whose shadow memory and
// quarantine make figures of resident memory and address space meaningless.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool underMemorySanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool underMemorySanitizer = true;
#else
inline constexpr bool underMemorySanitizer = false;
#endif
#else
inline constexpr bool underMemorySanitizer = false;
#endif
} // namespace test_support
