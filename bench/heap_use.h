// What the heap holds, for the memory figures of the benchmarks.
#pragma once

#include <cstddef>

namespace Bench {

// Bytes of the process's heap in use now, malloc's block headers included (glibc's count),
// and of the huge-page mappings that document memories hold (platform/large_memory.h).
std::size_t heapInUse();

// Tracks the bytes that operator new hands out from the call until stopPeakTracking, and
// returns from stopPeakTracking the most that were in use at once above the start, plus the
// document memories' mappings taken since and still held (the resident anonymous memory
// grown beyond the heap's).
void startPeakTracking();
std::size_t stopPeakTracking();

}  // namespace Bench
