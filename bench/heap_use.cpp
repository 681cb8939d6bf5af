// Heap figures: glibc's own count, and a peak tracker behind the global operator new of the
// benchmark program (off, at the cost of one test, while no peak is being measured).
#include "bench/heap_use.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/large_memory.h"

namespace Bench {
namespace {

bool tracking = false;
long long inUse = 0;
long long peak = 0;
long long anonymousAtStart = 0;
long long mallocedAtStart = 0;

// The process's resident anonymous memory (smaps_rollup's "Anonymous"), in bytes; 0 where it
// cannot be read.
long long anonymousResident() {
  std::FILE* file = std::fopen("/proc/self/smaps_rollup", "re");
  if (file == nullptr) return 0;
  char line[256];
  long long kib = 0;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::strncmp(line, "Anonymous:", 10) == 0) {
      kib = std::atoll(line + 10);
      break;
    }
  }
  std::fclose(file);
  return kib * 1024;
}

long long malloced() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long long>(info.uordblks + info.hblkhd);
}

void* allocate(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  if (tracking) {
    inUse += static_cast<long long>(malloc_usable_size(block));
    if (inUse > peak) peak = inUse;
  }
  return block;
}

void release(void* block) noexcept {
  if (block == nullptr) return;
  if (tracking) inUse -= static_cast<long long>(malloc_usable_size(block));
  std::free(block);
}

}  // namespace

std::size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd + Platform::mappedMemoryBytes();
}

void startPeakTracking() {
  inUse = 0;
  peak = 0;
  anonymousAtStart = anonymousResident();
  mallocedAtStart = malloced();
  tracking = true;
}

std::size_t stopPeakTracking() {
  tracking = false;
  // A document memory's mapping is no heap block, and the library's own (in the shared
  // object) counts it where this program cannot ask: it is the growth of the resident
  // anonymous memory beyond the heap's. Its pages past the end it is trimmed to are never
  // touched, so what is resident at the stop is the most it ever held.
  const long long beyondHeap =
      (anonymousResident() - anonymousAtStart) - (malloced() - mallocedAtStart);
  return static_cast<std::size_t>(peak + (beyondHeap > 0 ? beyondHeap : 0));
}

}  // namespace Bench

void* operator new(std::size_t size) {
  return Bench::allocate(size);
}
void* operator new[](std::size_t size) {
  return Bench::allocate(size);
}
void operator delete(void* block) noexcept {
  Bench::release(block);
}
void operator delete[](void* block) noexcept {
  Bench::release(block);
}
void operator delete(void* block, std::size_t) noexcept {
  Bench::release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  Bench::release(block);
}
