// Memory for a large document in one piece from the system, taken so that first touching it
// costs as few page faults as the system allows. Primitives only; the document memory
// (xml/document_memory.h) decides when to ask.
//
// Linux: an anonymous private mapping; one of 2 MiB or more is aligned to 2 MiB and advised
// for transparent huge pages (MADV_HUGEPAGE), so that the kernel maps it in 2 MiB pages where
// it is configured to ("madvise" or "always"); a smaller one is populated at once
// (MAP_POPULATE), the kernel faulting its pages in one pass instead of one trap each. Other
// POSIX systems: a plain anonymous mapping.
// Windows: committed pages of VirtualAlloc. Large pages there need the "lock pages in memory"
// privilege (SeLockMemoryPrivilege), which a host process does not hold, so none are asked
// for; the pages are faulted in as they are first touched, as heap pages are.
#pragma once

#include <cstddef>

namespace Platform {

// A mapping of at least `bytes` (rounded up to the system's page size), readable and
// writable, zero-filled; null when the system gives none (the caller then uses the heap).
void* mapMemory(std::size_t bytes) noexcept;
// Gives back the pages of [base + kept, base + bytes) of a mapping of `bytes`; `kept` is
// rounded up to the page size. The mapping's first `kept` bytes stay.
void trimMemory(void* base, std::size_t bytes, std::size_t kept) noexcept;
// Gives back a whole mapping of `bytes` that mapMemory gave (as trimmed: its first bytes).
void unmapMemory(void* base, std::size_t bytes) noexcept;

// Bytes of the mappings that mapMemory gave and that are not given back yet, in the whole
// process (as trimmed): what a memory figure adds to the heap's.
std::size_t mappedMemoryBytes() noexcept;

// The page size that trimMemory rounds to.
std::size_t memoryPageBytes() noexcept;

}  // namespace Platform
