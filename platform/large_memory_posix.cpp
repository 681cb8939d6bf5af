// Large memory from anonymous mappings in transparent huge pages, where Linux gives them.
#include <sys/mman.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/large_memory.h"

namespace Platform {
namespace {

std::atomic<std::size_t> mapped{0};
std::atomic<bool> turnedOff{false};

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

std::size_t roundUp(std::size_t bytes, std::size_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

#if defined(__linux__)
// The first line of a sysfs file, empty when it cannot be read.
void readSetting(const char* path, char* line, std::size_t size) {
  line[0] = '\0';
  std::FILE* file = std::fopen(path, "re");
  if (file == nullptr) return;
  if (std::fgets(line, static_cast<int>(size), file) == nullptr) line[0] = '\0';
  std::fclose(file);
}

// Whether the kernel maps memory advised MADV_HUGEPAGE in 2 MiB pages: its setting, such as
// "always [madvise] never", has "always" or "madvise" chosen, its huge pages are 2 MiB, and
// this process has not been denied them (PR_SET_THP_DISABLE).
bool systemGivesHugePages() {
  if (::prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0) > 0) return false;
  char line[128];
  readSetting("/sys/kernel/mm/transparent_hugepage/enabled", line, sizeof line);
  if (std::strstr(line, "[always]") == nullptr && std::strstr(line, "[madvise]") == nullptr) {
    return false;
  }
  readSetting("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", line, sizeof line);
  return std::strtoull(line, nullptr, 10) == kHugePageBytes;
}
#else
bool systemGivesHugePages() {
  return false;
}
#endif

}  // namespace

std::size_t hugePageBytes() noexcept {
  static const bool given = systemGivesHugePages();
  return given && !turnedOff.load(std::memory_order_relaxed) ? kHugePageBytes : 0;
}

void turnOffHugePages(bool off) noexcept {
  turnedOff.store(off, std::memory_order_relaxed);
}

std::size_t mappedMemoryBytes() noexcept {
  return mapped.load(std::memory_order_relaxed);
}

void* mapMemory(std::size_t bytes) noexcept {
#if defined(__linux__)
  if (bytes == 0 || hugePageBytes() == 0) return nullptr;
  bytes = roundUp(bytes, kHugePageBytes);
  // Huge pages cover only 2 MiB-aligned ranges: one page more is mapped, and the unaligned
  // ends are given back.
  void* raw = ::mmap(nullptr, bytes + kHugePageBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  char* const start = static_cast<char*>(raw);
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(start);
  char* const aligned = start + (roundUp(address, kHugePageBytes) - address);
  if (aligned > start) ::munmap(start, static_cast<std::size_t>(aligned - start));
  const std::size_t after = static_cast<std::size_t>(start + kHugePageBytes - aligned);
  if (after > 0) ::munmap(aligned + bytes, after);
  ::madvise(aligned, bytes, MADV_HUGEPAGE);  // advice: a refusal leaves 4 KiB pages
  mapped += bytes;
  return aligned;
#else
  (void)bytes;
  return nullptr;
#endif
}

std::size_t trimMemory(void* base, std::size_t bytes, std::size_t kept) noexcept {
  static const std::size_t page = [] {
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : std::size_t{4096};
  }();
  kept = roundUp(kept, page);
  if (kept >= bytes) return bytes;
  ::munmap(static_cast<char*>(base) + kept, bytes - kept);
  mapped -= bytes - kept;
  return kept;
}

void unmapMemory(void* base, std::size_t bytes) noexcept {
  if (base == nullptr || bytes == 0) return;
  ::munmap(base, bytes);
  mapped -= bytes;
}

}  // namespace Platform
