// The allocator behind XmlElement and XmlAttribute: fixed-size slots carved from chunks
// taken from ::operator new, reused last-freed first. A large parse then makes one heap
// allocation per few hundred elements instead of one each, and slots carry no heap block
// header; the first slots of a pool come one to a chunk, so that a small tree costs no more
// heap than with a block each. While any slot of a pool is in use its chunks stay; when the
// last one is given back every chunk is freed. The objects that xml/tree_reserve.h keeps for
// the next parse hold their slots, within that reserve's limit; once it has let them go
// (a large tree freed, or the library unloaded) and no tree is left, the pool holds nothing.
// Safe to use from several threads; a spin lock guards each take and give.
//
// Built with KAVIX_XML_NO_POOL (the sanitizer and fuzz builds) every slot is its own
// ::operator new block, so that the sanitizers see each use after free.
#pragma once

#include <atomic>
#include <cstddef>

namespace Orlo {

class SlotPool {
 public:
#if defined(KAVIX_XML_NO_POOL)
  constexpr explicit SlotPool(std::size_t) {}
#else
  constexpr explicit SlotPool(std::size_t slotBytes) : slotBytes_(slotBytes) {}
#endif
  SlotPool(const SlotPool&) = delete;
  SlotPool& operator=(const SlotPool&) = delete;

  // A slot for an object of `bytes` bytes: the pool's slot size (another size is its own
  // ::operator new block). Throws std::bad_alloc when memory runs out.
  void* take(std::size_t bytes);
  // Up to `most` (at least one) such slots at once, under one lock, into `slots`; returns
  // how many. Takes only what the pool has ready unless it has none. Throws as take.
  std::size_t takeSome(void** slots, std::size_t most, std::size_t bytes);
  // Gives back a slot that take returned for the same `bytes`.
  void give(void* slot, std::size_t bytes) noexcept;
  // Gives back `count` slots at once, under one lock.
  void giveSome(void* const* slots, std::size_t count, std::size_t bytes) noexcept;

  // Bytes held in chunks now (0 while no slot is in use, and always with KAVIX_XML_NO_POOL).
  std::size_t heldBytes() const noexcept;

 private:
  // Stands at the start of each chunk, before its slots.
  struct Chunk {
    Chunk* next;
  };
  struct FreeSlot {
    FreeSlot* next;
  };

  void lock() const noexcept;
  void unlock() const noexcept;
  // Slots in the next chunk. Called locked.
  std::size_t nextChunkSlots() const noexcept;
  // Links a new chunk of `slots` slots and makes them the ones handed out next. Called
  // locked.
  void link(Chunk* chunk, std::size_t slots) noexcept;
  // Frees every chunk. Called locked, with no slot in use.
  void releaseAll() noexcept;

  mutable std::atomic<bool> locked_{false};
#if !defined(KAVIX_XML_NO_POOL)
  const std::size_t slotBytes_;
  Chunk* chunks_ = nullptr;
  FreeSlot* free_ = nullptr;
  char* fresh_ = nullptr;     // next never-used slot of the newest chunk
  char* freshEnd_ = nullptr;  // end of the newest chunk's slots
  std::size_t inUse_ = 0;
  std::size_t capacity_ = 0;  // slots in all chunks
  std::size_t heldBytes_ = 0;
#endif
};

// Slots taken from a pool a batch at a time, for a loop that makes many objects of one size;
// those left unused go back when the supply is destroyed.
class SlotSupply {
 public:
  SlotSupply(SlotPool& pool, std::size_t bytes) : pool_(pool), bytes_(bytes) {}
  ~SlotSupply() { pool_.giveSome(slots_ + next_, count_ - next_, bytes_); }
  SlotSupply(const SlotSupply&) = delete;
  SlotSupply& operator=(const SlotSupply&) = delete;

  // A slot, owned by the caller from now on. Throws std::bad_alloc.
  void* take() {
    if (next_ == count_) {
      count_ = pool_.takeSome(slots_, kBatch, bytes_);
      next_ = 0;
    }
    return slots_[next_++];
  }

 private:
  // Slots per lock: the lock's cost shared out, and little held back from other threads.
  static constexpr std::size_t kBatch = 32;
  SlotPool& pool_;
  const std::size_t bytes_;
  void* slots_[kBatch];
  std::size_t next_ = 0;
  std::size_t count_ = 0;
};

// Slots of destroyed objects gathered and given back to their pool a batch at a time.
class SlotReturn {
 public:
  SlotReturn(SlotPool& pool, std::size_t bytes) : pool_(pool), bytes_(bytes) {}
  ~SlotReturn() { pool_.giveSome(slots_, count_, bytes_); }
  SlotReturn(const SlotReturn&) = delete;
  SlotReturn& operator=(const SlotReturn&) = delete;

  // Takes over the slot of an object whose destructor has run.
  void add(void* slot) noexcept {
    if (count_ == kBatch) {
      pool_.giveSome(slots_, count_, bytes_);
      count_ = 0;
    }
    slots_[count_++] = slot;
  }

 private:
  static constexpr std::size_t kBatch = 32;
  SlotPool& pool_;
  const std::size_t bytes_;
  void* slots_[kBatch];
  std::size_t count_ = 0;
};

}  // namespace Orlo
