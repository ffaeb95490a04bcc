#pragma once

// Whether a test may limit this process's address space (RLIMIT_AS) to see how the program meets a
// failed allocation. AddressSanitizer and ThreadSanitizer reserve terabytes of address space at start
// and end the program when an allocation fails instead of failing it, so in a sanitizer build such a
// test only hangs or dies in the sanitizer's own report; it runs in every other build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool addressSpaceLimitsWork = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool addressSpaceLimitsWork = false;
#else
inline constexpr bool addressSpaceLimitsWork = true;
#endif
#else
inline constexpr bool addressSpaceLimitsWork = true;
#endif

inline constexpr const char* addressSpaceLimitsSkipped =
    "a sanitizer cannot run under an address space limit; the main build runs this test";
