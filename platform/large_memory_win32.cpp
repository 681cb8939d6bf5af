// Large memory from VirtualAlloc: committed pages, no large pages (see large_memory.h).
#include <windows.h>

#include <atomic>

#include "platform/large_memory.h"

namespace Platform {
namespace {

std::atomic<std::size_t> mapped{0};

std::size_t roundUp(std::size_t bytes, std::size_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

}  // namespace

std::size_t mappedMemoryBytes() noexcept {
  return mapped.load(std::memory_order_relaxed);
}

std::size_t memoryPageBytes() noexcept {
  static const std::size_t page = [] {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    return static_cast<std::size_t>(info.dwPageSize);
  }();
  return page;
}

void* mapMemory(std::size_t bytes) noexcept {
  if (bytes == 0) return nullptr;
  bytes = roundUp(bytes, memoryPageBytes());
  void* base = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (base != nullptr) mapped += bytes;
  return base;
}

void trimMemory(void* base, std::size_t bytes, std::size_t kept) noexcept {
  kept = roundUp(kept, memoryPageBytes());
  bytes = roundUp(bytes, memoryPageBytes());
  if (kept >= bytes) return;
  // The range stays reserved (a reservation is released only whole), its pages decommitted.
  if (::VirtualFree(static_cast<char*>(base) + kept, bytes - kept, MEM_DECOMMIT)) {
    mapped -= bytes - kept;
  }
}

void unmapMemory(void* base, std::size_t bytes) noexcept {
  if (base != nullptr && ::VirtualFree(base, 0, MEM_RELEASE)) {
    mapped -= roundUp(bytes, memoryPageBytes());
  }
}

}  // namespace Platform
