// The pools that elements and attribute records come from, for the parser and the
// destructor, which take and give slots a batch at a time.
#pragma once

#include "xml/slot_pool.h"

namespace Orlo {

SlotPool& elementPool() noexcept;
SlotPool& attributePool() noexcept;

}  // namespace Orlo
