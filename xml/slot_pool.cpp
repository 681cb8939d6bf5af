// The slot allocator of the element tree.
#include "xml/slot_pool.h"

#include <new>
#include <thread>

namespace Orlo {

void SlotPool::lock() const noexcept {
  while (locked_.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
}

void SlotPool::unlock() const noexcept {
  locked_.store(false, std::memory_order_release);
}

#if defined(KAVIX_XML_NO_POOL)

void* SlotPool::take(std::size_t bytes) {
  return ::operator new(bytes);
}

std::size_t SlotPool::takeSome(void** slots, std::size_t, std::size_t bytes) {
  slots[0] = ::operator new(bytes);
  return 1;
}

void SlotPool::give(void* slot, std::size_t) noexcept {
  ::operator delete(slot);
}

void SlotPool::giveSome(void* const* slots, std::size_t count, std::size_t) noexcept {
  for (std::size_t i = 0; i < count; ++i) ::operator delete(slots[i]);
}

std::size_t SlotPool::heldBytes() const noexcept {
  return 0;
}

#else

namespace {

// Each chunk adds an eighth of what the pool holds (at least one slot), so that at most about
// a ninth of the slots stand unused while a tree grows, and a large tree needs few chunks.
constexpr std::size_t kGrowthDivisor = 8;
// Largest chunk, below glibc's fast-bin consolidation threshold (64 KiB): freeing a chunk
// that large merges every small free block (a freed tree's list entries and texts) into
// large ones, which the next parse must split again; measured, a third of a parse's time.
constexpr std::size_t kMaxChunkBytes = 32 * 1024 - 64;
// Largest chunk while the pool holds fewer than kSmallPoolSlots slots: a request below
// glibc's small-bin limit (1 KiB with its header) is served without merging the small free
// blocks that a freed tree left, so that a small tree parsed again finds them as they were;
// measured, a seventh of the time of a warm 120 KB parse. Past that, few large chunks keep
// the heap per slot low.
constexpr std::size_t kSmallChunkBytes = 1000;
constexpr std::size_t kSmallPoolSlots = 4096;

}  // namespace

void* SlotPool::take(std::size_t bytes) {
  void* slot = nullptr;
  takeSome(&slot, 1, bytes);
  return slot;
}

std::size_t SlotPool::takeSome(void** slots, std::size_t most, std::size_t bytes) {
  if (bytes != slotBytes_ || most == 0) {
    slots[0] = ::operator new(bytes);
    return 1;
  }
  lock();
  for (;;) {
    std::size_t taken = 0;
    for (; taken < most && free_ != nullptr; ++taken) {
      slots[taken] = free_;
      free_ = free_->next;
    }
    for (; taken < most && fresh_ != freshEnd_; ++taken) {
      slots[taken] = fresh_;
      fresh_ += slotBytes_;
    }
    if (taken > 0) {
      inUse_ += taken;
      unlock();
      return taken;
    }
    // The chunk is allocated unlocked: ::operator new may throw, or be slow.
    const std::size_t chunkSlots = nextChunkSlots();
    unlock();
    void* memory = ::operator new(sizeof(Chunk) + chunkSlots * slotBytes_);
    lock();
    link(static_cast<Chunk*>(memory), chunkSlots);
  }
}

void SlotPool::give(void* slot, std::size_t bytes) noexcept {
  if (slot != nullptr) giveSome(&slot, 1, bytes);
}

void SlotPool::giveSome(void* const* slots, std::size_t count, std::size_t bytes) noexcept {
  if (count == 0) return;
  if (bytes != slotBytes_) {
    for (std::size_t i = 0; i < count; ++i) ::operator delete(slots[i]);
    return;
  }
  lock();
  for (std::size_t i = 0; i < count; ++i) {
    FreeSlot* freed = static_cast<FreeSlot*>(slots[i]);
    freed->next = free_;
    free_ = freed;
  }
  inUse_ -= count;
  if (inUse_ == 0) releaseAll();
  unlock();
}

std::size_t SlotPool::nextChunkSlots() const noexcept {
  std::size_t slots = capacity_ / kGrowthDivisor;
  if (slots == 0) slots = 1;
  const std::size_t maxBytes = capacity_ < kSmallPoolSlots ? kSmallChunkBytes : kMaxChunkBytes;
  std::size_t maxSlots = (maxBytes - sizeof(Chunk)) / slotBytes_;
  if (maxSlots == 0) maxSlots = 1;
  return slots < maxSlots ? slots : maxSlots;
}

void SlotPool::link(Chunk* chunk, std::size_t slots) noexcept {
  // Slots still fresh in the newest chunk (another thread grew the pool meanwhile) stay
  // unused until the pool is released.
  chunk->next = chunks_;
  chunks_ = chunk;
  fresh_ = reinterpret_cast<char*>(chunk + 1);
  freshEnd_ = fresh_ + slots * slotBytes_;
  capacity_ += slots;
  heldBytes_ += sizeof(Chunk) + slots * slotBytes_;
}

void SlotPool::releaseAll() noexcept {
  while (chunks_ != nullptr) {
    Chunk* next = chunks_->next;
    ::operator delete(chunks_);
    chunks_ = next;
  }
  free_ = nullptr;
  fresh_ = nullptr;
  freshEnd_ = nullptr;
  capacity_ = 0;
  heldBytes_ = 0;
}

std::size_t SlotPool::heldBytes() const noexcept {
  lock();
  const std::size_t held = heldBytes_;
  unlock();
  return held;
}

#endif

}  // namespace Orlo
