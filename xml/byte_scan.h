// The parser's scans for the first of a few bytes: 16 bytes at a time with SSE2 where the
// target has it (the x86-64 baseline, so every x86-64 CPU runs it, under Linux and Windows
// alike), one byte at a time elsewhere. A scan reads only bytes inside the range it is given.
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#define KAVIX_XML_SSE2 1
#endif

namespace Orlo {

// Whether `ch` is one of `Bytes`.
template <char... Bytes>
constexpr bool isOneOf(char ch) {
  return ((ch == Bytes) || ...);
}

// The first byte in [from, end) that is one of `Bytes`, or `end`.
template <char... Bytes>
inline const char* findFirstOf(const char* from, const char* end) {
#if defined(KAVIX_XML_SSE2)
  while (end - from >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i hits = (_mm_cmpeq_epi8(block, _mm_set1_epi8(Bytes)) | ...);
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0) return from + __builtin_ctz(static_cast<unsigned>(mask));
    from += 16;
  }
#endif
  while (from < end && !isOneOf<Bytes...>(*from)) ++from;
  return from;
}

}  // namespace Orlo
