#pragma once

// Whether a test may limit this process's address space (RLIMIT_AS) to see how the program meets a
// failed allocation. AddressSanitizer reserves terabytes of address space at start and ends the
// program when an allocation fails instead of failing it, so in a sanitizer build such a test only
// hangs in AddressSanitizer's own report; it runs in every other build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool addressSpaceLimitsWork = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool addressSpaceLimitsWork = false;
#else
inline constexpr bool addressSpaceLimitsWork = true;
#endif
#else
inline constexpr bool addressSpaceLimitsWork = true;
#endif

inline constexpr const char* addressSpaceLimitsSkipped =
    "AddressSanitizer cannot run under an address space limit; the main build runs this test";
