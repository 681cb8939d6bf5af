// Heap figures: glibc's own count, and a peak tracker behind the global operator new of the
// benchmark program (off, at the cost of one test, while no peak is being measured).
#include "bench/heap_use.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

#include "platform/large_memory.h"

namespace Bench {
namespace {

bool tracking = false;
long long inUse = 0;
long long peak = 0;
std::size_t mappedAtStart = 0;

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
  mappedAtStart = Platform::mappedMemoryBytes();
  tracking = true;
}

std::size_t stopPeakTracking() {
  tracking = false;
  // A mapping is touched only up to the end it is trimmed to, so what it holds at the stop is
  // the most of it that was ever resident.
  return static_cast<std::size_t>(peak) + Platform::mappedMemoryBytes() - mappedAtStart;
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
