#pragma once

// Whether the tests were built with AddressSanitizer, whose shadow memory
// needs far more address space than a limit on it leaves.

#if defined(__SANITIZE_ADDRESS__)
#define QUILLMARK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLMARK_ASAN 1
#endif
#endif

namespace testsupport
{

#ifdef QUILLMARK_ASAN
inline constexpr bool AddressSanitizer = true;
#else
inline constexpr bool AddressSanitizer = false;
#endif

// Skips the calling test in a sanitizer build: it limits the address space.
#define SKIP_UNDER_ADDRESS_SANITIZER()                                                             \
    do {                                                                                           \
        if (testsupport::AddressSanitizer)                                                         \
            GTEST_SKIP() << "an address-space limit cannot hold a build with AddressSanitizer";    \
    } while (false)

} // namespace testsupport
