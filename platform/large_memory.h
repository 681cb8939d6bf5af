// Memory for a large document in one piece from the system, in huge pages, so that first
// touching it costs a page fault per 2 MiB instead of one per 4 KiB. Primitives only; the
// document memory (xml/document_memory.h) decides when to ask.
//
// Linux: an anonymous private mapping aligned to 2 MiB and advised for transparent huge pages
// (MADV_HUGEPAGE), given only where the system says it maps such memory in huge pages
// (/sys/kernel/mm/transparent_hugepage/enabled is "always" or "madvise", with 2 MiB pages,
// and the process is not denied them by PR_SET_THP_DISABLE; read once per process). The
// kernel may still fall back to 4 KiB pages when it finds no free huge page; the memory is
// the same.
// Elsewhere (other POSIX systems, and Windows, where large pages need the "lock pages in
// memory" privilege that a host process does not hold) none is given: hugePageBytes() is 0
// and the caller keeps to the heap.
// Thread-safe: the count of mapped bytes is atomic.
#pragma once

#include <cstddef>

namespace Platform {

// The size of the pages mapMemory gives (2 MiB), or 0 when it gives none on this system.
std::size_t hugePageBytes() noexcept;

// A mapping of `bytes` rounded up to hugePageBytes(), aligned to it, readable and writable,
// zero-filled; null when hugePageBytes() is 0 or the system gives none.
void* mapMemory(std::size_t bytes) noexcept;
// Gives back [base + kept, base + bytes) of a mapping of `bytes` that mapMemory gave, `kept`
// rounded up to the system's page (4 KiB). Returns the bytes kept. The huge page that the cut
// falls in is split: the kernel frees the part given back when it needs the memory.
std::size_t trimMemory(void* base, std::size_t bytes, std::size_t kept) noexcept;
// Gives back a whole mapping of `bytes` (as trimmed) that mapMemory gave.
void unmapMemory(void* base, std::size_t bytes) noexcept;

// Bytes of the mappings that mapMemory gave and that are not given back yet, in the whole
// process (as trimmed): what a memory figure adds to the heap's.
std::size_t mappedMemoryBytes() noexcept;

// With `off`, mapMemory gives nothing from now on in this process, as on a system without
// huge pages; without, it gives what the system does again. For tests of the heap path.
void turnOffHugePages(bool off) noexcept;

}  // namespace Platform
