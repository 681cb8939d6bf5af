// Large memory on Windows: none is given (see large_memory.h), so documents keep to the heap.
#include "platform/large_memory.h"

namespace Platform {

std::size_t hugePageBytes() noexcept {
  return 0;
}

void turnOffHugePages(bool) noexcept {}

std::size_t mappedMemoryBytes() noexcept {
  return 0;
}

void* mapMemory(std::size_t) noexcept {
  return nullptr;
}

std::size_t trimMemory(void*, std::size_t bytes, std::size_t) noexcept {
  return bytes;
}

void unmapMemory(void*, std::size_t) noexcept {}

}  // namespace Platform
