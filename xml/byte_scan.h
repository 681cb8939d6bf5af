// The parser's and the writer's scans for a few bytes: 16 bytes at a time with SSE2 where the
// target has it (the x86-64 baseline, so every x86-64 CPU runs it, under Linux and Windows
// alike), one byte at a time elsewhere. A scan reads only bytes inside the range it is given.
#pragma once

#include <cstddef>
#include <cstring>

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

// The first `ch` in [from, end), or null. The first 64 bytes are looked at inline, 16 at a
// time with SSE2, since the gaps a parse crosses (a line end and an indent between tags, a
// short name or value) end there; the rest, a long text, goes to memchr, which the C library
// tunes for long runs.
inline const char* findFirst(const char* from, const char* end, char ch) {
#if defined(KAVIX_XML_SSE2)
  const __m128i wanted = _mm_set1_epi8(ch);
  for (int block = 0; block < 4 && end - from >= 16; ++block, from += 16) {
    const int mask = _mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), wanted));
    if (mask != 0) return from + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  if (from >= end) return nullptr;
  return static_cast<const char*>(std::memchr(from, ch, static_cast<std::size_t>(end - from)));
}

// Whether one of `Bytes` is among the `size` bytes at `from`. Reads only those bytes and makes
// no call: the short names and values of a tree take one or two compares of 16 bytes, the
// blocks of up to 15 bytes loaded as two overlapping halves.
template <char... Bytes>
inline bool containsAnyOf(const char* from, std::size_t size) {
#if defined(KAVIX_XML_SSE2)
  const auto hits = [](__m128i block) {
    return _mm_movemask_epi8((_mm_cmpeq_epi8(block, _mm_set1_epi8(Bytes)) | ...)) != 0;
  };
  if (size >= 16) {
    const char* const last = from + size - 16;
    for (;;) {
      if (hits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)))) return true;
      if (from == last) return false;
      from = last - from >= 16 ? from + 16 : last;
    }
  }
  if (size >= 8) {
    const __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
    const __m128i tail = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + size - 8));
    return hits(_mm_unpacklo_epi64(head, tail));
  }
  if (size >= 4) {
    // The upper half stays zero, which is none of the bytes looked for (they are not NUL).
    static_assert(((Bytes != '\0') && ...), "a NUL is not looked for this way");
    int head;
    int tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + size - 4, 4);
    return hits(_mm_unpacklo_epi32(_mm_cvtsi32_si128(head), _mm_cvtsi32_si128(tail)));
  }
#endif
  for (const char* const end = from + size; from < end; ++from) {
    if (isOneOf<Bytes...>(*from)) return true;
  }
  return false;
}

}  // namespace Orlo
