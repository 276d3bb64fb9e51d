#pragma once
// Whether this test program runs under AddressSanitizer. Instrumentation slows
// code with many small memory accesses far more than bulk fills, so tests that
// compare the cost of two paths allow a wider ratio there.

namespace swftest {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizers = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderSanitizers = true;
#else
inline constexpr bool kUnderSanitizers = false;
#endif
#else
inline constexpr bool kUnderSanitizers = false;
#endif

}  // namespace swftest
