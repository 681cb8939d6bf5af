// Large memory from anonymous mappings, with huge pages where Linux gives them.
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "platform/large_memory.h"

namespace Platform {
namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

std::atomic<std::size_t> mapped{0};

std::size_t roundUp(std::size_t bytes, std::size_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

void* mapAnonymous(std::size_t bytes, int extraFlags) {
  void* base = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | extraFlags, -1, 0);
  return base == MAP_FAILED ? nullptr : base;
}

}  // namespace

std::size_t mappedMemoryBytes() noexcept {
  return mapped.load(std::memory_order_relaxed);
}

std::size_t memoryPageBytes() noexcept {
  static const std::size_t page = [] {
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : std::size_t{4096};
  }();
  return page;
}

void* mapMemory(std::size_t bytes) noexcept {
  if (bytes == 0) return nullptr;
  bytes = roundUp(bytes, memoryPageBytes());
#if defined(__linux__)
  if (bytes < kHugePageBytes) {
    void* base = mapAnonymous(bytes, MAP_POPULATE);
    if (base != nullptr) mapped += bytes;
    return base;
  }
  // Huge pages only cover 2 MiB-aligned ranges: one more huge page is mapped, and the
  // unaligned ends are given back.
  char* raw = static_cast<char*>(mapAnonymous(bytes + kHugePageBytes, 0));
  if (raw == nullptr) return nullptr;
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(raw);
  char* aligned = raw + (roundUp(address, kHugePageBytes) - address);
  if (aligned > raw) ::munmap(raw, static_cast<std::size_t>(aligned - raw));
  const std::size_t after =
      static_cast<std::size_t>(raw + bytes + kHugePageBytes - aligned) - bytes;
  if (after > 0) ::munmap(aligned + bytes, after);
  ::madvise(aligned, bytes, MADV_HUGEPAGE);  // advice: a refusal leaves 4 KiB pages
  mapped += bytes;
  return aligned;
#else
  void* base = mapAnonymous(bytes, 0);
  if (base != nullptr) mapped += bytes;
  return base;
#endif
}

void trimMemory(void* base, std::size_t bytes, std::size_t kept) noexcept {
  kept = roundUp(kept, memoryPageBytes());
  bytes = roundUp(bytes, memoryPageBytes());
  if (kept >= bytes) return;
  ::munmap(static_cast<char*>(base) + kept, bytes - kept);
  mapped -= bytes - kept;
}

void unmapMemory(void* base, std::size_t bytes) noexcept {
  if (base == nullptr || bytes == 0) return;
  bytes = roundUp(bytes, memoryPageBytes());
  ::munmap(base, bytes);
  mapped -= bytes;
}

}  // namespace Platform
