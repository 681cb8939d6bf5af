// What the element tree's allocator holds, for tests and benchmarks.
#pragma once

#include <cstddef>

namespace Orlo {

// Bytes the pools of elements and attribute records hold in chunks: 0 whenever no element
// and no attribute record exists (the reserve of xml/tree_reserve.h keeps some alive), and
// always in builds with KAVIX_XML_NO_POOL.
std::size_t treePoolHeldBytes() noexcept;

// Bytes of list entries and texts that the reserve keeps with its objects, beside their
// slots in the pools' chunks.
std::size_t treeReserveBytes() noexcept;

// Destroys every object the reserve keeps, so that once no tree exists the pools hold
// nothing. The next freed tree may fill the reserve again.
void releaseTreeReserve() noexcept;

// Whether elements and attribute records come from the pools and are kept for the next
// parse (false in builds with KAVIX_XML_NO_POOL, where each is its own heap block).
bool treePoolsEnabled() noexcept;

}  // namespace Orlo
