// What the element tree's allocator holds, for tests and benchmarks.
#pragma once

#include <cstddef>

namespace Orlo {

// Bytes the pools of elements and attribute records hold in chunks: 0 whenever no element
// and no attribute record exists, and always in builds with KAVIX_XML_NO_POOL.
std::size_t treePoolHeldBytes() noexcept;

// Whether elements and attribute records come from the pools (false in builds with
// KAVIX_XML_NO_POOL, where each is its own heap block).
bool treePoolsEnabled() noexcept;

}  // namespace Orlo
